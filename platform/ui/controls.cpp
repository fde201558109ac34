// Controls: creation from the panel file or NewCtrl, typed values, attributes,
// list boxes and rings, strip charts, colour ramps and the test hooks.
#include "platform/ui/uicore.h"
#include "platform/ui/widgets/colorlist.h"
#include "platform/ui/widgets/gauge.h"
#include "platform/ui/widgets/led.h"
#include "platform/ui/widgets/picturering.h"
#include "platform/ui/widgets/stripchart.h"
#include "platform/ui/widgets/textmessage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace rxui {

namespace {

constexpr int kListBytesRole = Qt::UserRole;
constexpr int kItemValueRole = Qt::UserRole + 1;

// Numbers on the panels are written with a point whatever the user's
// locale: the program writes them so everywhere else (history, messages,
// text labels), and one window must not show "25.0" beside "37,0".
QLocale NumberLocale()
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator);
    return c;
}

// The numeric entry and indicator. The number is kept in the control record
// at full precision; the box only shows it with the control's decimals.
class NumericBox : public QDoubleSpinBox {
public:
    explicit NumericBox(QWidget* parent) : QDoubleSpinBox(parent)
    {
        setLocale(NumberLocale());
        setDecimals(12);
        setKeyboardTracking(false);
        setAccelerated(true);
    }
    int shownDecimals = 2;
    std::function<void()> onStep;
    // A NaN value shows no number at all (an indicator with nothing to say
    // yet), rather than whatever the box's range would make of it.
    bool blank = false;

    void showValue(double value)
    {
        blank = std::isnan(value);
        if (!blank)
            setValue(value);
        lineEdit()->setText(blank ? QString() : textFromValue(this->value()));
    }

    QString textFromValue(double value) const override
    {
        if (blank)
            return QString();
        return locale().toString(value, 'f', shownDecimals);
    }
    // A decimal comma typed out of habit is taken as the point. A number
    // beyond the range may be typed; committed, it becomes the nearest limit
    // (fixup) instead of losing the keystroke that crossed the limit.
    QValidator::State validate(QString& input, int& pos) const override
    {
        input.replace(QLatin1Char(','), QLatin1Char('.'));
        const QValidator::State state = QDoubleSpinBox::validate(input, pos);
        bool isNumber = false;
        if (state == QValidator::Invalid)
            locale().toDouble(input, &isNumber);
        return isNumber ? QValidator::Intermediate : state;
    }
    void fixup(QString& input) const override
    {
        bool isNumber = false;
        const double v = locale().toDouble(QString(input).replace(QLatin1Char(','), QLatin1Char('.')), &isNumber);
        if (isNumber && std::isfinite(v))
            input = textFromValue(std::clamp(v, minimum(), maximum()));
        else
            QDoubleSpinBox::fixup(input);
    }
    double valueFromText(const QString& text) const override
    {
        return QDoubleSpinBox::valueFromText(QString(text).replace(QLatin1Char(','), QLatin1Char('.')));
    }
    void stepBy(int steps) override
    {
        QDoubleSpinBox::stepBy(steps);
        if (onStep)
            onStep();
    }
};

template <typename T>
T* as(const Control& c)
{
    return qobject_cast<T*>(c.widget.data());
}

bool isNumericStyle(int style)
{
    return style == CTRL_NUMERIC || style == CTRL_GAUGE || style == CTRL_KNOB;
}

bool isIntegerType(int t)
{
    return t >= VAL_CHAR && t <= VAL_UNSIGNED_INTEGER;
}

void typeRange(int t, double& lo, double& hi)
{
    switch (t) {
    case VAL_CHAR: lo = -128; hi = 127; break;
    case VAL_UNSIGNED_CHAR: lo = 0; hi = 255; break;
    case VAL_SHORT_INTEGER: lo = -32768; hi = 32767; break;
    case VAL_UNSIGNED_SHORT_INTEGER: lo = 0; hi = 65535; break;
    case VAL_INTEGER: lo = -2147483648.0; hi = 2147483647.0; break;
    case VAL_UNSIGNED_INTEGER: lo = 0; hi = 4294967295.0; break;
    default: lo = -1e12; hi = 1e12; break;
    }
}

// The number as the control's own type would hold it: integer types wrap to
// their width the way a C assignment of that width does (260 in a byte is 4).
double coerce(int t, double v)
{
    if (!isIntegerType(t))
        return t == VAL_FLOAT ? static_cast<double>(static_cast<float>(v)) : v;
    if (!std::isfinite(v))
        return 0.0;
    const double r = std::nearbyint(std::clamp(v, -9.0e18, 9.0e18));
    const auto i = static_cast<int64_t>(r);
    switch (t) {
    case VAL_CHAR: return static_cast<int8_t>(i);
    case VAL_UNSIGNED_CHAR: return static_cast<uint8_t>(i);
    case VAL_SHORT_INTEGER: return static_cast<int16_t>(i);
    case VAL_UNSIGNED_SHORT_INTEGER: return static_cast<uint16_t>(i);
    case VAL_INTEGER: return static_cast<int32_t>(i);
    default: return static_cast<uint32_t>(i);
    }
}

QString decodeLabel(const QByteArray& bytes)
{
    // Labels are kept byte for byte; they are shown as UTF-8 when they are
    // valid UTF-8 and otherwise one character per byte.
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = dec(bytes);
    if (dec.hasError())
        s = QString::fromLatin1(bytes);
    return s;
}

QListWidgetItem* makeListItem(const QByteArray& bytes, int value)
{
    auto* item = new QListWidgetItem(decodeLabel(bytes));
    item->setData(kListBytesRole, bytes);
    item->setData(kItemValueRole, value);
    return item;
}

QString colorCss(int rgb) { return ToQColor(rgb).name(); }

void setPaletteColor(QWidget* w, QPalette::ColorRole role, int rgb)
{
    if (w == nullptr || rgb < 0)
        return;
    QPalette pal = w->palette();
    pal.setColor(role, ToQColor(rgb));
    w->setPalette(pal);
}

double currentNumber(const Control& c)
{
    if (auto* g = as<GaugeWidget>(c))
        return g->value();
    return c.number;
}

void showNumber(Control& c)
{
    if (auto* box = dynamic_cast<NumericBox*>(c.widget.data())) {
        const QSignalBlocker block(box);
        box->showValue(c.number);
    } else if (auto* g = as<GaugeWidget>(c)) {
        const QSignalBlocker block(g);
        g->setValue(c.number);
    }
}

void applyRange(Control& c)
{
    if (auto* box = dynamic_cast<NumericBox*>(c.widget.data())) {
        const QSignalBlocker block(box);
        if (c.coerceRange)
            box->setRange(c.minValue, c.maxValue);
        else
            box->setRange(-1e12, 1e12);
        box->setSingleStep(c.increment);
        box->shownDecimals = isIntegerType(c.dataType) ? 0 : c.precision;
        box->showValue(c.number);
        box->update();
    } else if (auto* g = as<GaugeWidget>(c)) {
        const QSignalBlocker block(g);
        g->setRange(c.minValue, c.maxValue);
        g->setPrecision(isIntegerType(c.dataType) ? 0 : c.precision);
        g->setIncrement(c.increment);
        g->setValue(c.number);
    }
}

void setNumber(Control& c, double v)
{
    double x = coerce(c.dataType, v);
    if (!std::isnan(x) && c.coerceRange)
        x = std::clamp(x, c.minValue, c.maxValue);
    c.number = x;
    showNumber(c);
}

void sizeTextToFit(Control& c)
{
    auto* l = as<QLabel>(c);
    if (l == nullptr || !c.sizeToText)
        return;
    const QFontMetrics fm(l->font());
    l->resize(fm.horizontalAdvance(l->text()) + 2, fm.height());
}

void startTimer(Control& c)
{
    if (!c.timer)
        return;
    c.timer->setInterval(std::max(1, static_cast<int>(std::lround(c.interval * 1000.0))));
    if (c.enabled)
        c.timer->start();
    else
        c.timer->stop();
}

void onTimerTick(int panel, int control)
{
    int status = 0;
    Control* c = FindControl(panel, control, status);
    // A tick that comes while the previous one is still in its callback (a
    // popup opened from it turns the event loop) is dropped, not nested.
    if (c == nullptr || c->inCallback)
        return;
    c->inCallback = true;
    FireCtrl(panel, control, EVENT_TIMER_TICK, 0, 0);
    c = FindControl(panel, control, status);
    if (c != nullptr)
        c->inCallback = false;
}

void tagControl(QWidget* w, int panel, int id)
{
    w->setProperty("rxPanel", panel);
    w->setProperty("rxCtrl", id);
}

void connectSignals(Control& c, int panel)
{
    const int id = c.id;
    QWidget* w = c.widget.data();
    if (auto* b = qobject_cast<QPushButton*>(w)) {
        QObject::connect(b, &QPushButton::clicked, b, [panel, id] { FireCtrl(panel, id, EVENT_COMMIT, 0, 0); });
    } else if (auto* box = dynamic_cast<NumericBox*>(w)) {
        QObject::connect(box, &QDoubleSpinBox::valueChanged, box, [panel, id](double v) {
            int st = 0;
            Control* ctl = FindControl(panel, id, st);
            if (ctl == nullptr)
                return;
            ctl->number = coerce(ctl->dataType, v);
            FireCtrl(panel, id, EVENT_VAL_CHANGED, 0, 0);
        });
        auto commit = [panel, id] {
            int st = 0;
            Control* ctl = FindControl(panel, id, st);
            if (ctl == nullptr)
                return;
            ctl->committed = ctl->number;
            FireCtrl(panel, id, EVENT_COMMIT, 0, 0);
        };
        box->onStep = commit;
        QObject::connect(box, &QAbstractSpinBox::editingFinished, box, [panel, id, box, commit] {
            int st = 0;
            Control* ctl = FindControl(panel, id, st);
            if (ctl == nullptr || ctl->mode == VAL_INDICATOR)
                return;
            // Enter commits always; leaving the field commits only a change.
            if (box->hasFocus() || ctl->number != ctl->committed)
                commit();
        });
    } else if (auto* g = qobject_cast<GaugeWidget*>(w)) {
        QObject::connect(g, &GaugeWidget::valueChanging, g, [panel, id](double v) {
            int st = 0;
            if (Control* ctl = FindControl(panel, id, st)) {
                ctl->number = coerce(ctl->dataType, v);
                FireCtrl(panel, id, EVENT_VAL_CHANGED, 0, 0);
            }
        });
        QObject::connect(g, &GaugeWidget::valueCommitted, g, [panel, id](double v) {
            int st = 0;
            if (Control* ctl = FindControl(panel, id, st)) {
                ctl->number = coerce(ctl->dataType, v);
                FireCtrl(panel, id, EVENT_COMMIT, 0, 0);
            }
        });
    } else if (auto* cb = qobject_cast<QCheckBox*>(w)) {
        QObject::connect(cb, &QCheckBox::clicked, cb, [panel, id] { FireCtrl(panel, id, EVENT_COMMIT, 0, 0); });
    } else if (auto* ring = qobject_cast<QComboBox*>(w)) {
        QObject::connect(ring, &QComboBox::activated, ring, [panel, id] { FireCtrl(panel, id, EVENT_COMMIT, 0, 0); });
    } else if (auto* list = qobject_cast<QListWidget*>(w)) {
        QObject::connect(list, &QListWidget::currentRowChanged, list,
                         [panel, id] { FireCtrl(panel, id, EVENT_VAL_CHANGED, 0, 0); });
        QObject::connect(list, &QListWidget::itemActivated, list,
                         [panel, id] { FireCtrl(panel, id, EVENT_COMMIT, 0, 0); });
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        QObject::connect(edit, &QLineEdit::textEdited, edit,
                         [panel, id] { FireCtrl(panel, id, EVENT_VAL_CHANGED, 0, 0); });
        QObject::connect(edit, &QLineEdit::returnPressed, edit,
                         [panel, id] { FireCtrl(panel, id, EVENT_COMMIT, 0, 0); });
    }
}

}  // namespace

int ListRowOf(const Control& c)
{
    if (auto* list = as<QListWidget>(c))
        return list->currentRow();
    return -1;
}

void PlaceLabel(Control& c)
{
    if (!c.label || !c.widget)
        return;
    const QRect body = c.widget->geometry();
    const QSize hint = c.label->sizeHint();
    c.label->setGeometry(body.left(), body.top() - hint.height() - 2, std::max(body.width(), hint.width()),
                         hint.height());
    c.label->setVisible(c.visible && !c.labelText.isEmpty());
    c.label->setEnabled(!c.dimmed);
}

void ApplyControlLook(Control& c)
{
    QWidget* w = c.widget.data();
    if (w == nullptr)
        return;
    const QFont font = FontFor(c.fontName, c.pointSize, c.bold);
    w->setFont(font);
    if (auto* b = qobject_cast<QPushButton*>(w)) {
        // A style sheet, because platform styles may ignore palette colours
        // on buttons and the GO button's colours are part of its meaning.
        QString css;
        if (c.buttonColor >= 0)
            css += QStringLiteral("QPushButton{background-color:%1;border:1px solid #5a5a5a;border-radius:3px;padding:2px;}"
                                  "QPushButton:pressed{background-color:%2;}")
                       .arg(colorCss(c.buttonColor), ToQColor(c.buttonColor).darker(120).name());
        if (c.labelColor >= 0)
            css += QStringLiteral("QPushButton{color:%1;}").arg(colorCss(c.labelColor));
        if (c.buttonColor >= 0 || c.labelColor >= 0)
            css += QStringLiteral("QPushButton:disabled{color:#8a8a8a;}");
        b->setStyleSheet(css);
    } else if (auto* cb = qobject_cast<QCheckBox*>(w)) {
        setPaletteColor(cb, QPalette::WindowText, c.labelColor);
    } else if (auto* l = as<QLabel>(c); l != nullptr && c.style == CTRL_TEXT_MSG) {
        setPaletteColor(l, QPalette::WindowText, c.textColor);
        if (c.textBgColor >= 0) {
            setPaletteColor(l, QPalette::Window, c.textBgColor);
            l->setAutoFillBackground(true);
        }
        sizeTextToFit(c);
    } else if (auto* g = as<GaugeWidget>(c)) {
        if (c.textColor >= 0)
            g->setTextColor(ToQColor(c.textColor));
    } else if (c.style == CTRL_DECORATION) {
        if (c.backColor >= 0) {
            setPaletteColor(w, QPalette::Window, c.backColor);
            w->setAutoFillBackground(true);
        }
    } else if (c.style != CTRL_STRIP_CHART) {
        setPaletteColor(w, QPalette::Text, c.textColor);
        setPaletteColor(w, QPalette::Base, c.textBgColor >= 0 ? c.textBgColor : c.backColor);
    }
    if (c.label) {
        c.label->setText(c.labelText);
        setPaletteColor(c.label, QPalette::WindowText, c.labelColor);
        PlaceLabel(c);
    }
}

void StopControl(Control& c)
{
    if (c.timer)
        c.timer->stop();
    if (auto* ring = as<PictureRing>(c))
        ring->stopAnimation();
}

int CreateControl(Panel& p, const ControlSpec& s, std::string& err)
{
    if (p.controls.count(s.id) != 0) {
        err = "control id " + std::to_string(s.id) + " is already on the panel";
        return UIE_BAD_CONTROL;
    }
    QWidget* area = p.area.data();
    Control& c = p.controls[s.id];
    c.id = s.id;
    c.style = s.style;
    c.constant = s.constant;
    c.callback = s.callback;
    c.mode = s.mode;
    c.labelColor = s.labelColor;
    c.textColor = s.textColor;
    c.backColor = s.backColor;
    c.buttonColor = s.buttonColor;
    c.fontName = s.font;
    c.pointSize = s.pointSize;
    c.bold = s.bold;
    c.dimmed = s.dimmed;
    c.visible = s.visible;
    c.labelText = s.label;
    const int panel = p.handle;

    int defaultType = VAL_INTEGER;
    switch (s.style) {
    case CTRL_NUMERIC:
    case CTRL_GAUGE:
    case CTRL_KNOB: defaultType = VAL_DOUBLE; break;
    case CTRL_TEXT_MSG:
    case CTRL_STRING:
    case CTRL_PASSWORD: defaultType = VAL_STRING; break;
    default: break;
    }
    c.dataType = s.dataType > 0 ? s.dataType : defaultType;
    if (isNumericStyle(s.style) && c.dataType == VAL_STRING) {
        err = "numeric control " + s.constant + " cannot hold text";
        return UIE_BAD_FILE;
    }
    typeRange(c.dataType, c.minValue, c.maxValue);
    if (s.style == CTRL_GAUGE || s.style == CTRL_KNOB) {
        c.minValue = 0.0;
        c.maxValue = 100.0;
    }
    if (s.hasMin)
        c.minValue = s.minValue;
    if (s.hasMax)
        c.maxValue = s.maxValue;
    if (c.minValue > c.maxValue)
        std::swap(c.minValue, c.maxValue);
    c.increment = s.increment;
    c.coerceRange = s.coerceRange;
    c.precision = s.precision >= 0 ? s.precision : (isIntegerType(c.dataType) ? 0 : 2);

    bool labelAbove = false;
    QWidget* w = nullptr;
    switch (s.style) {
    case CTRL_COMMAND_BUTTON: {
        auto* b = new QPushButton(s.label, area);
        b->setAutoDefault(false);
        if (!s.shortcut.isEmpty()) {
            b->setShortcut(s.shortcut);
            c.shortcut = KeyCodeFromSequence(s.shortcut);
        }
        w = b;
        break;
    }
    case CTRL_NUMERIC: {
        auto* box = new NumericBox(area);
        if (s.mode == VAL_INDICATOR) {
            box->setReadOnly(true);
            box->setButtonSymbols(QAbstractSpinBox::NoButtons);
            box->setFocusPolicy(Qt::NoFocus);
        }
        if (s.align == QStringLiteral("right"))
            box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        else if (s.align == QStringLiteral("center"))
            box->setAlignment(Qt::AlignCenter);
        w = box;
        labelAbove = true;
        break;
    }
    case CTRL_GAUGE:
    case CTRL_KNOB: {
        auto* g = new GaugeWidget(area);
        g->setLocale(NumberLocale());
        g->setKnobMode(s.style == CTRL_KNOB);
        g->setLabel(s.label);
        if (!s.colorRamp.empty()) {
            QList<QPair<double, QColor>> ramp;
            for (const ColorMapEntry& e : s.colorRamp)
                ramp.append({e.dataValue, ToQColor(e.color)});
            g->setColorRamp(ramp, ToQColor(s.hiColor >= 0 ? s.hiColor : s.colorRamp.back().color));
        }
        if (s.style == CTRL_GAUGE || s.mode == VAL_INDICATOR)
            g->setFocusPolicy(Qt::NoFocus);
        w = g;
        break;
    }
    case CTRL_LED: {
        auto* led = new LedWidget(area);
        if (s.onColor >= 0 || s.offColor >= 0)
            led->setColors(s.onColor >= 0 ? ToQColor(s.onColor) : led->onColor(),
                           s.offColor >= 0 ? ToQColor(s.offColor) : led->offColor());
        w = led;
        labelAbove = true;
        break;
    }
    case CTRL_TEXT_MSG: {
        auto* l = new TextMessage(s.label, area);
        if (s.align == QStringLiteral("center"))
            l->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        else if (s.align == QStringLiteral("right"))
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        else
            l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Without a width from the file the message is as wide as its text,
        // and follows it when the text changes.
        c.sizeToText = s.width < 0;
        w = l;
        break;
    }
    case CTRL_STRING:
    case CTRL_PASSWORD: {
        auto* edit = new QLineEdit(area);
        if (s.style == CTRL_PASSWORD) {
            edit->setEchoMode(QLineEdit::Password);
            c.password = true;
        }
        if (s.maxLength > 0)
            edit->setMaxLength(s.maxLength);
        if (s.mode == VAL_INDICATOR)
            edit->setReadOnly(true);
        w = edit;
        labelAbove = true;
        break;
    }
    case CTRL_RING: {
        auto* ring = new QComboBox(area);
        for (const ControlSpec::Item& item : s.items)
            ring->addItem(item.label, item.isText ? QVariant(item.textValue) : QVariant(item.value));
        w = ring;
        labelAbove = true;
        break;
    }
    case CTRL_CHECK_BOX:
        w = new QCheckBox(s.label, area);
        break;
    case CTRL_LIST_BOX: {
        auto* list = new QListWidget(area);
        list->setItemDelegate(new ColorListDelegate(list));
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setUniformItemSizes(true);
        for (const ControlSpec::Item& item : s.items)
            list->addItem(makeListItem(item.bytes, static_cast<int>(item.value)));
        w = list;
        labelAbove = true;
        break;
    }
    case CTRL_STRIP_CHART: {
        auto* chart = new StripChartWidget(area);
        chart->setNumberLocale(NumberLocale());
        QStringList names;
        QList<QColor> colours;
        for (const auto& [name, colour] : s.traces) {
            names << name;
            colours << ToQColor(colour);
        }
        chart->setTraces(names.isEmpty() ? QStringList{QString()} : names, colours);
        if (s.pointsPerScreen > 0)
            chart->setPointsPerScreen(s.pointsPerScreen);
        if (s.xDivisions > 0)
            chart->setXDivisions(s.xDivisions);
        if (s.yDivisions > 0)
            chart->setYDivisions(s.yDivisions);
        chart->setXName(s.xName);
        chart->setYName(s.yName);
        if (s.hasYRange)
            chart->setYRange(s.yMin, s.yMax);
        if (s.plotColor >= 0 || s.gridColor >= 0 || s.textColor >= 0)
            chart->setColors(s.plotColor >= 0 ? ToQColor(s.plotColor) : QColor(),
                             s.gridColor >= 0 ? ToQColor(s.gridColor) : QColor(),
                             s.textColor >= 0 ? ToQColor(s.textColor) : QColor());
        c.yScaling = s.hasYRange ? VAL_MANUAL : VAL_AUTOSCALE;
        w = chart;
        labelAbove = true;
        break;
    }
    case CTRL_TIMER: {
        c.timer = new QTimer(area);
        c.interval = s.interval;
        c.enabled = s.enabled;
        const int id = s.id;
        QObject::connect(c.timer.data(), &QTimer::timeout, c.timer.data(), [panel, id] { onTimerTick(panel, id); });
        startTimer(c);
        return 0;
    }
    case CTRL_PICTURE_RING: {
        auto* ring = new PictureRing(area);
        QStringList files;
        for (const QString& f : s.pictures)
            files << (QFileInfo(f).isAbsolute() ? f : FromUtf8(ResourcePath("assets/" + ToUtf8(f))));
        ring->setPictures(files);
        ring->setIndex(s.hasValue ? static_cast<int>(s.number) : 0);
        w = ring;
        break;
    }
    case CTRL_DECORATION: {
        auto* frame = new QFrame(area);
        if (s.shape == QStringLiteral("line"))
            frame->setFrameStyle(QFrame::HLine | QFrame::Sunken);
        else if (s.shape == QStringLiteral("frame"))
            frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
        else
            frame->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
        w = frame;
        break;
    }
    default:
        p.controls.erase(s.id);
        err = "control kind " + std::to_string(s.style) + " is not known";
        return UIE_BAD_FILE;
    }

    c.widget = w;
    tagControl(w, panel, s.id);
    const QSize hint = w->sizeHint();
    w->setGeometry(s.left, s.top, s.width >= 0 ? s.width : hint.width(), s.height >= 0 ? s.height : hint.height());
    if (labelAbove) {
        c.label = new QLabel(area);
        c.label->setTextFormat(Qt::PlainText);
    }
    ApplyControlLook(c);
    connectSignals(c, panel);
    if (isNumericStyle(s.style)) {
        c.number = s.hasValue ? s.number : 0.0;
        setNumber(c, c.number);
        applyRange(c);
        c.committed = c.number;
    } else if (s.hasValue) {
        const bool textValue = c.dataType == VAL_STRING || !s.text.isEmpty();
        SetValueImpl(panel, s.id, textValue ? CtrlValue(ToUtf8(s.text)) : CtrlValue(s.number));
    }
    w->setEnabled(!c.dimmed);
    w->setVisible(c.visible);
    PlaceLabel(c);
    return 0;
}

int SetValueImpl(int panel, int control, const CtrlValue& v)
{
    int status = 0;
    Control* c = FindControl(panel, control, status);
    if (c == nullptr)
        return status;
    const double* num = std::get_if<double>(&v);
    const std::string* text = std::get_if<std::string>(&v);
    QWidget* w = c->widget.data();
    if (isNumericStyle(c->style)) {
        if (num == nullptr)
            return UIE_BAD_VALUE_TYPE;
        setNumber(*c, *num);
        return 0;
    }
    switch (c->style) {
    case CTRL_TEXT_MSG:
    case CTRL_STRING:
    case CTRL_PASSWORD: {
        if (text == nullptr)
            return UIE_BAD_VALUE_TYPE;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            l->setText(FromUtf8(*text));
            c->labelText = l->text();
            sizeTextToFit(*c);
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            const QSignalBlocker block(edit);
            edit->setText(FromUtf8(*text));
        }
        return 0;
    }
    case CTRL_LED:
        if (num == nullptr)
            return UIE_BAD_VALUE_TYPE;
        static_cast<LedWidget*>(w)->setOn(coerce(c->dataType, *num) != 0.0);
        return 0;
    case CTRL_CHECK_BOX: {
        if (num == nullptr)
            return UIE_BAD_VALUE_TYPE;
        auto* cb = static_cast<QCheckBox*>(w);
        const QSignalBlocker block(cb);
        cb->setChecked(coerce(c->dataType, *num) != 0.0);
        return 0;
    }
    case CTRL_RING: {
        auto* ring = static_cast<QComboBox*>(w);
        for (int i = 0; i < ring->count(); ++i) {
            const QVariant d = ring->itemData(i);
            const bool match = text != nullptr ? d.typeId() == QMetaType::QString && d.toString() == FromUtf8(*text)
                                               : d.typeId() != QMetaType::QString
                                                     && coerce(c->dataType, d.toDouble()) == coerce(c->dataType, *num);
            if (match) {
                const QSignalBlocker block(ring);
                ring->setCurrentIndex(i);
                return 0;
            }
        }
        return UIE_INDEX_OUT_OF_RANGE;
    }
    case CTRL_LIST_BOX: {
        if (num == nullptr)
            return UIE_BAD_VALUE_TYPE;
        auto* list = static_cast<QListWidget*>(w);
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(kItemValueRole).toInt() == static_cast<int>(coerce(VAL_INTEGER, *num))) {
                const QSignalBlocker block(list);
                list->setCurrentRow(i);
                return 0;
            }
        return UIE_INDEX_OUT_OF_RANGE;
    }
    case CTRL_PICTURE_RING:
        if (num == nullptr)
            return UIE_BAD_VALUE_TYPE;
        static_cast<PictureRing*>(w)->setIndex(static_cast<int>(coerce(VAL_INTEGER, *num)));
        return 0;
    default:
        return UIE_BAD_VALUE_TYPE;
    }
}

int GetValueImpl(int panel, int control, CtrlValue& v)
{
    int status = 0;
    Control* c = FindControl(panel, control, status);
    if (c == nullptr)
        return status;
    QWidget* w = c->widget.data();
    if (isNumericStyle(c->style)) {
        v = coerce(c->dataType, currentNumber(*c));
        return 0;
    }
    switch (c->style) {
    case CTRL_TEXT_MSG:
        v = ToUtf8(static_cast<QLabel*>(w)->text());
        return 0;
    case CTRL_STRING:
    case CTRL_PASSWORD:
        v = ToUtf8(static_cast<QLineEdit*>(w)->text());
        return 0;
    case CTRL_LED:
        v = static_cast<LedWidget*>(w)->isOn() ? 1.0 : 0.0;
        return 0;
    case CTRL_CHECK_BOX:
        v = static_cast<QCheckBox*>(w)->isChecked() ? 1.0 : 0.0;
        return 0;
    case CTRL_RING: {
        auto* ring = static_cast<QComboBox*>(w);
        if (ring->currentIndex() < 0)
            return UIE_INDEX_OUT_OF_RANGE;
        const QVariant d = ring->currentData();
        if (d.typeId() == QMetaType::QString)
            v = ToUtf8(d.toString());
        else
            v = coerce(c->dataType, d.toDouble());
        return 0;
    }
    case CTRL_LIST_BOX: {
        auto* list = static_cast<QListWidget*>(w);
        if (list->currentRow() < 0)
            return UIE_INDEX_OUT_OF_RANGE;
        v = static_cast<double>(list->currentItem()->data(kItemValueRole).toInt());
        return 0;
    }
    case CTRL_PICTURE_RING:
        v = static_cast<double>(static_cast<PictureRing*>(w)->index());
        return 0;
    default:
        return UIE_BAD_VALUE_TYPE;
    }
}

namespace {

bool numberOf(const AttrValue& v, double& out)
{
    if (const int* i = std::get_if<int>(&v)) {
        out = *i;
        return true;
    }
    if (const double* d = std::get_if<double>(&v)) {
        out = *d;
        return true;
    }
    return false;
}

void setGeometryPart(Control& c, int attribute, int value)
{
    QWidget* w = c.widget.data();
    QRect r = w->geometry();
    switch (attribute) {
    case ATTR_TOP: r.moveTop(value); break;
    case ATTR_LEFT: r.moveLeft(value); break;
    case ATTR_WIDTH:
        r.setWidth(std::max(0, value));
        c.sizeToText = false;
        break;
    default:
        r.setHeight(std::max(0, value));
        c.sizeToText = false;
        break;
    }
    w->setGeometry(r);
    PlaceLabel(c);
}

}  // namespace

int SetAttrImpl(int panel, int control, int attribute, const AttrValue& v)
{
    int status = 0;
    Control* c = FindControl(panel, control, status);
    if (c == nullptr)
        return status;
    const std::string* text = std::get_if<std::string>(&v);
    double num = 0.0;
    const bool isNum = numberOf(v, num);
    const int i = isNum ? static_cast<int>(std::clamp(num, -2147483648.0, 2147483647.0)) : 0;
    QWidget* w = c->widget.data();
    auto* chart = qobject_cast<StripChartWidget*>(w);

    const bool textAttr = attribute == ATTR_LABEL_TEXT || attribute == ATTR_TEXT_FONT
                          || attribute == ATTR_XNAME || attribute == ATTR_YNAME
                          || attribute == ATTR_CONSTANT_NAME;
    if (textAttr ? text == nullptr : !isNum)
        return UIE_BAD_VALUE_TYPE;

    if (c->style == CTRL_TIMER) {
        switch (attribute) {
        case ATTR_ENABLED:
            c->enabled = i != 0;
            startTimer(*c);
            return 0;
        case ATTR_INTERVAL:
            if (num <= 0.0)
                return UIE_BAD_VALUE_TYPE;
            c->interval = num;
            startTimer(*c);
            return 0;
        case ATTR_DIMMED:
            c->dimmed = i != 0;
            return 0;
        default:
            return UIE_BAD_ATTRIBUTE;
        }
    }
    if (w == nullptr)
        return UIE_BAD_CONTROL;

    switch (attribute) {
    case ATTR_TOP:
    case ATTR_LEFT:
    case ATTR_WIDTH:
    case ATTR_HEIGHT:
        setGeometryPart(*c, attribute, i);
        return 0;
    case ATTR_VISIBLE:
        c->visible = i != 0;
        w->setVisible(c->visible);
        PlaceLabel(*c);
        return 0;
    case ATTR_DIMMED:
        c->dimmed = i != 0;
        w->setEnabled(!c->dimmed);
        PlaceLabel(*c);
        return 0;
    case ATTR_LABEL_TEXT: {
        const QString t = FromUtf8(*text);
        c->labelText = t;
        if (auto* b = qobject_cast<QPushButton*>(w)) {
            // setText would drop the shortcut taken from an "&" mnemonic;
            // the control's own shortcut key is kept.
            b->setText(t);
            if (c->shortcut != 0)
                b->setShortcut(SequenceFromKeyCode(c->shortcut));
        } else if (auto* cb = qobject_cast<QCheckBox*>(w)) {
            cb->setText(t);
        } else if (c->style == CTRL_TEXT_MSG) {
            static_cast<QLabel*>(w)->setText(t);
            sizeTextToFit(*c);
        } else if (auto* g = qobject_cast<GaugeWidget*>(w)) {
            g->setLabel(t);
        } else {
            if (!c->label) {
                c->label = new QLabel(w->parentWidget());
                c->label->setTextFormat(Qt::PlainText);
            }
            c->label->setText(t);
            setPaletteColor(c->label, QPalette::WindowText, c->labelColor);
            PlaceLabel(*c);
        }
        return 0;
    }
    case ATTR_LABEL_COLOR:
        c->labelColor = i;
        ApplyControlLook(*c);
        return 0;
    case ATTR_SHORTCUT_KEY:
        if (auto* b = qobject_cast<QPushButton*>(w)) {
            c->shortcut = i;
            b->setShortcut(SequenceFromKeyCode(i));
            return 0;
        }
        return UIE_BAD_ATTRIBUTE;
    case ATTR_CMD_BUTTON_COLOR:
        if (c->style != CTRL_COMMAND_BUTTON)
            return UIE_BAD_ATTRIBUTE;
        c->buttonColor = i;
        ApplyControlLook(*c);
        return 0;
    case ATTR_TEXT_COLOR:
        c->textColor = i;
        ApplyControlLook(*c);
        return 0;
    case ATTR_TEXT_BGCOLOR:
        c->textBgColor = i;
        ApplyControlLook(*c);
        return 0;
    case ATTR_BACKCOLOR:
        c->backColor = i;
        ApplyControlLook(*c);
        return 0;
    case ATTR_TEXT_FONT:
        c->fontName = FromUtf8(*text);
        ApplyControlLook(*c);
        return 0;
    case ATTR_TEXT_POINT_SIZE:
        c->pointSize = i;
        ApplyControlLook(*c);
        return 0;
    case ATTR_MAX_VALUE:
    case ATTR_MIN_VALUE:
        if (!isNumericStyle(c->style))
            return UIE_BAD_ATTRIBUTE;
        if (attribute == ATTR_MAX_VALUE)
            c->maxValue = coerce(c->dataType, num);
        else
            c->minValue = coerce(c->dataType, num);
        if (c->minValue > c->maxValue) {
            // A range set one end at a time passes through an empty range;
            // the other end follows until it is set.
            if (attribute == ATTR_MAX_VALUE)
                c->minValue = c->maxValue;
            else
                c->maxValue = c->minValue;
        }
        if (c->coerceRange)
            c->number = std::clamp(c->number, c->minValue, c->maxValue);
        applyRange(*c);
        return 0;
    case ATTR_PRECISION:
        if (!isNumericStyle(c->style))
            return UIE_BAD_ATTRIBUTE;
        c->precision = std::clamp(i, 0, 15);
        applyRange(*c);
        return 0;
    case ATTR_INCREMENT:
        if (!isNumericStyle(c->style) || !std::isfinite(num) || num < 0.0)
            return UIE_BAD_ATTRIBUTE;
        c->increment = num;
        applyRange(*c);
        return 0;
    case ATTR_CTRL_MODE:
        c->mode = i == VAL_INDICATOR ? VAL_INDICATOR : VAL_HOT;
        if (auto* box = dynamic_cast<NumericBox*>(w)) {
            box->setReadOnly(c->mode == VAL_INDICATOR);
            box->setButtonSymbols(c->mode == VAL_INDICATOR ? QAbstractSpinBox::NoButtons
                                                           : QAbstractSpinBox::UpDownArrows);
            box->setFocusPolicy(c->mode == VAL_INDICATOR ? Qt::NoFocus : Qt::StrongFocus);
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            edit->setReadOnly(c->mode == VAL_INDICATOR);
        } else if (auto* g = qobject_cast<GaugeWidget*>(w)) {
            g->setFocusPolicy(c->mode == VAL_INDICATOR || c->style == CTRL_GAUGE ? Qt::NoFocus : Qt::StrongFocus);
        }
        return 0;
    case ATTR_MAX_ENTRY_LENGTH:
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            edit->setMaxLength(i > 0 ? i : 32767);
            return 0;
        }
        return UIE_BAD_ATTRIBUTE;
    case ATTR_XDIVISIONS:
        if (chart == nullptr)
            return UIE_BAD_ATTRIBUTE;
        chart->setXDivisions(i);
        return 0;
    case ATTR_YDIVISIONS:
        if (chart == nullptr)
            return UIE_BAD_ATTRIBUTE;
        chart->setYDivisions(i);
        return 0;
    case ATTR_POINTS_PER_SCREEN:
        if (chart == nullptr)
            return UIE_BAD_ATTRIBUTE;
        chart->setPointsPerScreen(i);
        return 0;
    case ATTR_XNAME:
    case ATTR_YNAME:
        if (chart == nullptr)
            return UIE_BAD_ATTRIBUTE;
        if (attribute == ATTR_XNAME)
            chart->setXName(FromUtf8(*text));
        else
            chart->setYName(FromUtf8(*text));
        return 0;
    default:
        return UIE_BAD_ATTRIBUTE;
    }
}

int GetAttrImpl(int panel, int control, int attribute, AttrValue& v)
{
    int status = 0;
    Control* c = FindControl(panel, control, status);
    if (c == nullptr)
        return status;
    QWidget* w = c->widget.data();
    auto* chart = qobject_cast<StripChartWidget*>(w);
    switch (attribute) {
    case ATTR_CONSTANT_NAME: v = c->constant; return 0;
    case ATTR_CTRL_STYLE: v = c->style; return 0;
    case ATTR_DATA_TYPE: v = c->dataType; return 0;
    case ATTR_DIMMED: v = c->dimmed ? 1 : 0; return 0;
    default: break;
    }
    if (c->style == CTRL_TIMER) {
        switch (attribute) {
        case ATTR_ENABLED: v = c->enabled ? 1 : 0; return 0;
        case ATTR_INTERVAL: v = c->interval; return 0;
        default: return UIE_BAD_ATTRIBUTE;
        }
    }
    if (w == nullptr)
        return UIE_BAD_CONTROL;
    switch (attribute) {
    case ATTR_TOP: v = w->y(); return 0;
    case ATTR_LEFT: v = w->x(); return 0;
    case ATTR_WIDTH: v = w->width(); return 0;
    case ATTR_HEIGHT: v = w->height(); return 0;
    case ATTR_VISIBLE: v = c->visible ? 1 : 0; return 0;
    case ATTR_LABEL_TEXT:
        if (auto* b = qobject_cast<QPushButton*>(w))
            v = ToUtf8(b->text());
        else if (c->style == CTRL_TEXT_MSG)
            v = ToUtf8(static_cast<QLabel*>(w)->text());
        else
            v = ToUtf8(c->labelText);
        return 0;
    case ATTR_LABEL_COLOR:
        v = c->labelColor >= 0 ? c->labelColor : FromQColor(w->palette().color(QPalette::ButtonText));
        return 0;
    case ATTR_SHORTCUT_KEY:
        if (c->style != CTRL_COMMAND_BUTTON)
            return UIE_BAD_ATTRIBUTE;
        v = c->shortcut;
        return 0;
    case ATTR_CMD_BUTTON_COLOR:
        if (c->style != CTRL_COMMAND_BUTTON)
            return UIE_BAD_ATTRIBUTE;
        v = c->buttonColor >= 0 ? c->buttonColor : FromQColor(w->palette().color(QPalette::Button));
        return 0;
    case ATTR_TEXT_COLOR:
        v = c->textColor >= 0 ? c->textColor : FromQColor(w->palette().color(QPalette::Text));
        return 0;
    case ATTR_TEXT_BGCOLOR:
        v = c->textBgColor >= 0 ? c->textBgColor : FromQColor(w->palette().color(QPalette::Base));
        return 0;
    case ATTR_BACKCOLOR:
        v = c->backColor >= 0 ? c->backColor : FromQColor(w->palette().color(QPalette::Window));
        return 0;
    case ATTR_TEXT_FONT: v = ToUtf8(c->fontName.isEmpty() ? w->font().family() : c->fontName); return 0;
    case ATTR_TEXT_POINT_SIZE: v = w->font().pointSize(); return 0;
    case ATTR_MAX_VALUE:
    case ATTR_MIN_VALUE:
        if (!isNumericStyle(c->style))
            return UIE_BAD_ATTRIBUTE;
        v = attribute == ATTR_MAX_VALUE ? c->maxValue : c->minValue;
        return 0;
    case ATTR_PRECISION:
        if (!isNumericStyle(c->style))
            return UIE_BAD_ATTRIBUTE;
        v = c->precision;
        return 0;
    case ATTR_INCREMENT:
        if (!isNumericStyle(c->style))
            return UIE_BAD_ATTRIBUTE;
        v = c->increment;
        return 0;
    case ATTR_CTRL_MODE: v = c->mode; return 0;
    case ATTR_MAX_ENTRY_LENGTH:
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            v = edit->maxLength() >= 32767 ? 0 : edit->maxLength();
            return 0;
        }
        return UIE_BAD_ATTRIBUTE;
    default: break;
    }
    if (chart == nullptr)
        return UIE_BAD_ATTRIBUTE;
    switch (attribute) {
    case ATTR_XDIVISIONS: v = chart->xDivisions(); return 0;
    case ATTR_YDIVISIONS: v = chart->yDivisions(); return 0;
    case ATTR_POINTS_PER_SCREEN: v = chart->pointsPerScreen(); return 0;
    case ATTR_XNAME: v = ToUtf8(chart->xName()); return 0;
    case ATTR_YNAME: v = ToUtf8(chart->yName()); return 0;
    case ATTR_NUM_TRACES: v = chart->traceCount(); return 0;
    case ATTR_NUM_POINTS: v = chart->keptPoints(); return 0;
    default: return UIE_BAD_ATTRIBUTE;
    }
}

}  // namespace rxui

using namespace rxui;

// ---- values ------------------------------------------------------------------
namespace {

int setNum(int panel, int control, double v)
{
    return PostCall([=] { return SetValueImpl(panel, control, CtrlValue(v)); });
}

template <typename T>
int getNum(int panel, int control, T& out)
{
    return WaitCall([&]() -> int {
        CtrlValue v;
        const int rc = GetValueImpl(panel, control, v);
        if (rc < 0)
            return rc;
        const double* d = std::get_if<double>(&v);
        if (d == nullptr)
            return UIE_BAD_VALUE_TYPE;
        if constexpr (std::is_floating_point_v<T>) {
            out = static_cast<T>(*d);
        } else {
            // Read into a field of another width the way C would store it.
            const double r = std::isfinite(*d) ? std::nearbyint(std::clamp(*d, -9.0e18, 9.0e18)) : 0.0;
            out = static_cast<T>(static_cast<int64_t>(r));
        }
        return 0;
    });
}

template <typename T>
int getAttrNum(int panel, int control, int attribute, T& out)
{
    return WaitCall([&]() -> int {
        AttrValue v;
        const int rc = GetAttrImpl(panel, control, attribute, v);
        if (rc < 0)
            return rc;
        if (const int* i = std::get_if<int>(&v))
            out = static_cast<T>(*i);
        else if (const double* d = std::get_if<double>(&v))
            out = std::is_integral_v<T> ? static_cast<T>(std::clamp(*d, -2147483648.0, 2147483647.0))
                                        : static_cast<T>(*d);
        else
            return UIE_BAD_VALUE_TYPE;
        return 0;
    });
}

}  // namespace

int SetCtrlVal(int panel, int control, int value) { return setNum(panel, control, value); }
int SetCtrlVal(int panel, int control, unsigned value) { return setNum(panel, control, value); }
int SetCtrlVal(int panel, int control, unsigned char value) { return setNum(panel, control, value); }
int SetCtrlVal(int panel, int control, unsigned short value) { return setNum(panel, control, value); }
int SetCtrlVal(int panel, int control, float value) { return setNum(panel, control, value); }
int SetCtrlVal(int panel, int control, double value) { return setNum(panel, control, value); }
int SetCtrlVal(int panel, int control, std::string_view value)
{
    std::string s(value);
    return PostCall([=] { return SetValueImpl(panel, control, CtrlValue(s)); });
}

int GetCtrlVal(int panel, int control, int& value) { return getNum(panel, control, value); }
int GetCtrlVal(int panel, int control, unsigned& value) { return getNum(panel, control, value); }
int GetCtrlVal(int panel, int control, unsigned char& value) { return getNum(panel, control, value); }
int GetCtrlVal(int panel, int control, unsigned short& value) { return getNum(panel, control, value); }
int GetCtrlVal(int panel, int control, float& value) { return getNum(panel, control, value); }
int GetCtrlVal(int panel, int control, double& value) { return getNum(panel, control, value); }
int GetCtrlVal(int panel, int control, std::string& value)
{
    return WaitCall([&]() -> int {
        CtrlValue v;
        const int rc = GetValueImpl(panel, control, v);
        if (rc < 0)
            return rc;
        const std::string* s = std::get_if<std::string>(&v);
        if (s == nullptr)
            return UIE_BAD_VALUE_TYPE;
        value = *s;
        return 0;
    });
}

// ---- attributes ------------------------------------------------------------------
int SetCtrlAttribute(int panel, int control, int attribute, int value)
{
    return PostCall([=] { return SetAttrImpl(panel, control, attribute, AttrValue(value)); });
}
int SetCtrlAttribute(int panel, int control, int attribute, double value)
{
    return PostCall([=] { return SetAttrImpl(panel, control, attribute, AttrValue(value)); });
}
int SetCtrlAttribute(int panel, int control, int attribute, std::string_view value)
{
    std::string s(value);
    return PostCall([=] { return SetAttrImpl(panel, control, attribute, AttrValue(s)); });
}
int GetCtrlAttribute(int panel, int control, int attribute, int& value)
{
    return getAttrNum(panel, control, attribute, value);
}
int GetCtrlAttribute(int panel, int control, int attribute, double& value)
{
    return getAttrNum(panel, control, attribute, value);
}
int GetCtrlAttribute(int panel, int control, int attribute, std::string& value)
{
    return WaitCall([&]() -> int {
        AttrValue v;
        const int rc = GetAttrImpl(panel, control, attribute, v);
        if (rc < 0)
            return rc;
        const std::string* s = std::get_if<std::string>(&v);
        if (s == nullptr)
            return UIE_BAD_VALUE_TYPE;
        value = *s;
        return 0;
    });
}

// ---- creating controls, focus, input ---------------------------------------------
int NewCtrl(int panel, int style, std::string_view label, int top, int left)
{
    std::string l(label);
    return WaitCall([&]() -> int {
        Panel* p = FindPanel(panel);
        if (p == nullptr)
            return UIE_BAD_PANEL;
        if (style < CTRL_COMMAND_BUTTON || style > CTRL_DECORATION)
            return UIE_BAD_ATTRIBUTE;
        ControlSpec s;
        s.id = p->controls.empty() ? 1 : p->controls.rbegin()->first + 1;
        s.style = style;
        s.top = top;
        s.left = left;
        s.label = FromUtf8(l);
        s.hasLabel = true;
        std::string err;
        const int rc = CreateControl(*p, s, err);
        return rc < 0 ? rc : s.id;
    });
}

int SetActiveCtrl(int panel, int control)
{
    return PostCall([=]() -> int {
        int status = 0;
        Control* c = FindControl(panel, control, status);
        if (c == nullptr)
            return status;
        if (!c->widget)
            return UIE_BAD_CONTROL;
        c->widget->setFocus(Qt::OtherFocusReason);
        return 0;
    });
}

int GetActiveCtrl(int panel)
{
    return WaitCall([=]() -> int {
        Panel* p = FindPanel(panel);
        if (p == nullptr)
            return UIE_BAD_PANEL;
        QWidget* focus = p->area ? p->area->focusWidget() : nullptr;
        for (const auto& [id, c] : p->controls)
            if (focus != nullptr && c.widget && (c.widget == focus || c.widget->isAncestorOf(focus)))
                return id;
        return 0;
    });
}

int SetInputMode(int panel, int control, int mode)
{
    // Input is switched off without dimming: the dialog keeps its look while
    // a change is applied, and no click reaches a control in the meantime.
    return PostCall([=]() -> int {
        Panel* p = FindPanel(panel);
        if (p == nullptr)
            return UIE_BAD_PANEL;
        if (control == VAL_ALL_OBJECTS) {
            for (auto& [id, c] : p->controls)
                c.inputEnabled = mode != 0;
            return 0;
        }
        int status = 0;
        Control* c = FindControl(panel, control, status);
        if (c == nullptr)
            return status;
        c->inputEnabled = mode != 0;
        return 0;
    });
}

// ---- list boxes and rings ------------------------------------------------------------
namespace {

template <typename F>
int withList(int panel, int control, F&& fn)
{
    int status = 0;
    Control* c = FindControl(panel, control, status);
    if (c == nullptr)
        return status;
    auto* list = qobject_cast<QListWidget*>(c->widget.data());
    auto* ring = qobject_cast<QComboBox*>(c->widget.data());
    if (list == nullptr && ring == nullptr)
        return UIE_BAD_CONTROL;
    return fn(list, ring);
}

int countOf(QListWidget* list, QComboBox* ring) { return list != nullptr ? list->count() : ring->count(); }

}  // namespace

int InsertListItem(int panel, int control, int index, std::string_view label, int value)
{
    QByteArray bytes(label.data(), static_cast<qsizetype>(label.size()));
    return PostCall([=]() -> int {
        return withList(panel, control, [&](QListWidget* list, QComboBox* ring) -> int {
            const int n = countOf(list, ring);
            const int at = index < 0 ? n : index;
            if (at > n)
                return UIE_INDEX_OUT_OF_RANGE;
            if (list != nullptr) {
                const QSignalBlocker block(list);
                list->insertItem(at, makeListItem(bytes, value));
            } else {
                const QSignalBlocker block(ring);
                ring->insertItem(at, QString::fromUtf8(bytes), value);
            }
            return 0;
        });
    });
}

int DeleteListItem(int panel, int control, int index, int count)
{
    return PostCall([=]() -> int {
        return withList(panel, control, [&](QListWidget* list, QComboBox* ring) -> int {
            const int n = countOf(list, ring);
            if (index < 0 || index >= n)
                return UIE_INDEX_OUT_OF_RANGE;
            const int k = count < 0 ? n - index : std::min(count, n - index);
            if (list != nullptr) {
                const QSignalBlocker block(list);
                for (int j = 0; j < k; ++j)
                    delete list->takeItem(index);
            } else {
                const QSignalBlocker block(ring);
                for (int j = 0; j < k; ++j)
                    ring->removeItem(index);
            }
            return 0;
        });
    });
}

int GetNumListItems(int panel, int control, int& count)
{
    return WaitCall([&]() -> int {
        return withList(panel, control, [&](QListWidget* list, QComboBox* ring) -> int {
            count = countOf(list, ring);
            return 0;
        });
    });
}

int GetLabelFromIndex(int panel, int control, int index, std::string& label)
{
    return WaitCall([&]() -> int {
        return withList(panel, control, [&](QListWidget* list, QComboBox* ring) -> int {
            if (index < 0 || index >= countOf(list, ring))
                return UIE_INDEX_OUT_OF_RANGE;
            const QByteArray b = list != nullptr ? list->item(index)->data(kListBytesRole).toByteArray()
                                                 : ring->itemText(index).toUtf8();
            label.assign(b.constData(), static_cast<size_t>(b.size()));
            return 0;
        });
    });
}

int GetCtrlIndex(int panel, int control, int& index)
{
    return WaitCall([&]() -> int {
        return withList(panel, control, [&](QListWidget* list, QComboBox* ring) -> int {
            const int n = countOf(list, ring);
            int cur = list != nullptr ? list->currentRow() : ring->currentIndex();
            // A non-empty list always has a current item, the first one
            // until another is chosen.
            if (cur < 0 && n > 0)
                cur = 0;
            index = n == 0 ? -1 : cur;
            return 0;
        });
    });
}

int SetCtrlIndex(int panel, int control, int index)
{
    return PostCall([=]() -> int {
        return withList(panel, control, [&](QListWidget* list, QComboBox* ring) -> int {
            if (index < 0 || index >= countOf(list, ring))
                return UIE_INDEX_OUT_OF_RANGE;
            if (list != nullptr) {
                const QSignalBlocker block(list);
                list->setCurrentRow(index);
                list->scrollToItem(list->item(index));
            } else {
                const QSignalBlocker block(ring);
                ring->setCurrentIndex(index);
            }
            return 0;
        });
    });
}

int ClearListCtrl(int panel, int control)
{
    return PostCall([=]() -> int {
        return withList(panel, control, [&](QListWidget* list, QComboBox* ring) -> int {
            if (list != nullptr) {
                const QSignalBlocker block(list);
                list->clear();
            } else {
                const QSignalBlocker block(ring);
                ring->clear();
            }
            return 0;
        });
    });
}

int GetValueFromIndex(int panel, int control, int index, int& value)
{
    return WaitCall([&]() -> int {
        return withList(panel, control, [&](QListWidget* list, QComboBox* ring) -> int {
            if (index < 0 || index >= countOf(list, ring))
                return UIE_INDEX_OUT_OF_RANGE;
            value = list != nullptr ? list->item(index)->data(kItemValueRole).toInt()
                                    : static_cast<int>(ring->itemData(index).toDouble());
            return 0;
        });
    });
}

int ReplaceListItem(int panel, int control, int index, std::string_view label, int value)
{
    QByteArray bytes(label.data(), static_cast<qsizetype>(label.size()));
    return PostCall([=]() -> int {
        return withList(panel, control, [&](QListWidget* list, QComboBox* ring) -> int {
            if (index < 0 || index >= countOf(list, ring))
                return UIE_INDEX_OUT_OF_RANGE;
            if (list != nullptr) {
                QListWidgetItem* item = list->item(index);
                item->setText(decodeLabel(bytes));
                item->setData(kListBytesRole, bytes);
                item->setData(kItemValueRole, value);
            } else {
                ring->setItemText(index, QString::fromUtf8(bytes));
                ring->setItemData(index, value);
            }
            return 0;
        });
    });
}

// ---- strip chart --------------------------------------------------------------------
namespace {

template <typename F>
int withChart(int panel, int control, F&& fn)
{
    int status = 0;
    Control* c = FindControl(panel, control, status);
    if (c == nullptr)
        return status;
    auto* chart = qobject_cast<StripChartWidget*>(c->widget.data());
    if (chart == nullptr)
        return UIE_BAD_CONTROL;
    return fn(*c, *chart);
}

}  // namespace

int PlotStripChart(int panel, int control, std::span<const float> values)
{
    std::vector<float> copy(values.begin(), values.end());
    return PostCall([=]() -> int {
        return withChart(panel, control, [&](Control&, StripChartWidget& chart) -> int {
            if (static_cast<int>(copy.size()) != chart.traceCount())
                return UIE_BAD_VALUE_TYPE;
            chart.plot(copy);
            return 0;
        });
    });
}

int ClearStripChart(int panel, int control)
{
    return PostCall([=]() -> int {
        return withChart(panel, control, [&](Control&, StripChartWidget& chart) -> int {
            chart.clear();
            return 0;
        });
    });
}

int SetAxisScalingMode(int panel, int control, int axis, int mode, double min, double max)
{
    return PostCall([=]() -> int {
        return withChart(panel, control, [&](Control& c, StripChartWidget& chart) -> int {
            if (axis != VAL_LEFT_YAXIS)
                return UIE_BAD_ATTRIBUTE;
            c.yScaling = mode;
            if (mode == VAL_MANUAL) {
                if (!(min < max))
                    return UIE_BAD_VALUE_TYPE;
                chart.setYRange(min, max);
            }
            return 0;
        });
    });
}

int GetAxisScalingMode(int panel, int control, int axis, int& mode, double& min, double& max)
{
    return WaitCall([&]() -> int {
        return withChart(panel, control, [&](Control& c, StripChartWidget& chart) -> int {
            if (axis == VAL_XAXIS) {
                mode = VAL_AUTOSCALE;
                chart.xRange(min, max);
                return 0;
            }
            if (axis != VAL_LEFT_YAXIS)
                return UIE_BAD_ATTRIBUTE;
            mode = c.yScaling;
            chart.yRange(min, max);
            return 0;
        });
    });
}

int InsertAxisItem(int panel, int control, int axis, int index, std::string_view label, double value)
{
    std::string l(label);
    return PostCall([=]() -> int {
        return withChart(panel, control, [&](Control&, StripChartWidget& chart) -> int {
            if (axis != VAL_XAXIS)
                return UIE_BAD_ATTRIBUTE;
            if (index > chart.numXLabels())
                return UIE_INDEX_OUT_OF_RANGE;
            chart.insertXLabel(index, FromUtf8(l), value);
            return 0;
        });
    });
}

int DeleteAxisItem(int panel, int control, int axis, int index, int count)
{
    return PostCall([=]() -> int {
        return withChart(panel, control, [&](Control&, StripChartWidget& chart) -> int {
            if (axis != VAL_XAXIS)
                return UIE_BAD_ATTRIBUTE;
            if (index >= chart.numXLabels() && !(index < 0 && count < 0))
                return UIE_INDEX_OUT_OF_RANGE;
            chart.deleteXLabels(index, count);
            return 0;
        });
    });
}

int GetNumAxisItems(int panel, int control, int axis, int& count)
{
    return WaitCall([&]() -> int {
        return withChart(panel, control, [&](Control&, StripChartWidget& chart) -> int {
            if (axis != VAL_XAXIS)
                return UIE_BAD_ATTRIBUTE;
            count = chart.numXLabels();
            return 0;
        });
    });
}

int GetAxisItem(int panel, int control, int axis, int index, std::string& label, double& value)
{
    return WaitCall([&]() -> int {
        return withChart(panel, control, [&](Control&, StripChartWidget& chart) -> int {
            if (axis != VAL_XAXIS)
                return UIE_BAD_ATTRIBUTE;
            QString text;
            if (!chart.xLabel(index, text, value))
                return UIE_INDEX_OUT_OF_RANGE;
            label = ToUtf8(text);
            return 0;
        });
    });
}

int SetNumericColorRamp(int panel, int control, std::span<const ColorMapEntry> entries, int hiColor,
                        int numEntries, int /*options*/)
{
    const size_t n = std::min(entries.size(), static_cast<size_t>(std::max(0, numEntries)));
    std::vector<ColorMapEntry> copy(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(n));
    return PostCall([=]() -> int {
        int status = 0;
        Control* c = FindControl(panel, control, status);
        if (c == nullptr)
            return status;
        auto* g = qobject_cast<GaugeWidget*>(c->widget.data());
        if (g == nullptr)
            return UIE_BAD_CONTROL;
        auto sorted = copy;
        std::sort(sorted.begin(), sorted.end(),
                  [](const ColorMapEntry& a, const ColorMapEntry& b) { return a.dataValue < b.dataValue; });
        QList<QPair<double, QColor>> ramp;
        for (const ColorMapEntry& e : sorted)
            ramp.append({e.dataValue, ToQColor(e.color)});
        g->setColorRamp(ramp, ToQColor(hiColor));
        return 0;
    });
}

// ---- test hooks ----------------------------------------------------------------------
int GetNumericColorRampForTest(int panel, int control, std::vector<ColorMapEntry>& entries, int& hiColor)
{
    return WaitCall([&]() -> int {
        int status = 0;
        Control* c = FindControl(panel, control, status);
        if (c == nullptr)
            return status;
        const auto* g = qobject_cast<GaugeWidget*>(c->widget.data());
        if (g == nullptr)
            return UIE_BAD_CONTROL;
        entries.clear();
        for (const auto& [value, color] : g->colorRamp())
            entries.push_back({value, FromQColor(color)});
        hiColor = FromQColor(g->hiColor());
        return 0;
    });
}

int FakeCtrlEvent(int panel, int control, int event, int eventData1, int eventData2)
{
    return PostCall([=]() -> int {
        int status = 0;
        Control* c = FindControl(panel, control, status);
        if (c == nullptr)
            return status;
        if (event == EVENT_KEYPRESS && c->widget) {
            // Through the widget, so the callback sees the key first and the
            // control then handles it unless the callback swallowed it.
            SendKeyCode(c->widget.data(), eventData1);
            return 0;
        }
        FireCtrl(panel, control, event, eventData1, eventData2);
        return 0;
    });
}
