// Panels: building them from the panel files, showing, popups, discarding,
// panel attributes and menu bars.
#include "platform/ui/uicore.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <malloc.h>

namespace rxui {

namespace {

std::vector<int>& popupStack()
{
    static std::vector<int> stack;
    return stack;
}

bool isPopup(int handle)
{
    const auto& stack = popupStack();
    return std::find(stack.begin(), stack.end(), handle) != stack.end();
}

// Free windows that were attached to a popup so that they stay usable while
// it is up (help opened from a dialog) pass to the popup below it, or become
// free again.
void passOnAttachedWindows(QWindow* from)
{
    if (from == nullptr)
        return;
    QWindow* to = nullptr;
    if (!popupStack().empty())
        if (Panel* below = FindPanel(popupStack().back()); below != nullptr && below->frame)
            to = below->frame->windowHandle();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->parentWidget() == nullptr && w->windowHandle() != nullptr
            && w->windowHandle()->transientParent() == from)
            w->windowHandle()->setTransientParent(to);
}

// Every way a panel goes out of sight ends here. Qt lifts a modal window's
// block on the other windows only when that window is hidden while it is
// still modal: dropping the modality first leaves every other window deaf to
// clicks and keys for the rest of the run.
void hidePanelFrame(Panel& p)
{
    const bool popup = isPopup(p.handle);
    auto& stack = popupStack();
    stack.erase(std::remove(stack.begin(), stack.end(), p.handle), stack.end());
    if (!p.frame)
        return;
    const bool wasActive = QApplication::activeWindow() == p.frame.data();
    p.frame->hide();
    if (!popup)
        return;
    p.frame->setWindowModality(Qt::NonModal);
    passOnAttachedWindows(p.frame->windowHandle());
    // As a dialog hands the keyboard back to its owner: without this no
    // window of the program may be active, and the main window's shortcuts
    // would go nowhere until it is clicked.
    if (!wasActive)
        return;
    QWidget* next = p.returnTo.data();
    if (!stack.empty())
        if (Panel* below = FindPanel(stack.back()); below != nullptr && below->frame)
            next = below->frame.data();
    if (next != nullptr && next->isVisible())
        next->activateWindow();
}

// Parsed panel files, kept while the file on disk is unchanged (the About box
// is loaded anew each time it opens).
struct CachedFile {
    QDateTime modified;
    qint64 size = 0;
    QJsonDocument doc;
};
std::map<QString, CachedFile>& fileCache()
{
    static std::map<QString, CachedFile> cache;
    return cache;
}

int frameWidthOf(const Panel& p) { return p.frame ? p.frame->frameWidth() : 0; }
int menuHeightOf(const Panel& p) { return p.menuBar ? p.menuBar->sizeHint().height() : 0; }

void applyFrameStyle(Panel& p)
{
    if (!p.frame)
        return;
    if (p.parent == 0) {
        p.frame->setFrameStyle(QFrame::NoFrame);
        return;
    }
    switch (p.frameStyle) {
    case VAL_STEP_FRAME:
        p.frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
        p.frame->setLineWidth(2);
        break;
    case VAL_RAISED_FRAME:
        p.frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
        p.frame->setLineWidth(1);
        break;
    default:
        p.frame->setFrameStyle(QFrame::Box | QFrame::Plain);
        p.frame->setLineWidth(1);
        break;
    }
}

void applySize(Panel& p)
{
    if (!p.frame)
        return;
    const int fw = frameWidthOf(p);
    const QSize outer(p.width + 2 * fw, p.height + menuHeightOf(p) + 2 * fw);
    if (p.parent == 0 && !p.sizable)
        p.frame->setFixedSize(outer);
    else {
        p.frame->setMinimumSize(0, 0);
        p.frame->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        p.frame->resize(outer);
    }
    PlacePanelArea(p);
}

void applyWindowFlags(Panel& p)
{
    if (!p.frame || p.parent != 0)
        return;
    const bool wasVisible = p.frame->isVisible();
    Qt::WindowFlags f = Qt::Window;
    if (!p.titleBar) {
        f |= Qt::FramelessWindowHint;
    } else {
        f |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (p.canMinimize)
            f |= Qt::WindowMinimizeButtonHint;
        if (p.canMaximize)
            f |= Qt::WindowMaximizeButtonHint;
    }
    if (p.frame->windowFlags() != f) {
        p.frame->setWindowFlags(f);
        if (wasVisible)
            p.frame->show();
    }
}

void applyBackColor(Panel& p)
{
    if (!p.area || p.backColor < 0)
        return;
    QPalette pal = p.area->palette();
    pal.setColor(QPalette::Window, ToQColor(p.backColor));
    p.area->setPalette(pal);
    p.area->setAutoFillBackground(true);
}

void onPanelClose(int handle)
{
    Panel* p = FindPanel(handle);
    if (p == nullptr)
        return;
    if (p->closeControl != 0 && p->controls.count(p->closeControl) != 0) {
        FireCtrl(handle, p->closeControl, EVENT_COMMIT, 0, 0);
        return;
    }
    if (p->callback != nullptr) {
        FirePanel(handle, EVENT_CLOSE);
        return;
    }
    hidePanelFrame(*p);
}

void onPanelResize(int handle)
{
    Panel* p = FindPanel(handle);
    if (p == nullptr || !p->frame || !p->area)
        return;
    PlacePanelArea(*p);
    p->width = p->area->width();
    p->height = p->area->height();
}

void setPanelPosImpl(Panel& p, int top, int left);

int createPanel(int parent, const QString& title, int top, int left, int height, int width)
{
    Panel* parentPanel = nullptr;
    if (parent != 0) {
        parentPanel = FindPanel(parent);
        if (parentPanel == nullptr)
            return UIE_BAD_PANEL;
    }
    const int handle = NewPanelHandle();
    Panel& p = Panels()[handle];
    p.handle = handle;
    p.parent = parent;
    p.width = width;
    p.height = height;
    QWidget* qtParent = parentPanel != nullptr ? parentPanel->area.data() : nullptr;
    // A top-level panel has no Qt parent: DiscardPanel and CloseRunTime delete it.
    p.frame = new PanelFrame(qtParent);
    p.frame->setAttribute(Qt::WA_DeleteOnClose, false);
    p.frame->setWindowTitle(title);
    p.area = new QWidget(p.frame);
    p.frame->onClose = [handle] { onPanelClose(handle); };
    p.frame->onResize = [handle] { onPanelResize(handle); };
    // Escape in a popup means what its close box means.
    p.frame->onEscape = [handle] {
        if (!isPopup(handle))
            return false;
        onPanelClose(handle);
        return true;
    };
    applyFrameStyle(p);
    applyWindowFlags(p);
    applySize(p);
    p.frame->hide();
    if (parentPanel != nullptr)
        parentPanel->children.push_back(handle);
    setPanelPosImpl(p, top, left);
    return handle;
}

void setPanelPosImpl(Panel& p, int top, int left)
{
    if (!p.frame)
        return;
    QRect within;
    if (p.parent != 0) {
        Panel* parent = FindPanel(p.parent);
        if (parent != nullptr && parent->area)
            within = parent->area->rect();
    } else if (QScreen* s = QApplication::primaryScreen()) {
        within = s->availableGeometry();
    }
    const QSize size = p.frame->size();
    const int x = left == VAL_AUTO_CENTER ? within.left() + (within.width() - size.width()) / 2 : left;
    const int y = top == VAL_AUTO_CENTER ? within.top() + (within.height() - size.height()) / 2 : top;
    p.frame->move(x, y);
}

// ---- menu bars ----------------------------------------------------------------
int buildMenuItems(MenuBarRec& bar, int panel, QWidget* container, const QJsonArray& items,
                   const QString& file, std::string& err);

int addMenuEntry(MenuBarRec& bar, int panel, QWidget* container, const QJsonObject& o,
                 const QString& file, std::string& err)
{
    if (o.value(QStringLiteral("separator")).toBool()) {
        if (auto* menu = qobject_cast<QMenu*>(container))
            menu->addSeparator();
        return 0;
    }
    const int id = o.value(QStringLiteral("id")).toInt();
    const QString label = o.value(QStringLiteral("label")).toString();
    MenuItem item;
    item.id = id;
    item.constant = ToUtf8(o.value(QStringLiteral("constant")).toString());
    QAction* action = nullptr;
    if (o.contains(QStringLiteral("items"))) {
        QMenu* menu = nullptr;
        if (auto* mb = qobject_cast<QMenuBar*>(container))
            menu = mb->addMenu(label);
        else
            menu = static_cast<QMenu*>(container)->addMenu(label);
        action = menu->menuAction();
        const int rc = buildMenuItems(bar, panel, menu, o.value(QStringLiteral("items")).toArray(), file, err);
        if (rc < 0)
            return rc;
    } else {
        if (auto* mb = qobject_cast<QMenuBar*>(container))
            action = mb->addAction(label);
        else
            action = static_cast<QMenu*>(container)->addAction(label);
        const QString cbName = o.value(QStringLiteral("callback")).toString();
        if (!cbName.isEmpty()) {
            const CallbackEntry* e = FindCallback(ToUtf8(cbName));
            if (e == nullptr || e->menu == nullptr) {
                err = "menu callback \"" + ToUtf8(cbName) + "\" of menu item " + item.constant
                      + " in " + ToUtf8(file) + " is not a registered menu callback";
                return UIE_UNKNOWN_CALLBACK;
            }
            item.callback = e->menu;
        }
        const QString shortcut = o.value(QStringLiteral("shortcut")).toString();
        if (!shortcut.isEmpty())
            action->setShortcut(QKeySequence(shortcut));
        const int barHandle = bar.handle;
        QObject::connect(action, &QAction::triggered, [barHandle, id] { FakeMenuEvent(barHandle, id); });
    }
    if (o.value(QStringLiteral("dimmed")).toBool())
        action->setEnabled(false);
    item.action = action;
    if (id != 0)
        bar.items[id] = item;
    return 0;
}

int buildMenuItems(MenuBarRec& bar, int panel, QWidget* container, const QJsonArray& items,
                   const QString& file, std::string& err)
{
    for (const QJsonValue& v : items) {
        const int rc = addMenuEntry(bar, panel, container, v.toObject(), file, err);
        if (rc < 0)
            return rc;
    }
    return 0;
}

// ---- panel files ----------------------------------------------------------------
int kindOf(const QString& kind)
{
    static const std::map<QString, int> kinds = {
        {QStringLiteral("command"), CTRL_COMMAND_BUTTON}, {QStringLiteral("numeric"), CTRL_NUMERIC},
        {QStringLiteral("gauge"), CTRL_GAUGE},            {QStringLiteral("knob"), CTRL_KNOB},
        {QStringLiteral("led"), CTRL_LED},                {QStringLiteral("text"), CTRL_TEXT_MSG},
        {QStringLiteral("string"), CTRL_STRING},          {QStringLiteral("password"), CTRL_PASSWORD},
        {QStringLiteral("ring"), CTRL_RING},              {QStringLiteral("checkbox"), CTRL_CHECK_BOX},
        {QStringLiteral("listbox"), CTRL_LIST_BOX},       {QStringLiteral("stripchart"), CTRL_STRIP_CHART},
        {QStringLiteral("timer"), CTRL_TIMER},            {QStringLiteral("picturering"), CTRL_PICTURE_RING},
        {QStringLiteral("decoration"), CTRL_DECORATION},
    };
    auto it = kinds.find(kind);
    return it == kinds.end() ? 0 : it->second;
}

int dataTypeOf(const QString& t)
{
    static const std::map<QString, int> types = {
        {QStringLiteral("char"), VAL_CHAR},    {QStringLiteral("uchar"), VAL_UNSIGNED_CHAR},
        {QStringLiteral("short"), VAL_SHORT_INTEGER}, {QStringLiteral("ushort"), VAL_UNSIGNED_SHORT_INTEGER},
        {QStringLiteral("int"), VAL_INTEGER},  {QStringLiteral("uint"), VAL_UNSIGNED_INTEGER},
        {QStringLiteral("float"), VAL_FLOAT},  {QStringLiteral("double"), VAL_DOUBLE},
        {QStringLiteral("string"), VAL_STRING},
    };
    auto it = types.find(t);
    return it == types.end() ? -1 : it->second;
}

int colorKey(const QJsonObject& o, const char* key)
{
    return ParseColor(o.value(QLatin1String(key)).toString());
}

int parseControl(const QJsonObject& o, ControlSpec& s, const QString& file, std::string& err)
{
    s.id = o.value(QStringLiteral("id")).toInt();
    s.constant = ToUtf8(o.value(QStringLiteral("constant")).toString());
    const QString kind = o.value(QStringLiteral("kind")).toString();
    s.style = kindOf(kind);
    if (s.id <= 0 || s.style == 0) {
        err = "control " + s.constant + " in " + ToUtf8(file) + " has no id or an unknown kind \""
              + ToUtf8(kind) + "\"";
        return UIE_BAD_FILE;
    }
    s.top = o.value(QStringLiteral("top")).toInt();
    s.left = o.value(QStringLiteral("left")).toInt();
    s.width = o.value(QStringLiteral("width")).toInt(-1);
    s.height = o.value(QStringLiteral("height")).toInt(-1);
    s.hasLabel = o.contains(QStringLiteral("label"));
    s.label = o.value(QStringLiteral("label")).toString();
    const QString cbName = o.value(QStringLiteral("callback")).toString();
    if (!cbName.isEmpty()) {
        const CallbackEntry* e = FindCallback(ToUtf8(cbName));
        if (e == nullptr || e->ctrl == nullptr) {
            err = "callback \"" + ToUtf8(cbName) + "\" of control " + s.constant + " in "
                  + ToUtf8(file) + " is not a registered control callback";
            return UIE_UNKNOWN_CALLBACK;
        }
        s.callback = e->ctrl;
    }
    if (o.contains(QStringLiteral("dataType"))) {
        s.dataType = dataTypeOf(o.value(QStringLiteral("dataType")).toString());
        if (s.dataType < 0) {
            err = "control " + s.constant + " in " + ToUtf8(file) + " has an unknown data type";
            return UIE_BAD_FILE;
        }
    }
    const QJsonValue value = o.value(QStringLiteral("value"));
    if (value.isDouble() || value.isBool()) {
        s.hasValue = true;
        s.number = value.isBool() ? (value.toBool() ? 1.0 : 0.0) : value.toDouble();
    } else if (value.isString()) {
        s.hasValue = true;
        s.text = value.toString();
    }
    s.hasMin = o.contains(QStringLiteral("min"));
    s.hasMax = o.contains(QStringLiteral("max"));
    s.minValue = o.value(QStringLiteral("min")).toDouble();
    s.maxValue = o.value(QStringLiteral("max")).toDouble();
    s.increment = o.value(QStringLiteral("increment")).toDouble(1.0);
    s.coerceRange = o.value(QStringLiteral("rangeCheck")).toBool(true);
    s.precision = o.value(QStringLiteral("precision")).toInt(-1);
    s.mode = o.value(QStringLiteral("mode")).toString() == QStringLiteral("indicator") ? VAL_INDICATOR : VAL_HOT;
    s.dimmed = o.value(QStringLiteral("dimmed")).toBool(false);
    s.visible = o.value(QStringLiteral("visible")).toBool(true);
    s.labelColor = colorKey(o, "labelColor");
    s.textColor = colorKey(o, "textColor");
    s.backColor = colorKey(o, "backColor");
    s.buttonColor = colorKey(o, "buttonColor");
    s.font = o.value(QStringLiteral("font")).toString();
    s.pointSize = o.value(QStringLiteral("pointSize")).toInt(0);
    s.bold = o.value(QStringLiteral("bold")).toBool(false);
    s.align = o.value(QStringLiteral("align")).toString();
    const QString shortcut = o.value(QStringLiteral("shortcut")).toString();
    if (!shortcut.isEmpty())
        s.shortcut = QKeySequence(shortcut);
    for (const QJsonValue& iv : o.value(QStringLiteral("items")).toArray()) {
        const QJsonObject io = iv.toObject();
        ControlSpec::Item item;
        item.label = io.value(QStringLiteral("label")).toString();
        item.bytes = item.label.toUtf8();
        const QJsonValue val = io.value(QStringLiteral("value"));
        if (val.isString()) {
            item.isText = true;
            item.textValue = val.toString();
        } else {
            item.value = val.toDouble();
        }
        s.items.push_back(item);
    }
    s.maxLength = o.value(QStringLiteral("maxLength")).toInt(-1);
    s.interval = o.value(QStringLiteral("interval")).toDouble(1.0);
    s.enabled = o.value(QStringLiteral("enabled")).toBool(true);
    for (const QJsonValue& rv : o.value(QStringLiteral("colorRamp")).toArray()) {
        const QJsonObject ro = rv.toObject();
        s.colorRamp.push_back({ro.value(QStringLiteral("value")).toDouble(),
                               std::max(0, ParseColor(ro.value(QStringLiteral("color")).toString()))});
    }
    s.hiColor = colorKey(o, "hiColor");
    s.onColor = colorKey(o, "onColor");
    s.offColor = colorKey(o, "offColor");
    for (const QJsonValue& tv : o.value(QStringLiteral("traces")).toArray()) {
        const QJsonObject to = tv.toObject();
        s.traces.emplace_back(to.value(QStringLiteral("name")).toString(),
                              std::max(0, ParseColor(to.value(QStringLiteral("color")).toString())));
    }
    s.pointsPerScreen = o.value(QStringLiteral("pointsPerScreen")).toInt(-1);
    s.xDivisions = o.value(QStringLiteral("xDivisions")).toInt(-1);
    s.yDivisions = o.value(QStringLiteral("yDivisions")).toInt(-1);
    s.xName = o.value(QStringLiteral("xName")).toString();
    s.yName = o.value(QStringLiteral("yName")).toString();
    s.hasYRange = o.contains(QStringLiteral("yMin")) || o.contains(QStringLiteral("yMax"));
    s.yMin = o.value(QStringLiteral("yMin")).toDouble(0.0);
    s.yMax = o.value(QStringLiteral("yMax")).toDouble(100.0);
    s.plotColor = colorKey(o, "plotColor");
    s.gridColor = colorKey(o, "gridColor");
    for (const QJsonValue& pv : o.value(QStringLiteral("pictures")).toArray())
        s.pictures << pv.toString();
    s.shape = o.value(QStringLiteral("shape")).toString();
    return 0;
}

int loadPanelImpl(int parent, const std::string& fileArg, int number)
{
    std::string& err = LastLoadError();
    err.clear();
    if (parent != 0 && FindPanel(parent) == nullptr) {
        err = "parent panel handle " + std::to_string(parent) + " is not valid";
        return UIE_BAD_PANEL;
    }
    QString path = FromUtf8(fileArg);
    if (!QFileInfo(path).isAbsolute())
        path = FromUtf8(ResourcePath("ui/" + fileArg));
    const QFileInfo info(path);
    if (!info.isFile()) {
        err = "panel file " + ToUtf8(path) + " was not found";
        return UIE_FILE_NOT_FOUND;
    }
    CachedFile& cached = fileCache()[path];
    if (cached.doc.isNull() || cached.modified != info.lastModified() || cached.size != info.size()) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            err = "panel file " + ToUtf8(path) + " cannot be read";
            return UIE_FILE_NOT_FOUND;
        }
        QJsonParseError pe{};
        cached.doc = QJsonDocument::fromJson(f.readAll(), &pe);
        cached.modified = info.lastModified();
        cached.size = info.size();
        if (pe.error != QJsonParseError::NoError || !cached.doc.isObject()) {
            err = "panel file " + ToUtf8(path) + " is not valid JSON: " + ToUtf8(pe.errorString())
                  + " at offset " + std::to_string(pe.offset);
            cached.doc = QJsonDocument();
            return UIE_BAD_FILE;
        }
    }
    QJsonObject po;
    bool found = false;
    for (const QJsonValue& v : cached.doc.object().value(QStringLiteral("panels")).toArray()) {
        if (v.toObject().value(QStringLiteral("number")).toInt() == number) {
            po = v.toObject();
            found = true;
            break;
        }
    }
    if (!found) {
        err = "panel " + std::to_string(number) + " is not in " + ToUtf8(path);
        return UIE_PANEL_NOT_FOUND;
    }

    // Everything is checked before a widget is made, so a failed load leaves
    // nothing behind.
    std::vector<ControlSpec> specs;
    for (const QJsonValue& cv : po.value(QStringLiteral("controls")).toArray()) {
        ControlSpec s;
        const int rc = parseControl(cv.toObject(), s, path, err);
        if (rc < 0)
            return rc;
        for (const ControlSpec& other : specs)
            if (other.id == s.id) {
                err = "control id " + std::to_string(s.id) + " appears twice in panel "
                      + std::to_string(number) + " of " + ToUtf8(path);
                return UIE_BAD_FILE;
            }
        specs.push_back(std::move(s));
    }
    CtrlCallbackPtr panelCb = nullptr;
    const QString panelCbName = po.value(QStringLiteral("callback")).toString();
    if (!panelCbName.isEmpty()) {
        const CallbackEntry* e = FindCallback(ToUtf8(panelCbName));
        if (e == nullptr || e->ctrl == nullptr) {
            err = "callback \"" + ToUtf8(panelCbName) + "\" of panel " + std::to_string(number) + " in "
                  + ToUtf8(path) + " is not a registered callback";
            return UIE_UNKNOWN_CALLBACK;
        }
        panelCb = e->ctrl;
    }

    const int handle = createPanel(parent, po.value(QStringLiteral("title")).toString(),
                                   po.value(QStringLiteral("top")).toInt(0),
                                   po.value(QStringLiteral("left")).toInt(0),
                                   po.value(QStringLiteral("height")).toInt(200),
                                   po.value(QStringLiteral("width")).toInt(300));
    if (handle < 0)
        return handle;
    Panel& p = Panels()[handle];
    p.number = number;
    p.constant = ToUtf8(po.value(QStringLiteral("constant")).toString());
    p.callback = panelCb;
    p.closeControl = po.value(QStringLiteral("closeControl")).toInt(0);
    p.sizable = po.value(QStringLiteral("sizable")).toBool(true);
    p.canMinimize = po.value(QStringLiteral("canMinimize")).toBool(true);
    p.canMaximize = po.value(QStringLiteral("canMaximize")).toBool(true);
    p.titleBar = po.value(QStringLiteral("titleBar")).toBool(true);
    const QString frame = po.value(QStringLiteral("frame")).toString();
    p.frameStyle = frame == QStringLiteral("step")     ? VAL_STEP_FRAME
                   : frame == QStringLiteral("raised") ? VAL_RAISED_FRAME
                                                       : VAL_OUTLINED_FRAME;
    p.backColor = ParseColor(po.value(QStringLiteral("backColor")).toString());
    applyBackColor(p);
    applyFrameStyle(p);
    applyWindowFlags(p);

    int rc = 0;
    if (po.contains(QStringLiteral("menuBar")) && p.parent == 0) {
        const int barHandle = NewMenuBarHandle();
        MenuBarRec& bar = MenuBars()[barHandle];
        bar.handle = barHandle;
        bar.panel = handle;
        p.menuBar = new QMenuBar(p.frame);
        p.menuBar->setNativeMenuBar(false);
        p.menuBarHandle = barHandle;
        rc = buildMenuItems(bar, handle, p.menuBar, po.value(QStringLiteral("menuBar")).toArray(), path, err);
    }
    for (size_t i = 0; rc >= 0 && i < specs.size(); ++i)
        rc = CreateControl(Panels()[handle], specs[i], err);
    if (rc < 0) {
        DiscardPanelNow(handle);
        return rc;
    }
    Panel& done = Panels()[handle];
    applySize(done);
    return handle;
}

void collectTree(int handle, std::vector<int>& out)
{
    out.push_back(handle);
    if (Panel* p = FindPanel(handle))
        for (int child : p->children)
            collectTree(child, out);
}

int panelAttrSet(Panel& p, int attribute, const AttrValue& v)
{
    const int* iv = std::get_if<int>(&v);
    const std::string* sv = std::get_if<std::string>(&v);
    const bool isText = attribute == ATTR_TITLE || attribute == ATTR_CONSTANT_NAME;
    if (isText != (sv != nullptr))
        return UIE_BAD_VALUE_TYPE;
    const int i = iv != nullptr ? *iv : 0;
    switch (attribute) {
    case ATTR_TOP:
        setPanelPosImpl(p, i, p.frame ? p.frame->x() : 0);
        return 0;
    case ATTR_LEFT:
        setPanelPosImpl(p, p.frame ? p.frame->y() : 0, i);
        return 0;
    case ATTR_WIDTH:
        p.width = std::max(0, i);
        applySize(p);
        return 0;
    case ATTR_HEIGHT:
        p.height = std::max(0, i);
        applySize(p);
        return 0;
    case ATTR_VISIBLE:
        return i != 0 ? DisplayPanel(p.handle) : HidePanel(p.handle);
    case ATTR_DIMMED:
        if (p.area)
            p.area->setEnabled(i == 0);
        if (p.menuBar)
            p.menuBar->setEnabled(i == 0);
        return 0;
    case ATTR_TITLE:
        if (p.frame)
            p.frame->setWindowTitle(FromUtf8(*sv));
        return 0;
    case ATTR_CONSTANT_NAME:
    case ATTR_PANEL_MENU_BAR:
        return UIE_BAD_ATTRIBUTE;
    case ATTR_SIZABLE:
        p.sizable = i != 0;
        applySize(p);
        return 0;
    case ATTR_CAN_MINIMIZE:
        p.canMinimize = i != 0;
        applyWindowFlags(p);
        return 0;
    case ATTR_CAN_MAXIMIZE:
        p.canMaximize = i != 0;
        applyWindowFlags(p);
        return 0;
    case ATTR_TITLEBAR_VISIBLE:
        p.titleBar = i != 0;
        applyWindowFlags(p);
        return 0;
    case ATTR_FRAME_STYLE:
        p.frameStyle = i;
        applyFrameStyle(p);
        applySize(p);
        return 0;
    case ATTR_WINDOW_ZOOM:
        p.zoom = i;
        if (p.frame && p.parent == 0) {
            const Qt::WindowStates st = i == VAL_MAXIMIZE   ? Qt::WindowMaximized
                                        : i == VAL_MINIMIZE ? Qt::WindowMinimized
                                                            : Qt::WindowNoState;
            p.frame->setWindowState(st);
        }
        return 0;
    case ATTR_BACKCOLOR:
        p.backColor = i;
        applyBackColor(p);
        return 0;
    default:
        return UIE_BAD_ATTRIBUTE;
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
    case ATTR_DIMMED: v = p.area && !p.area->isEnabled() ? 1 : 0; return 0;
    case ATTR_TITLE: v = p.frame ? ToUtf8(p.frame->windowTitle()) : std::string(); return 0;
    case ATTR_CONSTANT_NAME: v = p.constant; return 0;
    case ATTR_SIZABLE: v = p.sizable ? 1 : 0; return 0;
    case ATTR_CAN_MINIMIZE: v = p.canMinimize ? 1 : 0; return 0;
    case ATTR_CAN_MAXIMIZE: v = p.canMaximize ? 1 : 0; return 0;
    case ATTR_TITLEBAR_VISIBLE: v = p.titleBar ? 1 : 0; return 0;
    case ATTR_FRAME_STYLE: v = p.frameStyle; return 0;
    case ATTR_WINDOW_ZOOM:
        if (p.frame && p.parent == 0) {
            const Qt::WindowStates st = p.frame->windowState();
            v = st & Qt::WindowMaximized ? VAL_MAXIMIZE : st & Qt::WindowMinimized ? VAL_MINIMIZE : VAL_NO_ZOOM;
        } else {
            v = p.zoom;
        }
        return 0;
    case ATTR_BACKCOLOR:
        v = p.backColor >= 0 ? p.backColor : (p.area ? FromQColor(p.area->palette().color(QPalette::Window)) : 0);
        return 0;
    case ATTR_PANEL_MENU_BAR: v = p.menuBarHandle; return 0;
    default: return UIE_BAD_ATTRIBUTE;
    }
}

}  // namespace

void PlacePanelArea(Panel& p)
{
    if (!p.frame || !p.area)
        return;
    const int fw = frameWidthOf(p);
    const int mh = menuHeightOf(p);
    if (p.menuBar)
        p.menuBar->setGeometry(fw, fw, p.frame->width() - 2 * fw, mh);
    p.area->setGeometry(fw, fw + mh, p.frame->width() - 2 * fw, p.frame->height() - 2 * fw - mh);
}

int DiscardPanelNow(int handle)
{
    Panel* root = FindPanel(handle);
    if (root == nullptr)
        return UIE_BAD_PANEL;
    QPointer<PanelFrame> frame = root->frame;
    hidePanelFrame(*root);
    if (Panel* parent = FindPanel(root->parent)) {
        auto& ch = parent->children;
        ch.erase(std::remove(ch.begin(), ch.end(), handle), ch.end());
    }
    std::vector<int> tree;
    collectTree(handle, tree);
    for (int h : tree) {
        Panel* p = FindPanel(h);
        if (p == nullptr)
            continue;
        for (auto& [id, c] : p->controls)
            StopControl(c);
        if (p->menuBarHandle != 0)
            MenuBars().erase(p->menuBarHandle);
        auto& stack = popupStack();
        stack.erase(std::remove(stack.begin(), stack.end(), h), stack.end());
        Panels().erase(h);
    }
    // The panel may be discarded from a callback of one of its own controls,
    // with Qt still inside that control's signal: the handle goes at once,
    // the widgets when control is back in the event loop.
    if (frame) {
        // A discarded panel can leave megabytes of freed pictures (the intro
        // holds every frame of its animation); glibc keeps freed heap pages
        // mapped unless asked, so a long-running program would carry them
        // for its whole life.
        QObject::connect(frame, &QObject::destroyed, [] { malloc_trim(0); });
        frame->deleteLater();
    }
    return 0;
}

}  // namespace rxui

using namespace rxui;

int LoadPanel(int parent, std::string_view file, int panelNumber)
{
    std::string f(file);
    return WaitCall([&] { return loadPanelImpl(parent, f, panelNumber); });
}

int NewPanel(int parent, std::string_view title, int top, int left, int height, int width)
{
    std::string t(title);
    return WaitCall([&] { return createPanel(parent, FromUtf8(t), top, left, height, width); });
}

int DisplayPanel(int panel)
{
    return PostCall([panel]() -> int {
        Panel* p = FindPanel(panel);
        if (p == nullptr || !p->frame)
            return UIE_BAD_PANEL;
        if (p->parent == 0 && p->zoom == VAL_MAXIMIZE && !p->frame->isVisible())
            p->frame->showMaximized();
        else
            p->frame->show();
        p->frame->raise();
        if (p->parent == 0)
            p->frame->activateWindow();
        return 0;
    });
}

int HidePanel(int panel)
{
    return PostCall([panel]() -> int {
        Panel* p = FindPanel(panel);
        if (p == nullptr || !p->frame)
            return UIE_BAD_PANEL;
        hidePanelFrame(*p);
        return 0;
    });
}

int InstallPopup(int panel)
{
    return PostCall([panel]() -> int {
        Panel* p = FindPanel(panel);
        if (p == nullptr || !p->frame)
            return UIE_BAD_PANEL;
        if (p->parent != 0)
            return UIE_BAD_PANEL;
        if (!isPopup(panel) && QApplication::activeWindow() != p->frame.data())
            p->returnTo = QApplication::activeWindow();
        p->frame->hide();
        p->frame->setWindowModality(Qt::ApplicationModal);
        auto& stack = popupStack();
        stack.erase(std::remove(stack.begin(), stack.end(), panel), stack.end());
        stack.push_back(panel);
        p->frame->show();
        p->frame->raise();
        p->frame->activateWindow();
        return 0;
    });
}

int RemovePopup(int hideOnly)
{
    return PostCall([hideOnly]() -> int {
        auto& stack = popupStack();
        if (stack.empty())
            return 0;
        const int panel = stack.back();
        if (hideOnly == 0)
            return DiscardPanelNow(panel);
        if (Panel* p = FindPanel(panel))
            hidePanelFrame(*p);
        else
            stack.pop_back();
        return 0;
    });
}

int DiscardPanel(int panel)
{
    return PostCall([panel] { return DiscardPanelNow(panel); });
}

int SetPanelPos(int panel, int top, int left)
{
    return PostCall([panel, top, left]() -> int {
        Panel* p = FindPanel(panel);
        if (p == nullptr)
            return UIE_BAD_PANEL;
        setPanelPosImpl(*p, top, left);
        return 0;
    });
}

int SetPanelAttribute(int panel, int attribute, int value)
{
    return PostCall([=]() -> int {
        Panel* p = FindPanel(panel);
        return p == nullptr ? UIE_BAD_PANEL : panelAttrSet(*p, attribute, AttrValue(value));
    });
}

int SetPanelAttribute(int panel, int attribute, std::string_view value)
{
    std::string v(value);
    return PostCall([=]() -> int {
        Panel* p = FindPanel(panel);
        return p == nullptr ? UIE_BAD_PANEL : panelAttrSet(*p, attribute, AttrValue(v));
    });
}

int GetPanelAttribute(int panel, int attribute, int& value)
{
    return WaitCall([&]() -> int {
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
    return WaitCall([&]() -> int {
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

int SetMenuBarAttribute(int menuBar, int menuItem, int attribute, int value)
{
    return PostCall([=]() -> int {
        auto it = MenuBars().find(menuBar);
        if (it == MenuBars().end())
            return UIE_BAD_MENU;
        auto item = it->second.items.find(menuItem);
        if (item == it->second.items.end() || !item->second.action)
            return UIE_BAD_MENU;
        if (attribute != ATTR_DIMMED)
            return UIE_BAD_ATTRIBUTE;
        item->second.action->setEnabled(value == 0);
        return 0;
    });
}

int GetMenuBarAttribute(int menuBar, int menuItem, int attribute, int& value)
{
    return WaitCall([&]() -> int {
        auto it = MenuBars().find(menuBar);
        if (it == MenuBars().end())
            return UIE_BAD_MENU;
        auto item = it->second.items.find(menuItem);
        if (item == it->second.items.end() || !item->second.action)
            return UIE_BAD_MENU;
        if (attribute != ATTR_DIMMED)
            return UIE_BAD_ATTRIBUTE;
        value = item->second.action->isEnabled() ? 0 : 1;
        return 0;
    });
}

int FakeMenuEvent(int menuBar, int menuItem)
{
    return PostCall([=]() -> int {
        auto it = MenuBars().find(menuBar);
        if (it == MenuBars().end())
            return UIE_BAD_MENU;
        auto item = it->second.items.find(menuItem);
        if (item == it->second.items.end())
            return UIE_BAD_MENU;
        if (MenuCallbackPtr cb = item->second.callback)
            cb(menuBar, menuItem, nullptr, it->second.panel);
        return 0;
    });
}

int SavePanelImage(int panel, std::string_view pngFile)
{
    std::string f(pngFile);
    return WaitCall([&]() -> int {
        Panel* p = FindPanel(panel);
        if (p == nullptr || !p->frame)
            return UIE_BAD_PANEL;
        p->frame->ensurePolished();
        const QPixmap pix = p->frame->grab();
        return pix.save(FromUtf8(f), "PNG") ? 0 : UIE_FILE_NOT_FOUND;
    });
}
