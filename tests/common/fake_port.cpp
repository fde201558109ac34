// The in-memory line of tests/common/fake_port.h behind the port seam.

#include "tests/common/fake_port.h"

#include "platform/rs232.h"
#include "platform/serial/port_io.h"
#include "platform/serial/port_table.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <ranges>

namespace rtserial {

// One open of the port. What it logs and counts lives in the shared FakePort, so a test can still
// read it after the port is closed, and the counts run on through a reopening. The operations take
// the line's lock; Takes and AnswerLocked expect it to be held.
class FakeIo final : public PortIo {
public:
    FakeIo(std::shared_ptr<serialtest::FakePort> line, CancelSignal& cancel)
        : line_(std::move(line)), cancel_(cancel)
    {}
    ~FakeIo() override
    {
        const std::lock_guard<std::mutex> guard(line_->lock_);
        line_->open_ = false;
        line_->log_.push_back("close");
    }
    FakeIo(const FakeIo&) = delete;
    FakeIo& operator=(const FakeIo&) = delete;

    IoResult Write(std::span<const unsigned char> bytes, double deadline) override;
    IoResult Read(std::span<unsigned char> buffer, double deadline, const WaitTurn* turn,
                  int sliceMs) override;
    int FlushInput() override
    {
        const std::lock_guard<std::mutex> guard(line_->lock_);
        line_->log_.push_back("flush in");
        line_->pending_.clear();
        return line_->unplugged_ ? RS232_ERR_DEVICE_GONE : RS232_NO_ERROR;
    }
    int FlushOutput() override
    {
        const std::lock_guard<std::mutex> guard(line_->lock_);
        line_->log_.push_back("flush out");
        return line_->unplugged_ ? RS232_ERR_DEVICE_GONE : RS232_NO_ERROR;
    }
    void SetTimeout(double seconds) override
    {
        char text[32];
        std::snprintf(text, sizeof text, "timeout %g", seconds);
        const std::lock_guard<std::mutex> guard(line_->lock_);
        line_->log_.push_back(text);
    }
    int SetCts(bool on) override
    {
        const std::lock_guard<std::mutex> guard(line_->lock_);
        line_->log_.push_back(on ? "cts 1" : "cts 0");
        return RS232_NO_ERROR;
    }

private:
    // The fault injected for the index-th operation, if any, of those given.
    bool Takes(int index, std::initializer_list<serialtest::Fault> kinds, serialtest::Fault& hit)
    {
        // The kinds of fault share one index range, so only those the caller names count: a
        // ReadFails at 3 is passed over by write 3 and reply 3. The entry stays, but the counters
        // only go up, so it does not hit again.
        auto [first, last] = line_->faults_.equal_range(index);
        for (auto it = first; it != last; ++it)
            if (std::ranges::find(kinds, it->second) != kinds.end()) {
                hit = it->second;
                return true;
            }
        return false;
    }
    std::string AnswerLocked(std::string_view frame);

    std::shared_ptr<serialtest::FakePort> line_;
    CancelSignal& cancel_;
};

// The responder runs with the lock held, so it must not call the FakePort's own methods: the mutex
// is not recursive. A queued reply goes first, and the responder then does not see that frame,
// which matters if it keeps state.
std::string FakeIo::AnswerLocked(std::string_view frame)
{
    using serialtest::Fault;
    serialtest::FakePort& l = *line_;
    // Only a write that goes through whole gets here, so reply numbers fall behind write numbers
    // after a failed or short write.
    const int reply = ++l.replies_;
    std::string answer;
    if (!l.queued_.empty()) {
        answer = std::move(l.queued_.front());
        l.queued_.erase(l.queued_.begin());
    } else if (l.responder_) {
        answer = l.responder_(frame);
    }
    Fault fault{};
    if (Takes(reply, {Fault::NoReply}, fault))
        answer.clear();
    if (Takes(reply, {Fault::ReplyWithoutCR}, fault))
        std::erase(answer, '\r');
    // Skipped for an empty answer, so NoReply at the same number wins.
    if (Takes(reply, {Fault::GarbageBeforeStart}, fault) && !answer.empty())
        answer.insert(0, "x\x01y%z");
    return answer;
}

IoResult FakeIo::Write(std::span<const unsigned char> bytes, double /*deadline*/)
{
    using serialtest::Fault;
    const std::lock_guard<std::mutex> guard(line_->lock_);
    serialtest::FakePort& l = *line_;
    const int index = ++l.writeCalls_;
    std::string text(bytes.begin(), bytes.end());
    l.log_.push_back("write " + text);
    // Counted and logged even when it fails here, but writes_ takes only what reached the line.
    // Being unplugged or cancelled goes before an injected fault, whose number is then spent.
    if (l.unplugged_)
        return {0, RS232_ERR_DEVICE_GONE};
    if (cancel_.Raised())
        return {0, RS232_ERR_CANCELLED};
    Fault fault{};
    if (Takes(index, {Fault::WriteDeviceGone, Fault::WriteFails, Fault::ShortWrite}, fault)) {
        if (fault == Fault::WriteDeviceGone) {
            l.unplugged_ = true;
            return {0, RS232_ERR_DEVICE_GONE};
        }
        if (fault == Fault::WriteFails)
            return {0, RS232_ERR_WRITE_FAILED};
        // Half goes out: of the 7 bytes of "#01R01\r", 3 are recorded and reported with a
        // time-out, and no reply is made.
        text.resize(text.size() / 2);
        l.writes_.push_back(text);
        return {static_cast<int>(text.size()), RS232_ERR_TIMEOUT};
    }
    l.writes_.push_back(text);
    l.pending_ += AnswerLocked(text);
    return {static_cast<int>(bytes.size()), RS232_NO_ERROR};
}

IoResult FakeIo::Read(std::span<unsigned char> buffer, double /*deadline*/, const WaitTurn* turn,
                      int /*sliceMs*/)
{
    using serialtest::Fault;
    std::unique_lock<std::mutex> guard(line_->lock_);
    serialtest::FakePort& l = *line_;
    const int index = ++l.reads_;
    l.log_.push_back("read " + std::to_string(buffer.size()));
    Fault fault{};
    // Injected faults come before the unplugged and cancel tests here, the other way round from
    // Write. Bytes waiting in pending_ stay there for the next read.
    if (Takes(index,
              {Fault::ReadTimesOut, Fault::ReadDeviceGone, Fault::ReadFails, Fault::QuitDuringRead},
              fault)) {
        switch (fault) {
        case Fault::ReadDeviceGone: l.unplugged_ = true; return {0, RS232_ERR_DEVICE_GONE};
        case Fault::ReadFails: return {0, RS232_ERR_READ_FAILED};
        case Fault::QuitDuringRead:
            // As the quit's thread would, in the middle of the wait.
            cancel_.Raise();
            return {0, RS232_ERR_CANCELLED};
        default: return {0, RS232_ERR_TIMEOUT};
        }
    }
    if (l.unplugged_)
        return {0, RS232_ERR_DEVICE_GONE};
    if (cancel_.Raised())
        return {0, RS232_ERR_CANCELLED};
    // Takes what there is without waiting: asked for 10 with 4 pending, it returns 4 and, further
    // down, a time-out.
    const size_t n = std::min(buffer.size(), l.pending_.size());
    std::copy_n(l.pending_.begin(), n, buffer.begin());
    l.pending_.erase(0, n);
    if (n == buffer.size())
        return {static_cast<int>(n), RS232_NO_ERROR};
    // A real read would wait here, turning events on the UI thread.
    if (turn != nullptr) {
        // The turn may run code that uses this same port, which would block on the lock. What
        // arrives meanwhile waits for the next read.
        guard.unlock();
        if (const int stop = (*turn)(); stop != RS232_NO_ERROR)
            return {static_cast<int>(n), stop};
    }
    return {static_cast<int>(n), RS232_ERR_TIMEOUT};
}

}  // namespace rtserial

namespace serialtest {

void FakePort::SetResponder(std::function<std::string(std::string_view frame)> responder)
{
    const std::lock_guard<std::mutex> guard(lock_);
    responder_ = std::move(responder);
}

// Used in order, one for each write that goes through, ahead of the responder.
void FakePort::QueueReply(std::string bytes)
{
    const std::lock_guard<std::mutex> guard(lock_);
    queued_.push_back(std::move(bytes));
}

// Bytes that no write asked for; they get past the reply faults and take no reply number.
void FakePort::Arrive(std::string_view bytes)
{
    const std::lock_guard<std::mutex> guard(lock_);
    pending_ += bytes;
}

void FakePort::InjectFault(int index, Fault fault)
{
    const std::lock_guard<std::mutex> guard(lock_);
    faults_.emplace(index, fault);
}

// Pending bytes and an open handle stay as they are; reads, writes and flushes report the loss
// until Replug, after which the same handle works again.
void FakePort::Unplug()
{
    const std::lock_guard<std::mutex> guard(lock_);
    unplugged_ = true;
}

void FakePort::Replug()
{
    const std::lock_guard<std::mutex> guard(lock_);
    unplugged_ = false;
}

std::vector<std::string> FakePort::Log() const
{
    const std::lock_guard<std::mutex> guard(lock_);
    return log_;
}

std::vector<std::string> FakePort::Writes() const
{
    const std::lock_guard<std::mutex> guard(lock_);
    return writes_;
}

int FakePort::Opens() const
{
    const std::lock_guard<std::mutex> guard(lock_);
    return opens_;
}

bool FakePort::IsOpen() const
{
    const std::lock_guard<std::mutex> guard(lock_);
    return open_;
}

std::string FakePort::Pending() const
{
    const std::lock_guard<std::mutex> guard(lock_);
    return pending_;
}

void InstallFakePort(int port, std::shared_ptr<FakePort> fake)
{
    if (!fake) {
        rtserial::SetPortOpener(port, nullptr);
        return;
    }
    // The opener captures its own share of the fake, so the fake outlives the caller's pointer as
    // long as the opener exists.
    rtserial::SetPortOpener(
        port,
        [fake](const std::string& device, const rtserial::LineSettings& /*line*/,
               rtserial::CancelSignal& cancel, int& error) -> std::unique_ptr<rtserial::PortIo> {
            {
                const std::lock_guard<std::mutex> guard(fake->lock_);
                // Fails before anything is counted or logged, so Opens gives successful opens
                // only.
                if (fake->unplugged_) {
                    error = RS232_ERR_DEVICE_NOT_FOUND;
                    return nullptr;
                }
                ++fake->opens_;
                fake->open_ = true;
                // Bytes left from an earlier session must not be taken for a reply in this one;
                // counters and injected faults carry on.
                fake->pending_.clear();
                fake->log_.push_back("open " + device);
            }
            error = RS232_NO_ERROR;
            return std::make_unique<rtserial::FakeIo>(fake, cancel);
        });
}

}  // namespace serialtest
