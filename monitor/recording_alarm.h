// The recording alarm: a line on the main window, in red, that stays while
// the run's data file cannot be written, with the system's cause and the
// file's path, so that a run going on unrecorded is never silent. Its onset
// also beeps, logs a history line and opens one popup; lines going in again
// clear it and log how many readings were lost, from when to when.
//
// Threads: the Post functions are called by whoever writes the run file
// (the monitoring worker) and only post to the UI thread, never wait for
// it: a popup never holds up a reading. The rest is the UI thread's.
#pragma once

#include <string>
#include <string_view>

void PostRecordingFailed(std::string_view cause, std::string_view path);
void PostRecordingResumed(int lines, std::string_view from, std::string_view to,
                          std::string_view path);
// A failed sync: the file is given up for the rest of the run.
void PostRecordingGivenUp(std::string_view cause, std::string_view path);
// The run ended while its file still took no lines.
void PostRecordingEndedInGap(int lines, std::string_view from, std::string_view to,
                             std::string_view path);

// Takes the alarm off the window (a new run starts with a file that takes
// lines).
void ClearRecordingAlarm();
// The alarm's text, "" while it is not shown (tests read it).
std::string RecordingAlarmText();
