/*
 * Drives the maintenance console, where a typed frame goes raw to the controller and the outcome
 * lands in a coloured list and in the history. The send callback decodes the text, refuses it
 * while a run is going, makes the exchange and then refreshes the statistics, which opening the
 * panel and each timer tick refresh too. All of these share consolePanel, so the panel has to be
 * loaded before a list line is added. The two public formatting functions touch no panel and only
 * build text from what they are given.
 */
#include "settings/maintenance_console.h"

#include "app/state.h"
#include "history/Histbuf.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "ui/maintenance.h"

#include <charconv>
#include <string_view>
#include <vector>

// 0 while no console is open; the guards below take any value up to 0 as no panel.
int consolePanel = 0;

namespace {

// List colours on the console's dark list: what went out, what came back,
// what went wrong.
constexpr std::string_view SENT_COLOR = "\033fg79C0FF";
constexpr std::string_view REPLY_COLOR = "\033fg3FB950";
constexpr std::string_view PROBLEM_COLOR = "\033fgF0883E";
constexpr int LIST_LINES_KEPT = 200;

// One decimal, independent of the locale: 12.34 gives "12.3 ms". A number too long for the buffer
// gives "? ms" instead of a cut-off figure.
std::string Milliseconds(double ms)
{
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, ms, std::chars_format::fixed, 1);
    return ec == std::errc() ? std::string(buf, end) + " ms" : std::string("? ms");
}

// Why a reply ended without its carriage return.
std::string EndWithout(int status)
{
    // The 3 s is plain text here, not taken from the exchange's time-out, so the two have to be
    // kept in step by hand.
    switch (status) {
    case RS232_ERR_TIMEOUT: return "nothing more within 3 s";
    case RS232_ERR_FRAMING:
        return "no carriage return within " + std::to_string(RAW_REPLY_MAX) + " bytes";
    default: return GetRS232ErrorString(status);
    }
}

void AddListLine(std::string_view color, std::string_view text)
{
    int count = 0;
    GetNumListItems(consolePanel, CONSOLE_EXCHANGES, count);
    // Makes room before the insert: at 200 lines, 200 - 200 + 1 = 1 line goes from the top, and
    // the new one brings the list back to 200.
    if (count >= LIST_LINES_KEPT)
        DeleteListItem(consolePanel, CONSOLE_EXCHANGES, 0, count - LIST_LINES_KEPT + 1);
    InsertListItem(consolePanel, CONSOLE_EXCHANGES, -1, std::string(color) + std::string(text), 0);
    // The count is read again because the trim and the insert changed it; selecting the last index
    // moves the list to the newest line.
    GetNumListItems(consolePanel, CONSOLE_EXCHANGES, count);
    SetCtrlIndex(consolePanel, CONSOLE_EXCHANGES, count - 1);
}

bool RunGoing() { return programState.monitorState.load() == 2; }

void ShowConsoleState()
{
    if (consolePanel <= 0)
        return;
    const int port = programState.comPort;
    SetCtrlVal(consolePanel, CONSOLE_STATE,
               RunGoing()
                   ? std::string("A run is going: frames are refused until STOP.")
                   : "Frames go to COM" + std::to_string(port) + " (" + ComPortDevice(port) + ").");
}

void ShowLinkStatistics()
{
    if (consolePanel <= 0)
        return;
    const LinkStatisticsLines lines = FormatLinkStatistics(GetLinkStatistics());
    SetCtrlVal(consolePanel, CONSOLE_READINGS, lines.readings);
    SetCtrlVal(consolePanel, CONSOLE_FAILURES, lines.failures);
    SetCtrlVal(consolePanel, CONSOLE_REPLY_TIMES, lines.replyTimes);
    ShowConsoleState();
}

void SendTypedFrame()
{
    std::string typed;
    GetCtrlVal(consolePanel, CONSOLE_FRAME, typed);
    std::vector<unsigned char> frame;
    std::string problem;
    // Decoding comes before the run check, so a typing mistake is named even while a run is going.
    if (!DecodeTypedFrame(typed, frame, problem)) {
        AddListLine(PROBLEM_COLOR, "not sent: " + problem);
        return;
    }
    if (RunGoing()) {
        AddListLine(PROBLEM_COLOR, "refused: a run is going; press STOP first");
        return;
    }
    AddListLine(SENT_COLOR, "sent   " + VisibleBytes(frame));
    SetMouseCursor(VAL_HOUR_GLASS_CURSOR);
    const RawReply reply = RawControllerExchange(frame);
    SetMouseCursor(VAL_DEFAULT_CURSOR);
    const std::string shown = VisibleBytes(reply.bytes);
    // The order of the tests matters: without a write, the status tells why the sending failed,
    // and only after one does it describe the reply. Bytes that came before a failure are still
    // shown, followed by the reason they ended.
    if (!reply.written)
        AddListLine(PROBLEM_COLOR, std::string("not sent: ") + GetRS232ErrorString(reply.status));
    else if (reply.status == 0)
        AddListLine(REPLY_COLOR,
                    "reply  " + shown + "   (" + Milliseconds(reply.seconds * 1000.0) + ")");
    else if (reply.bytes.empty())
        AddListLine(PROBLEM_COLOR, "no reply: " + EndWithout(reply.status));
    else
        AddListLine(PROBLEM_COLOR, "reply  " + shown + "   then " + EndWithout(reply.status));
    // Only attempts that got as far as the exchange reach the history, failed ones included;
    // undecodable or refused frames stay in the list.
    SendStat(HIST_INFO, RawExchangeText(frame, reply), 0, 0);
}

}  // namespace

LinkStatisticsLines FormatLinkStatistics(const LinkStatistics& s)
{
    LinkStatisticsLines lines;
    int64_t failed = 0;
    for (const int64_t n : s.failed)
        failed += n;
    lines.readings =
        "Readings: " + std::to_string(s.readings) + ", failed: " + std::to_string(failed);
    lines.failures = "Failed readings by kind:";
    for (int kind = 0; kind < READ_FAIL_KINDS; ++kind)
        lines.failures += std::string(kind == 0 ? " " : ", ") + ReadingFailureWord(kind) + " " +
                          std::to_string(s.failed[kind]);
    // With no reply counted there are no times to show, so the line says so instead of printing
    // figures.
    if (s.replies == 0) {
        lines.replyTimes = "Reply times: no reply yet";
        return lines;
    }
    lines.replyTimes = "Reply times: min " + Milliseconds(s.replyMinMs) + ", median " +
                       Milliseconds(s.replyMedianMs) + ", max " + Milliseconds(s.replyMaxMs) +
                       " (" + std::to_string(s.replies) +
                       (s.replies == 1 ? " reply)" : " replies)");
    return lines;
}

// Tells the same four outcomes apart as the list lines in SendTypedFrame, but without the reply
// time; a new outcome belongs in both.
std::string RawExchangeText(std::span<const unsigned char> frame, const RawReply& reply)
{
    std::string text = "Maintenance frame " + VisibleBytes(frame);
    if (!reply.written)
        return text + " not sent: " + GetRS232ErrorString(reply.status);
    if (reply.status == 0)
        return text + " reply " + VisibleBytes(reply.bytes);
    if (reply.bytes.empty())
        return text + " no reply: " + EndWithout(reply.status);
    return text + " reply " + VisibleBytes(reply.bytes) + " then " + EndWithout(reply.status);
}

int OpenMaintenanceConsole(int /*panel*/, int /*control*/, int event, void* /*callbackData*/,
                           int /*eventData1*/, int /*eventData2*/)
{
    if (event != EVENT_COMMIT)
        return 0;
    // A console already open is reused, so its list and typed frame survive another press of the
    // button.
    if (consolePanel <= 0) {
        consolePanel = LoadPanel(0, "maintenance.uir", CONSOLE);
        if (consolePanel < 0) {
            consolePanel = 0;
            return 0;
        }
    }
    ShowLinkStatistics();
    DisplayPanel(consolePanel);
    SetActiveCtrl(consolePanel, CONSOLE_FRAME);
    return 0;
}

int ConsoleSendCB(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                  int /*eventData2*/)
{
    // The list helpers write to consolePanel, not to the panel passed in, so an event from any
    // other panel is dropped here.
    if (event != EVENT_COMMIT || panel != consolePanel)
        return 0;
    SendTypedFrame();
    ShowLinkStatistics();
    return 0;
}

int ConsoleCloseCB(int panel, int /*control*/, int event, void* /*callbackData*/,
                   int /*eventData1*/, int /*eventData2*/)
{
    if (event != EVENT_COMMIT)
        return 0;
    DiscardPanel(panel);
    // Clearing the handle makes later refreshes return early and lets the next opening load a new
    // panel.
    if (panel == consolePanel)
        consolePanel = 0;
    return 0;
}

int ConsoleTimerCB(int /*panel*/, int /*control*/, int event, void* /*callbackData*/,
                   int /*eventData1*/, int /*eventData2*/)
{
    if (event == EVENT_TIMER_TICK)
        ShowLinkStatistics();
    return 0;
}
