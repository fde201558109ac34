// The table of open files and the streams on their descriptors. The streams'
// reads and writes are made again when a signal cuts them short, which stdio
// itself gives up on.
#include "platform/util/file_handles.h"

#include <cerrno>
#include <map>

#include <unistd.h>

namespace {

ssize_t FdRead(void* cookie, char* buffer, std::size_t size)
{
    ssize_t n;
    do {
        n = ::read(*static_cast<int*>(cookie), buffer, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

// All of it or an error (0 bytes, errno set); stdio takes a short count as
// the error.
ssize_t FdWrite(void* cookie, const char* bytes, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(*static_cast<int*>(cookie), bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 0;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

int FdSeek(void* cookie, off64_t* offset, int whence)
{
    const off_t pos = ::lseek(*static_cast<int*>(cookie), *offset, whence);
    if (pos < 0)
        return -1;
    *offset = pos;
    return 0;
}

// After EINTR the descriptor is closed all the same on Linux.
int FdClose(void* cookie)
{
    return ::close(*static_cast<int*>(cookie)) != 0 && errno != EINTR ? -1 : 0;
}

std::mutex tableMutex;
std::map<int, std::shared_ptr<rtsvc::OpenFile>> openFiles;

}  // namespace

rtsvc::OpenFile::~OpenFile()
{
    if (stream != nullptr)
        std::fclose(stream);
}

int rtsvc::AddOpenFile(int fd, bool canRead, bool canWrite)
{
    auto file = std::make_shared<OpenFile>();
    file->fd = fd;
    // The cookie points into the shared state, which stays where it is.
    file->stream = ::fopencookie(&file->fd, canRead ? (canWrite ? "r+" : "r") : "w",
                                 {FdRead, FdWrite, FdSeek, FdClose});
    if (file->stream == nullptr) {
        const int status = StatusFromErrno(errno);
        ::close(fd);
        return status;
    }
    file->canRead = canRead;
    file->canWrite = canWrite;
    const std::lock_guard lock(tableMutex);
    int handle = 1;
    while (openFiles.count(handle) != 0)
        ++handle;
    openFiles.emplace(handle, std::move(file));
    return handle;
}

std::shared_ptr<rtsvc::OpenFile> rtsvc::TakeOpenFile(int handle)
{
    const std::lock_guard lock(tableMutex);
    const auto it = openFiles.find(handle);
    if (it == openFiles.end())
        return nullptr;
    std::shared_ptr<OpenFile> file = std::move(it->second);
    openFiles.erase(it);
    return file;
}

rtsvc::LockedFile::LockedFile(int handle)
{
    {
        const std::lock_guard lock(tableMutex);
        const auto it = openFiles.find(handle);
        if (it != openFiles.end())
            file_ = it->second;
    }
    if (file_ != nullptr)
        lock_ = std::unique_lock(file_->lock);
}

int rtsvc::StatusFromErrno(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG: return FILE_ERR_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return FILE_ERR_ACCESS_DENIED;
    case EMFILE:
    case ENFILE: return FILE_ERR_TOO_MANY_OPEN;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return FILE_ERR_DISK_FULL;
    case EINVAL: return FILE_ERR_BAD_ARGUMENT;
    case ENXIO:  // a FIFO without a reader, a device without its hardware
        return FILE_ERR_NOT_REGULAR;
    default: return FILE_ERR_IO;
    }
}
