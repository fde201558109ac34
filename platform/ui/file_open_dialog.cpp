// The platform's file dialog for choosing a file to read: the same modal
// loop over the active window as the dialog for naming a file to write, and
// the keyboard handed back to the window it came from.
#include "platform/program_files.h"
#include "platform/thread/uithread.h"
#include "platform/ui/uicore.h"
#include "platform/userint.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include <atomic>

using namespace rtui;

namespace {

std::atomic<FileOpenDialogHook> fileOpenHook{nullptr};

}  // namespace

void SetFileOpenDialogHookForTest(FileOpenDialogHook hook) { fileOpenHook.store(hook); }

int FileOpenPopup(std::string_view defaultDirectory, std::string_view fileTypeList,
                  std::string_view title, std::string& pathName)
{
    if (!rtthread::UiThreadOnly(__func__))
        return VAL_NO_FILE_SELECTED;
    std::string chosen;
    if (FileOpenDialogHook hook = fileOpenHook.load()) {
        if (hook(title, defaultDirectory, chosen) != VAL_EXISTING_FILE_SELECTED || chosen.empty())
            return VAL_NO_FILE_SELECTED;
        pathName = chosen;
        return VAL_EXISTING_FILE_SELECTED;
    }
    const QPointer<QWidget> owner = QApplication::activeWindow();
    QFileDialog dlg(owner, FromUtf8(title), FromUtf8(defaultDirectory), FromUtf8(fileTypeList));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setWindowModality(Qt::ApplicationModal);
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
        chosen = ToUtf8(QFileInfo(dlg.selectedFiles().constFirst()).absoluteFilePath());
    if (owner != nullptr && owner->isVisible())
        owner->activateWindow();
    if (chosen.empty())
        return VAL_NO_FILE_SELECTED;
    pathName = chosen;
    return VAL_EXISTING_FILE_SELECTED;
}
