// Internal to the file functions: the state of one open file and the table
// that gives it its small integer handle.
//
// Each open file has a lock of its own, held across that file's reads and
// writes (a handle may be used by two threads: the run file is written by
// the monitoring worker and synced by its writer's thread). The table's lock
// is held only to look a handle up, to add one or to take one out, never
// across I/O, so a disk that is slow for one file holds up nobody using
// another.
#pragma once

#include "platform/utility.h"

#include <cstddef>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

namespace rtsvc {

struct OpenFile {
    OpenFile() = default;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    // Files left open at exit are written out all the same.
    ~OpenFile();

    // Held across every use of the stream and of the fields below.
    std::mutex lock;
    int fd = -1;
    // nullptr once closed: a thread that found the file just before its
    // close finds it gone when it gets the lock.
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
    // What FlushFile calls instead of fsync(2); empty: fsync.
    FileSyncHook sync;
};

// Gives a new descriptor a stream and the smallest free handle. Returns the
// handle, or a negative status after closing the descriptor.
int AddOpenFile(int fd, bool canRead, bool canWrite);
// Takes a handle out of the table: its file is the caller's to close, and
// the handle is free for the next open. nullptr for a handle not open.
std::shared_ptr<OpenFile> TakeOpenFile(int handle);

// The open file of a handle, locked for as long as this lives. False when
// the handle names no open file (or one closed while we waited for it).
class LockedFile {
public:
    explicit LockedFile(int handle);
    explicit operator bool() const { return file_ != nullptr && file_->stream != nullptr; }
    OpenFile* operator->() const { return file_.get(); }
    OpenFile& operator*() const { return *file_; }

private:
    // The state outlives a close on another thread while we hold it.
    std::shared_ptr<OpenFile> file_;
    std::unique_lock<std::mutex> lock_;
};

// The file status of an errno value.
int StatusFromErrno(int err);

}  // namespace rtsvc
