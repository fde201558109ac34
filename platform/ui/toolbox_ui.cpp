// Toolbox pieces built on the controls: picture-ring animation, centring and
// the password control.
#include "platform/toolbox_testing.h"
#include "platform/ui/uicore.h"
#include "platform/ui/widgets/picturering.h"

#include <QLineEdit>

using namespace rtui;

// The ring is converted in place: the same record is marked animated and the same control number
// returned. It starts at once with the record's settings, by default a delay of 0.1, repeating.
int AnimateCtrl_ConvertFromPictRing(int panel, int control)
{
    return WithWidget<PictureRing>(panel, control, [&](Control& c, PictureRing& ring) -> int {
        c.animated = true;
        ring.startAnimation(c.animDelay, c.animOneShot);
        return control;
    });
}

int AnimateCtrl_SetAttribute(int panel, int control, int attribute, double value)
{
    return WithWidget<PictureRing>(panel, control, [&](Control& c, PictureRing& ring) -> int {
        // Settings are refused until AnimateCtrl_ConvertFromPictRing has marked the control;
        // reading them has no such condition.
        if (!c.animated)
            return UIE_BAD_CONTROL;
        switch (attribute) {
        case ATTR_ANIMATE_DELAY:
            // Written as a negated test so that NaN is refused along with zero and negative
            // delays.
            if (!(value > 0.0))
                return UIE_BAD_VALUE_TYPE;
            c.animDelay = value;
            break;
        case ATTR_ANIMATE_ONE_SHOT: c.animOneShot = value != 0.0; break;
        default: return UIE_BAD_ATTRIBUTE;
        }
        // A change of delay or mode takes effect from the picture shown; a
        // one-shot animation that has already ended stays on its last picture.
        if (ring.isRunning())
            ring.startAnimation(c.animDelay, c.animOneShot);
        return 0;
    });
}

// Every attribute is answered as a double, flags as 1.0 or 0.0; an unknown attribute leaves value
// untouched.
int AnimateCtrl_GetAttribute(int panel, int control, int attribute, double& value)
{
    return WithWidget<PictureRing>(panel, control, [&](Control& c, PictureRing& ring) -> int {
        switch (attribute) {
        case ATTR_ANIMATE_DELAY: value = c.animDelay; return 0;
        case ATTR_ANIMATE_ONE_SHOT: value = c.animOneShot ? 1.0 : 0.0; return 0;
        case ATTR_ANIMATE_RUNNING: value = ring.isRunning() ? 1.0 : 0.0; return 0;
        case ATTR_ANIMATE_FRAME: value = ring.index(); return 0;
        default: return UIE_BAD_ATTRIBUTE;
        }
    });
}

int CenterCtrl(int panel, int control, int top, int left, int height, int width)
{
    return WithWidget<QWidget>(panel, control, [&](Control& c, QWidget&) -> int {
        // In panel-file units, as the rest of the panel.
        const QSize size = c.kind->designSize(c);
        // In a box at left 10, 100 wide, a control 40 wide goes to 10 + 30 = 40. One 140 wide goes
        // to 10 - 20 = -10 and overhangs both sides equally. The design is moved first and the
        // widget placed from it, so the next ScalePanelContents keeps the new position.
        c.design.moveTo(left + (width - size.width()) / 2, top + (height - size.height()) / 2);
        c.kind->place(c, ScaledRect(c.scaleX, c.scaleY, c.design));
        PlaceLabel(c);
        return 0;
    });
}

int PasswordCtrl_ConvertFromString(int panel, int control)
{
    return WithWidget<QLineEdit>(panel, control, [&](Control& c, QLineEdit& edit) -> int {
        c.style = CTRL_PASSWORD;
        // This masks only what is drawn; edit.text() still returns the real characters, which
        // PasswordCtrl_GetAttribute relies on.
        edit.setEchoMode(QLineEdit::Password);
        return control;
    });
}

int PasswordCtrl_SetAttribute(int panel, int control, int attribute, int value)
{
    return WithWidget<QLineEdit>(panel, control, [&](Control&, QLineEdit& edit) -> int {
        switch (attribute) {
        case ATTR_PASSWORD_MAX_LENGTH:
            if (value < 0 || value > 255)
                return UIE_BAD_VALUE_TYPE;
            // QLineEdit cuts a longer text to the new limit itself.
            edit.setMaxLength(value == 0 ? 32767 : value);
            return 0;
        default: return UIE_BAD_ATTRIBUTE;
        }
    });
}

int PasswordCtrl_SetAttribute(int panel, int control, int attribute, std::string_view value)
{
    return WithWidget<QLineEdit>(panel, control, [&](Control&, QLineEdit& edit) -> int {
        switch (attribute) {
        // Replaces the whole text. QLineEdit cuts it to the maximum length in force, and the call
        // still returns 0.
        case ATTR_PASSWORD_VAL: edit.setText(FromUtf8(value)); return 0;
        default: return UIE_BAD_ATTRIBUTE;
        }
    });
}

int PasswordCtrl_GetAttribute(int panel, int control, int attribute, std::string& value)
{
    return WithWidget<QLineEdit>(panel, control, [&](Control&, QLineEdit& edit) -> int {
        switch (attribute) {
        case ATTR_PASSWORD_VAL: value = ToUtf8(edit.text()); return 0;
        case ATTR_PASSWORD_MAX_LENGTH:
            // The value goes out as text, the only type this getter has: a limit of 16 reads "16",
            // and 32767 reads "0".
            value = std::to_string(edit.maxLength() >= 32767 ? 0 : edit.maxLength());
            return 0;
        default: return UIE_BAD_ATTRIBUTE;
        }
    });
}
