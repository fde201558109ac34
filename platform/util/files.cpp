// Files: small integer handles over POSIX descriptors with our own read and
// write buffers. Bytes pass unchanged (text is Latin-1, one byte a character);
// only the line end is interpreted: LF, CRLF and a lone CR are read alike, so
// that a file written on Windows or by an old Mac tool reads back as the same
// lines.
#include "platform/util/replace_hook.h"
#include "platform/utility.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <random>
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

// open(2), again when a signal cut it short (the program handles signals).
int OpenRetrying(const std::string& path, int flags)
{
    int fd;
    do {
        fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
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
    OpenFile(int fd, bool canRead, bool canWrite) : fd_(fd), canRead_(canRead), canWrite_(canWrite)
    {}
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
            const ssize_t n =
                ::write(fd_, pendingWrite_.data() + done, pendingWrite_.size() - done);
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
        afterCr_ = false;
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
        for (;;) {
            if (readPos_ == readEnd_) {
                const int filled = Fill();
                if (filled < 0)
                    return -1;
                if (filled == 0)
                    break;
            }
            if (afterCr_) {
                // The CR that ended the last line may be the first half of
                // a CR LF, even when the read buffer split the two.
                afterCr_ = false;
                if (readBuffer_[readPos_] == '\n') {
                    ++readPos_;
                    continue;
                }
            }
            gotAny = true;
            const char* bytes = readBuffer_.data() + readPos_;
            const char* stop = readBuffer_.data() + readEnd_;
            const char* lineEnd =
                std::find_if(bytes, stop, [](char c) { return c == '\n' || c == '\r'; });
            keep(bytes, static_cast<std::size_t>(lineEnd - bytes));
            if (lineEnd != stop) {
                afterCr_ = *lineEnd == '\r';
                readPos_ += static_cast<std::size_t>(lineEnd - bytes) + 1;
                return static_cast<int>(line.size());
            }
            readPos_ = readEnd_;
        }
        if (!gotAny)
            return -2;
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
    bool afterCr_ = false;  // the last line ended in a CR: skip an LF next
    std::string pendingWrite_;
};

// One lock for the table and the file operations: the program's files are
// used by one thread at a time, so finer locking would buy nothing.
std::mutex filesMutex;
std::map<int, std::unique_ptr<OpenFile>> openFiles;

std::atomic<FileReplaceHook> replaceHook{nullptr};
std::atomic<FileOpenHook> openHook{nullptr};

int OpenRefusedForTest(std::string_view name)
{
    const FileOpenHook hook = openHook.load();
    const int status = hook != nullptr ? hook(name) : 0;
    return status < 0 ? status : 0;
}

// Status for a file of this type that is not to be opened, or 0. A FIFO
// would block the open or every read; a device such as /dev/zero never ends
// a line; neither can be replaced by a save.
int RefusedType(mode_t mode)
{
    if (S_ISREG(mode))
        return 0;
    return S_ISDIR(mode) ? FILE_ERR_ACCESS_DENIED : FILE_ERR_NOT_REGULAR;
}

// Keeps a new descriptor, or closes it when the table is full.
int AddHandle(int fd, bool canRead, bool canWrite)
{
    int handle = 1;
    while (openFiles.count(handle) != 0)
        ++handle;
    if (handle > kMaxOpenFiles) {
        ::close(fd);
        return FILE_ERR_TOO_MANY_OPEN;
    }
    openFiles[handle] = std::make_unique<OpenFile>(fd, canRead, canWrite);
    return handle;
}

std::string TempSuffix()
{
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string suffix = ".";
    for (int i = 0; i < 6; ++i)
        suffix.push_back(kLetters[pick(random)]);
    return suffix;
}

OpenFile* Find(int handle)
{
    const auto it = openFiles.find(handle);
    return it == openFiles.end() ? nullptr : it->second.get();
}

}  // namespace

void SetFileReplaceHookForTest(FileReplaceHook hook) { replaceHook.store(hook); }

void SetFileOpenHookForTest(FileOpenHook hook) { openHook.store(hook); }

bool rtsvc::FollowLinks(std::string_view name, std::string& file)
{
    // As many links as the kernel follows in one path.
    constexpr int kMaxLinks = 40;
    std::string path(name);
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            file = path;
            return true;
        }
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= link.size())
            return false;
        link.resize(static_cast<std::size_t>(n));
        if (link.front() == '/') {
            path = link;
        } else {
            const std::size_t slash = path.rfind('/');
            path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + link;
        }
    }
    return false;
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
    case VAL_TRUNCATE:
        if (writes)
            flags |= O_TRUNC;
        break;
    case VAL_APPEND:
        if (writes)
            flags |= O_APPEND;
        break;
    case VAL_OPEN_AS_IS: break;
    default: return FILE_ERR_BAD_ARGUMENT;
    }
    // ASCII and binary mode are the same here: lines are written with LF and
    // every line end is read alike.
    if (const int refused = OpenRefusedForTest(name))
        return refused;

    // A special file is turned away before it is opened (opening some
    // devices has effects of its own); the check after the open, which
    // cannot block, settles a name that changed in between.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (const int refused = RefusedType(st.st_mode))
            return refused;
    }
    const std::lock_guard lock(filesMutex);
    if (openFiles.size() >= static_cast<std::size_t>(kMaxOpenFiles))
        return FILE_ERR_TOO_MANY_OPEN;
    const int fd = OpenRetrying(path, flags | O_NONBLOCK);
    if (fd < 0)
        return StatusFromErrno(errno);
    const int status = ::fstat(fd, &st) != 0 ? StatusFromErrno(errno) : RefusedType(st.st_mode);
    if (status != 0) {
        ::close(fd);
        return status;
    }
    (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return AddHandle(fd, access != VAL_WRITE_ONLY, writes);
}

int OpenReplacementFile(std::string_view name, std::string& temp, std::string& target)
{
    std::string path;
    if (!ToPath(name, path))
        return FILE_ERR_BAD_ARGUMENT;
    if (const int refused = OpenRefusedForTest(name))
        return refused;
    if (!rtsvc::FollowLinks(path, target))
        return FILE_ERR_NOT_FOUND;

    // The new file takes the old one's permission bits; a first save gets
    // those of any new file (the umask applies to the open below).
    bool replaces = false;
    mode_t keepMode = 0;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (const int refused = RefusedType(st.st_mode))
            return refused;
        replaces = true;
        keepMode = st.st_mode & 0777;
    }

    const std::lock_guard lock(filesMutex);
    if (openFiles.size() >= static_cast<std::size_t>(kMaxOpenFiles))
        return FILE_ERR_TOO_MANY_OPEN;
    // O_EXCL with O_CREAT never opens an existing file and never follows a
    // link planted under the name; a taken name is drawn again.
    constexpr int kAttempts = 100;
    int fd = -1;
    for (int attempt = 0; attempt < kAttempts && fd < 0; ++attempt) {
        temp = target + TempSuffix();
        fd = OpenRetrying(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno != EEXIST)
            return StatusFromErrno(errno);
    }
    if (fd < 0)
        return FILE_ERR_IO;
    if (replaces && ::fchmod(fd, keepMode) != 0) {
        const int status = StatusFromErrno(errno);
        ::close(fd);
        ::unlink(temp.c_str());
        return status;
    }
    const int handle = AddHandle(fd, false, true);
    if (handle < 0)
        ::unlink(temp.c_str());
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

int WriteLineNow(int handle, std::string_view text)
{
    const std::lock_guard lock(filesMutex);
    OpenFile* file = Find(handle);
    if (file == nullptr || !file->canWrite())
        return -1;
    const int written = file->WriteLine(text);
    if (written < 0 || file->FlushWrites() != 0)
        return -1;
    return written;
}

int CreateNewFile(std::string_view name)
{
    std::string path;
    if (!ToPath(name, path))
        return FILE_ERR_BAD_ARGUMENT;
    if (const int refused = OpenRefusedForTest(name))
        return refused;
    const std::lock_guard lock(filesMutex);
    if (openFiles.size() >= static_cast<std::size_t>(kMaxOpenFiles))
        return FILE_ERR_TOO_MANY_OPEN;
    const int fd = OpenRetrying(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == EEXIST ? FILE_ERR_EXISTS : StatusFromErrno(errno);
    const int handle = AddHandle(fd, false, true);
    if (handle < 0)
        ::unlink(path.c_str());
    return handle;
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

int SetFileAttrs(std::string_view name, int readOnly, int /*system*/, int /*hidden*/,
                 int /*archive*/)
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
    case FILE_ERR_NOT_REGULAR: return "Not a regular file";
    case FILE_ERR_EXISTS: return "The file exists already";
    default: {
        thread_local std::string text;
        text = "Unknown file error (" + std::to_string(status) + ")";
        return text.c_str();
    }
    }
}
