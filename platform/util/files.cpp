// Files by name: opening (only regular files are taken, see RefusedType),
// creating, replacing whole, renaming and deleting, and the texts of the file
// statuses. What is done on an open handle is in file_io.cpp.
#include "platform/util/file_handles.h"
#include "platform/util/replace_hook.h"
#include "platform/utility.h"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using rtsvc::StatusFromErrno;

namespace {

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
    return rtsvc::AddOpenFile(fd, access != VAL_WRITE_ONLY, access != VAL_READ_ONLY);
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
    const int handle = rtsvc::AddOpenFile(fd, false, true);
    if (handle < 0)
        ::unlink(temp.c_str());
    return handle;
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
    const int handle = rtsvc::AddOpenFile(fd, false, true);
    if (handle < 0)
        ::unlink(path.c_str());
    return handle;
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
