/*
 * Writes lines on the caller's thread and syncs on syncer_; the two meet in syncAsked_ and
 * syncFailed_, both under mutex_, and asked_ wakes the syncer.
 */
#include "monitor/runlog_writer.h"

#include "platform/utility.h"

#include <utility>

RunFileSeams RunTimeSeams() { return {Timer, FlushFile}; }

RunFileWriter::RunFileWriter(int handle, RunFileSeams seams)
    : handle_(handle), seams_(std::move(seams)), lastAsked_(seams_.clock()),
      syncer_([this](std::stop_token stop) { SyncWhenAsked(stop); })
{}

RunFileWriter::~RunFileWriter()
{
    // A sync under way is waited for; one only asked for is left to the
    // last sync below.
    syncer_.request_stop();
    syncer_.join();
    // After the join no other sync can be using the handle, so it can be closed next.
    seams_.sync(handle_);
    CVI_CloseFile(handle_);
}

int RunFileWriter::WriteLine(std::string_view line)
{
    if (WriteLineNow(handle_, line) < 0)
        return -1;
    const double now = seams_.clock();
    const std::lock_guard lock(mutex_);
    if (syncFailed_)
        return -1;
    // Checked only when a line is written: with lastAsked_ at 0, lines at 2, 4 and 6 s ask once,
    // at 6.
    if (now - lastAsked_ >= RUN_SYNC_INTERVAL_S) {
        lastAsked_ = now;
        if (!syncAsked_) {
            syncAsked_ = true;
            asked_.notify_one();
        }
    }
    return 0;
}

void RunFileWriter::SyncWhenAsked(std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    while (asked_.wait(lock, stop, [this] { return syncAsked_; })) {
        syncAsked_ = false;
        // Unlocked during the sync, so WriteLine can go on and ask again meanwhile.
        lock.unlock();
        const int status = seams_.sync(handle_);
        lock.lock();
        if (status != 0)
            syncFailed_ = true;
    }
}
