// The message popups: shown modally on the UI thread, or answered by the hook.
#include "platform/ui/uicore.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <atomic>

namespace rtui {

namespace {

// While this is null the popups are real dialogs; a hook stored here answers both kinds instead.
// It is atomic because SetPopupHook stores it on the caller's thread, while the popups read it
// inside UiCall.
std::atomic<PopupHook> popupHook{nullptr};

class GenericPopup : public QDialog {
public:
    explicit GenericPopup(QWidget* owner) : QDialog(owner) {}
    int escapeButton = 0;

protected:
    // Escape and the window's close button both end up here. QDialog would return 0; this ends
    // exec() with the button number standing for Escape.
    void reject() override { done(escapeButton); }
};

int showGenericPopup(const QString& title, const QString& message, const QString* buttons,
                     std::string* response, int maxLength, int buttonAlignment, int activeCtrl,
                     int enterButton, int escapeButton)
{
    // Owned by the window it is opened from, so it opens centred on it.
    GenericPopup dlg(QApplication::activeWindow());
    dlg.setWindowTitle(title);
    dlg.setModal(true);
    // The range is tested first, so the index stays within the three labels. Escape set to 3 with
    // an empty third label becomes 0, a result no button gives.
    dlg.escapeButton =
        escapeButton >= 1 && escapeButton <= 3 && !buttons[escapeButton - 1].isEmpty()
            ? escapeButton
            : 0;
    auto* outer = new QVBoxLayout(&dlg);
    auto* text = new QLabel(message, &dlg);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    outer->addWidget(text);
    QLineEdit* edit = nullptr;
    if (response != nullptr) {
        edit = new QLineEdit(&dlg);
        if (maxLength > 0)
            edit->setMaxLength(maxLength);
        outer->addWidget(edit);
    }
    auto* row = new QHBoxLayout();
    // A stretch goes in front unless the alignment is 1, and behind unless it is 2: 1 puts the
    // buttons left, 2 right, other values centre them.
    if (buttonAlignment != 1)
        row->addStretch();
    // Indexed by button number less one; a slot without a label stays null, and the code below
    // tests for that before using it.
    QPushButton* shown[3] = {nullptr, nullptr, nullptr};
    for (int i = 0; i < 3; ++i) {
        if (buttons[i].isEmpty())
            continue;
        auto* b = new QPushButton(buttons[i], &dlg);
        // In a dialog push buttons are auto-default, so Enter would press one nobody chose. With
        // this off, only the button made default below answers Enter.
        b->setAutoDefault(false);
        // The result follows the slot, not the position on screen: with the second label empty,
        // the third button still returns 3.
        QObject::connect(b, &QPushButton::clicked, &dlg, [&dlg, i] { dlg.done(i + 1); });
        row->addWidget(b);
        shown[i] = b;
    }
    if (buttonAlignment != 2)
        row->addStretch();
    outer->addLayout(row);
    if (enterButton >= 1 && enterButton <= 3 && shown[enterButton - 1] != nullptr)
        shown[enterButton - 1]->setDefault(true);
    if (activeCtrl == VAL_GENERIC_POPUP_INPUT_STRING && edit != nullptr)
        edit->setFocus();
    else if (activeCtrl >= 1 && activeCtrl <= 3 && shown[activeCtrl - 1] != nullptr)
        shown[activeCtrl - 1]->setFocus();
    const int rc = dlg.exec();
    // The text is handed back however the dialog was closed, Escape included.
    if (response != nullptr && edit != nullptr)
        *response = ToUtf8(edit->text());
    return rc;
}

}  // namespace

}  // namespace rtui

using namespace rtui;

void SetPopupHook(PopupHook hook) { popupHook.store(hook); }

int MessagePopup(std::string_view title, std::string_view message)
{
    std::string t(title), m(message);
    return UiCall([&] {
        if (PopupHook hook = popupHook.load()) {
            hook(t, m, nullptr);
            return 0;
        }
        QMessageBox box(QMessageBox::NoIcon, FromUtf8(t), FromUtf8(m), QMessageBox::Ok,
                        QApplication::activeWindow());
        // Otherwise Qt guesses the format, and a message that looks like HTML would be drawn as
        // markup.
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return 0;
    });
}

int GenericMessagePopup(std::string_view title, std::string_view message, std::string_view button1,
                        std::string_view button2, std::string_view button3, std::string* response,
                        int maxResponseLength, int buttonAlignment, int activeCtrl, int enterButton,
                        int escapeButton)
{
    std::string t(title), m(message);
    const QString buttons[3] = {FromUtf8(button1), FromUtf8(button2), FromUtf8(button3)};
    return UiCall([&] {
        int rc = 0;
        if (PopupHook hook = popupHook.load()) {
            rc = hook(t, m, response);
        } else {
            rc = showGenericPopup(FromUtf8(t), FromUtf8(m), buttons, response, maxResponseLength,
                                  buttonAlignment, activeCtrl, enterButton, escapeButton);
        }
        // A hook's answer never passed through the line edit and its limit, so the length is
        // enforced here for both ways.
        if (response != nullptr && maxResponseLength > 0 &&
            response->size() > static_cast<size_t>(maxResponseLength))
            response->resize(static_cast<size_t>(maxResponseLength));
        return rc;
    });
}
