// Files: small integer handles over POSIX descriptors with our own read and
// write buffers. Bytes pass unchanged (text is Latin-1, one byte a character);
// only the line end is interpreted, and LF and CRLF are read alike so that a
// file written on Windows reads back as the same lines.
#include "platform/utility.h"
#include "platform/util/replace_hook.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr int kMaxOpenFiles = 256;

int StatusFromErrno(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
        return FILE_ERR_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        return FILE_ERR_ACCESS_DENIED;
    case EMFILE:
    case ENFILE:
        return FILE_ERR_TOO_MANY_OPEN;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return FILE_ERR_DISK_FULL;
    case EINVAL:
        return FILE_ERR_BAD_ARGUMENT;
    default:
        return FILE_ERR_IO;
    }
}

// A name for the C library: string_view is not NUL-terminated, and a name
// with a NUL inside would silently name another file.
bool ToPath(std::string_view name, std::string& path)
{
    if (name.empty() || name.find('\0') != std::string_view::npos)
        return false;
    path.assign(name);
    return true;
}

class OpenFile {
public:
    OpenFile(int fd, bool canRead, bool canWrite) : fd_(fd), canRead_(canRead), canWrite_(canWrite) {}
    ~OpenFile()
    {
        FlushWrites();
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    bool canRead() const { return canRead_; }
    bool canWrite() const { return canWrite_; }

    int Close()
    {
        int status = FlushWrites();
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && status == 0 && errno != EINTR)
            status = StatusFromErrno(errno);
        return status;
    }

    int FlushWrites()
    {
        std::size_t done = 0;
        int status = 0;
        while (done < pendingWrite_.size()) {
            const ssize_t n = ::write(fd_, pendingWrite_.data() + done, pendingWrite_.size() - done);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                status = StatusFromErrno(errno);
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        pendingWrite_.clear();
        return status;
    }

    // Gives back to the descriptor what was read ahead but not consumed, so
    // the kernel's position is the caller's position again.
    void DropReadAhead()
    {
        if (readEnd_ > readPos_)
            ::lseek(fd_, -static_cast<off_t>(readEnd_ - readPos_), SEEK_CUR);
        readPos_ = readEnd_ = 0;
    }

    int ReadLine(std::string& line, std::size_t limit)
    {
        if (FlushWrites() != 0)
            return -1;
        line.clear();
        const auto keep = [&](const char* bytes, std::size_t n) {
            const std::size_t room = limit - line.size();
            line.append(bytes, n < room ? n : room);
        };
        bool gotAny = false;
        bool crPending = false;  // a CR ended the last chunk: line end or data?
        for (;;) {
            if (readPos_ == readEnd_) {
                const int filled = Fill();
                if (filled < 0)
                    return -1;
                if (filled == 0)
                    break;
            }
            gotAny = true;
            const char* bytes = readBuffer_.data() + readPos_;
            const std::size_t avail = readEnd_ - readPos_;
            if (crPending) {
                crPending = false;
                if (bytes[0] == '\n') {
                    ++readPos_;
                    return static_cast<int>(line.size());
                }
                keep("\r", 1);
            }
            const void* lf = std::memchr(bytes, '\n', avail);
            if (lf != nullptr) {
                const auto len = static_cast<std::size_t>(static_cast<const char*>(lf) - bytes);
                const std::size_t body = (len > 0 && bytes[len - 1] == '\r') ? len - 1 : len;
                keep(bytes, body);
                readPos_ += len + 1;
                return static_cast<int>(line.size());
            }
            std::size_t body = avail;
            if (bytes[avail - 1] == '\r') {
                crPending = true;
                --body;
            }
            keep(bytes, body);
            readPos_ = readEnd_;
        }
        if (!gotAny)
            return -2;
        if (crPending)
            keep("\r", 1);  // a CR as the file's very last byte is data
        return static_cast<int>(line.size());
    }

    int WriteLine(std::string_view text)
    {
        DropReadAhead();
        pendingWrite_.append(text);
        pendingWrite_.push_back('\n');
        if (pendingWrite_.size() >= kBufferSize && FlushWrites() != 0)
            return -1;
        return static_cast<int>(text.size() + 1);
    }

    long Seek(long offset, int origin)
    {
        const int status = FlushWrites();
        if (status != 0)
            return status;
        DropReadAhead();
        const int whence = origin == VAL_START_OF_FILE ? SEEK_SET
                           : origin == VAL_CURRENT     ? SEEK_CUR
                                                       : SEEK_END;
        const off_t pos = ::lseek(fd_, static_cast<off_t>(offset), whence);
        if (pos < 0)
            return StatusFromErrno(errno);
        return static_cast<long>(pos);
    }

    int Sync()
    {
        const int status = FlushWrites();
        if (status != 0)
            return status;
        if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
            return StatusFromErrno(errno);
        return 0;
    }

private:
    int Fill()
    {
        if (readBuffer_.empty())
            readBuffer_.resize(kBufferSize);
        for (;;) {
            const ssize_t n = ::read(fd_, readBuffer_.data(), readBuffer_.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return -1;
            readPos_ = 0;
            readEnd_ = static_cast<std::size_t>(n);
            return static_cast<int>(n);
        }
    }

    int fd_;
    bool canRead_;
    bool canWrite_;
    std::vector<char> readBuffer_;
    std::size_t readPos_ = 0;
    std::size_t readEnd_ = 0;
    std::string pendingWrite_;
};

// One lock for the table and the file operations: the program's files are
// used by one thread at a time, so finer locking would buy nothing.
std::mutex filesMutex;
std::map<int, std::unique_ptr<OpenFile>> openFiles;

std::atomic<FileReplaceHook> replaceHook{nullptr};

OpenFile* Find(int handle)
{
    const auto it = openFiles.find(handle);
    return it == openFiles.end() ? nullptr : it->second.get();
}

}  // namespace

void SetFileReplaceHookForTest(FileReplaceHook hook)
{
    replaceHook.store(hook);
}

void rtsvc::BeforeFileReplace(std::string_view target)
{
    if (const FileReplaceHook hook = replaceHook.load())
        hook(target);
}

int CVI_OpenFile(std::string_view name, int access, int action, int /*type*/)
{
    std::string path;
    if (!ToPath(name, path))
        return FILE_ERR_BAD_ARGUMENT;
    int flags = O_CLOEXEC;
    switch (access) {
    case VAL_READ_WRITE: flags |= O_RDWR | O_CREAT; break;
    case VAL_READ_ONLY: flags |= O_RDONLY; break;
    case VAL_WRITE_ONLY: flags |= O_WRONLY | O_CREAT; break;
    default: return FILE_ERR_BAD_ARGUMENT;
    }
    const bool writes = access != VAL_READ_ONLY;
    switch (action) {
    case VAL_TRUNCATE: if (writes) flags |= O_TRUNC; break;
    case VAL_APPEND: if (writes) flags |= O_APPEND; break;
    case VAL_OPEN_AS_IS: break;
    default: return FILE_ERR_BAD_ARGUMENT;
    }
    // ASCII and binary mode are the same here: lines are written with LF and
    // both line ends are read alike.

    const std::lock_guard lock(filesMutex);
    int handle = 1;
    while (openFiles.count(handle) != 0)
        ++handle;
    if (handle > kMaxOpenFiles)
        return FILE_ERR_TOO_MANY_OPEN;
    int fd;
    do {
        fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return StatusFromErrno(errno);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return FILE_ERR_ACCESS_DENIED;
    }
    openFiles[handle] = std::make_unique<OpenFile>(fd, access != VAL_WRITE_ONLY, writes);
    return handle;
}

int ReadLine(int handle, std::string& line, int limit)
{
    const std::lock_guard lock(filesMutex);
    OpenFile* file = Find(handle);
    if (file == nullptr || !file->canRead() || limit < 0)
        return -1;
    return file->ReadLine(line, static_cast<std::size_t>(limit));
}

int WriteLine(int handle, std::string_view text, int count)
{
    if (count < -1)
        return -1;
    if (count >= 0 && static_cast<std::size_t>(count) < text.size())
        text = text.substr(0, static_cast<std::size_t>(count));
    const std::lock_guard lock(filesMutex);
    OpenFile* file = Find(handle);
    if (file == nullptr || !file->canWrite())
        return -1;
    return file->WriteLine(text);
}

long SetFilePtr(int handle, long offset, int origin)
{
    if (origin != VAL_START_OF_FILE && origin != VAL_CURRENT && origin != VAL_END_OF_FILE)
        return FILE_ERR_BAD_ARGUMENT;
    const std::lock_guard lock(filesMutex);
    OpenFile* file = Find(handle);
    if (file == nullptr)
        return FILE_ERR_BAD_HANDLE;
    return file->Seek(offset, origin);
}

int FlushFile(int handle)
{
    const std::lock_guard lock(filesMutex);
    OpenFile* file = Find(handle);
    if (file == nullptr)
        return FILE_ERR_BAD_HANDLE;
    return file->Sync();
}

int CVI_CloseFile(int handle)
{
    const std::lock_guard lock(filesMutex);
    const auto it = openFiles.find(handle);
    if (it == openFiles.end())
        return FILE_ERR_BAD_HANDLE;
    const int status = it->second->Close();
    openFiles.erase(it);
    return status;
}

int SetFileAttrs(std::string_view name, int readOnly, int /*system*/, int /*hidden*/, int /*archive*/)
{
    std::string path;
    if (!ToPath(name, path))
        return FILE_ERR_BAD_ARGUMENT;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return StatusFromErrno(errno);
    if (readOnly == -1)
        return 0;
    constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
    // Clearing read-only gives write access back to the owner only; which
    // group and other bits the file had before is not remembered.
    const mode_t mode = readOnly != 0 ? (st.st_mode & ~kWriteBits) : (st.st_mode | S_IWUSR);
    if (::chmod(path.c_str(), mode & 07777) != 0)
        return StatusFromErrno(errno);
    return 0;
}

int CVI_DeleteFile(std::string_view name)
{
    std::string path;
    if (!ToPath(name, path))
        return FILE_ERR_BAD_ARGUMENT;
    if (::unlink(path.c_str()) != 0)
        return StatusFromErrno(errno);
    return 0;
}

int CVI_RenameFile(std::string_view from, std::string_view to)
{
    std::string source;
    std::string target;
    if (!ToPath(from, source) || !ToPath(to, target))
        return FILE_ERR_BAD_ARGUMENT;
    rtsvc::BeforeFileReplace(target);
    if (::rename(source.c_str(), target.c_str()) != 0)
        return StatusFromErrno(errno);
    return 0;
}

const char* GetFileErrorString(int status)
{
    switch (status) {
    case 0: return "No error";
    case -1: return "Input/output error on the file";
    case -2: return "End of file reached";
    case FILE_ERR_NOT_FOUND: return "File or folder not found";
    case FILE_ERR_ACCESS_DENIED: return "Access to the file denied";
    case FILE_ERR_IO: return "Input/output error on the file";
    case FILE_ERR_BAD_HANDLE: return "Invalid file handle";
    case FILE_ERR_TOO_MANY_OPEN: return "Too many files open";
    case FILE_ERR_BAD_ARGUMENT: return "Invalid file name or argument";
    case FILE_ERR_DISK_FULL: return "Disk full";
    default: {
        thread_local std::string text;
        text = "Unknown file error (" + std::to_string(status) + ")";
        return text.c_str();
    }
    }
}
