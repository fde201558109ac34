// A picture kept on the X server and copied straight into a window, past
// Qt's repaint and backing store. A copy is one small request and needs no
// pixels from the program, which is what a banner moving forty times a
// second wants; Qt's own way repaints, scrolls the backing store, and
// flushes it to the window with a new graphics context each time.
//
// What this draws is not in the window's backing store: its user must have
// the widget painted again before Qt flushes that part of the window (after
// an expose, for instance).
//
// Only on X11, for a 24-bit TrueColor window; usable() says no elsewhere,
// and nothing is sent then. UI thread only.
#pragma once

#include <QColor>
#include <QRect>

#include <cstdint>
#include <span>

class QPixmap;
class QWindow;
struct xcb_connection_t;

class X11Blit {
public:
    X11Blit() = default;
    ~X11Blit();
    X11Blit(const X11Blit&) = delete;
    X11Blit& operator=(const X11Blit&) = delete;

    // Whether pictures can be copied into this window.
    bool usable(QWindow* window);
    // Puts picture on the server unless it is there already (a picture is
    // known by its cache key), and sets the colour that clear() fills with.
    bool upload(const QPixmap& picture, const QColor& background);
    // Fills `clear` with the background, then copies the part `from` of the
    // picture to `to` in the window, and sends both. Coordinates are the
    // window's, at a scale of 1; empty rectangles are left out.
    void draw(std::span<const QRect> clear, const QRect& from, const QPoint& to);

private:
    void release();

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t window_ = 0;
    std::uint32_t root_ = 0;
    bool windowFits_ = false;
    std::uint32_t pixmap_ = 0;
    std::uint32_t gc_ = 0;
    qint64 pictureKey_ = 0;
    QColor background_;
};
