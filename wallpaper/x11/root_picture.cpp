/*
 * Draws one picture over the whole X root window and leaves it on the server for after its own
 * connection has closed. SetRootPicture has DrawPicture build a pixmap of the root's size, then
 * swaps it in for the earlier one while the server is grabbed. The colour format, the places, the
 * image files and the pixmap's memory are all settled before the root is touched. Requests go out
 * checked and their cookies are gathered, so a batch is sent whole before Check collects the
 * errors in the order of sending.
 */
#include "wallpaper/x11/root_picture.h"

#include "wallpaper/x11/connection.h"

#include <QImage>
#include <QImageReader>
#include <QSysInfo>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace dayvane::wallpaper::x11 {

namespace {

// Raises the sentence for the first of the requests that failed.
void Check(xcb_connection_t* link, const std::vector<xcb_void_cookie_t>& requests,
           const std::string& doing) {
    for (const xcb_void_cookie_t request : requests) {
        const Reply<xcb_generic_error_t> error{xcb_request_check(link, request)};
        if (!error)
            continue;
        if (error->error_code == XCB_ALLOC)
            throw std::runtime_error("The X server ran out of memory " + doing + ".");
        throw std::runtime_error("The X server refused " + doing + " (X error " +
                                 std::to_string(error->error_code) + ").");
    }
    // A broken connection yields no error for a single request: xcb_request_check then returns
    // null, and without this test a dead server would pass for success.
    if (xcb_connection_has_error(link) != 0)
        throw std::runtime_error("The X server closed the connection " + doing + ".");
}

// How the root's pixels lie in memory, as a QImage format: true colour, with the server's byte
// order the same as ours, so that Qt's pixels go to the server as they are.
struct RootFormat {
    QImage::Format Format = QImage::Format_Invalid;
    // The root's own depth, which a pixmap must share to become its background. It is not the size
    // of a pixel in memory: depth 24 commonly takes 32 bits.
    std::uint8_t Depth = 0;
};

// Joins two tables of the server's setup: the visuals, for the colour masks of the root's visual,
// and the pixmap formats, for the bits a pixel of the root's depth takes. It throws when no layout
// fits, so a caller never gets Format_Invalid.
RootFormat FormatOf(xcb_connection_t* link, const xcb_screen_t& screen) {
    // The setup belongs to the connection, and the visual found below points into it, so neither
    // is freed here.
    const xcb_setup_t* setup = xcb_get_setup(link);
    const xcb_visualtype_t* visual = nullptr;
    for (auto depths = xcb_screen_allowed_depths_iterator(&screen); depths.rem != 0 && !visual;
         xcb_depth_next(&depths)) {
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem != 0;
             xcb_visualtype_next(&visuals))
            if (visuals.data->visual_id == screen.root_visual)
                visual = visuals.data;
    }
    int bitsPerPixel = 0;
    // QImage starts rows on 32-bit boundaries, so only a format padded the same way matches its
    // bytes: 5 pixels of 16 bits are 10 bytes, padded to 12. Without a match the count stays 0 and
    // both tests below fail.
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem != 0;
         xcb_format_next(&formats))
        if (formats.data->depth == screen.root_depth && formats.data->scanline_pad == 32)
            bitsPerPixel = formats.data->bits_per_pixel;

    const bool ourOrder = (setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) ==
                          (QSysInfo::ByteOrder == QSysInfo::LittleEndian);
    if (visual && visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR && ourOrder) {
        if (bitsPerPixel == 32 && visual->red_mask == 0xff0000 && visual->green_mask == 0xff00 &&
            visual->blue_mask == 0xff)
            return {QImage::Format_RGB32, screen.root_depth};
        // Five, six and five bits, as Format_RGB16 packs them. Visuals that split 16 bits
        // otherwise fall through to the error.
        if (bitsPerPixel == 16 && visual->red_mask == 0xf800 && visual->green_mask == 0x7e0 &&
            visual->blue_mask == 0x1f)
            return {QImage::Format_RGB16, screen.root_depth};
    }
    throw std::runtime_error("The X display's colours (" + std::to_string(screen.root_depth) +
                             " bits deep) are not ones a picture can be drawn in; 16, 24 and "
                             "32-bit true colour are.");
}

void CheckPlaces(const std::vector<RootPart>& parts, const xcb_screen_t& screen) {
    if (parts.empty())
        throw std::runtime_error("There is no screen to set a picture for.");
    for (const RootPart& part : parts) {
        // In 64 bits, so that no place can wrap around into the root.
        const std::int64_t right = std::int64_t{part.X} + part.Width;
        const std::int64_t bottom = std::int64_t{part.Y} + part.Height;
        // The far edges are exclusive: on a root 1000 wide, X 600 and width 400 give 1000 and
        // pass; on one 320 wide, X 100 and width 300 give 400 and are refused.
        if (part.Width <= 0 || part.Height <= 0 || part.X < 0 || part.Y < 0 ||
            right > screen.width_in_pixels || bottom > screen.height_in_pixels)
            throw std::runtime_error("The screen at " + std::to_string(part.X) + "," +
                                     std::to_string(part.Y) + " of " + std::to_string(part.Width) +
                                     "x" + std::to_string(part.Height) +
                                     " pixels does not lie within the X display's " +
                                     std::to_string(screen.width_in_pixels) + "x" +
                                     std::to_string(screen.height_in_pixels) + ".");
    }
}

QImage PartImage(const RootPart& part, QImage::Format format) {
    QImageReader reader(QString::fromStdString(part.Image));
    const QImage image = reader.read();
    if (image.isNull())
        throw std::runtime_error("Cannot read the picture " + part.Image + ": " +
                                 reader.errorString().toStdString() + ".");
    // The aspect ratio is given up so that the place is filled: a 40x60 image is stretched to
    // 400x600. Conversion comes last because smooth scaling may hand back a format other than the
    // one it was given.
    return image.scaled(part.Width, part.Height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(format);
}

// Sends the image in bands of rows that each fit one request.
void PutImage(xcb_connection_t* link, xcb_pixmap_t pixmap, xcb_gcontext_t gc, std::uint8_t depth,
              const QImage& image, int x, int y, std::vector<xcb_void_cookie_t>& requests) {
    constexpr std::uint32_t requestHeader = 24;
    // The server's limit is counted in units of four bytes. With 65535 units, 262116 bytes remain
    // after the header; rows of 4000 bytes then go 65 to a band, and 700 rows take ten full bands
    // and one of 50.
    const std::uint32_t largest = xcb_get_maximum_request_length(link) * 4 - requestHeader;
    const auto line = static_cast<std::uint32_t>(image.bytesPerLine());
    // At least one row, since a step of 0 would keep the loop below from ending.
    const int rowsPerBand = static_cast<int>(std::max<std::uint32_t>(1, largest / line));
    for (int row = 0; row < image.height(); row += rowsPerBand) {
        const int rows = std::min(rowsPerBand, image.height() - row);
        requests.push_back(xcb_put_image_checked(
            link, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, static_cast<std::uint16_t>(image.width()),
            static_cast<std::uint16_t>(rows), static_cast<std::int16_t>(x),
            static_cast<std::int16_t>(y + row), 0, depth, line * static_cast<std::uint32_t>(rows),
            image.constScanLine(row)));
    }
}

// Returns a finished pixmap that still belongs to this connection: it goes when the connection
// closes, unless the caller first changes the close-down mode. That also clears up the pixmap and
// the graphics context when something here throws.
xcb_pixmap_t DrawPicture(xcb_connection_t* link, const xcb_screen_t& screen,
                         const std::vector<RootPart>& parts) {
    const RootFormat format = FormatOf(link, screen);
    CheckPlaces(parts, screen);
    // Read before anything is made on the server, so an unreadable file costs it nothing. The
    // order is that of `parts`, as the drawing loop pairs the two by index.
    std::vector<QImage> images;
    for (const RootPart& part : parts)
        images.push_back(PartImage(part, format.Format));

    const xcb_pixmap_t pixmap = xcb_generate_id(link);
    // Checked by itself, ahead of the drawing, so that a lack of memory is reported with the
    // picture's size. 8192x8192 pixels of four bytes come to 256 MB.
    Check(link,
          {xcb_create_pixmap_checked(link, format.Depth, pixmap, screen.root,
                                     screen.width_in_pixels, screen.height_in_pixels)},
          "for a picture of the display's " + std::to_string(screen.width_in_pixels) + "x" +
              std::to_string(screen.height_in_pixels) + " pixels");

    const xcb_gcontext_t gc = xcb_generate_id(link);
    // The values must follow the order of the mask's bits, foreground first, whatever order the
    // flags are written in.
    const std::uint32_t values[] = {screen.black_pixel, 0};
    std::vector<xcb_void_cookie_t> requests{xcb_create_gc_checked(
        link, gc, pixmap, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, values)};
    const xcb_rectangle_t whole{0, 0, screen.width_in_pixels, screen.height_in_pixels};
    // A new pixmap's contents are undefined, so the black must go down first; the images then
    // cover it, a later part over an earlier one where they overlap.
    requests.push_back(xcb_poly_fill_rectangle_checked(link, pixmap, gc, 1, &whole));
    for (std::size_t i = 0; i < parts.size(); ++i)
        PutImage(link, pixmap, gc, format.Depth, images[i], parts[i].X, parts[i].Y, requests);
    // All that the connection holds is kept when it closes: only the pixmap is to be.
    requests.push_back(xcb_free_gc_checked(link, gc));
    Check(link, requests, "while drawing the picture");
    return pixmap;
}

xcb_pixmap_t PixmapProperty(xcb_connection_t* link, xcb_window_t window, xcb_atom_t property) {
    const Reply<xcb_get_property_reply_t> reply{xcb_get_property_reply(
        link, xcb_get_property(link, 0, window, property, XCB_ATOM_PIXMAP, 0, 1), nullptr)};
    // A missing property comes back with type None, and one of another type with its own type and
    // no data; both count as no pixmap.
    if (!reply || reply->type != XCB_ATOM_PIXMAP || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) != 4)
        return XCB_NONE;
    return *static_cast<const xcb_pixmap_t*>(xcb_get_property_value(reply.get()));
}

// The pixmap that an earlier setter kept for the root and left for the next to free: both names
// agree on it, as Esetroot's followers leave them; one named in _XROOTPMAP_ID alone belongs to a
// desktop that is running. Killing its client frees it, so the id must still be a pixmap: a freed
// id may since belong to a client that is running.
xcb_pixmap_t LeftForUs(xcb_connection_t* link, xcb_window_t root, xcb_atom_t rootPixmap,
                       xcb_atom_t esetroot) {
    const xcb_pixmap_t named = PixmapProperty(link, root, rootPixmap);
    if (named == XCB_NONE || named != PixmapProperty(link, root, esetroot))
        return XCB_NONE;
    xcb_generic_error_t* notDrawable = nullptr;
    // Geometry is answered for windows and pixmaps alike, window attributes for windows alone. A
    // freed id fails the first question and a window passes both, so a pixmap is what passes the
    // first and fails the second. The errors are expected answers, and ours to free.
    const Reply<xcb_get_geometry_reply_t> geometry{
        xcb_get_geometry_reply(link, xcb_get_geometry(link, named), &notDrawable)};
    std::free(notDrawable);
    xcb_generic_error_t* notWindow = nullptr;
    const Reply<xcb_get_window_attributes_reply_t> window{
        xcb_get_window_attributes_reply(link, xcb_get_window_attributes(link, named), &notWindow)};
    std::free(notWindow);
    return geometry && !window ? named : XCB_NONE;
}

} // namespace

void SetRootPicture(const std::vector<RootPart>& parts, const std::string& display) {
    const Connection link(display);
    const xcb_screen_t& screen = link.Screen();
    // Done before the grab, so that other clients are not held up while images are read and sent.
    const xcb_pixmap_t pixmap = DrawPicture(*link, screen, parts);
    const xcb_atom_t rootPixmap = Atom(*link, "_XROOTPMAP_ID");
    const xcb_atom_t esetroot = Atom(*link, "ESETROOT_PMAP_ID");

    // No other setter may come between reading the old pixmap and naming ours.
    xcb_grab_server(*link);
    // Must be read before the names are replaced: afterwards they would lead to our own pixmap,
    // and the kill below would strike this connection.
    const xcb_pixmap_t old = LeftForUs(*link, screen.root, rootPixmap, esetroot);
    // Kept before it is named, so that no failure from here on leaves the names on a freed one.
    std::vector<xcb_void_cookie_t> requests{
        xcb_set_close_down_mode_checked(*link, XCB_CLOSE_DOWN_RETAIN_PERMANENT)};
    for (const xcb_atom_t name : {rootPixmap, esetroot})
        requests.push_back(xcb_change_property_checked(*link, XCB_PROP_MODE_REPLACE, screen.root,
                                                       name, XCB_ATOM_PIXMAP, 32, 1, &pixmap));
    requests.push_back(
        xcb_change_window_attributes_checked(*link, screen.root, XCB_CW_BACK_PIXMAP, &pixmap));
    // A new background shows only once the area is cleared. A width and height of 0 reach to the
    // root's far edges.
    requests.push_back(xcb_clear_area_checked(*link, 0, screen.root, 0, 0, 0, 0));
    // Sent after both names have moved on, so that they never point to the pixmap being freed.
    if (old != XCB_NONE)
        requests.push_back(xcb_kill_client_checked(*link, old));
    // Part of the batch, so the grab is already given up when Check raises an error.
    requests.push_back(xcb_ungrab_server_checked(*link));
    Check(*link, requests, "while setting the picture");
}

} // namespace dayvane::wallpaper::x11
