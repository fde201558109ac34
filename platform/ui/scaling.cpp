// Panels whose contents scale with them, and windows kept on their screen.
//
// A panel that scales its contents (ATTR_SCALE_CONTENTS_ON_RESIZE, the panel
// files' "scaleContents") is laid out from its panel file at every size: each
// control's widget is its design rectangle times the panel's scale across and
// down, its fonts are their design size times the smaller of the two, and a
// child panel is scaled with its parent, contents and all. The design
// rectangles are the only source: nothing is read back from a widget, so a
// hundred resizes end exactly where one would, and the program keeps working
// in panel-file units whatever the window's size.
#include "platform/ui/uicore.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace rtui {

namespace {

// The window decorations a window manager adds around a client, as last
// seen on a shown window: a window not shown yet has none of its own to ask.
QMargins& lastDecorations()
{
    static QMargins m;
    return m;
}

QMargins decorationsOf(const QWidget& w)
{
    if (!w.isVisible())
        return lastDecorations();
    const QRect outer = w.frameGeometry();
    const QRect inner = w.geometry();
    const QMargins m(inner.left() - outer.left(), inner.top() - outer.top(),
                     outer.right() - inner.right(), outer.bottom() - inner.bottom());
    if (m != QMargins())
        lastDecorations() = m;
    return m;
}

int scaled(int v, double s) { return static_cast<int>(std::lround(v * s)); }

// The window a panel is opened from: the one active as it goes up, else the
// largest shown panel (the main window when there is one).
QWidget* ownerOf(const Panel& p)
{
    QWidget* active = QApplication::activeWindow();
    if (active != nullptr && active != p.frame.data() && active->isVisible())
        return active;
    if (p.returnTo && p.returnTo->isVisible())
        return p.returnTo.data();
    QWidget* largest = nullptr;
    for (auto& [handle, other] : Panels()) {
        if (other.parent != 0 || !other.frame || other.frame == p.frame ||
            !other.frame->isVisible())
            continue;
        const QSize s = other.frame->size();
        if (largest == nullptr || s.width() * s.height() > largest->width() * largest->height())
            largest = other.frame.data();
    }
    return largest;
}

QScreen* screenFor(const Panel& p, const QWidget* owner)
{
    if (owner != nullptr && owner->screen() != nullptr)
        return owner->screen();
    if (QScreen* s = QGuiApplication::screenAt(p.frame->geometry().center()))
        return s;
    return QGuiApplication::primaryScreen();
}

}  // namespace

bool ScalesContents(const Panel& p)
{
    if (p.parent == 0)
        return p.scaleContents;
    const Panel* parent = FindPanel(p.parent);
    return parent != nullptr && ScalesContents(*parent);
}

QRect ScaledRect(double sx, double sy, const QRect& design)
{
    const int left = scaled(design.left(), sx);
    const int top = scaled(design.top(), sy);
    const int right = scaled(design.left() + design.width(), sx);
    const int bottom = scaled(design.top() + design.height(), sy);
    // A control that has a size keeps at least a pixel of it.
    return {left, top, std::max(right - left, design.width() > 0 ? 1 : 0),
            std::max(bottom - top, design.height() > 0 ? 1 : 0)};
}

QFont ScaledFont(const QFont& f, double s)
{
    if (s == 1.0)
        return f;
    QFont out = f;
    if (f.pointSizeF() > 0)
        out.setPointSizeF(std::max(1.0, f.pointSizeF() * s));
    else if (f.pixelSize() > 0)
        out.setPixelSize(std::max(1, scaled(f.pixelSize(), s)));
    return out;
}

void PlaceControl(Control& c)
{
    if (!c.widget)
        return;
    ApplyControlLook(c);
    c.kind->place(c, ScaledRect(c.scaleX, c.scaleY, c.design));
    PlaceLabel(c);
}

void ScalePanelContents(Panel& p)
{
    if (!p.area)
        return;
    double sx = 1.0;
    double sy = 1.0;
    if (p.parent == 0) {
        sx = p.width > 0 ? static_cast<double>(p.area->width()) / p.width : 1.0;
        sy = p.height > 0 ? static_cast<double>(p.area->height()) / p.height : 1.0;
    } else if (const Panel* parent = FindPanel(p.parent)) {
        sx = parent->scaleX;
        sy = parent->scaleY;
    }
    p.scaleX = sx;
    p.scaleY = sy;
    for (auto& [id, c] : p.controls) {
        c.scaleX = sx;
        c.scaleY = sy;
        c.fontScale = std::min(sx, sy);
        PlaceControl(c);
    }
    for (int child : p.children)
        if (Panel* ch = FindPanel(child))
            ApplyPanelSize(*ch);
}

void FitOnScreen(Panel& p)
{
    if (!p.frame || p.parent != 0)
        return;
    QWidget& w = *p.frame;
    const QWidget* owner = ownerOf(p);
    const QScreen* screen = screenFor(p, owner);
    if (screen == nullptr)
        return;
    const QRect avail = screen->availableGeometry();
    const QMargins deco = decorationsOf(w);
    const QSize room = avail.marginsRemoved(deco).size();
    if (p.scaleContents && (w.width() > room.width() || w.height() > room.height())) {
        // The menu bar and the frame keep their size; the area shrinks with
        // its proportions kept.
        const int fw = FrameWidthOf(p);
        const QSize fixed(2 * fw, 2 * fw + MenuHeightOf(p));
        const QSize area = w.size() - fixed;
        if (area.width() > 0 && area.height() > 0) {
            const double s =
                std::min(static_cast<double>(room.width() - fixed.width()) / area.width(),
                         static_cast<double>(room.height() - fixed.height()) / area.height());
            const QSize least = w.minimumSize();
            w.resize(std::max(least.width(), scaled(area.width(), s) + fixed.width()),
                     std::max(least.height(), scaled(area.height(), s) + fixed.height()));
            PlacePanelArea(p);
            ScalePanelContents(p);
        }
    }
    QRect outer(w.pos(), w.size().grownBy(deco));
    if (p.centreOnShow)
        outer.moveCenter(owner != nullptr ? owner->frameGeometry().center() : avail.center());
    // Wider or taller than the screen: its top left corner stays on it.
    outer.moveLeft(
        std::max(avail.left(), std::min(outer.left(), avail.right() - outer.width() + 1)));
    outer.moveTop(
        std::max(avail.top(), std::min(outer.top(), avail.bottom() - outer.height() + 1)));
    if (outer.topLeft() != w.pos())
        w.move(outer.topLeft());
}

void RefitWhenDecorated(int handle)
{
    // The window manager puts its frame around a window only once it is
    // mapped; the frame may then reach past the screen's edge.
    Panel* p = FindPanel(handle);
    if (p == nullptr || !p->frame)
        return;
    QTimer::singleShot(150, p->frame.data(), [handle] {
        Panel* shown = FindPanel(handle);
        if (shown == nullptr || !shown->frame || !shown->frame->isVisible() ||
            (shown->frame->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0)
            return;
        if (decorationsOf(*shown->frame) == QMargins())
            return;
        const bool centre = shown->centreOnShow;
        shown->centreOnShow = false;
        FitOnScreen(*shown);
        shown->centreOnShow = centre;
    });
}

}  // namespace rtui
