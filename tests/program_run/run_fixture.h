// Program runs against the simulated controller: the main window and the
// history loaded as start-up loads them, COM1 mapped to the simulator's
// stable link (so a hung-up line can come back under it), the program runs
// set up as the main window's construction sets them up, the block ready.
#pragma once

#include "app/state.h"
#include "link/serial.h"
#include "monitor/between_readings.h"
#include "monitor/monitor.h"
#include "platform/rs232.h"
#include "program/program_settings.h"
#include "program/run.h"
#include "tests/common/sim_fixture.h"
#include "tests/program/engine_fixture.h"

#include <string>
#include <vector>

namespace runtest {

using namespace linktest;
using namespace enginetest;

class ProgramRunTest : public LinkTest {
protected:
    std::vector<std::string> SimArgs() const override
    {
        // The process value follows within a reading; no noise, so a soak's
        // band is a matter of the test's choosing.
        return {"--tau", "0.2", "--noise", "0"};
    }
    void SetUp() override
    {
        LinkTest::SetUp();
        if (HasFatalFailure())
            return;
        CloseCom(1);
        MapPort(1, sim->stablePath());
        ASSERT_EQ(OpenComPort(1), 0);
        InitProgramRuns();
        SetProgramGraceSeconds(DEFAULT_GRACE_S);
        SetAlarmSettings(AlarmSettings{});
        programState.monitorState = 1;
        programState.controllerSetValue = 25.0f;
        programState.setValue = 25.0f;
        programState.processValue = 23.4f;
        programState.tempUnit = 1;
        programState.decimalPoint = 1;
        firstReading = false;
    }
    void TearDown() override
    {
        LinkTest::TearDown();
        SetRunListener({});
    }

    // The values of the setpoint frames the simulator received, in order.
    std::vector<float> SetpointFrames() const
    {
        std::vector<float> values;
        for (const std::string& f : sim->Frames())
            if (f.rfind("#01E01", 0) == 0)
                values.push_back(std::stof(f.substr(6, 6)));
        return values;
    }

    // Every setpoint frame after GO's came between two readings: after a
    // complete one (its PV request) and before the next (its SV request).
    void ExpectSetpointsBetweenReadings() const
    {
        const std::vector<std::string> frames = sim->Frames();
        for (size_t i = 1; i < frames.size(); ++i) {
            if (frames[i].rfind("#01E01", 0) != 0)
                continue;
            EXPECT_EQ(frames[i - 1], "#01R00\r") << "setpoint frame " << i << " inside a reading";
            if (i + 1 < frames.size()) {
                EXPECT_EQ(frames[i + 1], "#01R01\r") << "after setpoint frame " << i;
            }
        }
    }

    bool WaitForRunEnd(double seconds)
    {
        return WaitFor([] { return !MonitorWorkerAlive() && !ProgramRunGoing(); }, seconds);
    }
};

}  // namespace runtest
