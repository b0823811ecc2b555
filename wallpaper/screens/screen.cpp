/*
 * Works out what one image across several screens covers and is composed of, and refuses layouts
 * that are too large. Places and sizes are in CSS pixels; multiplying by a scale gives device
 * pixels, which the limits are counted in. SpanOf gives the outer bounds and SpanParts what is
 * drawn inside them, in drawing order. CheckDrawable builds on SpanOf and SizeProblem, while
 * CheckAsARealLayout is a separate, tighter limit.
 */
#include "wallpaper/screens/screen.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <stdexcept>

namespace dayvane::wallpaper::screens {

std::optional<std::string> SizeProblem(int width, int height, double scale) {
    // The finite check is needed for NaN, which compares false with both limits and would pass
    // them.
    if (!std::isfinite(scale) || scale < MinScale || scale > MaxScale) {
        std::ostringstream text;
        text << "the scale must be from " << MinScale << " to " << MaxScale;
        return text.str();
    }
    // The limit is divided instead of each side multiplied: at scale 2 a side may have 16384 / 2 =
    // 8192 CSS pixels. The scale is at least MinScale here, so this never divides by zero.
    const double most = MaxDevicePixels / scale;
    if (width < 1 || height < 1 || width > most || height > most)
        return "the image must be from 1 to " + std::to_string(MaxDevicePixels) +
               " pixels each way";
    return std::nullopt;
}

// Screens at (-30, 0) of 30x40 at 1x and at (0, 10) of 40x20 at 2x span from -30 to 40 and from 0
// to 40: 70x40 at 2x, an image of 140x80. No screens give an empty area.
Screen SpanOf(const std::vector<Screen>& screens) {
    if (screens.empty())
        return {};
    int left = screens[0].X, top = screens[0].Y, right = left, bottom = top;
    // Starts at the least scale allowed, so a desktop wholly at 0.5 is not raised to 1.
    double scale = MinScale;
    for (const Screen& screen : screens) {
        left = std::min(left, screen.X);
        top = std::min(top, screen.Y);
        right = std::max(right, screen.X + screen.Width);
        bottom = std::max(bottom, screen.Y + screen.Height);
        scale = std::max(scale, screen.Scale);
    }
    return {"", left, top, right - left, bottom - top, scale};
}

namespace {

// The comparisons are strict, so screens that only share an edge do not overlap: one from 0 to
// 1400 and the next from 1400 stay apart.
bool Overlap(const Screen& a, const Screen& b) {
    return a.X < b.X + b.Width && b.X < a.X + a.Width && a.Y < b.Y + b.Height &&
           b.Y < a.Y + a.Height;
}

// The screens that overlap one another, directly or through others, each group in the order
// the screens come.
std::vector<std::vector<Screen>> OverlappingGroups(const std::vector<Screen>& screens) {
    // The label of each screen's group, at first its own index.
    std::vector<std::size_t> group(screens.size());
    for (std::size_t n = 0; n < screens.size(); ++n)
        group[n] = n;
    // Few screens: each overlap joins two groups into the earlier one's.
    for (std::size_t a = 0; a < screens.size(); ++a) {
        for (std::size_t b = a + 1; b < screens.size(); ++b) {
            if (!Overlap(screens[a], screens[b]) || group[a] == group[b])
                continue;
            const std::size_t from = std::max(group[a], group[b]),
                              into = std::min(group[a], group[b]);
            // Relabels the whole group, not just the one screen, so overlaps carry through others.
            // If screens 0 and 2 overlap, and 1 and 2, the labels go from 0,1,2 to 0,1,0 and then
            // to 0,0,0.
            std::ranges::replace(group, from, into);
        }
    }
    std::vector<std::vector<Screen>> groups;
    // Labels can have gaps, such as 0,0,2, so order[i] keeps the label that groups[i] stands for;
    // the two must grow together.
    std::vector<std::size_t> order;
    for (std::size_t n = 0; n < screens.size(); ++n) {
        const auto at = std::ranges::find(order, group[n]);
        if (at == order.end()) {
            order.push_back(group[n]);
            groups.push_back({screens[n]});
        } else {
            groups[static_cast<std::size_t>(at - order.begin())].push_back(screens[n]);
        }
    }
    return groups;
}

} // namespace

std::vector<Screen> SpanParts(const std::vector<Screen>& screens) {
    std::vector<Screen> parts;
    for (std::vector<Screen> group : OverlappingGroups(screens)) {
        // A screen that overlaps no other goes in unchanged, with its name and its own scale.
        if (group.size() == 1) {
            parts.push_back(group.front());
            continue;
        }
        // Starts as the first screen and shrinks to what all share: 1920x1080 and 1280x800 at the
        // same place leave 1280x800.
        Screen common{"", group[0].X, group[0].Y, 0, 0, MinScale};
        int right = group[0].X + group[0].Width, bottom = group[0].Y + group[0].Height;
        for (const Screen& screen : group) {
            common.X = std::max(common.X, screen.X);
            common.Y = std::max(common.Y, screen.Y);
            right = std::min(right, screen.X + screen.Width);
            bottom = std::min(bottom, screen.Y + screen.Height);
            common.Scale = std::max(common.Scale, screen.Scale);
        }
        // Screens may be joined only through others: with spans of 0-100, 80-180 and 160-260 the
        // common left is 160 and the right 100, so nothing is shared.
        if (right > common.X && bottom > common.Y) {
            common.Width = right - common.X;
            common.Height = bottom - common.Y;
            parts.push_back(common);
            continue;
        }
        // Largest area first, as later parts are drawn over earlier ones; equal areas keep their
        // order.
        std::ranges::stable_sort(group, std::greater<>(), [](const Screen& screen) {
            return static_cast<long long>(screen.Width) * screen.Height;
        });
        parts.insert(parts.end(), group.begin(), group.end());
    }
    return parts;
}

void CheckAsARealLayout(const std::vector<Screen>& screens) {
    double all = 0;
    for (const Screen& screen : screens) {
        const double pixels = screen.Width * screen.Scale * screen.Height * screen.Scale;
        // A screen exactly at the limit passes, such as 3840x2160 at 2x.
        if (pixels > MaxRealScreenPixels)
            throw std::runtime_error("The screen " + screen.Name +
                                     " of the last set holds more "
                                     "pixels than any screen there is (at most 7680x4320)");
        all += pixels;
    }
    if (all > MaxRealLayoutPixels)
        throw std::runtime_error("The screens of the last set hold more pixels than any desktop's "
                                 "(at most four screens of 7680x4320)");
}

void CheckDrawable(const std::vector<Screen>& screens, bool spanned) {
    if (screens.empty() || screens.size() > MaxScreens)
        throw std::runtime_error("The background can be rendered for 1 to " +
                                 std::to_string(MaxScreens) + " screens, not " +
                                 std::to_string(screens.size()));
    for (const Screen& screen : screens) {
        if (screen.X < -MaxPlace || screen.X > MaxPlace || screen.Y < -MaxPlace ||
            screen.Y > MaxPlace)
            throw std::runtime_error("The screen " + screen.Name + " lies beyond any desktop");
    }
    const Screen span = SpanOf(screens);
    std::vector<Screen> drawn = screens;
    // A spanned image draws every screen at the span's scale, so a screen of 10000 pixels at 1x
    // beside one at 2x needs 20000 and is refused. A single screen is its own span and would be
    // counted twice.
    if (spanned && screens.size() > 1) {
        drawn.push_back(span);
        for (Screen& screen : drawn)
            screen.Scale = span.Scale;
    }
    double pixels = 0;
    for (const Screen& screen : drawn) {
        if (const auto problem = SizeProblem(screen.Width, screen.Height, screen.Scale))
            throw std::runtime_error(
                "The background cannot be rendered at " + std::to_string(screen.Width) + "x" +
                std::to_string(screen.Height) + (screen.Name.empty() ? "" : " on " + screen.Name) +
                ": " + *problem);
        pixels += screen.Width * screen.Scale * screen.Height * screen.Scale;
    }
    // Where spanned, the sum holds the span as well as the screens: two of 1400x1001 at 1x count
    // 5605600 pixels, twice their own.
    if (pixels > static_cast<double>(MaxDevicePixels) * MaxDevicePixels)
        throw std::runtime_error("The screens together hold more pixels than the background can "
                                 "be rendered at");
}

} // namespace dayvane::wallpaper::screens
