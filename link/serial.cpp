#include "link/serial.h"

#include "app/messages.h"
#include "app/state.h"
#include "history/Histbuf.h"
#include "link/linkstate.h"
#include "link/linkstats.h"
#include "platform/rs232.h"
#include "platform/threadpool.h"
#include "platform/userint.h"
#include "platform/utility.h"

#include <algorithm>
#include <utility>

unsigned char replyBuffer[REPLY_BUFFER_SIZE]{};

namespace {

// UI thread (errors are shown there).
bool comErrorsQuiet = false;

// A serial error as the operator sees it: link status, beep, history line,
// popup. UI thread.
void ShowComError(std::string_view title, int errorCode, int log)
{
    // The window says what the link is doing before the popup holds the
    // caller.
    SetLinkState(LinkStateForError(errorCode));
    if (comErrorsQuiet)
        return;
    CVI_Beep();
    const char* text = GetRS232ErrorString(errorCode);
    if (log != 0)
        SendStat(HIST_ERR, text, 0, 0);
    MessagePopup(title, text);
}

// One call on the UI thread that the caller waits for: the line and the
// popup land in the order they are made, and a worker goes on only once the
// operator has closed the popup.
void ReportOnUiThread(const std::function<void()>& report) { rtthread::RunAndWait(report); }

constexpr double WRITE_TIMEOUT_S = 0.05;
constexpr double READ_TIMEOUT_S = 3.0;
constexpr int STRAY_BYTES_ALLOWED = 5;
constexpr unsigned char START_BYTE = '#';
constexpr unsigned char END_BYTE = '\r';

// When this thread's last command was written whole (Timer()), so that the
// reply read next can be timed; negative when there is none.
thread_local double commandWritten = -1.0;

// One byte into replyBuffer[at]; on anything but exactly one byte the error
// is reported and ComRd's result comes back (0 or negative).
int ReadOneByte(int at, bool& ok)
{
    const int got = ComRd(programState.comPort, std::span<unsigned char>(replyBuffer + at, 1));
    ok = got == 1;
    // A read cut short by the quit is no fault of the controller's.
    if (!ok && got != RS232_ERR_CANCELLED)
        ReportComError("ERROR", ReturnRS232Err(), 1);
    return got;
}

}  // namespace

std::recursive_mutex& ControllerExchangeMutex()
{
    static std::recursive_mutex m;
    return m;
}

std::unique_lock<std::recursive_mutex> LockControllerExchange()
{
    std::unique_lock<std::recursive_mutex> lock(ControllerExchangeMutex(), std::defer_lock);
    if (!IsUIThread()) {
        lock.lock();
        return lock;
    }
    rtthread::WaitFor(
        -1, [&lock] { return lock.try_lock(); }, 0.005);
    return lock;
}

void CancelControllerExchanges() { CancelComWaits(programState.comPort); }

bool ControllerExchangesCancelled() { return ComWaitsCancelled(programState.comPort) != 0; }

int OpenComPort(int port)
{
    const int result = OpenComConfig(port, "", 9600, NO_PARITY, 8, 1, 512, 512);
    if (result == 0) {
        SetCTSMode(programState.comPort, 0);
        FlushInQ(programState.comPort);
        FlushOutQ(programState.comPort);
    }
    SetLinkPort(port);
    SetLinkState(result == 0 ? LINK_OPEN : LINK_NOT_OPEN);
    // Another port may have been chosen in the same state.
    ShowLinkStatus();
    if (result != 0)
        NotifyUser("ERROR", "Could not open the selected COM port.", 1, HIST_ERR);
    return result;
}

int WriteComBytes(std::span<const unsigned char> bytes)
{
    const int port = programState.comPort;
    SetComTime(port, WRITE_TIMEOUT_S);
    // Every command starts with both queues empty, so that a late reply to
    // an earlier command or line noise is not taken for its reply.
    FlushInQ(port);
    FlushOutQ(port);
    // The pause lets pending events run (painting, timers; never user
    // input, which could start a second exchange inside this one) before
    // the bytes go out.
    Delay(0.01);
    const int written = ComWrt(port, bytes);
    commandWritten = written == static_cast<int>(bytes.size()) ? Timer() : -1.0;
    if (written != static_cast<int>(bytes.size()) && written != RS232_ERR_CANCELLED) {
        const int error = ReturnRS232Err();
        NoteSerialError(error);
        ReportOnUiThread([error] {
            SetMouseCursor(VAL_DEFAULT_CURSOR);
            ShowComError("ERROR", error, 1);
        });
    }
    return written;
}

int ReadComReply(int maxCount)
{
    const int port = programState.comPort;
    SetComTime(port, READ_TIMEOUT_S);
    std::fill(std::begin(replyBuffer), std::end(replyBuffer), 0xFF);
    maxCount = std::clamp(maxCount, 0, REPLY_BUFFER_SIZE);

    bool ok = false;
    bool started = false;
    for (int tries = 0; tries < STRAY_BYTES_ALLOWED && !started; ++tries) {
        const int got = ReadOneByte(0, ok);
        if (!ok)
            return got;
        started = replyBuffer[0] == START_BYTE;
    }
    if (!started) {
        ReportComError("ERROR", RS232_ERR_FRAMING, 1);
        return RS232_ERR_FRAMING;
    }
    // The "#" at position 0 is overwritten by the first reply character.
    for (int i = 0; i < maxCount;) {
        const int got = ReadOneByte(i, ok);
        if (!ok)
            return got;
        if (replyBuffer[i] == END_BYTE) {
            if (commandWritten >= 0.0)
                NoteReplyTime(Timer() - std::exchange(commandWritten, -1.0));
            return i;
        }
        ++i;
    }
    ReportComError("ERROR", RS232_ERR_FRAMING, 1);
    return RS232_ERR_FRAMING;
}

int ReadControllerReply() { return ReadComReply(REPLY_BUFFER_SIZE) >= 1 ? 1 : 0; }

void SetComErrorsQuiet(bool quiet) { comErrorsQuiet = quiet; }

void ReportComError(std::string_view title, int errorCode, int log)
{
    NoteSerialError(errorCode);
    ReportOnUiThread([title, errorCode, log] { ShowComError(title, errorCode, log); });
}
