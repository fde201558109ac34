// Panel attributes: those the program sets (place, width, title, frame,
// window buttons, zoom and colour) and reads (place, size, visibility, title,
// constant name and menu bar); any other is refused.
#include "platform/ui/uicore.h"

#include <algorithm>

namespace rtui {

namespace {

int panelAttrSet(Panel& p, int attribute, const AttrValue& v)
{
    const int* iv = std::get_if<int>(&v);
    const std::string* sv = std::get_if<std::string>(&v);
    if ((attribute == ATTR_TITLE) != (sv != nullptr))
        return UIE_BAD_VALUE_TYPE;
    const int i = iv != nullptr ? *iv : 0;
    switch (attribute) {
    case ATTR_TOP: MovePanel(p, i, p.frame ? p.frame->x() : 0); return 0;
    case ATTR_LEFT: MovePanel(p, p.frame ? p.frame->y() : 0, i); return 0;
    case ATTR_WIDTH:
        p.width = std::max(0, i);
        ApplyPanelSize(p);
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
        p.canMinimize = i != 0;
        ApplyWindowFlags(p);
        return 0;
    case ATTR_CAN_MAXIMIZE:
        p.canMaximize = i != 0;
        ApplyWindowFlags(p);
        return 0;
    case ATTR_TITLEBAR_VISIBLE:
        p.titleBar = i != 0;
        ApplyWindowFlags(p);
        return 0;
    case ATTR_FRAME_STYLE:
        p.frameStyle = i;
        ApplyFrameStyle(p);
        ApplyPanelSize(p);
        return 0;
    case ATTR_WINDOW_ZOOM:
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
    case ATTR_TOP: v = p.frame ? p.frame->y() : 0; return 0;
    case ATTR_LEFT: v = p.frame ? p.frame->x() : 0; return 0;
    case ATTR_WIDTH: v = p.width; return 0;
    case ATTR_HEIGHT: v = p.height; return 0;
    case ATTR_VISIBLE: v = p.frame && p.frame->isVisible() ? 1 : 0; return 0;
    case ATTR_TITLE: v = p.frame ? ToUtf8(p.frame->windowTitle()) : std::string(); return 0;
    case ATTR_CONSTANT_NAME: v = p.constant; return 0;
    case ATTR_PANEL_MENU_BAR: v = p.menuBarHandle; return 0;
    default: return UIE_BAD_ATTRIBUTE;
    }
}

}  // namespace

}  // namespace rtui

using namespace rtui;

int SetPanelAttribute(int panel, int attribute, int value)
{
    return UiCall([=]() -> int {
        Panel* p = FindPanel(panel);
        return p == nullptr ? UIE_BAD_PANEL : panelAttrSet(*p, attribute, AttrValue(value));
    });
}

int SetPanelAttribute(int panel, int attribute, std::string_view value)
{
    std::string v(value);
    return UiCall([=]() -> int {
        Panel* p = FindPanel(panel);
        return p == nullptr ? UIE_BAD_PANEL : panelAttrSet(*p, attribute, AttrValue(v));
    });
}

int GetPanelAttribute(int panel, int attribute, int& value)
{
    return UiCall([&]() -> int {
        Panel* p = FindPanel(panel);
        if (p == nullptr)
            return UIE_BAD_PANEL;
        AttrValue v;
        const int rc = panelAttrGet(*p, attribute, v);
        if (rc < 0)
            return rc;
        if (const int* i = std::get_if<int>(&v)) {
            value = *i;
            return 0;
        }
        return UIE_BAD_VALUE_TYPE;
    });
}

int GetPanelAttribute(int panel, int attribute, std::string& value)
{
    return UiCall([&]() -> int {
        Panel* p = FindPanel(panel);
        if (p == nullptr)
            return UIE_BAD_PANEL;
        AttrValue v;
        const int rc = panelAttrGet(*p, attribute, v);
        if (rc < 0)
            return rc;
        if (const std::string* s = std::get_if<std::string>(&v)) {
            value = *s;
            return 0;
        }
        return UIE_BAD_VALUE_TYPE;
    });
}
