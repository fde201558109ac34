// What the main window says about a program run.
#include "program/engine.h"

#include <algorithm>
#include <cmath>

namespace {

std::string Degrees(float v, uint8_t celsius)
{
    std::string text = TemperatureText(v, celsius);
    // "50.0 C" as the history writes it; the window has the degree sign.
    return text.substr(0, text.size() - 1) + (celsius != 0 ? "\u00b0C" : "\u00b0F");
}

// Meant for values from zero up: 7 gives "07" and 45 stays "45".
std::string TwoDigits(long v) { return (v < 10 ? "0" : "") + std::to_string(v); }

}  // namespace

// Builds a snapshot for display without changing the run. The engine counts steps from 0, the
// snapshot from 1.
ProgramStatus GetProgramStatus(const ProgramRun& run)
{
    ProgramStatus st;
    st.state = run.state;
    st.steps = static_cast<int>(run.program.steps.size());
    st.celsius = run.program.celsius;
    st.setpoint = run.wanted;
    st.linkLost = run.linkLost;
    // Also guards the index below: a run past its last step reports the number of steps as its
    // step and goes no further.
    if (run.state == RUN_NONE || run.step >= st.steps) {
        st.step = run.state == RUN_NONE ? 0 : st.steps;
        st.target = run.target;
        return st;
    }
    const ProgramStep& s = run.program.steps[static_cast<size_t>(run.step)];
    st.step = run.step + 1;
    st.kind = s.kind;
    // The temperature at which the current step will end, from which the remaining steps are
    // planned.
    float after = run.target;
    switch (s.kind) {
    case STEP_STEP:
        st.target = after = s.target;
        // Done once the sent value is within a hundredth of the resolution, 0.001 at a resolution
        // of 0.1. Otherwise -1 marks the time as unknown; a NaN in sent fails the comparison and
        // lands there too.
        st.stepLeft =
            std::fabs(static_cast<double>(run.sent) - s.target) < 0.01 * run.config.resolution
                ? 0.0
                : -1.0;
        break;
    case STEP_RAMP:
        st.target = after = s.target;
        st.stepLeft = std::max(0.0, run.rampLength - run.stepSeconds);
        break;
    case STEP_SOAK:
        st.target = run.target;
        st.stepLeft = std::max(0.0, s.seconds - run.stepSeconds);
        // The two flags can both be true: a soak that is counting, is out of band now and was out
        // of band before is waiting to come back.
        st.soakWaiting = !run.soakCounting || !run.soakWasInBand;
        st.soakOutOfBand = run.soakCounting && !run.soakInBand;
        break;
    default:
        st.target = run.target;
        st.stepLeft = 0.0;
        break;
    }
    // The innermost loop around the step is the first one after it whose
    // steps take it in.
    for (int k = run.step; k < st.steps; ++k) {
        const ProgramStep& l = run.program.steps[static_cast<size_t>(k)];
        if (l.kind == STEP_LOOP && l.first - 1 <= run.step && k > run.step) {
            st.loopPass = run.loopsDone[static_cast<size_t>(k)] + 1;
            st.loopTimes = l.times;
            break;
        }
    }
    // The -1 of an unknown time counts as zero here.
    st.secondsLeft = std::max(0.0, st.stepLeft) +
                     PlannedSecondsFrom(run.program, run.step + 1, after, run.loopsDone);
    return st;
}

std::string ProgramStatusText(const ProgramStatus& st, const std::string& name, int nowMinute)
{
    if (st.state == RUN_NONE)
        return "";
    std::string text = name + ": ";
    if (st.state == RUN_FINISHED)
        return text + "finished, holding " + Degrees(st.setpoint, st.celsius);
    if (st.state == RUN_ABORTED)
        return text + "aborted, at " + Degrees(st.setpoint, st.celsius);
    text += "step " + std::to_string(st.step) + " of " + std::to_string(st.steps);
    if (st.kind != 0)
        text += std::string(", ") + StepKindName(st.kind) + " " +
                (st.kind == STEP_SOAK ? "at " : "to ") + Degrees(st.target, st.celsius);
    if (st.stepLeft >= 0.0 && (st.kind == STEP_RAMP || st.kind == STEP_SOAK))
        text += ", " + DurationText(st.stepLeft) + " left";
    if (st.kind == STEP_SOAK && st.soakOutOfBand)
        text += st.soakWaiting ? " (waiting for the band)" : " (stopped: out of band)";
    else if (st.kind == STEP_SOAK && st.soakWaiting)
        text += " (waiting for stable)";
    if (st.loopTimes > 0)
        text += ", loop " + std::to_string(st.loopPass) + " of " + std::to_string(st.loopTimes);
    // A paused program or a lost link gives no end time, and paused is named first when both hold.
    if (st.state == RUN_PAUSED)
        return text + ", paused";
    if (st.linkLost)
        return text + ", no reading";
    if (nowMinute >= 0) {
        // At 23:50 (1430) with 5400 seconds left, end is 1520: one day over and minute 80, shown
        // as 01:20 (+1 d).
        const long end = nowMinute + std::lround(st.secondsLeft / 60.0);
        const long days = end / 1440;
        const long m = end % 1440;
        text += ", ends about " + TwoDigits(m / 60) + ":" + TwoDigits(m % 60);
        if (days > 0)
            text += " (+" + std::to_string(days) + " d)";
    } else {
        text += ", ends in " + DurationText(st.secondsLeft);
    }
    return text;
}
