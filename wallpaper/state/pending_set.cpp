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

} // namespace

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
    if (inputs_)
        platform::MoveInPlace(Places::InputsOf(pending_), places_.InputsFile(),
                              "keep the page's inputs in");
    else if (!next_.FollowsMonth)
        state::Remove(places_.InputsFile());
    platform::MoveInPlace(pending_, places_.StateFile, "replace the state file");
    for (const fs::path& earlier : earlierPending) {
        state::Remove(earlier);
        state::Remove(Places::InputsOf(earlier));
    }
}

void PendingSet::Remove() const noexcept {
    for (const std::string& image : next_.Images())
        state::Remove(image);
    state::Remove(ThumbnailOf(next_.Image));
    state::Remove(pending_);
    state::Remove(Places::InputsOf(pending_));
}

} // namespace dayvane::wallpaper::state
