// Reading a run's data file back (the format RunLogHeader and RunLogLine
// write): the header's controller, port, device and start, and one sample
// per line. Pure code: no file, no UI, no locale; the caller reads the file.
//
// A damaged file is refused as a whole, with the number of the first line
// that does not read, so the operator never looks at half a run believing it
// whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct RunSample {
    // Seconds since 1970-01-01 on the run's own wall clock (its local time,
    // the zone's offset added), so an axis drawn in UTC reads as the clock
    // the operator saw.
    double localTime = 0.0;
    double secondsSinceGo = 0.0;
    float setValue = 0.0f;
    float processValue = 0.0f;
    uint8_t celsius = 0;
};

struct RunData {
    std::string controllerType;
    int port = 0;
    std::string device;
    // As written: "2026-12-15T16:20:05.123+01:00".
    std::string started;
    double startLocalTime = 0.0;
    std::vector<RunSample> samples;
};

enum {
    RUNFILE_ERR_HEADER = -1,  // first line is not a run file's header
    RUNFILE_ERR_COLUMNS = -2, // second line does not name the columns
    RUNFILE_ERR_LINE = -3,    // a data line does not read
};

// Parses the whole text of a run file. Returns 0 and fills run, or a
// negative RUNFILE_ERR_ code with error naming the line ("line 7: ...").
int ParseRunFile(std::string_view text, RunData& run, std::string& error);
// Parses "2026-12-15T16:20:05.123+01:00" into local seconds since 1970
// (see RunSample::localTime); false when it is not such a time.
bool ParseIsoLocalTime(std::string_view text, double& localTime);
// "0:12:05" (h:mm:ss) of the run's last sample; "0:00:00" without samples.
std::string RunDuration(const RunData& run);
// The run's points for export: a header, then per sample the seconds since
// GO, h:mm:ss, set value and process value at the controller's tenth, the
// row's unit and the wall-clock time of the reading.
std::vector<std::string> RunCsvLines(const RunData& run);
