#pragma once

#include "calendar/generate_inputs.h"
#include "wallpaper/state/places.h"
#include "wallpaper/state/state_file.h"

#include <QByteArray>

#include <filesystem>
#include <optional>
#include <vector>

namespace dayvane::wallpaper::state {

// A set under way: its images and its state (with the page's inputs, where given) on disk for
// good before the desktop is pointed at the image, in a pending state of its own that the next
// run reads as "the desktop may show this". Unless it is committed or kept, it takes all of it
// away again when it goes.
class PendingSet {
public:
    // Saves the images (`pngs`, in the order of next.Images()), the thumbnail of the one for all
    // screens and the pending state; raises platform::FileError, with nothing left, when any
    // cannot be kept.
    PendingSet(const Places& places, const State& next,
               const std::optional<calendar::GenerateInputs>& inputs,
               const std::vector<QByteArray>& pngs, const QByteArray& thumbnailPng);
    ~PendingSet();
    PendingSet(const PendingSet&) = delete;
    PendingSet& operator=(const PendingSet&) = delete;

    // The desktop shows the image: its state and inputs become the kept ones (a state that
    // follows the month without inputs of its own keeps those kept before), and what runs cut
    // short left names nothing any more. Raises platform::FileError when the state cannot be
    // kept; the pending state then stays, and the next run keeps the image it names.
    void Commit(const std::vector<std::filesystem::path>& earlierPending);
    // The desktop may show the image, though the set failed: all of it stays for the next run.
    void Keep() { settled_ = true; }

private:
    void Remove() const noexcept;

    Places places_;
    State next_;
    std::optional<calendar::GenerateInputs> inputs_;
    std::filesystem::path pending_;
    bool settled_ = false;
};

// A set cut off after the desktop took its image and before its state was kept, at `pending`: its
// state and inputs become the kept ones, as Commit would have made them. Raises
// platform::FileError when the state cannot be kept.
void CompletePending(const Places& places, const std::filesystem::path& pending,
                     const State& state);

// A set cut off before the desktop took its image: its pending state and inputs go; its images go
// with the next RemoveImagesExcept that does not keep them.
void DropPending(const std::filesystem::path& pending) noexcept;

} // namespace dayvane::wallpaper::state
