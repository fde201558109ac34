// Handing a folder to the desktop: QDesktopServices asks the desktop's own
// opener (xdg-open and the like), which starts the file manager as a process
// of its own; the program does not wait for it.
#include "platform/thread/uithread.h"
#include "platform/util/file_handles.h"
#include "platform/utility.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QString>
#include <QUrl>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<OpenUrlHook> openUrlHook{nullptr};

}  // namespace

void SetOpenUrlHookForTest(OpenUrlHook hook) { openUrlHook.store(hook); }

int OpenFolderOnDesktop(std::string_view path)
{
    const QString folder = QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        rtsvc::NoteFileError(ENOENT);
        return FILE_ERR_NOT_FOUND;
    }
    const QUrl url = QUrl::fromLocalFile(QFileInfo(folder).absoluteFilePath());
    if (!rtthread::UiThreadOnly(__func__))
        return FILE_ERR_IO;
    bool opened = false;
    if (OpenUrlHook hook = openUrlHook.load())
        opened = hook(url.toString().toStdString()) != 0;
    else
        opened = QDesktopServices::openUrl(url);
    return opened ? 0 : FILE_ERR_NO_OPENER;
}
