// Files: small integer handles over stdio streams. Bytes pass unchanged (text
// is Latin-1, one byte a character); only the line end is interpreted: LF,
// CRLF and a lone CR are read alike, so that a file written on Windows or by
// an old Mac tool reads back as the same lines.
//
// The streams sit on descriptors of our own opening (only regular files are
// taken, see RefusedType), and their reads and writes are made again when a
// signal cuts them short, which stdio itself gives up on.
#include "platform/util/replace_hook.h"
#include "platform/utility.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

// ---- the descriptor under a stream (the cookie is a pointer to it) ----------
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

struct OpenFile {
    OpenFile() = default;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    // Files left open at exit are written out all the same.
    ~OpenFile()
    {
        if (stream != nullptr)
            std::fclose(stream);
    }

    int fd = -1;
    std::FILE* stream = nullptr;
    bool canRead = false;
    bool canWrite = false;
    // C streams need a flush or a seek between a write and a read.
    enum { None, Reading, Writing } last = None;
    // Lines are cut from blocks read ahead, not byte by byte from the
    // stream: that made reading a long hist.dat several times slower.
    std::vector<char> ahead;
    std::size_t aheadPos = 0;
    std::size_t aheadEnd = 0;
};

constexpr std::size_t kReadAhead = 64 * 1024;

// Makes unread bytes available; false at the end of the file or an error.
bool FillAhead(OpenFile& file)
{
    if (file.aheadPos < file.aheadEnd)
        return true;
    if (file.ahead.empty())
        file.ahead.resize(kReadAhead);
    file.aheadPos = 0;
    file.aheadEnd = std::fread(file.ahead.data(), 1, file.ahead.size(), file.stream);
    return file.aheadEnd > 0;
}

// Gives the bytes read ahead back to the stream, so that a write or a seek
// starts where the caller's reading stopped.
bool DropAhead(OpenFile& file)
{
    const auto unread = static_cast<long>(file.aheadEnd - file.aheadPos);
    file.aheadPos = file.aheadEnd = 0;
    return std::fseek(file.stream, -unread, SEEK_CUR) == 0;
}

// One lock for the table and the file operations: the program's files are
// used by one thread at a time, so finer locking would buy nothing.
std::mutex filesMutex;
std::map<int, OpenFile> openFiles;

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

// Gives a new descriptor the smallest free handle, or closes it.
int AddHandle(int fd, bool canRead, bool canWrite)
{
    int handle = 1;
    while (openFiles.count(handle) != 0)
        ++handle;
    OpenFile& file = openFiles[handle];
    file.fd = fd;
    file.stream = ::fopencookie(&file.fd, canRead ? (canWrite ? "r+" : "r") : "w",
                                {FdRead, FdWrite, FdSeek, FdClose});
    if (file.stream == nullptr) {
        const int status = StatusFromErrno(errno);
        ::close(fd);
        openFiles.erase(handle);
        return status;
    }
    file.canRead = canRead;
    file.canWrite = canWrite;
    return handle;
}

OpenFile* Find(int handle)
{
    const auto it = openFiles.find(handle);
    return it == openFiles.end() ? nullptr : &it->second;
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

int WriteLocked(OpenFile& file, std::string_view text)
{
    if (file.last == OpenFile::Reading && !DropAhead(file))
        return -1;
    file.last = OpenFile::Writing;
    // filesMutex is held: the stream's own lock is not needed.
    if (::fwrite_unlocked(text.data(), 1, text.size(), file.stream) != text.size() ||
        ::putc_unlocked('\n', file.stream) == EOF)
        return -1;
    return static_cast<int>(text.size() + 1);
}

}  // namespace

void SetFileReplaceHookForTest(FileReplaceHook hook) { replaceHook.store(hook); }

void SetFileOpenHookForTest(FileOpenHook hook) { openHook.store(hook); }

bool rtsvc::FollowLinks(std::string_view name, std::string& file)
{
    namespace fs = std::filesystem;
    // As many links as the kernel follows in one path.
    constexpr int kMaxLinks = 40;
    fs::path path(name);
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(path, ec))) {
            file = path.string();
            return true;
        }
        const fs::path link = fs::read_symlink(path, ec);
        if (ec || link.empty())
            return false;
        path = link.is_absolute() ? link : path.parent_path() / link;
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
    if (action != VAL_TRUNCATE && action != VAL_OPEN_AS_IS)
        return FILE_ERR_BAD_ARGUMENT;
    if (action == VAL_TRUNCATE && access != VAL_READ_ONLY)
        flags |= O_TRUNC;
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
    const int fd = OpenRetrying(path, flags | O_NONBLOCK);
    if (fd < 0)
        return StatusFromErrno(errno);
    const int status = ::fstat(fd, &st) != 0 ? StatusFromErrno(errno) : RefusedType(st.st_mode);
    if (status != 0) {
        ::close(fd);
        return status;
    }
    (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const std::lock_guard lock(filesMutex);
    return AddHandle(fd, access != VAL_WRITE_ONLY, access != VAL_READ_ONLY);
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
    const std::lock_guard lock(filesMutex);
    const int handle = AddHandle(fd, false, true);
    if (handle < 0)
        ::unlink(temp.c_str());
    return handle;
}

int ReadLine(int handle, std::string& line, int limit)
{
    const std::lock_guard lock(filesMutex);
    OpenFile* file = Find(handle);
    if (file == nullptr || !file->canRead || limit < 0)
        return -1;
    std::FILE* in = file->stream;
    if (file->last == OpenFile::Writing && std::fflush(in) != 0)
        return -1;
    file->last = OpenFile::Reading;
    line.clear();
    if (!FillAhead(*file))
        return std::ferror(in) != 0 ? -1 : -2;
    const auto room = static_cast<std::size_t>(limit);
    for (;;) {
        const char* from = file->ahead.data() + file->aheadPos;
        const char* to = file->ahead.data() + file->aheadEnd;
        const char* stop = static_cast<const char*>(std::memchr(from, '\n', to - from));
        if (stop == nullptr)
            stop = to;
        if (const void* cr = std::memchr(from, '\r', stop - from))
            stop = static_cast<const char*>(cr);
        line.append(from, std::min<std::size_t>(stop - from, room - std::min(room, line.size())));
        file->aheadPos = stop - file->ahead.data();
        if (stop != to) {
            ++file->aheadPos;
            // The LF of a CR LF belongs to the same line end.
            if (*stop == '\r' && FillAhead(*file) && file->ahead[file->aheadPos] == '\n')
                ++file->aheadPos;
            break;
        }
        if (!FillAhead(*file))
            break;
    }
    return std::ferror(in) != 0 ? -1 : static_cast<int>(line.size());
}

int WriteLine(int handle, std::string_view text, int count)
{
    if (count < -1)
        return -1;
    if (count >= 0 && static_cast<std::size_t>(count) < text.size())
        text = text.substr(0, static_cast<std::size_t>(count));
    const std::lock_guard lock(filesMutex);
    OpenFile* file = Find(handle);
    if (file == nullptr || !file->canWrite)
        return -1;
    return WriteLocked(*file, text);
}

int WriteLineNow(int handle, std::string_view text)
{
    const std::lock_guard lock(filesMutex);
    OpenFile* file = Find(handle);
    if (file == nullptr || !file->canWrite)
        return -1;
    const int written = WriteLocked(*file, text);
    if (written < 0 || std::fflush(file->stream) != 0)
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
    const int fd = OpenRetrying(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == EEXIST ? FILE_ERR_EXISTS : StatusFromErrno(errno);
    const std::lock_guard lock(filesMutex);
    const int handle = AddHandle(fd, false, true);
    if (handle < 0)
        ::unlink(path.c_str());
    return handle;
}

long SetFilePtr(int handle, long offset, int origin)
{
    if (origin != VAL_START_OF_FILE)
        return FILE_ERR_BAD_ARGUMENT;
    const std::lock_guard lock(filesMutex);
    OpenFile* file = Find(handle);
    if (file == nullptr)
        return FILE_ERR_BAD_HANDLE;
    file->last = OpenFile::None;
    file->aheadPos = file->aheadEnd = 0;
    if (std::fseek(file->stream, offset, SEEK_SET) != 0)
        return StatusFromErrno(errno);
    return offset;
}

int FlushFile(int handle)
{
    const std::lock_guard lock(filesMutex);
    OpenFile* file = Find(handle);
    if (file == nullptr)
        return FILE_ERR_BAD_HANDLE;
    if (std::fflush(file->stream) != 0)
        return StatusFromErrno(errno);
    if (::fsync(file->fd) != 0 && errno != EINVAL && errno != EROFS)
        return StatusFromErrno(errno);
    return 0;
}

int CVI_CloseFile(int handle)
{
    const std::lock_guard lock(filesMutex);
    OpenFile* file = Find(handle);
    if (file == nullptr)
        return FILE_ERR_BAD_HANDLE;
    const int closed = std::fclose(file->stream);
    const int status = closed != 0 ? StatusFromErrno(errno) : 0;
    file->stream = nullptr;
    openFiles.erase(handle);
    return status;
}

int SetFileAttrs(std::string_view name, int readOnly, int /*system*/, int /*hidden*/,
                 int /*archive*/)
{
    std::string path;
    if (!ToPath(name, path) || readOnly != -1)
        return FILE_ERR_BAD_ARGUMENT;
    struct stat st {};
    return ::stat(path.c_str(), &st) != 0 ? StatusFromErrno(errno) : 0;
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
    // A save that replaces a file is only done once the rename itself is on
    // the disk, with the folder; until then a power cut can bring back the
    // old file and lose what the new one added.
    const std::filesystem::path folder = std::filesystem::path(target).parent_path();
    const int dirFd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        (void)::fsync(dirFd);
        ::close(dirFd);
    }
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
