// Panel attributes: those the program sets (place, size, title, frame,
// window buttons, zoom, colour and scaling) and reads (place, size,
// visibility, zoom, title, constant name, menu bar and scaling); any other
// is refused.
#include "platform/ui/uicore.h"

#include <algorithm>

namespace rtui {

namespace {

// Full screen counts as zoomed too. The state is a set of flags, so a maximized window that has
// since been minimized still passes; panelAttrGet asks this before isMinimized and so answers
// VAL_MAXIMIZE for it.
bool isZoomed(const QWidget& w)
{
    return (w.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0;
}

// A top-level panel's size is its area's on the screen, in the window's
// normal state: a maximized window answers the size it goes back to.
QSize areaSizeOf(const Panel& p)
{
    if (!p.frame || !p.area)
        return {p.width, p.height};
    // Without scaling, onPanelResize keeps width and height equal to the area. With scaling they
    // hold the design size, so the current size has to be worked out from the window.
    if (!p.scaleContents)
        return {p.width, p.height};
    const int fw = FrameWidthOf(p);
    // What the window adds to the area: the frame on both sides and the menu bar once.
    // ApplyFrameStyle gives a top-level panel no frame, so a 400 by 322 window with a menu bar 22
    // high has an area of 400 by 300.
    const QSize fixed(2 * fw, 2 * fw + MenuHeightOf(p));
    const QSize outer = isZoomed(*p.frame) && p.frame->normalGeometry().isValid()
                            ? p.frame->normalGeometry().size()
                            : p.frame->size();
    return outer - fixed;
}

// Resizes a scaling top-level panel's window so that its area has this size;
// its contents follow (onPanelResize).
void resizeArea(Panel& p, int width, int height)
{
    const int fw = FrameWidthOf(p);
    // The reverse of the sum in areaSizeOf. Qt still holds the window to the minimum set by
    // ApplyPanelSize, a quarter of the design size: asked for a width of 50, a panel designed 400
    // wide stops at 100.
    p.frame->resize(std::max(width, 1) + 2 * fw, std::max(height, 1) + 2 * fw + MenuHeightOf(p));
    // A hidden window hears of its new size only when shown.
    PlacePanelArea(p);
    ScalePanelContents(p);
}

// A child answers in its parent's panel-file units, not from its frame, which stands at the
// parent's scale. At scale 2 a child with left 10 has its frame at 20; reading the frame and
// writing that back would move the child.
int leftOf(const Panel& p)
{
    if (p.parent != 0)
        return p.left;
    return p.frame ? p.frame->x() : 0;
}

int topOf(const Panel& p)
{
    if (p.parent != 0)
        return p.top;
    return p.frame ? p.frame->y() : 0;
}

int panelAttrSet(Panel& p, int attribute, const AttrValue& v)
{
    const int* iv = std::get_if<int>(&v);
    const std::string* sv = std::get_if<std::string>(&v);
    // The title takes a string and every other attribute an int. This comes before the switch, so
    // a string given for an unknown attribute is UIE_BAD_VALUE_TYPE, and the title case can use sv
    // without a test.
    if ((attribute == ATTR_TITLE) != (sv != nullptr))
        return UIE_BAD_VALUE_TYPE;
    const int i = iv != nullptr ? *iv : 0;
    switch (attribute) {
    // MovePanel takes both coordinates, so the one not being set is read back and passed on
    // unchanged.
    case ATTR_TOP: MovePanel(p, i, leftOf(p)); return 0;
    case ATTR_LEFT: MovePanel(p, topOf(p), i); return 0;
    // For a scaling panel this is the design size, which ApplyPanelSize multiplies by the current
    // scale: a width of 300 at scale 1.5 makes the area 450 wide. Negative sizes become 0.
    case ATTR_WIDTH:
    case ATTR_HEIGHT:
        (attribute == ATTR_WIDTH ? p.width : p.height) = std::max(0, i);
        ApplyPanelSize(p);
        return 0;
    case ATTR_SCALED_WIDTH:
    case ATTR_SCALED_HEIGHT: {
        if (p.parent != 0 || !p.scaleContents || !p.frame)
            return UIE_BAD_ATTRIBUTE;
        const QSize now = areaSizeOf(p);
        resizeArea(p, attribute == ATTR_SCALED_WIDTH ? i : now.width(),
                   attribute == ATTR_SCALED_HEIGHT ? i : now.height());
        return 0;
    }
    case ATTR_SCALE_CONTENTS_ON_RESIZE:
        if (p.parent != 0)
            return UIE_BAD_ATTRIBUTE;  // a child panel scales with its parent
        // Setting the value it already has must not go on, since the lines below would undo a size
        // the user has given a scaling window.
        if (p.scaleContents == (i != 0))
            return 0;
        // Off, the panel goes back to its design size and stays there.
        p.scaleContents = i != 0;
        p.scaleX = 1.0;
        p.scaleY = 1.0;
        ApplyPanelSize(p);
        // ApplyPanelSize scales the contents of a top-level panel only while scaleContents is set,
        // so on switching off they are put back to scale 1 here.
        if (!p.scaleContents)
            ScalePanelContents(p);
        return 0;
    case ATTR_TITLE:
        if (p.frame)
            p.frame->setWindowTitle(FromUtf8(*sv));
        return 0;
    case ATTR_SIZABLE:
        p.sizable = i != 0;
        ApplyPanelSize(p);
        return 0;
    case ATTR_CAN_MINIMIZE:
    case ATTR_CAN_MAXIMIZE:
    case ATTR_TITLEBAR_VISIBLE:
        (attribute == ATTR_CAN_MINIMIZE   ? p.canMinimize
         : attribute == ATTR_CAN_MAXIMIZE ? p.canMaximize
                                          : p.titleBar) = i != 0;
        ApplyWindowFlags(p);
        return 0;
    case ATTR_FRAME_STYLE:
        p.frameStyle = i;
        ApplyFrameStyle(p);
        // The frame's width is part of the outer size: at scale 1 a child 100 wide takes 104 with
        // the step frame and 102 with the others.
        ApplyPanelSize(p);
        return 0;
    case ATTR_WINDOW_ZOOM:
        // Kept even when there is no window to change, because DisplayPanel reads it when the
        // panel appears.
        p.zoom = i;
        if (p.frame && p.parent == 0)
            p.frame->setWindowState(i == VAL_MAXIMIZE ? Qt::WindowMaximized : Qt::WindowNoState);
        return 0;
    case ATTR_BACKCOLOR:
        p.backColor = i;
        ApplyBackColor(p);
        return 0;
    default: return UIE_BAD_ATTRIBUTE;
    }
}

int panelAttrGet(const Panel& p, int attribute, AttrValue& v)
{
    switch (attribute) {
    case ATTR_TOP: v = topOf(p); return 0;
    case ATTR_LEFT: v = leftOf(p); return 0;
    case ATTR_WIDTH: v = p.width; return 0;
    case ATTR_HEIGHT: v = p.height; return 0;
    case ATTR_SCALED_WIDTH:
    case ATTR_SCALED_HEIGHT:
        if (p.parent != 0)
            return UIE_BAD_ATTRIBUTE;
        v = attribute == ATTR_SCALED_WIDTH ? areaSizeOf(p).width() : areaSizeOf(p).height();
        return 0;
    case ATTR_SCALE_CONTENTS_ON_RESIZE: v = ScalesContents(p) ? 1 : 0; return 0;
    case ATTR_WINDOW_ZOOM:
        // A child or hidden panel answers the zoom last asked for; a visible window answers its
        // real state, which the user may have changed.
        if (p.parent != 0 || !p.frame || !p.frame->isVisible())
            v = p.zoom;
        else
            v = isZoomed(*p.frame)       ? VAL_MAXIMIZE
                : p.frame->isMinimized() ? VAL_MINIMIZE
                                         : VAL_NO_ZOOM;
        return 0;
    case ATTR_VISIBLE: v = p.frame && p.frame->isVisible() ? 1 : 0; return 0;
    case ATTR_TITLE: v = p.frame ? ToUtf8(p.frame->windowTitle()) : std::string(); return 0;
    case ATTR_CONSTANT_NAME: v = p.constant; return 0;
    case ATTR_PANEL_MENU_BAR: v = p.menuBarHandle; return 0;
    default: return UIE_BAD_ATTRIBUTE;
    }
}

// The caller's value is passed on only once the attribute has been read, so a refused attribute
// leaves it as it was.
template <typename T>
int getPanelAttr(const Panel& p, int attribute, T& value)
{
    AttrValue v;
    const int rc = panelAttrGet(p, attribute, v);
    return rc < 0 ? rc : TakeAlternative(v, value);
}

}  // namespace

}  // namespace rtui

using namespace rtui;

int SetPanelAttribute(int panel, int attribute, int value)
{
    return WithPanel(panel, [&](Panel& p) { return panelAttrSet(p, attribute, AttrValue(value)); });
}

int SetPanelAttribute(int panel, int attribute, std::string_view value)
{
    return WithPanel(
        panel, [&](Panel& p) { return panelAttrSet(p, attribute, AttrValue(std::string(value))); });
}

int GetPanelAttribute(int panel, int attribute, int& value)
{
    return WithPanel(panel, [&](Panel& p) { return getPanelAttr(p, attribute, value); });
}

int GetPanelAttribute(int panel, int attribute, std::string& value)
{
    return WithPanel(panel, [&](Panel& p) { return getPanelAttr(p, attribute, value); });
}
