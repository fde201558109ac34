// The platform's file dialog for naming a file to write.
//
// It runs its own modal loop on the UI thread, over the active window, and
// is a QDialog that hides itself while still modal when it closes: the
// order in which Qt lifts its block on the other windows (see
// hidePanelFrame), so the main window takes clicks again at once; then the
// window it came from gets the keyboard back.
#include "platform/thread/uithread.h"
#include "platform/ui/uicore.h"
#include "platform/userint.h"
#include "platform/userint_testing.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>

#include <atomic>

using namespace rtui;

namespace {

std::atomic<FileSelectHook> fileSelectHook{nullptr};

// "PNG picture (*.png)" gives "png".
QString FirstSuffix(const QString& filter)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("\\*\\.([A-Za-z0-9]+)")).match(filter);
    return m.hasMatch() ? m.captured(1) : QString();
}

}  // namespace

void SetFileSelectHook(FileSelectHook hook) { fileSelectHook.store(hook); }

int FileSelectPopup(std::string_view defaultDirectory, std::string_view defaultFileName,
                    std::string_view fileTypeList, std::string_view title, std::string& pathName)
{
    if (!rtthread::UiThreadOnly(__func__))
        return VAL_NO_FILE_SELECTED;
    std::string chosen;
    int rc = VAL_NO_FILE_SELECTED;
    if (FileSelectHook hook = fileSelectHook.load()) {
        rc = hook(title, defaultDirectory, defaultFileName, chosen);
    } else {
        const QString dir = FromUtf8(defaultDirectory), types = FromUtf8(fileTypeList);
        const QPointer<QWidget> owner = QApplication::activeWindow();
        QFileDialog dlg(owner, FromUtf8(title), dir, types);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        dlg.setWindowModality(Qt::ApplicationModal);
        dlg.setDefaultSuffix(FirstSuffix(types));
        if (!defaultFileName.empty())
            dlg.selectFile(QDir(dir).filePath(FromUtf8(defaultFileName)));
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) {
            const QString file = dlg.selectedFiles().constFirst();
            chosen = ToUtf8(QFileInfo(file).absoluteFilePath());
            rc = QFileInfo::exists(file) ? VAL_EXISTING_FILE_SELECTED : VAL_NEW_FILE_SELECTED;
        }
        // The keyboard goes back to the window the dialog came from, as the
        // panels' popups hand it back (hidePanelFrame): without a window
        // manager to choose, no window of the program would be active and
        // the main window's shortcuts would go nowhere.
        if (owner != nullptr && owner->isVisible())
            owner->activateWindow();
    }
    if (rc != VAL_NO_FILE_SELECTED && chosen.empty())
        rc = VAL_NO_FILE_SELECTED;
    if (rc != VAL_NO_FILE_SELECTED)
        pathName = chosen;
    return rc;
}
