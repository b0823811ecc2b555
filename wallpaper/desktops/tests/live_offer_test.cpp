// Where the page can live on the running desktop, from what the session shows, and the sentence
// that says why not where it cannot.
#include "wallpaper/desktops/family.h"
#include "wallpaper/desktops/live_offer.h"

#include <gtest/gtest.h>

namespace dayvane::wallpaper::desktops {
namespace {

using Place = LiveOffer::Place;

// What the session shows and the offer it has to give. Says is matched only where Expected is
// None; an empty one would match any sentence, so each refused case fills it.
struct OfferCase {
    const char* Name;
    LiveFacts Facts;
    Place Expected;
    // The window manager's name where a desktop window is offered, otherwise the route's own.
    std::string Desktop;
    // A part of the sentence that says why not: the desktop, and what would make it possible.
    std::string Says;
};

// A route as FindRoute would form it, but with no look at the environment.
Route On(const Family& family, const std::string& name) {
    return {&family, name, family.Tool};
}

// An X session: the X display is there, layer shell and the web engine are not. An empty manager
// stands for none running, and an empty other for no second program that draws the desktop.
LiveFacts X(const Family& family, const std::string& name, std::string manager,
            std::string other = "") {
    return {On(family, name), false, true, {std::move(manager), std::move(other)}, false};
}

class OfferLiveTest : public testing::TestWithParam<OfferCase> {};

// An offer holds a place or a reason, not both: WhyNot must be empty as soon as a place is found.
TEST_P(OfferLiveTest, FollowsWhatTheDesktopLetsAProgramDraw) {
    const LiveOffer offer = OfferLive(GetParam().Facts);
    EXPECT_EQ(offer.Where, GetParam().Expected);
    EXPECT_EQ(offer.Desktop, GetParam().Desktop);
    if (GetParam().Expected == Place::None) {
        EXPECT_NE(offer.WhyNot.find(GetParam().Says), std::string::npos) << offer.WhyNot;
        // One sentence.
        EXPECT_TRUE(offer.WhyNot.ends_with('.')) << offer.WhyNot;
        // A full stop followed by a blank would begin a second sentence, so the reason cannot hold
        // an abbreviation with one either.
        EXPECT_EQ(offer.WhyNot.find(". "), std::string::npos) << offer.WhyNot;
    } else {
        EXPECT_EQ(offer.WhyNot, "");
    }
}

// Several cases differ from a neighbour in one fact, which shows what decides: Openbox gets a
// desktop window until Pcmanfm runs beside it, Xfce gets one only without Xfdesktop, sway turns on
// the layer shell flag and Plasma on the last one. NoRoute passes a null family, which OfferLive
// has to accept. The values are built once GoogleTest registers the suites, after the globals, so
// On can read each family's Tool. The names hold only letters and digits, as they become part of
// the tests' names.
INSTANTIATE_TEST_SUITE_P(
    Desktops, OfferLiveTest,
    testing::Values(
        OfferCase{"Openbox", X(XRoot, "X root window", "Openbox"), Place::DesktopWindow, "Openbox",
                  ""},
        OfferCase{"Fluxbox", X(XRoot, "Fluxbox", "Fluxbox"), Place::DesktopWindow, "Fluxbox", ""},
        OfferCase{"I3", X(XRoot, "i3", "i3"), Place::None, "i3", "floats a desktop window"},
        OfferCase{"NoWindowManager", X(XRoot, "X root window", ""), Place::None, "X root window",
                  "with one such as openbox"},
        OfferCase{"AnotherDesktopOnX", X(XRoot, "X root window", "Openbox", "Pcmanfm"), Place::None,
                  "X root window", "Pcmanfm draws its own desktop"},
        OfferCase{"XGone",
                  {On(XRoot, "Openbox"), false, false, {}, false},
                  Place::None,
                  "Openbox",
                  "X display"},
        OfferCase{"XfceWithoutItsDesktop", X(Xfce, "Xfce", "Xfwm4"), Place::DesktopWindow, "Xfwm4",
                  ""},
        OfferCase{"XfceWithItsDesktop", X(Xfce, "Xfce", "Xfwm4", "Xfdesktop"), Place::None, "Xfce",
                  "turned off in Xfce's session settings"},
        OfferCase{
            "Sway", {On(Sway, "sway"), true, false, {}, false}, Place::LayerShell, "sway", ""},
        OfferCase{"NoLayerShell",
                  {On(Sway, "sway"), false, false, {}, false},
                  Place::None,
                  "sway",
                  "zwlr_layer_shell_v1"},
        OfferCase{"Plasma",
                  {On(Plasma, "KDE Plasma"), false, false, {}, true},
                  Place::PlasmaWallpaper,
                  "KDE Plasma",
                  ""},
        OfferCase{"PlasmaWithoutWebEngine",
                  {On(Plasma, "KDE Plasma"), false, false, {}, false},
                  Place::None,
                  "KDE Plasma",
                  "qml-module-qtwebengine"},
        OfferCase{"Gnome",
                  {On(Gnome, "GNOME"), false, false, {}, false},
                  Place::None,
                  "GNOME",
                  "only an extension of GNOME's own"},
        OfferCase{"Cinnamon",
                  {On(Cinnamon, "Cinnamon"), false, true, {}, false},
                  Place::None,
                  "Cinnamon",
                  "Cinnamon draws its own desktop"},
        OfferCase{"Mate",
                  {On(Mate, "MATE"), false, true, {}, false},
                  Place::None,
                  "MATE",
                  "MATE draws its own desktop"},
        OfferCase{
            "Lxqt", {On(Lxqt, "LXQt"), false, true, {}, false}, Place::None, "LXQt", "pcmanfm-qt"},
        OfferCase{"Portal",
                  {On(Portal, "desktop portal"), false, false, {}, false},
                  Place::None,
                  "desktop portal",
                  "desktop portal"},
        OfferCase{"NoRoute", {}, Place::None, "", "No way to set the background"}),
    [](const auto& tested) { return std::string(tested.param.Name); });

} // namespace
} // namespace dayvane::wallpaper::desktops
