// The run's data file on its way to the disk. Every line is handed to the
// system as it is written, so a crash or a kill of the program keeps it. The
// sync to the disk, which only a power cut needs, is made at most every
// RUN_SYNC_INTERVAL_S seconds, on a thread of the writer's own, and once more
// when the file is closed: a disk that takes its time over a sync never
// delays the next reading.
//
// Threads: one thread at a time writes and ends the writer (the monitoring
// worker during a run, the UI thread before and after one); the writer's
// own thread only syncs.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string_view>
#include <thread>

// A power cut loses at most the lines of this many seconds.
constexpr double RUN_SYNC_INTERVAL_S = 5.0;

// What the writer asks of the run-time; a test hands in its own.
struct RunFileSeams {
    // Seconds on a monotonic clock (Timer).
    std::function<double()> clock;
    // Syncs the handle's file to the disk; 0 on success (FlushFile).
    std::function<int(int handle)> sync;
};
RunFileSeams RunTimeSeams();

class RunFileWriter {
public:
    // Takes over a handle open for writing; the end of the writer syncs and
    // closes it.
    RunFileWriter(int handle, RunFileSeams seams);
    ~RunFileWriter();
    RunFileWriter(const RunFileWriter&) = delete;
    RunFileWriter& operator=(const RunFileWriter&) = delete;

    // Writes one line and hands it to the system at once. Returns 0, or -1
    // when the line could not be written or an earlier sync failed (the
    // file is then given up).
    int WriteLine(std::string_view line);

private:
    void SyncWhenAsked(std::stop_token stop);

    const int handle_;
    const RunFileSeams seams_;
    std::mutex mutex_;
    std::condition_variable_any asked_;
    // When the last sync was asked for (on the writing thread's clock).
    double lastAsked_;
    // Asked for and not yet taken up by the syncing thread: a sync that is
    // due while another is still under way waits here, and one more due
    // meanwhile adds nothing.
    bool syncAsked_ = false;
    bool syncFailed_ = false;
    // Declared last: it starts once the fields it uses are there, and it
    // ends first.
    std::jthread syncer_;
};
