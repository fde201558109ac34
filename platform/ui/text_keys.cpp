// Text, colours, fonts and key codes as the program gives them, and as Qt
// takes them.
#include "platform/ui/uicore.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>

namespace rtui {

// The length goes in explicitly, so the view needs no terminating zero and zero bytes inside the
// text survive; ToUtf8 carries the size back the same way.
QString FromUtf8(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string ToUtf8(const QString& s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

// Red sits in bits 16 to 23, green in 8 to 15, blue in 0 to 7, so 0x1280FF gives 18, 128, 255.
// Higher bits are masked off: -1, which elsewhere means no colour, would come out white, so test
// for it before converting.
QColor ToQColor(int rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }
int FromQColor(const QColor& c) { return MakeColor(c.red(), c.green(), c.blue()); }

// The length test keeps short forms such as "#FFF" out. "#0080FF" gives 0x0080FF, the layout
// ToQColor splits.
int ParseColor(const QString& text)
{
    if (text.size() != 7 || !text.startsWith(QLatin1Char('#')))
        return -1;
    bool ok = false;
    const int v = text.mid(1).toInt(&ok, 16);
    return ok ? v : -1;
}

QFont FontFor(const QString& name, int pointSize, bool bold)
{
    // Panel files name fonts of the original look ("NIAppMetaFont"); a name
    // this machine does not know means the application's own font.
    QFont f = QApplication::font();
    if (!name.isEmpty() && QFontDatabase::hasFamily(name))
        f.setFamily(name);
    // A size of 0 or less leaves the application font's own size, and bold false leaves its weight
    // as it is.
    if (pointSize > 0)
        f.setPointSize(pointSize);
    if (bold)
        f.setBold(true);
    return f;
}

namespace {
struct VKey {
    int code;
    Qt::Key key;
};
// Searched from the top in both directions, so order matters: Return and Enter both give
// VAL_ENTER_VKEY, but that code turns back into Key_Return, the first match.
constexpr VKey vkeys[] = {
    {VAL_UP_ARROW_VKEY, Qt::Key_Up},     {VAL_DOWN_ARROW_VKEY, Qt::Key_Down},
    {VAL_LEFT_ARROW_VKEY, Qt::Key_Left}, {VAL_RIGHT_ARROW_VKEY, Qt::Key_Right},
    {VAL_ENTER_VKEY, Qt::Key_Return},    {VAL_ENTER_VKEY, Qt::Key_Enter},
    {VAL_ESC_VKEY, Qt::Key_Escape},      {VAL_TAB_VKEY, Qt::Key_Tab},
    {VAL_F1_VKEY, Qt::Key_F1},
};

// withShift is false for typed characters, where Shift already shows in the character itself.
int modifierBits(Qt::KeyboardModifiers m, bool withShift)
{
    int bits = 0;
    if (m & Qt::ControlModifier)
        bits |= VAL_MENUKEY_MODIFIER;
    if (withShift && (m & Qt::ShiftModifier))
        bits |= VAL_SHIFT_MODIFIER;
    if (m & Qt::AltModifier)
        bits |= VAL_UNDERLINE_MODIFIER;
    return bits;
}

Qt::KeyboardModifiers qtModifiers(int code)
{
    Qt::KeyboardModifiers m;
    if (code & VAL_MENUKEY_MODIFIER)
        m |= Qt::ControlModifier;
    if (code & VAL_SHIFT_MODIFIER)
        m |= Qt::ShiftModifier;
    if (code & VAL_UNDERLINE_MODIFIER)
        m |= Qt::AltModifier;
    return m;
}

Qt::Key qtKey(int code)
{
    const int vkey = code & VAL_VKEY_MASK;
    if (vkey != 0) {
        for (const VKey& v : vkeys)
            if (v.code == vkey)
                return v.key;
        // Function keys are 0x100 apart, up to F12: VAL_F1_VKEY + 0x200 gives Key_F1 + 2, which is
        // F3.
        if (vkey > VAL_F1_VKEY && vkey <= VAL_F1_VKEY + 11 * 0x100)
            return static_cast<Qt::Key>(Qt::Key_F1 + (vkey - VAL_F1_VKEY) / 0x100);
        return Qt::Key_unknown;
    }
    int ch = code & 0xFF;
    // Qt's letter keys have the values of the ASCII capitals, so 'a' (97) must become 65 to be
    // Key_A.
    if (ch >= 'a' && ch <= 'z')
        ch = ch - 'a' + 'A';
    return static_cast<Qt::Key>(ch);
}
}  // namespace

// Named keys are tried before characters; a key with no code gives 0.
int KeyCodeFromEvent(const QKeyEvent& event)
{
    const int key = event.key();
    for (const VKey& v : vkeys)
        if (v.key == key)
            return v.code | modifierBits(event.modifiers(), true);
    if (key >= Qt::Key_F2 && key <= Qt::Key_F12)
        return (VAL_F1_VKEY + (key - Qt::Key_F1) * 0x100) | modifierBits(event.modifiers(), true);
    if (key >= 0x20 && key < 0x7F) {
        int ch = key;
        const QString text = event.text();
        // The character typed (a, A, !) when there is one; with Ctrl held the
        // text is a control character, so the key's own letter is used.
        if (text.size() == 1 && text[0].unicode() >= 0x20 && text[0].unicode() < 0x7F)
            ch = text[0].unicode();
        // Shift+A returns 'A' without a Shift bit, while Ctrl+A returns 'A' with
        // VAL_MENUKEY_MODIFIER.
        return ch | modifierBits(event.modifiers(), false);
    }
    if (key == Qt::Key_Backspace)
        return 8 | modifierBits(event.modifiers(), true);
    if (key == Qt::Key_Delete)
        return 0x7F | modifierBits(event.modifiers(), true);
    return 0;
}

// Code 0 and a virtual key that qtKey does not know both give an empty sequence, which
// KeyCodeFromSequence turns back into 0.
QKeySequence SequenceFromKeyCode(int code)
{
    if (code == 0)
        return {};
    const Qt::Key key = qtKey(code);
    if (key == Qt::Key_unknown)
        return {};
    return QKeySequence(QKeyCombination(qtModifiers(code), key));
}

int KeyCodeFromSequence(const QKeySequence& seq)
{
    if (seq.isEmpty())
        return 0;
    // Only the first key combination of a sequence counts.
    const QKeyCombination kc = seq[0];
    const int key = kc.key();
    for (const VKey& v : vkeys)
        if (v.key == key)
            return v.code | modifierBits(kc.keyboardModifiers(), true);
    if (key >= Qt::Key_F2 && key <= Qt::Key_F12)
        return (VAL_F1_VKEY + (key - Qt::Key_F1) * 0x100) |
               modifierBits(kc.keyboardModifiers(), true);
    // A sequence has no typed text to show Shift, so the bit is kept here, unlike in
    // KeyCodeFromEvent: Ctrl+Shift+S gives 'S' with both bits.
    if (key >= 0x20 && key < 0x7F)
        return key | modifierBits(kc.keyboardModifiers(), true);
    return 0;
}

void SendKeyCode(QWidget* target, int code)
{
    const Qt::Key key = qtKey(code);
    const Qt::KeyboardModifiers mods = qtModifiers(code);
    QString text;
    // qtKey folds case, so the text is what tells 'a' from 'A'. With Ctrl held no text is sent,
    // and the widget sees a shortcut rather than typing.
    if ((code & VAL_VKEY_MASK) == 0 && (code & 0xFF) >= 0x20 && (code & 0xFF) < 0x7F &&
        !(mods & Qt::ControlModifier))
        text = QString(QChar(code & 0xFF));
    else if ((code & VAL_VKEY_MASK) == VAL_ENTER_VKEY)
        text = QStringLiteral("\r");
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    // sendEvent delivers at once, so both events have been handled when this returns.
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
}

}  // namespace rtui

using namespace rtui;

int GetTextDisplaySize(std::string_view text, std::string_view font, int& height, int& width)
{
    return UiCall([&] {
        // Size 0 measures at the application font's size. The height depends on the font alone: an
        // empty text has width 0 but a full line's height.
        const QFontMetrics fm(FontFor(FromUtf8(font), 0, false));
        height = fm.height();
        width = fm.horizontalAdvance(FromUtf8(text));
        return 0;
    });
}
