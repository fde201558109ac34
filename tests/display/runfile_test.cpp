// Reading a run file back: what the run log writes reads back as the same
// run, damaged files are refused with the line named, and the export rows.
#include "display/runfile.h"
#include "monitor/runlog.h"

#include <gtest/gtest.h>

namespace {

const std::string kHeader =
    "# RX7300 run; controller: 6200-A1; port: COM3 (/dev/ttyUSB0); started: "
    "2026-12-15T16:20:05.123+01:00\n"
    "time,seconds,set_value,process_value,unit\n";

TEST(RunFileTest, WhatTheRunLogWritesReadsBack)
{
    // Half a second before midnight, with a negative offset that is not a whole hour: -90 minutes
    // must be written and read as -01:30. The second reading, at 00:00:01.007 on the next day, is
    // 1.507 s later, so the date has to roll over too.
    const LocalDateTime start{.year = 2026,
                              .month = 12,
                              .day = 15,
                              .hour = 23,
                              .minute = 59,
                              .second = 59,
                              .millisecond = 500,
                              .utcOffsetMinutes = -90};
    std::string text = RunLogHeader("6200-A1; x", 12, "/dev/pts/4", start) + "\n";
    LocalDateTime next = start;
    next.day = 16;
    next.hour = 0;
    next.minute = 0;
    next.second = 1;
    next.millisecond = 7;
    text += RunLogLine(start, 0.25, 30.0f, 23.4f, 1, 0) + "\n";
    text += RunLogLine(next, 1.507, 86.0f, -1.3f, 0, 2) + "\n";

    RunData run;
    std::string error;
    ASSERT_EQ(ParseRunFile(text, run, error), 0) << error;
    EXPECT_EQ(run.controllerType, "6200-A1; x");
    EXPECT_EQ(run.port, 12);
    EXPECT_EQ(run.device, "/dev/pts/4");
    EXPECT_EQ(run.started, "2026-12-15T23:59:59.500-01:30");
    ASSERT_EQ(run.samples.size(), 2u);
    // A double holding seconds since 1970 has steps of about 2.4e-7 at this size, so the
    // difference cannot be expected to equal 1.507 exactly.
    EXPECT_NEAR(run.samples[1].localTime - run.samples[0].localTime, 1.507, 1e-6);
    EXPECT_EQ(run.samples[0].setValue, 30.0f);
    EXPECT_EQ(run.samples[1].processValue, -1.3f);
    EXPECT_EQ(run.samples[0].celsius, 1);
    EXPECT_EQ(run.samples[1].celsius, 0);
    // The duration rounds to the nearest second: 1.507 gives 0:00:02, not 0:00:01.
    EXPECT_EQ(RunDuration(run), "0:00:02");

    const std::vector<std::string> csv = RunCsvLines(run);
    // The time column rounds the elapsed seconds, while the clock column cuts the milliseconds
    // off: 23:59:59.500 stays 23:59:59. The clock is the run's local time, without its offset.
    const std::vector<std::string> expected = {
        "seconds,time,set value,process value,unit,clock",
        "0.250,0:00:00,30.0,23.4,\u00B0C,2026-12-15 23:59:59",
        "1.507,0:00:02,86.0,-1.3,\u00B0F,2026-12-16 00:00:01",
    };
    EXPECT_EQ(csv, expected);
}

TEST(RunFileTest, LocalTimeCountsDaysAcrossMonthsAndLeapYears)
{
    struct Case {
        const char* text;
        double seconds;
    };
    // The offset is accepted but not applied: midnight at +05:00 gives the same number as midnight
    // UTC. 951868800 is 11017 days of 86400 s, which counts 29 February 2000.
    const Case cases[] = {
        {"1970-01-01T00:00:00.000+00:00", 0.0},
        {"2000-03-01T00:00:00.000+05:00", 951868800.0},
        {"2024-02-29T12:30:15.250-08:00", 1709209815.25},
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so a parse that reports success without storing a
        // result fails even on the 0.0 case.
        double t = -1;
        ASSERT_TRUE(ParseIsoLocalTime(c.text, t)) << c.text;
        EXPECT_DOUBLE_EQ(t, c.seconds) << c.text;
    }
}

TEST(RunFileTest, ADamagedFileIsRefusedWithItsLine)
{
    const std::string good = "2026-12-15T16:20:06.412+01:00,1.021,30.0,23.4,C\n";
    struct Case {
        std::string text;
        int status;
        const char* error;
    };
    const Case cases[] = {
        {"", RUNFILE_ERR_HEADER, "line 1: "},
        {"time,seconds,set_value,process_value,unit\n", RUNFILE_ERR_HEADER, "line 1: "},
        {"# RX7300 run; controller: A; port: COMx (d); started: 2026-12-15T16:20:05.123+01:00\n",
         RUNFILE_ERR_HEADER, "line 1: the port"},
        {"# RX7300 run; controller: A; port: COM1 (d); started: yesterday\n", RUNFILE_ERR_HEADER,
         "line 1: the start time"},
        {kHeader.substr(0, kHeader.find('\n') + 1), RUNFILE_ERR_COLUMNS, "line 2: "},
        {kHeader.substr(0, kHeader.find('\n') + 1) + "time,seconds,sv\n", RUNFILE_ERR_COLUMNS,
         "line 2: "},
        {kHeader + good + "2026-12-15T16:20:07.412+01:00,2.0,30.0\n", RUNFILE_ERR_LINE,
         "line 4: fewer than five columns"},
        {kHeader + good + good + "2026-12-15T16:2", RUNFILE_ERR_LINE, "line 5: "},
        {kHeader + "2026-12-15 16:20:06,1.0,30.0,23.4,C\n", RUNFILE_ERR_LINE,
         "line 3: the time"},
        {kHeader + "2026-12-15T16:20:06.412+01:00,-1,30.0,23.4,C\n", RUNFILE_ERR_LINE,
         "line 3: the seconds"},
        {kHeader + "2026-12-15T16:20:06.412+01:00,5e27,30.0,23.4,C\n", RUNFILE_ERR_LINE,
         "line 3: the seconds"},
        {kHeader + "2026-12-15T16:20:06.412+01:00,1.0,30,0,23.4,C\n", RUNFILE_ERR_LINE,
         "line 3: the unit"},
        {kHeader + "2026-12-15T16:20:06.412+01:00,1.0,nan,23.4,C\n", RUNFILE_ERR_LINE,
         "line 3: the set value"},
        {kHeader + "2026-12-15T16:20:06.412+01:00,1.0,30.0,,C\n", RUNFILE_ERR_LINE,
         "line 3: the process value"},
        {kHeader + "2026-12-15T16:20:06.412+01:00,1.0,30.0,23.4,K\n", RUNFILE_ERR_LINE,
         "line 3: the unit"},
    };
    for (const Case& c : cases) {
        RunData run;
        // No header in the table names port 99, so a parser that filled in the run before finding
        // the damage would be seen.
        run.port = 99;
        std::string error;
        EXPECT_EQ(ParseRunFile(c.text, run, error), c.status) << c.text;
        // With a start position of 0, rfind can match only at the beginning of the message.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error << "\n" << c.text;
        EXPECT_EQ(run.port, 99) << "a refused file leaves the run untouched";
    }
}

// A run file from a later version with more columns, written on Windows,
// or one that ended before its first reading still reads.
TEST(RunFileTest, ExtraColumnsLineEndsAndEmptyRunsRead)
{
    // The carriage return directly follows the start time and the last column, so it has to be
    // dropped before these are parsed.
    const std::string withStep =
        "# RX7300 run; controller: A; port: COM1 (d); started: 2026-12-15T16:20:05.123+01:00\r\n"
        "time,seconds,set_value,process_value,unit,step\r\n"
        "2026-12-15T16:20:06.412+01:00,1.021,30.0,23.4,C,2\r\n";
    RunData run;
    std::string error;
    ASSERT_EQ(ParseRunFile(withStep, run, error), 0) << error;
    ASSERT_EQ(run.samples.size(), 1u);
    EXPECT_EQ(run.samples[0].processValue, 23.4f);
    EXPECT_EQ(run.device, "d");

    // Parses into the run that still holds a reading from the first file: the result must replace
    // the old samples, not add to them.
    ASSERT_EQ(ParseRunFile(kHeader, run, error), 0) << error;
    EXPECT_TRUE(run.samples.empty());
    EXPECT_EQ(RunDuration(run), "0:00:00");
}

}  // namespace
