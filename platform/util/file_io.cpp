// Reading and writing lines on open handles. Bytes pass unchanged (text is
// Latin-1, one byte a character); only the line end is interpreted: LF,
// CRLF and a lone CR are read alike, so that a file written on Windows or by
// an old Mac tool reads back as the same lines.
//
// Each call holds its own file's lock only (see file_handles.h).
#include "platform/util/file_handles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

using rtsvc::LockedFile;
using rtsvc::OpenFile;
using rtsvc::StatusFromErrno;

namespace {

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

int WriteLocked(OpenFile& file, std::string_view text)
{
    if (file.last == OpenFile::Reading && !DropAhead(file))
        return -1;
    file.last = OpenFile::Writing;
    // The file's lock is held: the stream's own lock is not needed.
    if (::fwrite_unlocked(text.data(), 1, text.size(), file.stream) != text.size() ||
        ::putc_unlocked('\n', file.stream) == EOF)
        return -1;
    return static_cast<int>(text.size() + 1);
}

}  // namespace

int ReadLine(int handle, std::string& line, int limit)
{
    const LockedFile file(handle);
    if (!file || !file->canRead || limit < 0)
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
    const LockedFile file(handle);
    if (!file || !file->canWrite)
        return -1;
    return WriteLocked(*file, text);
}

int WriteLineNow(int handle, std::string_view text)
{
    const LockedFile file(handle);
    if (!file || !file->canWrite)
        return -1;
    const int written = WriteLocked(*file, text);
    if (written < 0 || std::fflush(file->stream) != 0)
        return -1;
    return written;
}

long SetFilePtr(int handle, long offset, int origin)
{
    if (origin != VAL_START_OF_FILE)
        return FILE_ERR_BAD_ARGUMENT;
    const LockedFile file(handle);
    if (!file)
        return FILE_ERR_BAD_HANDLE;
    file->last = OpenFile::None;
    file->aheadPos = file->aheadEnd = 0;
    if (std::fseek(file->stream, offset, SEEK_SET) != 0)
        return StatusFromErrno(errno);
    return offset;
}

int FlushFile(int handle)
{
    int copy = -1;
    FileSyncHook sync;
    {
        const LockedFile file(handle);
        if (!file)
            return FILE_ERR_BAD_HANDLE;
        if (std::fflush(file->stream) != 0)
            return StatusFromErrno(errno);
        // The disk's part runs on a descriptor of its own, without the
        // file's lock: the run file's next line goes to the system while an
        // earlier one is still being synced, and a close meanwhile leaves
        // the descriptor being synced open.
        copy = ::fcntl(file->fd, F_DUPFD_CLOEXEC, 0);
        if (copy < 0)
            return StatusFromErrno(errno);
        sync = file->sync;
    }
    const int synced = sync ? sync(copy) : ::fsync(copy);
    const int err = errno;
    ::close(copy);
    if (synced != 0 && err != EINVAL && err != EROFS)
        return StatusFromErrno(err);
    return 0;
}

int CVI_CloseFile(int handle)
{
    const std::shared_ptr<OpenFile> file = rtsvc::TakeOpenFile(handle);
    if (file == nullptr)
        return FILE_ERR_BAD_HANDLE;
    const std::lock_guard lock(file->lock);
    const int closed = std::fclose(file->stream);
    const int err = errno;
    file->stream = nullptr;
    return closed != 0 ? StatusFromErrno(err) : 0;
}

int SetFileSyncHookForTest(int handle, FileSyncHook sync)
{
    const LockedFile file(handle);
    if (!file)
        return FILE_ERR_BAD_HANDLE;
    file->sync = std::move(sync);
    return 0;
}
