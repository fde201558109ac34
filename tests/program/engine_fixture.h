// A block for the engine's tests: the engine is fed a reading every
// `period` seconds of a clock the test owns; what it hands out is "written"
// at once (the controller's set value becomes it) and reported back, so a
// six-hour program runs in milliseconds. The process value follows a model
// the test gives (by default it is the set value).
#pragma once

#include "history/Histbuf.h"
#include "program/engine.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

namespace enginetest {

struct Written {
    double t;
    float value;
};

struct Block {
    ProgramRun run;
    double t = 0.0;
    double period = 1.0;
    float sv = 25.0f;
    uint8_t celsius = 1;
    // The process value at time t, given the set value; empty: pv = sv.
    std::function<float(double t, float sv)> pv;
    // Readings fail while this says so.
    std::function<bool(double t)> fails;
    // A write the controller refuses while this says so.
    std::function<bool(double t)> refuses;
    std::vector<Written> writes;
    std::vector<ProgramLine> lines;
    double endedAt = -1.0;
    bool alarm = false;

    void Take(const ProgramOutput& out)
    {
        lines.insert(lines.end(), out.lines.begin(), out.lines.end());
        if (out.write) {
            const bool ok = !refuses || !refuses(t);
            if (ok) {
                sv = out.setpoint;
                writes.push_back({t, out.setpoint});
            }
            ProgramWriteDone(run, out.setpoint, ok);
        }
        if (out.ended && endedAt < 0.0) {
            endedAt = t;
            alarm = out.alarm;
        }
    }

    int Start(const TempProgram& p, ProgramRunConfig config = {}, std::string* message = nullptr)
    {
        ProgramOutput out;
        const int rc = StartProgramRun(run, p, config, t, sv, celsius, out, message);
        Take(out);
        return rc;
    }

    void Step()
    {
        t += period;
        ProgramReading r;
        r.t = t;
        r.ok = !fails || !fails(t);
        r.setValue = sv;
        r.processValue = pv ? pv(t, sv) : sv;
        r.celsius = celsius;
        Take(FeedProgramRun(run, r));
    }

    // Feeds readings until the run ends or `seconds` more have passed.
    void RunFor(double seconds)
    {
        const double until = t + seconds;
        while (t < until && ProgramRunActive(run))
            Step();
    }

    int LinesWith(const std::string& text) const
    {
        int n = 0;
        for (const ProgramLine& l : lines)
            n += l.text.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
};

// A test name from a case's words: "slow rise in tenths" gives
// "slow_rise_in_tenths".
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    std::string name;
    for (const char* p = info.param.name; *p != '\0'; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

inline ProgramStep StepTo(float target) { return {.kind = STEP_STEP, .target = target}; }
inline ProgramStep RampAt(float target, float rate)
{
    return {.kind = STEP_RAMP, .target = target, .rate = rate};
}
inline ProgramStep RampOver(float target, double seconds)
{
    return {.kind = STEP_RAMP, .target = target, .seconds = seconds};
}
inline ProgramStep Soak(double seconds, float band = 0.0f, bool waitStable = false)
{
    return {.kind = STEP_SOAK, .seconds = seconds, .band = band, .waitStable = waitStable};
}
inline ProgramStep Loop(int first, int last, int times)
{
    return {.kind = STEP_LOOP, .first = first, .last = last, .times = times};
}
inline ProgramStep End(int action) { return {.kind = STEP_END, .endAction = action}; }
inline TempProgram Program(std::vector<ProgramStep> steps, uint8_t celsius = 1)
{
    TempProgram p;
    p.name = "test";
    p.celsius = celsius;
    p.steps = std::move(steps);
    return p;
}

}  // namespace enginetest
