// Test-only: an in-memory controller line in place of a port's device, so
// that tests can make any one read, write or reply go wrong and see what the
// program does about it, without a pseudo-terminal and without waiting out
// time-outs (a read that would wait ends at its deadline at once).
//
// Reads, writes and replies are counted from 1 over the fake's life; a
// fault is injected for one of them by its number.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace rtserial {
class FakeIo;
}

namespace serialtest {

enum class Fault {
    // The k-th read (ComRd call):
    ReadTimesOut,    // nothing arrives before its deadline
    ReadDeviceGone,  // the device goes away (unplugged until Replug)
    ReadFails,       // the system read fails
    QuitDuringRead,  // the quit cancels the port's waits while it waits
    // The k-th write (ComWrt call):
    ShortWrite,       // only half the bytes go out by the deadline
    WriteDeviceGone,  // the device goes away (unplugged until Replug)
    WriteFails,       // the system write fails
    // The answer to the k-th complete write:
    NoReply,             // the controller stays silent
    ReplyWithoutCR,      // its carriage returns are lost
    GarbageBeforeStart,  // five stray bytes come before it
};

class FakePort {
public:
    // What the controller answers to a frame once the queued replies are
    // used up; without one it answers nothing.
    void SetResponder(std::function<std::string(std::string_view frame)> responder);
    // The answer to the next complete write that has none queued yet.
    void QueueReply(std::string bytes);
    // Bytes that arrive now, unasked (a late reply, line noise).
    void Arrive(std::string_view bytes);
    void InjectFault(int index, Fault fault);
    // The device goes away / comes back (a reopen finds it again).
    void Unplug();
    void Replug();

    // Every call that reached the device, in order: "open DEVICE",
    // "timeout 0.05", "cts 0", "flush in", "flush out", "write BYTES",
    // "read N" (bytes asked for), "close".
    std::vector<std::string> Log() const;
    // The bytes of each write, as far as they went out.
    std::vector<std::string> Writes() const;
    int Opens() const;
    bool IsOpen() const;
    // Bytes arrived and not read yet.
    std::string Pending() const;

private:
    friend class rtserial::FakeIo;
    friend void InstallFakePort(int port, std::shared_ptr<FakePort> fake);

    mutable std::mutex lock_;
    std::function<std::string(std::string_view)> responder_;
    std::vector<std::string> queued_;
    std::multimap<int, Fault> faults_;
    std::string pending_;
    std::vector<std::string> log_;
    std::vector<std::string> writes_;
    int reads_ = 0;
    int writeCalls_ = 0;
    int replies_ = 0;
    int opens_ = 0;
    bool open_ = false;
    bool unplugged_ = false;
};

// From the next open (or reopen after "gone") on, the port number reaches
// `fake` whatever device it names; nullptr gives the port its tty again.
void InstallFakePort(int port, std::shared_ptr<FakePort> fake);

}  // namespace serialtest
