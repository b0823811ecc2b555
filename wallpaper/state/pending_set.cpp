#include "wallpaper/state/pending_set.h"

#include "platform/saved_file.h"
#include "wallpaper/state/kept_inputs.h"

namespace dayvane::wallpaper::state {

namespace fs = std::filesystem;

namespace {

std::string_view Bytes(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

void Remove(const fs::path& file) noexcept {
    std::error_code ignored; // a failure being reported is the one to tell
    fs::remove(file, ignored);
}

// The kept inputs after a set: its own where it has them; none where it does not follow the
// month; those kept before where it follows the month without inputs of its own.
void KeepTheInputsOf(const Places& places, const fs::path& inputs, bool own, bool followsMonth) {
    if (own)
        platform::MoveInPlace(inputs, places.InputsFile(), "keep the page's inputs in");
    else if (!followsMonth)
        Remove(places.InputsFile());
}

} // namespace

void CompletePending(const Places& places, const fs::path& pending, const State& state) {
    std::error_code ignored;
    KeepTheInputsOf(places, Places::InputsOf(pending),
                    fs::exists(Places::InputsOf(pending), ignored), state.FollowsMonth);
    platform::MoveInPlace(pending, places.StateFile, "replace the state file");
}

void DropPending(const fs::path& pending) noexcept {
    Remove(pending);
    Remove(Places::InputsOf(pending));
}

PendingSet::PendingSet(const Places& places, const State& next,
                       const std::optional<calendar::GenerateInputs>& inputs,
                       const std::vector<QByteArray>& pngs, const QByteArray& thumbnailPng)
    : places_(places), next_(next), inputs_(inputs), pending_(places.NewPendingFile()) {
    try {
        const std::vector<std::string> images = next.Images();
        if (images.size() != pngs.size())
            throw std::logic_error("each image is kept with its own file");
        for (std::size_t n = 0; n < images.size(); ++n)
            platform::SaveFile(images[n], Bytes(pngs[n]), "write the image");
        platform::SaveFile(ThumbnailOf(next.Image), Bytes(thumbnailPng), "write the image",
                           platform::Readers::OwnerOnly);
        WriteState(pending_, next);
        if (inputs)
            KeepInputs(Places::InputsOf(pending_), *inputs);
    } catch (...) {
        Remove();
        throw;
    }
}

PendingSet::~PendingSet() {
    if (!settled_)
        Remove();
}

void PendingSet::Commit(const std::vector<fs::path>& earlierPending) {
    settled_ = true;
    // Both are on disk for good already: each takes its place by a rename.
    KeepTheInputsOf(places_, Places::InputsOf(pending_), inputs_.has_value(), next_.FollowsMonth);
    platform::MoveInPlace(pending_, places_.StateFile, "replace the state file");
    for (const fs::path& earlier : earlierPending)
        DropPending(earlier);
}

void PendingSet::Remove() const noexcept {
    for (const std::string& image : next_.Images())
        state::Remove(image);
    state::Remove(ThumbnailOf(next_.Image));
    state::Remove(pending_);
    state::Remove(Places::InputsOf(pending_));
}

} // namespace dayvane::wallpaper::state
