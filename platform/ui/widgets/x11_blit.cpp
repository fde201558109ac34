/*
 * Copies a picture held as a server-side pixmap into an X11 window with plain xcb requests.
 * usable() must come first: it fetches the connection, checks the window, and stores the window
 * and root ids that the other calls use. upload() then brings the graphics context and the pixmap
 * up to date, and draw() only refers to them by id. All of this state is kept between calls, so a
 * repeated frame with the same window, picture and colour costs no more than the fill and copy
 * requests.
 */
#include "platform/ui/widgets/x11_blit.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

namespace {

// libxcb hands out its replies from malloc and leaves them to the caller.
struct FreeReply {
    void operator()(void* reply) const
    {
        std::free(reply);  // NOLINT(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)
    }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

constexpr std::uint8_t depth24 = 24;

// The pixels of a QImage in Format_RGB32 are what a 24-bit TrueColor window
// with the usual masks takes, given 32 bits per pixel in little-endian order.
bool TakesRgb32(xcb_connection_t* c, std::uint32_t window, std::uint32_t& root)
{
    // Each reply is a round trip to the server. An error is not reported separately but shows up
    // as a null reply, which the test below turns into a refusal.
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    if (!geometry || !attributes || geometry->depth != depth24)
        return false;
    const xcb_setup_t* setup = xcb_get_setup(c);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    bool bits32 = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem != 0; xcb_format_next(&f))
        if (f.data->depth == depth24)
            bits32 = f.data->bits_per_pixel == 32;
    if (!bits32)
        return false;
    for (auto s = xcb_setup_roots_iterator(setup); s.rem != 0; xcb_screen_next(&s)) {
        if (s.data->root != geometry->root)
            continue;
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem != 0; xcb_depth_next(&d)) {
            if (d.data->depth != depth24)
                continue;
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem != 0; xcb_visualtype_next(&v)) {
                if (v.data->visual_id != attributes->visual)
                    continue;
                // Set only once the window's visual is found, even if its masks are then refused;
                // on the other paths the caller's value stays.
                root = geometry->root;
                return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                       v.data->red_mask == 0xff0000 && v.data->green_mask == 0x00ff00 &&
                       v.data->blue_mask == 0x0000ff;
            }
        }
    }
    return false;
}

}  // namespace

X11Blit::~X11Blit() { release(); }

// Zeroes the ids even when nothing could be freed, so the next upload() creates both objects anew.
// The connection and the window check are kept.
void X11Blit::release()
{
    // At the application's end the connection may be gone already; the
    // server frees what a client leaves when it goes.
    if (connection_ != nullptr && qGuiApp != nullptr && !QCoreApplication::closingDown() &&
        xcb_connection_has_error(connection_) == 0) {
        if (pixmap_ != 0)
            xcb_free_pixmap(connection_, pixmap_);
        if (gc_ != 0)
            xcb_free_gc(connection_, gc_);
    }
    pixmap_ = 0;
    gc_ = 0;
    pictureKey_ = 0;
}

bool X11Blit::usable(QWindow* window)
{
    if (connection_ == nullptr) {
        if (qGuiApp == nullptr)
            return false;
        const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        connection_ = x11 != nullptr ? x11->connection() : nullptr;
        if (connection_ == nullptr)
            return false;
    }
    if (window == nullptr || xcb_connection_has_error(connection_) != 0)
        return false;
    const auto id = static_cast<std::uint32_t>(window->winId());
    // The check waits for the server, so its result is kept for as long as the window id stays the
    // same. A window refused early leaves root at 0, which also releases what was held for the
    // previous screen.
    if (id != window_) {
        std::uint32_t root = 0;
        window_ = id;
        windowFits_ = TakesRgb32(connection_, id, root);
        if (root != root_) {
            // Pictures and the graphics context belong to a screen.
            release();
            root_ = root;
        }
    }
    return windowFits_;
}

bool X11Blit::upload(const QPixmap& picture, const QColor& background)
{
    if (pixmap_ != 0 && background == background_ && picture.cacheKey() == pictureKey_)
        return true;
    // Copy offsets travel as signed 16-bit numbers, so a side of 32767 passes and 32768 is
    // refused. A refusal leaves the earlier picture and colour in place.
    if (!windowFits_ || picture.isNull() || picture.devicePixelRatio() != 1.0 ||
        picture.width() > 0x7fff || picture.height() > 0x7fff)
        return false;
    const std::uint32_t pixel = background.rgb() & 0xffffffu;
    if (gc_ == 0) {
        gc_ = xcb_generate_id(connection_);
        // The server reads the values in the order of their mask bits, foreground first. The 0
        // turns graphics exposures off; otherwise every copy would send an event back.
        const std::array<std::uint32_t, 2> values{pixel, 0};
        xcb_create_gc(connection_, gc_, root_, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES,
                      values.data());
    } else if (background != background_) {
        xcb_change_gc(connection_, gc_, XCB_GC_FOREGROUND, &pixel);
    }
    background_ = background;
    // Only the colour changed: the context has it now, and the pixels need not be sent again.
    if (pixmap_ != 0 && picture.cacheKey() == pictureKey_)
        return true;

    if (pixmap_ != 0)
        xcb_free_pixmap(connection_, pixmap_);
    const QImage image = picture.toImage().convertToFormat(QImage::Format_RGB32);
    const auto width = static_cast<std::uint16_t>(image.width());
    const auto height = static_cast<std::uint16_t>(image.height());
    pixmap_ = xcb_generate_id(connection_);
    xcb_create_pixmap(connection_, depth24, pixmap_, root_, width, height);
    // In bands that each fit in one request.
    const auto line = static_cast<std::uint32_t>(image.bytesPerLine());
    // The limit comes in units of four bytes, and 64 bytes are left for the request's header. With
    // a limit of 65535 units the room is 262076 bytes; a picture 1000 pixels wide has lines of
    // 4000 bytes, so a band holds 65 rows.
    const std::uint32_t room = xcb_get_maximum_request_length(connection_) * 4u - 64u;
    const int rows = static_cast<int>(std::max<std::uint32_t>(1, room / line));
    for (int y = 0; y < image.height(); y += rows) {
        const int n = std::min(rows, image.height() - y);
        xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap_, gc_, width,
                      static_cast<std::uint16_t>(n), 0, static_cast<std::int16_t>(y), 0, depth24,
                      line * static_cast<std::uint32_t>(n), image.constScanLine(y));
    }
    pictureKey_ = picture.cacheKey();
    return true;
}

void X11Blit::draw(std::span<const QRect> clear, const QRect& from, const QPoint& to)
{
    if (pixmap_ == 0 || gc_ == 0)
        return;
    // Rectangles go out in batches of four: five non-empty ones make one request of four and one
    // of a single rectangle.
    std::array<xcb_rectangle_t, 4> rects{};
    std::uint32_t n = 0;
    for (const QRect& r : clear) {
        if (r.isEmpty())
            continue;
        rects[n++] = {static_cast<std::int16_t>(r.x()), static_cast<std::int16_t>(r.y()),
                      static_cast<std::uint16_t>(r.width()),
                      static_cast<std::uint16_t>(r.height())};
        if (n == rects.size()) {
            xcb_poly_fill_rectangle(connection_, window_, gc_, n, rects.data());
            n = 0;
        }
    }
    if (n != 0)
        xcb_poly_fill_rectangle(connection_, window_, gc_, n, rects.data());
    if (!from.isEmpty())
        xcb_copy_area(connection_, pixmap_, window_, gc_, static_cast<std::int16_t>(from.x()),
                      static_cast<std::int16_t>(from.y()), static_cast<std::int16_t>(to.x()),
                      static_cast<std::int16_t>(to.y()), static_cast<std::uint16_t>(from.width()),
                      static_cast<std::uint16_t>(from.height()));
    // xcb only queues requests; without the flush the move could stay in the client's buffer.
    xcb_flush(connection_);
}
