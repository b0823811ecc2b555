/*
 * Tests what ReadDisplayDesktop reports of a display's window manager and of another program's
 * desktop. Each DesktopCase gets a fresh Xvfb server, on which a StandIn sets up the windows and
 * properties that a manager and its programs would leave; the test waits for the server to take
 * them in, then runs the probe and compares both names. The StandIn has to stay connected until
 * the probe has read, as the server destroys its windows when it goes. A separate test covers a
 * display that has no server.
 */
#include "wallpaper/x11/window_manager.h"

#include "testing/xvfb_server.h"
#include "wallpaper/x11/tests/onlooker.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace dayvane::wallpaper::x11 {
namespace {

// A client of the test's server that stands for a window manager and the programs it manages:
// what it puts on the root and on its windows is what the probe reads.
class StandIn : public test::Onlooker {
public:
    using Onlooker::Onlooker;

    // The window is never mapped, as only its properties matter here. The id is chosen on the
    // client's side, so it can be used in further requests without waiting for the server.
    xcb_window_t Window() const {
        const xcb_window_t window = xcb_generate_id(Link);
        xcb_create_window(Link, XCB_COPY_FROM_PARENT, window, Root(), 0, 0, 8, 8, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        return window;
    }

    // Replaces the whole property, so a list must be passed complete each time.
    void Set(xcb_window_t window, const char* property, xcb_atom_t type,
             const std::vector<std::uint32_t>& values) const {
        xcb_change_property(Link, XCB_PROP_MODE_REPLACE, window, Atom(property), type, 32,
                            static_cast<std::uint32_t>(values.size()), values.data());
    }

    // Takes the property as an atom, because WM_CLASS has a predefined one while other names must
    // be looked up. The length comes from size(), so null bytes within the text are sent too.
    void SetText(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                 const std::string& text) const {
        xcb_change_property(Link, XCB_PROP_MODE_REPLACE, window, property, type, 8,
                            static_cast<std::uint32_t>(text.size()), text.data());
    }

    // A manager's check window, named on the root and by itself, with the manager's name.
    xcb_window_t Manager(const std::string& name) const {
        const xcb_window_t check = Window();
        Set(Root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, {check});
        // The root's property can outlast the manager, but the window's own goes with the window.
        // A reader can therefore trust the root's only when the window it names also names itself.
        Set(check, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, {check});
        SetText(check, Atom("_NET_WM_NAME"), Atom("UTF8_STRING"), name);
        return check;
    }

    // A managed window of `type` and WM_CLASS `instance`, `className`.
    xcb_window_t Managed(const char* type, const std::string& instance,
                         const std::string& className) {
        const xcb_window_t window = Window();
        Set(window, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, {Atom(type)});
        // WM_CLASS holds two strings, each ended by a null byte: "xterm" and "XTerm" make 12
        // bytes. The last null is built as a string of length one, since appending the literal
        // "\0" would add nothing.
        SetText(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING,
                instance + '\0' + className + std::string(1, '\0'));
        Listed.push_back(window);
        Set(Root(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW, Listed);
        return window;
    }

    // Once the server has done all that was asked.
    void Flush() const {
        // Requests of one connection are handled in order, so a reply to this one means that the
        // earlier ones are done. Without the wait the probe could read the root before the
        // properties are there.
        std::free(xcb_get_input_focus_reply(Link, xcb_get_input_focus(Link), nullptr));
    }

    // The managed windows so far, oldest first; Managed writes the list anew from here at each
    // call.
    std::vector<std::uint32_t> Listed;
};

struct DesktopCase {
    const char* Name;
    std::function<void(StandIn& session)> Make;
    // An empty name means that none is to be found.
    DisplayDesktop Expected;
};

class ReadDisplayDesktopTest : public testing::TestWithParam<DesktopCase> {};

TEST_P(ReadDisplayDesktopTest, SaysWhatTheManagerAndTheOtherDesktopsAre) {
    const test::XvfbServer server("640x480x24");
    ASSERT_FALSE(server.Display().empty()) << server.Failure();
    StandIn session(server.Display());
    GetParam().Make(session);
    session.Flush();
    const DisplayDesktop read = ReadDisplayDesktop(server.Display());
    EXPECT_EQ(read.WindowManager, GetParam().Expected.WindowManager);
    EXPECT_EQ(read.OtherDesktop, GetParam().Expected.OtherDesktop);
}

INSTANTIATE_TEST_SUITE_P(
    X11, ReadDisplayDesktopTest,
    testing::Values(DesktopCase{"NoManager", [](StandIn&) {}, {}},
                    // A manager that has gone leaves its name on the root, on a window that is gone
                    // too or no longer names itself.
                    DesktopCase{"ManagerGone",
                                [](StandIn& session) {
                                    // This window exists but does not name itself, so the root's
                                    // property alone must not count as a manager.
                                    session.Set(session.Root(), "_NET_SUPPORTING_WM_CHECK",
                                                XCB_ATOM_WINDOW, {session.Window()});
                                },
                                {}},
                    DesktopCase{"Manager",
                                [](StandIn& session) {
                                    session.Manager("Openbox");
                                    session.Managed("_NET_WM_WINDOW_TYPE_NORMAL", "xterm", "XTerm");
                                },
                                {"Openbox", ""}},
                    DesktopCase{"AnotherDesktop",
                                [](StandIn& session) {
                                    session.Manager("Xfwm4");
                                    session.Managed("_NET_WM_WINDOW_TYPE_NORMAL", "xterm", "XTerm");
                                    // Listed after an ordinary window, so the probe must look
                                    // beyond the first entry. The name expected is the class,
                                    // "Xfdesktop", not the instance "xfdesktop".
                                    session.Managed("_NET_WM_WINDOW_TYPE_DESKTOP", "xfdesktop",
                                                    "Xfdesktop");
                                },
                                {"Xfwm4", "Xfdesktop"}},
                    DesktopCase{"OursIsNotAnother",
                                [](StandIn& session) {
                                    session.Manager("Openbox");
                                    // The same window type as in the case above, but with our own
                                    // program's class, so no other desktop is expected.
                                    session.Managed("_NET_WM_WINDOW_TYPE_DESKTOP",
                                                    "dayvane-wallpaper", "Dayvane-wallpaper");
                                },
                                {"Openbox", ""}}),
    [](const auto& tested) { return std::string(tested.param.Name); });

TEST(ReadDisplayDesktop, SaysWhenTheDisplayCannotBeReached) {
    try {
        ReadDisplayDesktop(":65000");
        // Reached only if the call returns; an exception of a type not caught below fails the test
        // as well.
        FAIL() << "nothing raised";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Cannot reach the X display \":65000\".");
    }
}

} // namespace
} // namespace dayvane::wallpaper::x11
