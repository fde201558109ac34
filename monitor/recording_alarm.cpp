/*
 * Turns trouble with the run file, reported by the writing thread, into what the operator sees.
 * Each Post function packs its text into a lambda that runs later on the UI thread; onset and
 * giving up go through Warn, a run that ends in a gap only shows the line. The window control
 * itself holds the alarm's state.
 */
#include "monitor/recording_alarm.h"

#include "app/messages.h"
#include "app/state.h"
#include "history/Histbuf.h"
#include "platform/threadpool.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "ui/launchexe.h"

namespace {

// A disk that fills and frees again in turns must not stack popups: while
// one is open, a new onset raises the alarm and logs without another.
bool popupOpen = false;

void ShowAlarm(const std::string& text)
{
    SetCtrlVal(mainPanel, MAIN_RECORDING_ALARM, std::string_view(text));
    SetCtrlAttribute(mainPanel, MAIN_RECORDING_ALARM, ATTR_VISIBLE, 1);
}

// The alarm line is set before the popup check, so it names the newest trouble even while an older
// popup is up; that branch then beeps and logs directly instead of through NotifyUser.
void Warn(const std::string& alarm, const std::string& text)
{
    ShowAlarm(alarm);
    if (popupOpen) {
        CVI_Beep();
        SendStat(HIST_ERR, text, 0, 0);
        return;
    }
    popupOpen = true;
    NotifyUser("WARNING", text, 1, HIST_ERR);
    popupOpen = false;
}

// For one line `to` is left out, as both ends are the same moment; 3 lines give "3 readings from A
// to B were not recorded".
std::string Lost(int lines, std::string_view from, std::string_view to)
{
    std::string text = std::to_string(lines) + (lines == 1 ? " reading at " : " readings from ");
    text += from;
    if (lines != 1) {
        text += " to ";
        text += to;
    }
    return text + " were not recorded";
}

}  // namespace

void PostRecordingFailed(std::string_view cause, std::string_view path)
{
    // The views may point at strings that are gone by the time the UI thread runs this, so the
    // lambda owns copies.
    rtthread::Post([cause = std::string(cause), path = std::string(path)] {
        Warn(
            "NOT RECORDING: " + cause + " (" + path + ")",
            "The run's data file cannot be written (" + cause + "): " + path +
                ". Monitoring goes on; readings are written again as soon as the file takes them.");
    });
}

void PostRecordingResumed(int lines, std::string_view from, std::string_view to,
                          std::string_view path)
{
    // Lost runs before the post, because LogRunReading empties the gap behind these views right
    // after this call.
    rtthread::Post([text = Lost(lines, from, to), path = std::string(path)] {
        ClearRecordingAlarm();
        SendStat(HIST_INFO, "Recording resumed in " + path + "; " + text + ".", 0, 0);
    });
}

void PostRecordingGivenUp(std::string_view cause, std::string_view path)
{
    rtthread::Post([cause = std::string(cause), path = std::string(path)] {
        Warn("RECORDING ENDED: " + cause + " (" + path + ")",
             "The run's data file could not be saved to the disk (" + cause + "): " + path +
                 ". The rest of the run is not recorded.");
    });
}

void PostRecordingEndedInGap(int lines, std::string_view from, std::string_view to,
                             std::string_view path)
{
    rtthread::Post([text = Lost(lines, from, to), path = std::string(path)] {
        // No beep or popup here; the line stays until ClearRecordingAlarm, which the next
        // StartRunLog calls.
        ShowAlarm("RUN FILE INCOMPLETE: " + text + " (" + path + ")");
        SendStat(HIST_WARN,
                 "The run ended while its data file " + path + " took no lines; " + text + ".", 0,
                 0);
    });
}

void ClearRecordingAlarm()
{
    SetCtrlAttribute(mainPanel, MAIN_RECORDING_ALARM, ATTR_VISIBLE, 0);
    SetCtrlVal(mainPanel, MAIN_RECORDING_ALARM, std::string_view(""));
}

std::string RecordingAlarmText()
{
    int visible = 0;
    GetCtrlAttribute(mainPanel, MAIN_RECORDING_ALARM, ATTR_VISIBLE, visible);
    std::string text;
    if (visible != 0)
        GetCtrlVal(mainPanel, MAIN_RECORDING_ALARM, text);
    return text;
}
