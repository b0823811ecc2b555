#include "wallpaper/x11/root_picture.h"

#include "testing/xvfb_server.h"
#include "wallpaper/x11/tests/onlooker.h"

#include <QColor>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <xcb/res.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dayvane::wallpaper::x11 {
namespace {

// A client of the test's server that looks at what the root shows; being connected, it also
// stands for the rest of a session.
class RootOnlooker : public test::Onlooker {
public:
    using Onlooker::Onlooker;

    bool Alive() const {
        const Reply<xcb_get_input_focus_reply_t> reply{
            xcb_get_input_focus_reply(Link, xcb_get_input_focus(Link), nullptr)};
        return reply != nullptr && xcb_connection_has_error(Link) == 0;
    }

    void Name(const std::string& property, std::uint32_t id) const {
        xcb_change_property(Link, XCB_PROP_MODE_REPLACE, Root(), Atom(property), XCB_ATOM_PIXMAP,
                            32, 1, &id);
    }

    // The size of the drawable, or nothing where there is none by that id.
    std::optional<std::pair<int, int>> Size(xcb_drawable_t drawable) const {
        const Reply<xcb_get_geometry_reply_t> reply{
            xcb_get_geometry_reply(Link, xcb_get_geometry(Link, drawable), nullptr)};
        if (!reply)
            return std::nullopt;
        return std::pair{int{reply->width}, int{reply->height}};
    }

    std::uint32_t PixelAt(int x, int y) const {
        const Reply<xcb_get_image_reply_t> reply{xcb_get_image_reply(
            Link,
            xcb_get_image(Link, XCB_IMAGE_FORMAT_Z_PIXMAP, Root(), static_cast<std::int16_t>(x),
                          static_cast<std::int16_t>(y), 1, 1, ~0U),
            nullptr)};
        if (!reply)
            return 0xdeadbeef;
        // In the server's byte order, which the test's servers share with us.
        const std::uint8_t* data = xcb_get_image_data(reply.get());
        const std::uint32_t low = data[0] | std::uint32_t{data[1]} << 8;
        return reply->depth <= 16 ? low : low | std::uint32_t{data[2]} << 16;
    }

    // How many resources the client that holds `id` has, of all kinds.
    std::uint32_t ResourcesBeside(std::uint32_t id) const {
        const Reply<xcb_res_query_clients_reply_t> clients{
            xcb_res_query_clients_reply(Link, xcb_res_query_clients(Link), nullptr)};
        for (auto client = xcb_res_query_clients_clients_iterator(clients.get()); client.rem != 0;
             xcb_res_client_next(&client)) {
            if ((id & ~client.data->resource_mask) != client.data->resource_base)
                continue;
            const Reply<xcb_res_query_client_resources_reply_t> resources{
                xcb_res_query_client_resources_reply(
                    Link, xcb_res_query_client_resources(Link, client.data->resource_base),
                    nullptr)};
            std::uint32_t count = 0;
            for (auto type = xcb_res_query_client_resources_types_iterator(resources.get());
                 type.rem != 0; xcb_res_type_next(&type))
                count += type.data->count;
            return count;
        }
        return 0;
    }

    // The clients the server holds, the retained ones among them.
    std::uint32_t Clients() const {
        const Reply<xcb_res_query_clients_reply_t> reply{
            xcb_res_query_clients_reply(Link, xcb_res_query_clients(Link), nullptr)};
        return reply ? reply->num_clients : 0;
    }
};

// The pixel a colour is on the server, at its depth.
std::uint32_t PixelOf(QColor colour, int depth) {
    const auto [r, g, b] = std::tuple{std::uint32_t(colour.red()), std::uint32_t(colour.green()),
                                      std::uint32_t(colour.blue())};
    return depth == 16 ? (r >> 3) << 11 | (g >> 2) << 5 | b >> 3 : r << 16 | g << 8 | b;
}

class RootPictureTest : public ::testing::Test {
protected:
    // An image file of one colour; `width` and `height` need not be the screen's.
    std::string Image(const QString& name, QColor colour, int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = Folder.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path.toStdString();
    }

    QTemporaryDir Folder;
};

class PictureAtDepth : public RootPictureTest, public ::testing::WithParamInterface<int> {};

TEST_P(PictureAtDepth, ShowsEachImageAtItsPlaceAfterTheSetterIsGone) {
    const int depth = GetParam();
    const test::XvfbServer server(QString("1000x700x%1").arg(depth));
    ASSERT_FALSE(server.Display().empty()) << server.Failure();
    const RootOnlooker onlooker(server.Display());
    // The second image is smaller than its place, and is stretched to fill it.
    SetRootPicture({{0, 0, 600, 500, Image("left.png", Qt::red, 600, 500)},
                    {600, 100, 400, 600, Image("right.png", Qt::blue, 40, 60)}},
                   server.Display());

    const xcb_pixmap_t picture = onlooker.RootPixmap("_XROOTPMAP_ID");
    ASSERT_NE(picture, XCB_NONE);
    EXPECT_EQ(onlooker.RootPixmap("ESETROOT_PMAP_ID"), picture);
    // The setter's connection is closed: only a kept pixmap is still there.
    EXPECT_EQ(onlooker.Size(picture), std::pair(1000, 700));
    EXPECT_EQ(onlooker.ResourcesBeside(picture), 1U) << "more than the picture was kept";
    EXPECT_EQ(onlooker.PixelAt(0, 0), PixelOf(Qt::red, depth));
    EXPECT_EQ(onlooker.PixelAt(599, 499), PixelOf(Qt::red, depth));
    EXPECT_EQ(onlooker.PixelAt(600, 100), PixelOf(Qt::blue, depth));
    EXPECT_EQ(onlooker.PixelAt(999, 699), PixelOf(Qt::blue, depth));
    EXPECT_EQ(onlooker.PixelAt(10, 600), PixelOf(Qt::black, depth)); // beneath no screen
    EXPECT_EQ(onlooker.PixelAt(900, 50), PixelOf(Qt::black, depth));
}

INSTANTIATE_TEST_SUITE_P(TrueColour, PictureAtDepth, ::testing::Values(24, 16));

TEST_F(RootPictureTest, EachSetFreesThePictureBefore) {
    const test::XvfbServer server("800x600x24");
    ASSERT_FALSE(server.Display().empty()) << server.Failure();
    const RootOnlooker onlooker(server.Display());
    const std::uint32_t clients = onlooker.Clients();
    xcb_pixmap_t before = XCB_NONE;
    for (const QColor colour : {Qt::red, Qt::green, Qt::blue}) {
        SetRootPicture({{0, 0, 800, 600, Image("screen.png", colour, 80, 60)}}, server.Display());
        const xcb_pixmap_t now = onlooker.RootPixmap("_XROOTPMAP_ID");
        SCOPED_TRACE(colour.name().toStdString());
        EXPECT_EQ(onlooker.PixelAt(400, 300), PixelOf(colour, 24));
        EXPECT_EQ(onlooker.Clients(), clients + 1) << "one kept picture, no more";
        if (before != XCB_NONE) {
            EXPECT_FALSE(onlooker.Size(before)) << "the picture before is still kept";
        }
        before = now;
    }
}

// What an earlier setter, or a desktop, left on the root that is not ours to free: the client
// that holds it must keep it, and keep running.
struct Foreign {
    const char* Name;
    // Leaves something named on the root through `other`, a running client; returns its id.
    std::function<std::uint32_t(const RootOnlooker& other)> Leave;
};

class ForeignPicture : public RootPictureTest, public ::testing::WithParamInterface<Foreign> {};

std::uint32_t NewPixmap(const RootOnlooker& other) {
    const xcb_pixmap_t pixmap = xcb_generate_id(other.Link);
    xcb_create_pixmap(other.Link, 24, pixmap, other.Root(), 8, 8);
    return pixmap;
}

TEST_P(ForeignPicture, IsLeftToItsClient) {
    const test::XvfbServer server("640x480x24");
    ASSERT_FALSE(server.Display().empty()) << server.Failure();
    const RootOnlooker other(server.Display());
    const std::uint32_t id = GetParam().Leave(other);
    ASSERT_TRUE(other.Alive());

    SetRootPicture({{0, 0, 640, 480, Image("screen.png", Qt::red, 64, 48)}}, server.Display());
    EXPECT_TRUE(other.Alive()) << "the client that held it was killed";
    EXPECT_NE(RootOnlooker(server.Display()).RootPixmap("_XROOTPMAP_ID"), id);
}

INSTANTIATE_TEST_SUITE_P(
    RootPicture, ForeignPicture,
    ::testing::Values(
        // A desktop that draws the root names its picture in _XROOTPMAP_ID alone.
        Foreign{"DesktopsOwnPicture",
                [](const RootOnlooker& other) {
                    const std::uint32_t pixmap = NewPixmap(other);
                    other.Name("_XROOTPMAP_ID", pixmap);
                    return pixmap;
                }},
        // Both names on an id that was freed: the id lies in a running client's range.
        Foreign{"FreedPicture",
                [](const RootOnlooker& other) {
                    const std::uint32_t pixmap = NewPixmap(other);
                    xcb_free_pixmap(other.Link, pixmap);
                    other.Name("_XROOTPMAP_ID", pixmap);
                    other.Name("ESETROOT_PMAP_ID", pixmap);
                    return pixmap;
                }},
        // Both names on something that is no pixmap.
        Foreign{"Window",
                [](const RootOnlooker& other) {
                    const xcb_window_t window = xcb_generate_id(other.Link);
                    xcb_create_window(other.Link, XCB_COPY_FROM_PARENT, window, other.Root(), 0, 0,
                                      8, 8, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                                      0, nullptr);
                    other.Name("_XROOTPMAP_ID", window);
                    other.Name("ESETROOT_PMAP_ID", window);
                    return window;
                }}),
    [](const auto& tested) { return std::string(tested.param.Name); });

struct Refusal {
    const char* Name;
    QString Screen;                   // the server's, or empty for none at all
    std::optional<long> AddressSpace; // the server's memory
    std::vector<RootPart> Parts;      // images by name in the test's folder
    const char* Says;                 // {folder} stands for the test's folder
};

class RefusedPicture : public RootPictureTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedPicture, SaysWhyAndLeavesTheRootAsItWas) {
    const Refusal& refusal = GetParam();
    std::vector<RootPart> parts = refusal.Parts;
    for (RootPart& part : parts)
        part.Image = Folder.filePath(QString::fromStdString(part.Image)).toStdString();
    Image("screen.png", Qt::red, 32, 32);

    std::optional<test::XvfbServer> server;
    std::string display = ":65000"; // no server there
    if (!refusal.Screen.isEmpty()) {
        server.emplace(refusal.Screen, refusal.AddressSpace);
        ASSERT_FALSE(server->Display().empty()) << server->Failure();
        display = server->Display();
    }
    const RootOnlooker onlooker(display);
    const std::uint32_t clients = onlooker.Clients();
    std::string said = "(nothing raised)";
    try {
        SetRootPicture(parts, display);
    } catch (const std::runtime_error& error) {
        said = error.what();
    }
    QString says(refusal.Says);
    EXPECT_EQ(said, says.replace("{folder}", Folder.path()).toStdString());
    if (server) {
        EXPECT_EQ(onlooker.RootPixmap("_XROOTPMAP_ID"), XCB_NONE);
        EXPECT_EQ(onlooker.Clients(), clients) << "a client was kept";
    }
}

INSTANTIATE_TEST_SUITE_P(
    RootPicture, RefusedPicture,
    ::testing::Values(
        Refusal{"NoDisplay",
                "",
                {},
                {{0, 0, 10, 10, "screen.png"}},
                "Cannot reach the X display \":65000\"."},
        Refusal{"NoScreens", "320x200x24", {}, {}, "There is no screen to set a picture for."},
        Refusal{"ScreenBeyondTheRoot",
                "320x200x24",
                {},
                {{100, 0, 300, 200, "screen.png"}},
                "The screen at 100,0 of 300x200 pixels does not lie within the X display's "
                "320x200."},
        Refusal{"EmptyScreen",
                "320x200x24",
                {},
                {{0, 0, 0, 200, "screen.png"}},
                "The screen at 0,0 of 0x200 pixels does not lie within the X display's "
                "320x200."},
        Refusal{"MissingImage",
                "320x200x24",
                {},
                {{0, 0, 320, 200, "gone.png"}},
                "Cannot read the picture {folder}/gone.png: File not found."},
        Refusal{"EightBitColours",
                "320x200x8",
                {},
                {{0, 0, 320, 200, "screen.png"}},
                "The X display's colours (8 bits deep) are not ones a picture can be drawn in; "
                "16, 24 and 32-bit true colour are."},
        // The server holds its 256 MB screen, and has no room for a second.
        Refusal{"NoMemoryForThePicture",
                "8192x8192x24",
                600L << 20,
                {{0, 0, 100, 100, "screen.png"}},
                "The X server ran out of memory for a picture of the display's 8192x8192 "
                "pixels."}),
    [](const auto& tested) { return std::string(tested.param.Name); });

} // namespace
} // namespace dayvane::wallpaper::x11
