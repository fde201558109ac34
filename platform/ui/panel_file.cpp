// Panel files: reading them (kept parsed while unchanged on disk), checking
// every control, its keys and callback names, then building the panel.
#include "platform/ui/control_kinds.h"
#include "platform/userint_testing.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace rtui {

namespace {

// Parsed panel files, kept while the file on disk is unchanged (the About box
// is loaded anew each time it opens).
struct CachedFile {
    // Time and size are both compared, so a rewrite within the clock's resolution is still noticed
    // if the length changed.
    QDateTime modified;
    qint64 size = 0;
    // Null means nothing usable is held, which makes loadPanelImpl read the file whatever the time
    // and size say.
    QJsonDocument doc;
};
// Keyed by the path as loadPanelImpl builds it, so two spellings of the same path get an entry
// each.
std::map<QString, CachedFile>& fileCache()
{
    static std::map<QString, CachedFile> cache;
    return cache;
}

// Names must match exactly, case included. 0 means unknown and parseControl refuses it, so no kind
// listed here may have the value 0.
int kindOf(const QString& kind)
{
    static const std::map<QString, int> kinds = {
        {QStringLiteral("command"), CTRL_COMMAND_BUTTON},
        {QStringLiteral("numeric"), CTRL_NUMERIC},
        {QStringLiteral("gauge"), CTRL_GAUGE},
        {QStringLiteral("knob"), CTRL_KNOB},
        {QStringLiteral("led"), CTRL_LED},
        {QStringLiteral("text"), CTRL_TEXT_MSG},
        {QStringLiteral("string"), CTRL_STRING},
        {QStringLiteral("ring"), CTRL_RING},
        {QStringLiteral("checkbox"), CTRL_CHECK_BOX},
        {QStringLiteral("listbox"), CTRL_LIST_BOX},
        {QStringLiteral("stripchart"), CTRL_STRIP_CHART},
        {QStringLiteral("timer"), CTRL_TIMER},
        {QStringLiteral("picturering"), CTRL_PICTURE_RING},
        {QStringLiteral("decoration"), CTRL_DECORATION},
    };
    auto it = kinds.find(kind);
    return it == kinds.end() ? 0 : it->second;
}

// Unknown is -1 here, not 0 as in kindOf; parseControl tests for a negative result, so no type
// listed may be negative.
int dataTypeOf(const QString& t)
{
    static const std::map<QString, int> types = {
        {QStringLiteral("uchar"), VAL_UNSIGNED_CHAR},
        {QStringLiteral("ushort"), VAL_UNSIGNED_SHORT_INTEGER},
        {QStringLiteral("int"), VAL_INTEGER},
        {QStringLiteral("float"), VAL_FLOAT},
        {QStringLiteral("double"), VAL_DOUBLE},
        {QStringLiteral("string"), VAL_STRING},
    };
    auto it = types.find(t);
    return it == types.end() ? -1 : it->second;
}

int colorKey(const QJsonObject& o, const char* key)
{
    return ParseColor(o.value(QLatin1String(key)).toString());
}

// Fills s from one control's JSON object without making a widget. On failure it sets err and
// returns a negative code, with s perhaps half filled; loadPanelImpl then drops it. Missing keys
// mostly take the default passed to the JSON conversion.
int parseControl(const QJsonObject& o, ControlSpec& s, const QString& file, std::string& err)
{
    // toInt gives 0 for a missing id, a string or a number with a fraction, so 2.5 is refused
    // below just as 0 is. The constant is read before any check because the error messages name
    // the control by it.
    s.id = o.value(QStringLiteral("id")).toInt();
    s.constant = ToUtf8(o.value(QStringLiteral("constant")).toString());
    const QString kind = o.value(QStringLiteral("kind")).toString();
    s.style = kindOf(kind);
    if (s.id <= 0 || s.style == 0) {
        err = "control " + s.constant + " in " + ToUtf8(file) + " has no id or an unknown kind \"" +
              ToUtf8(kind) + "\"";
        return UIE_BAD_FILE;
    }
    // A misspelt key, or one meant for another kind, fails the load instead of being ignored. The
    // reads below can therefore go through every key without asking the kind, and a new key has to
    // be accepted by KindTakesKey as well as read here.
    for (const QString& key : o.keys())
        if (!KindTakesKey(s.style, key)) {
            err = "control " + s.constant + " in " + ToUtf8(file) + " has \"" + ToUtf8(key) +
                  "\", which a " + ToUtf8(kind) + " control does not have";
            return UIE_BAD_FILE;
        }
    s.top = o.value(QStringLiteral("top")).toInt();
    s.left = o.value(QStringLiteral("left")).toInt();
    // -1 marks a size that was not given, which keeps it apart from a given 0. Precision,
    // maxLength, pointsPerScreen and the divisions do the same.
    s.width = o.value(QStringLiteral("width")).toInt(-1);
    s.height = o.value(QStringLiteral("height")).toInt(-1);
    s.label = o.value(QStringLiteral("label")).toString();
    const QString cbName = o.value(QStringLiteral("callback")).toString();
    if (!cbName.isEmpty()) {
        const CallbackEntry* e = FindCallback(ToUtf8(cbName));
        // A name can be registered without a control callback; that is refused as well, so a null
        // pointer is never stored for a name that was given.
        if (e == nullptr || e->ctrl == nullptr) {
            err = "callback \"" + ToUtf8(cbName) + "\" of control " + s.constant + " in " +
                  ToUtf8(file) + " is not a registered control callback";
            return UIE_UNKNOWN_CALLBACK;
        }
        s.callback = e->ctrl;
    }
    // Without the key the spec keeps its own initial data type. A value that is not one of the
    // known names is an error, not a fallback.
    if (o.contains(QStringLiteral("dataType"))) {
        s.dataType = dataTypeOf(o.value(QStringLiteral("dataType")).toString());
        if (s.dataType < 0) {
            err = "control " + s.constant + " in " + ToUtf8(file) + " has an unknown data type";
            return UIE_BAD_FILE;
        }
    }
    const QJsonValue value = o.value(QStringLiteral("value"));
    // Booleans and numbers share s.number, so true is stored as 1.0 and false as 0.0. A missing
    // value, null, array or object does not set hasValue.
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
    // Only the exact word "indicator" makes an indicator; a missing or different mode gives
    // VAL_HOT.
    s.mode = o.value(QStringLiteral("mode")).toString() == QStringLiteral("indicator")
                 ? VAL_INDICATOR
                 : VAL_HOT;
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
    // A missing list reads as an empty array, so the loop does nothing. An entry that is not an
    // object becomes an item with an empty label and value 0.
    for (const QJsonValue& iv : o.value(QStringLiteral("items")).toArray()) {
        const QJsonObject io = iv.toObject();
        ControlSpec::Item item;
        item.label = io.value(QStringLiteral("label")).toString();
        item.value = io.value(QStringLiteral("value")).toDouble();
        s.items.push_back(item);
    }
    s.maxLength = o.value(QStringLiteral("maxLength")).toInt(-1);
    s.interval = o.value(QStringLiteral("interval")).toDouble(1.0);
    s.enabled = o.value(QStringLiteral("enabled")).toBool(true);
    for (const QJsonValue& rv : o.value(QStringLiteral("colorRamp")).toArray()) {
        const QJsonObject ro = rv.toObject();
        // ParseColor can answer a negative number, which ApplyBackColor takes as no colour. A ramp
        // step needs a colour of its own, so a negative one becomes 0; the traces below do the
        // same.
        s.colorRamp.push_back(
            {ro.value(QStringLiteral("value")).toDouble(),
             std::max(0, ParseColor(ro.value(QStringLiteral("color")).toString()))});
    }
    s.hiColor = colorKey(o, "hiColor");
    s.onColor = colorKey(o, "onColor");
    s.offColor = colorKey(o, "offColor");
    for (const QJsonValue& tv : o.value(QStringLiteral("traces")).toArray()) {
        const QJsonObject to = tv.toObject();
        s.traces.emplace_back(
            to.value(QStringLiteral("name")).toString(),
            std::max(0, ParseColor(to.value(QStringLiteral("color")).toString())));
    }
    s.pointsPerScreen = o.value(QStringLiteral("pointsPerScreen")).toInt(-1);
    s.xDivisions = o.value(QStringLiteral("xDivisions")).toInt(-1);
    s.yDivisions = o.value(QStringLiteral("yDivisions")).toInt(-1);
    s.xName = o.value(QStringLiteral("xName")).toString();
    s.yName = o.value(QStringLiteral("yName")).toString();
    // One bound is enough to set the range and the other takes its default: yMin 20 alone gives 20
    // to 100.
    s.hasYRange = o.contains(QStringLiteral("yMin")) || o.contains(QStringLiteral("yMax"));
    s.yMin = o.value(QStringLiteral("yMin")).toDouble(0.0);
    s.yMax = o.value(QStringLiteral("yMax")).toDouble(100.0);
    s.plotColor = colorKey(o, "plotColor");
    s.gridColor = colorKey(o, "gridColor");
    for (const QJsonValue& pv : o.value(QStringLiteral("pictures")).toArray())
        s.pictures << pv.toString();
    return 0;
}

// Returns the new panel's handle, or a negative code, in most cases with the reason in
// LastLoadError. It finds the file, takes its JSON from the cache or the disk, picks the panel by
// number, checks its controls and callbacks, and only then builds. The panel is left hidden, as
// CreatePanel makes it; DisplayPanel shows it.
int loadPanelImpl(int parent, const std::string& fileArg, int number)
{
    std::string& err = LastLoadError();
    // Cleared first so that a text from an earlier load is not taken for this one's.
    err.clear();
    if (parent != 0 && FindPanel(parent) == nullptr) {
        err = "parent panel handle " + std::to_string(parent) + " is not valid";
        return UIE_BAD_PANEL;
    }
    QString path = FromUtf8(fileArg);
    // A relative name is looked up under ui/ through ResourcePath; an absolute one is used as it
    // stands.
    if (!QFileInfo(path).isAbsolute())
        path = FromUtf8(ResourcePath("ui/" + fileArg));
    const QFileInfo info(path);
    if (!info.isFile()) {
        err = "panel file " + ToUtf8(path) + " was not found";
        return UIE_FILE_NOT_FOUND;
    }
    // The first use of a path makes an empty entry here, and its null document forces the read
    // below.
    CachedFile& cached = fileCache()[path];
    if (cached.doc.isNull() || cached.modified != info.lastModified() ||
        cached.size != info.size()) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            err = "panel file " + ToUtf8(path) + " cannot be read";
            return UIE_FILE_NOT_FOUND;
        }
        QJsonParseError pe{};
        cached.doc = QJsonDocument::fromJson(f.readAll(), &pe);
        cached.modified = info.lastModified();
        cached.size = info.size();
        // An array at the top level is valid JSON but cannot hold "panels", so it is refused too.
        if (pe.error != QJsonParseError::NoError || !cached.doc.isObject()) {
            err = "panel file " + ToUtf8(path) + " is not valid JSON: " + ToUtf8(pe.errorString()) +
                  " at offset " + std::to_string(pe.offset);
            // Time and size are already stored, so a refused document left here could pass for a
            // current one at the next load. Null makes that load read the file again and report
            // the error again.
            cached.doc = QJsonDocument();
            return UIE_BAD_FILE;
        }
    }
    QJsonObject po;
    bool found = false;
    for (const QJsonValue& v : cached.doc.object().value(QStringLiteral("panels")).toArray()) {
        // The first panel with the number wins. One without a number counts as 0.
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
        // A panel's controls are looked up by id, as its closeControl is, so two with the same id
        // could not be told apart.
        for (const ControlSpec& other : specs)
            if (other.id == s.id) {
                err = "control id " + std::to_string(s.id) + " appears twice in panel " +
                      std::to_string(number) + " of " + ToUtf8(path);
                return UIE_BAD_FILE;
            }
        specs.push_back(std::move(s));
    }
    CtrlCallbackPtr panelCb = nullptr;
    const QString panelCbName = po.value(QStringLiteral("callback")).toString();
    if (!panelCbName.isEmpty()) {
        // Panels use the same table and the same kind of callback as controls. The lookup comes
        // before CreatePanel so that an unknown name needs no undoing.
        const CallbackEntry* e = FindCallback(ToUtf8(panelCbName));
        if (e == nullptr || e->ctrl == nullptr) {
            err = "callback \"" + ToUtf8(panelCbName) + "\" of panel " + std::to_string(number) +
                  " in " + ToUtf8(path) + " is not a registered callback";
            return UIE_UNKNOWN_CALLBACK;
        }
        panelCb = e->ctrl;
    }

    // CreatePanel takes height before width. A panel without a size is 200 high and 300 wide.
    const int handle = CreatePanel(parent, po.value(QStringLiteral("title")).toString(),
                                   po.value(QStringLiteral("top")).toInt(0),
                                   po.value(QStringLiteral("left")).toInt(0),
                                   po.value(QStringLiteral("height")).toInt(200),
                                   po.value(QStringLiteral("width")).toInt(300));
    if (handle < 0)
        return handle;
    // CreatePanel has already styled and sized the window from the panel's initial fields, so the
    // Apply calls below have to run again once the file's values are in.
    Panel& p = Panels()[handle];
    p.constant = ToUtf8(po.value(QStringLiteral("constant")).toString());
    p.callback = panelCb;
    p.closeControl = po.value(QStringLiteral("closeControl")).toInt(0);
    p.sizable = po.value(QStringLiteral("sizable")).toBool(true);
    p.canMinimize = po.value(QStringLiteral("canMinimize")).toBool(true);
    p.canMaximize = po.value(QStringLiteral("canMaximize")).toBool(true);
    p.titleBar = po.value(QStringLiteral("titleBar")).toBool(true);
    // Only a top-level panel scales by itself. For a child the key is passed over here, where
    // SetPanelAttribute would refuse the attribute.
    p.scaleContents = p.parent == 0 && po.value(QStringLiteral("scaleContents")).toBool(false);
    const QString frame = po.value(QStringLiteral("frame")).toString();
    // A missing or unknown frame name gives the outlined frame.
    p.frameStyle = frame == QStringLiteral("step")     ? VAL_STEP_FRAME
                   : frame == QStringLiteral("raised") ? VAL_RAISED_FRAME
                                                       : VAL_OUTLINED_FRAME;
    p.backColor = ParseColor(po.value(QStringLiteral("backColor")).toString());
    ApplyBackColor(p);
    ApplyFrameStyle(p);
    ApplyWindowFlags(p);

    int rc = 0;
    if (po.contains(QStringLiteral("menuBar")) && p.parent == 0)
        rc = BuildMenuBar(p, po.value(QStringLiteral("menuBar")).toArray(), path, err);
    // A failed menu bar skips the controls altogether, and the first control that fails ends the
    // loop with its code in rc.
    for (size_t i = 0; rc >= 0 && i < specs.size(); ++i)
        rc = CreateControl(Panels()[handle], specs[i], err);
    if (rc < 0) {
        // The handle and the parent's reference to it go at once, the widgets when the event loop
        // runs again; the caller gets only the error code.
        DiscardPanelNow(handle);
        return rc;
    }
    Panel& done = Panels()[handle];
    // The size comes last because the menu bar's height is part of it and scaling needs the
    // controls in place. A 300 by 200 panel with a menu bar 22 high gets a window 222 high, where
    // CreatePanel had made it 200.
    ApplyPanelSize(done);
    return handle;
}

}  // namespace

}  // namespace rtui

using namespace rtui;

int LoadPanel(int parent, std::string_view file, int panelNumber)
{
    std::string f(file);
    return UiCall([&] { return loadPanelImpl(parent, f, panelNumber); });
}
