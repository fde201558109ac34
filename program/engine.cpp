/*
 * Runs a temperature program as a state machine that does no input or output of its own: the
 * caller passes in readings and gets back a ProgramOutput with log lines and perhaps one setpoint
 * to write. StartProgramRun checks and stores the program, then FeedProgramRun, called for each
 * reading, adds the elapsed time, lets Advance move through finished steps and lets Send hand out
 * the setpoint. The caller must report each write through ProgramWriteDone, because steps and
 * ramps end only when the controller is known to hold their target. All state is kept in
 * ProgramRun, where target is the plan's level, wanted the setpoint due now, pending the one
 * handed out and sent the one confirmed.
 */
#include "program/engine.h"

#include "history/Histbuf.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Stands for a setpoint that is unknown or absent. As Same is false for it, storing it in sent and
// pending is enough to make Send write again.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Steps that take no time (a loop's jump, a step whose target the
// controller already holds) follow each other within one reading; a
// program is finite, so this many always reach a step that waits.
constexpr int MAX_STEPS_PER_READING = 4 * PROGRAM_MAX_STEPS + 4;

// Two setpoints are the same when they differ by less than a hundredth of
// the display's step (NaN is never the same as anything).
bool Same(float a, float b, float resolution)
{
    // With a resolution of 0.1 the limit is 0.001: 50.0 and 50.0005 are the same, 50.0 and 50.1
    // are not. This absorbs float rounding without merging two neighbouring display steps.
    return std::fabs(static_cast<double>(a) - b) < 0.01 * resolution;
}

void Log(ProgramOutput& out, int kind, std::string text)
{
    out.lines.push_back({kind, std::move(text)});
}

// Does no range check, so callers first make sure that run.step is below StepCount; once the last
// step is over it equals StepCount.
const ProgramStep& Current(const ProgramRun& run)
{
    return run.program.steps[static_cast<size_t>(run.step)];
}

int StepCount(const ProgramRun& run) { return static_cast<int>(run.program.steps.size()); }

std::string T(const ProgramRun& run, float v) { return TemperatureText(v, run.program.celsius); }

std::string StepNumber(const ProgramRun& run)
{
    return "step " + std::to_string(run.step + 1) + " of " + std::to_string(StepCount(run));
}

// A soak without a band of its own uses the configured at-setpoint band. The log texts call this
// too, so they name the band really applied.
float SoakBand(const ProgramRun& run, const ProgramStep& s)
{
    return s.band > 0.0f ? s.band : run.config.atBand;
}

bool InBand(const ProgramRun& run, const ProgramStep& s, const ProgramReading& r)
{
    // Measured against the set value in the reading, not the program's target, so it tells how
    // well the block follows what the controller holds now. The limit itself counts as inside.
    return std::fabs(static_cast<double>(r.processValue) - r.setValue) <= SoakBand(run, s);
}

// The point of a ramp's line at its position, rounded to the display's
// step back towards where it began, so that it never passes the target.
float RampPoint(const ProgramRun& run, const ProgramStep& s)
{
    // Returns the exact target at the end, with no rounding. It also covers a ramp of length 0,
    // whose target equals its start, which would otherwise divide by zero below.
    if (run.stepSeconds >= run.rampLength)
        return s.target;
    const double from = run.rampFrom;
    const double to = s.target;
    const double v = from + (to - from) * (run.stepSeconds / run.rampLength);
    const double res = run.config.resolution;
    // The small allowance keeps a point that is a whole step (31.0 reached as
    // 30.99999) from falling one step short.
    const double steps = to > from ? std::floor(v / res + 1e-6) : std::ceil(v / res - 1e-6);
    double q = steps * res;
    const double lo = std::min(from, to);
    const double hi = std::max(from, to);
    // The start or target may lie between display steps. A rise from 25.05 would round to 25.0 at
    // first, below its own start; the clamp keeps it at 25.05.
    q = std::clamp(q, lo, hi);
    return static_cast<float>(q);
}

// Only marks the end and asks for no write. Send is not called for a finished run, so a final
// setpoint has to be confirmed before this.
void Finish(ProgramRun& run, ProgramOutput& out)
{
    run.state = RUN_FINISHED;
    out.ended = true;
    Log(out, HIST_STAT,
        "Program finished: " + run.program.name + "; the block holds " + T(run, run.target));
}

// Reads run.target for soaks and for an end that holds, so BeginStep calls it only after it has
// updated the run for the new step.
std::string StepDescription(const ProgramRun& run, const ProgramStep& s)
{
    const uint8_t c = run.program.celsius;
    switch (s.kind) {
    case STEP_STEP: return "step to " + T(run, s.target);
    case STEP_RAMP:
        if (s.rate > 0.0f)
            return "ramp to " + T(run, s.target) + " at " + TemperatureText(s.rate, c) + "/min";
        return "ramp to " + T(run, s.target) + " over " + DurationText(s.seconds);
    case STEP_SOAK:
        return "soak " + DurationText(s.seconds) + " at " + T(run, run.target) + " within +-" +
               TemperatureText(SoakBand(run, s), c) + (s.waitStable ? ", once stable" : "");
    case STEP_END:
        return s.endAction == END_STANDBY ? "end, standby at " + T(run, run.program.standby)
                                          : "end, hold " + T(run, run.target);
    default: return StepKindName(s.kind);
    }
}

// The step run.step begins at time t; r is the reading it begins on, if any.
void BeginStep(ProgramRun& run, double t, const ProgramReading* r, ProgramOutput& out)
{
    run.stepBegunAt = t;
    run.stepSeconds = 0.0;
    // Being past the last step is allowed here; Advance notices it and finishes the run.
    if (run.step >= StepCount(run))
        return;
    const ProgramStep& s = Current(run);
    switch (s.kind) {
    case STEP_STEP: run.target = run.wanted = s.target; break;
    case STEP_RAMP: {
        // A ramp starts from the plan's last target and not from the measured temperature. The
        // target itself stays at that start until Advance sees the ramp completed.
        run.rampFrom = run.target;
        const double span = std::fabs(static_cast<double>(s.target) - run.rampFrom);
        // Seconds from degrees and degrees per minute: 70 degrees at 2 a minute is 35 minutes,
        // 2100 s. Without a rate the step's own time is the length.
        run.rampLength = s.rate > 0.0f ? span / s.rate * 60.0 : s.seconds;
        run.wanted = run.rampFrom;
        break;
    }
    case STEP_SOAK:
        run.wanted = run.target;
        // A soak that waits for stable does not count yet; WatchSoak switches the counting on.
        run.soakCounting = !s.waitStable;
        // Tells whether the time up to the next reading will count. Without a good reading to
        // judge by it is false, so the first interval is left out.
        run.soakInBand = run.soakCounting && r != nullptr && r->ok && InBand(run, s, *r);
        // Stays false until the block has been in the band once, so that the approach to the
        // temperature is not reported as an excursion.
        run.soakWasInBand = run.soakInBand;
        run.soakPaused = false;
        run.stableIn = false;
        // NaN matches no set value, so the first call of Stable records the current one and starts
        // the wait afresh.
        run.stableSv = NaN;
        break;
    case STEP_LOOP: return;  // no line: the pass is said where it jumps
    case STEP_END:
        // Only sets what is wanted; Send hands it out, and Advance keeps the run alive until the
        // write is confirmed.
        if (s.endAction == END_STANDBY)
            run.target = run.wanted = run.program.standby;
        break;
    default: break;
    }
    Log(out, HIST_STAT, "Program " + StepNumber(run) + ": " + StepDescription(run, s));
}

// The stable rule of the at-setpoint indicator, on the current reading.
bool Stable(ProgramRun& run, const ProgramReading& r)
{
    // A changed set value starts the wait over, as time spent near the old one says nothing about
    // the new.
    if (!Same(r.setValue, run.stableSv, run.config.resolution)) {
        run.stableSv = r.setValue;
        run.stableIn = false;
    }
    const bool in =
        std::fabs(static_cast<double>(r.processValue) - r.setValue) <= run.config.atBand;
    // The clock starts on entering the band and restarts after each departure. With holdSeconds 60
    // and entry at t = 100, the answer turns true at t = 160 if every reading between was inside.
    if (in && !run.stableIn)
        run.stableSince = r.t;
    run.stableIn = in;
    return in && r.t - run.stableSince >= run.config.holdSeconds;
}

// A soak's band on the current reading: the wait for stable, then the
// excursions, each said once as it begins and once as it ends.
void WatchSoak(ProgramRun& run, const ProgramStep& s, const ProgramReading& r, ProgramOutput& out)
{
    if (!run.soakCounting) {
        if (!Stable(run, r))
            return;
        run.soakCounting = true;
        Log(out, HIST_INFO,
            "Program soak: stable at " + T(run, run.target) + "; its time counts from now");
    }
    // Reached on the same reading that ended the wait for stable, so soakInBand is set at once and
    // the time to the next reading can count.
    const bool in = InBand(run, s, r);
    // Reported once per excursion: soakPaused blocks repeats until the block is back, and
    // soakWasInBand demands that it was inside first. The counting itself depends on soakInBand
    // alone.
    if (run.soakWasInBand && !in && !run.soakPaused) {
        run.soakPaused = true;
        run.excursionSince = r.t;
        Log(out, HIST_WARN,
            "Program soak paused: process value " + T(run, r.processValue) + " outside +-" +
                TemperatureText(SoakBand(run, s), run.program.celsius) + " of " +
                T(run, r.setValue) + " with " + DurationText(s.seconds - run.stepSeconds) +
                " left");
    } else if (in && run.soakPaused) {
        run.soakPaused = false;
        Log(out, HIST_INFO,
            "Program soak resumed after " + DurationText(r.t - run.excursionSince) +
                " out of band");
    }
    if (in)
        run.soakWasInBand = true;
    // Kept for the next call of FeedProgramRun, which credits the interval by the state at its
    // start. Inside at 10 s and outside at 11 s, the second from 10 to 11 counts and the one from
    // 11 to 12 does not.
    run.soakInBand = in;
}

// Ends the step and begins the next one.
void NextStep(ProgramRun& run, double t, const ProgramReading* r, ProgramOutput& out)
{
    ++run.step;
    BeginStep(run, t, r, out);
}

// Moves through every step that is over by now, as far as one that waits.
void Advance(ProgramRun& run, double t, const ProgramReading* r, ProgramOutput& out)
{
    const float res = run.config.resolution;
    for (int guard = 0; guard < MAX_STEPS_PER_READING && run.state == RUN_RUNNING; ++guard) {
        if (run.step >= StepCount(run)) {
            Finish(run, out);
            return;
        }
        const ProgramStep& s = Current(run);
        switch (s.kind) {
        case STEP_STEP:
            // Waits for the controller to hold the target, not for the block to reach the
            // temperature. A target already held passes at once, without a write.
            if (!Same(run.sent, s.target, res))
                return;
            break;
        case STEP_RAMP:
            run.wanted = RampPoint(run, s);
            // The ramp's time being up is not enough: the last point must also be confirmed. Until
            // then each call keeps wanted at the target.
            if (run.stepSeconds < run.rampLength || !Same(run.sent, s.target, res))
                return;
            run.target = s.target;
            break;
        case STEP_SOAK:
            // stepSeconds grows only while the soak is in its band, so a soak can last longer than
            // its stated time.
            if (run.stepSeconds < s.seconds)
                return;
            break;
        case STEP_LOOP: {
            int& done = run.loopsDone[static_cast<size_t>(run.step)];
            // done counts the jumps back, one fewer than the passes. With times = 3 it goes from 0
            // to 1 to 2 and then stops jumping, which makes three passes in all.
            if (done < s.times - 1) {
                ++done;
                // Loops inside start their passes afresh on each pass of this.
                for (int k = s.first - 1; k < run.step; ++k)
                    run.loopsDone[static_cast<size_t>(k)] = 0;
                Log(out, HIST_INFO,
                    "Program loop: pass " + std::to_string(done + 1) + " of " +
                        std::to_string(s.times) + " of steps " + std::to_string(s.first) + " to " +
                        std::to_string(s.last));
                // first counts from 1, run.step from 0. The continue below skips NextStep, which
                // would step over the first step of the loop.
                run.step = s.first - 1;
                BeginStep(run, t, r, out);
                continue;
            }
            // Cleared when the loop is done, so that it makes all its passes again if an enclosing
            // loop comes back to it.
            done = 0;
            break;
        }
        case STEP_END:
            // The run must not finish before the standby setpoint is confirmed, as a failed write
            // would not be repeated afterwards.
            if (s.endAction == END_STANDBY && !Same(run.sent, run.program.standby, res))
                return;
            Finish(run, out);
            return;
        default: break;
        }
        NextStep(run, t, r, out);
    }
}

// Hands out the setpoint the controller should hold, unless it holds it or
// it is on its way already.
void Send(ProgramRun& run, ProgramOutput& out)
{
    const float res = run.config.resolution;
    // Testing pending as well as sent keeps a reading that arrives during a write from asking for
    // the same write twice. After a failed write both are NaN and the setpoint goes out again.
    if (Same(run.wanted, run.sent, res) || Same(run.wanted, run.pending, res))
        return;
    out.write = true;
    out.setpoint = run.wanted;
    run.pending = run.wanted;
}

void LinkLost(ProgramRun& run, const ProgramReading& r, ProgramOutput& out)
{
    // Forgets the time of the last good reading, so the gap counts neither towards a ramp nor a
    // soak; both go on from where they were.
    run.havePrevious = false;
    // The first failed reading only starts the grace period; the abort can come with a later one
    // at the earliest.
    if (!run.linkLost) {
        run.linkLost = true;
        run.lostSince = r.t;
        Log(out, HIST_WARN,
            "Program: no reading from the controller; it holds its setpoint by itself; the link is "
            "tried again for " +
                DurationText(run.config.graceSeconds));
        return;
    }
    if (r.t - run.lostSince >= run.config.graceSeconds)
        AbortProgramRun(
            run, r.t, "no reading from the controller for " + DurationText(run.config.graceSeconds),
            run.program.alarmAborts, true, out);
}

}  // namespace

int StartProgramRun(ProgramRun& run, const TempProgram& program, const ProgramRunConfig& config,
                    double t, float sv, uint8_t celsius, ProgramOutput& out, std::string* message)
{
    // Converted before it is checked, so the numbers validated are the ones that will be sent.
    // When the check fails, run is left as it was.
    TempProgram converted = ConvertProgram(program, celsius);
    if (const int rc = ValidateProgram(converted, message); rc != PROGRAM_OK)
        return rc;
    run = ProgramRun{};
    run.program = std::move(converted);
    run.config = config;
    // A resolution of zero or less would make Same false for any pair, so no step could end, and
    // zero would make RampPoint divide by zero. The negated test catches NaN too.
    if (!(run.config.resolution > 0.0f))
        run.config.resolution = 0.1f;
    run.state = RUN_RUNNING;
    run.loopsDone.assign(run.program.steps.size(), 0);
    // The set value just read counts as confirmed, so a first step to that same value needs no
    // write, and a first ramp starts from it.
    run.target = run.wanted = run.sent = sv;
    run.pending = NaN;
    run.startedAt = t;
    // The set value it starts from was just read: time counts from here.
    run.havePrevious = true;
    run.previousT = t;
    Log(out, HIST_STAT,
        "Program started: " + run.program.name + ", " + std::to_string(StepCount(run)) +
            " steps, about " + DurationText(PlannedProgramSeconds(run.program, sv)) + ", in " +
            (run.program.celsius != 0 ? "C" : "F") +
            ((program.celsius != 0) != (celsius != 0) ? " (converted)" : ""));
    BeginStep(run, t, nullptr, out);
    Advance(run, t, nullptr, out);
    // A program whose steps all take no time can finish inside Advance, and then there is nothing
    // left to send.
    if (ProgramRunActive(run))
        Send(run, out);
    return PROGRAM_OK;
}

ProgramOutput FeedProgramRun(ProgramRun& run, const ProgramReading& r)
{
    ProgramOutput out;
    if (!ProgramRunActive(run))
        return out;
    if (!r.ok) {
        LinkLost(run, r, out);
        return out;
    }
    // Clearing sent and pending makes the Send at the end of this call write again, also when the
    // program is paused.
    if (run.linkLost) {
        run.linkLost = false;
        // What the controller holds after a loss is not known for sure (it
        // may have been replaced or restarted): the setpoint goes again.
        run.sent = run.pending = NaN;
        Log(out, HIST_INFO,
            "Program: readings are back after " + DurationText(r.t - run.lostSince) + "; " +
                T(run, run.wanted) + " is sent again");
    }
    // The program's numbers are in the old unit, so the run ends without a standby write: that
    // temperature would be read in the wrong unit.
    if ((r.celsius != 0) != (run.program.celsius != 0)) {
        AbortProgramRun(run, r.t,
                        std::string("the controller's unit changed to ") +
                            (r.celsius != 0 ? "C" : "F"),
                        false, false, out);
        return out;
    }

    const bool running = run.state == RUN_RUNNING;
    // Time counts only between two good readings that both found the program running; after a
    // start of counting, a pause or a lost link the first interval is 0.
    const double dt = running && run.havePrevious ? r.t - run.previousT : 0.0;
    if (running && run.step < StepCount(run)) {
        const ProgramStep& s = Current(run);
        // A ramp's time runs on whatever the block's temperature does; only soaks wait for the
        // block.
        if (s.kind == STEP_RAMP)
            run.stepSeconds += dt;
        if (s.kind == STEP_SOAK) {
            // Must come before WatchSoak, which replaces soakInBand with the state of the new
            // reading.
            if (run.soakCounting && run.soakInBand)
                run.stepSeconds += dt;
            WatchSoak(run, s, r, out);
        }
        Advance(run, r.t, &r, out);
    }
    run.havePrevious = running && run.state == RUN_RUNNING;
    run.previousT = r.t;
    // Runs while paused too: wanted stands still then, but a setpoint whose write failed is still
    // tried again.
    if (ProgramRunActive(run))
        Send(run, out);
    return out;
}

void ProgramWriteDone(ProgramRun& run, float setpoint, bool ok)
{
    // Only the matching value is cleared, so the result of an older write does not cancel a newer
    // one that is still on its way.
    if (Same(setpoint, run.pending, run.config.resolution))
        run.pending = NaN;
    // After a failure it is unknown what the controller holds, so sent becomes NaN and steps
    // waiting for it go on waiting.
    run.sent = ok ? setpoint : NaN;
}

void PauseProgramRun(ProgramRun& run, double /*t*/, ProgramOutput& out)
{
    if (run.state != RUN_RUNNING)
        return;
    // wanted is left alone, so a ramp stays at the point it has reached. With havePrevious
    // cleared, the time spent paused is not added on resuming.
    run.state = RUN_PAUSED;
    run.havePrevious = false;
    Log(out, HIST_INFO,
        "Program paused at " + StepNumber(run) + "; the block holds " + T(run, run.wanted));
}

void ResumeProgramRun(ProgramRun& run, double /*t*/, ProgramOutput& out)
{
    if (run.state != RUN_PAUSED)
        return;
    run.state = RUN_RUNNING;
    run.havePrevious = false;
    Log(out, HIST_INFO, "Program resumed at " + StepNumber(run));
}

void SkipProgramStep(ProgramRun& run, double t, ProgramOutput& out)
{
    if (run.state != RUN_RUNNING || run.step >= StepCount(run))
        return;
    const ProgramStep& s = Current(run);
    Log(out, HIST_INFO, "Program " + StepNumber(run) + " skipped");
    if (s.kind == STEP_END) {
        Finish(run, out);
        return;
    }
    // The plan goes to the skipped step's target, so that a following ramp starts there and a soak
    // holds it.
    if (s.kind == STEP_STEP || s.kind == STEP_RAMP)
        run.target = run.wanted = s.target;
    // There is no reading to judge by here, so a soak begun now starts counting from the next one.
    NextStep(run, t, nullptr, out);
    Advance(run, t, nullptr, out);
    if (ProgramRunActive(run))
        Send(run, out);
}

void AbortProgramRun(ProgramRun& run, double /*t*/, const std::string& reason, bool toStandby,
                     bool alarm, ProgramOutput& out)
{
    if (!ProgramRunActive(run))
        return;
    run.state = RUN_ABORTED;
    run.endReason = reason;
    out.ended = true;
    out.alarm = alarm;
    // Standby needs both the caller's wish and a temperature in the program; otherwise nothing is
    // written and the controller keeps its setpoint.
    const bool standby = toStandby && !std::isnan(run.program.standby);
    std::string text = "Program aborted at " + StepNumber(run) + ": " + reason;
    if (standby) {
        run.target = run.wanted = run.program.standby;
        // Written directly and not through Send, since the run is no longer active and its callers
        // would not reach Send again.
        out.write = true;
        out.setpoint = run.wanted;
        run.pending = run.wanted;
        text += "; the block goes to standby at " + T(run, run.wanted);
    } else {
        // With sent unknown, the log names the setpoint last wanted.
        const float holds = std::isnan(run.sent) ? run.wanted : run.sent;
        text += "; the block stays at " + T(run, holds);
    }
    Log(out, alarm ? HIST_ERR : HIST_WARN, text);
}

bool ProgramRunActive(const ProgramRun& run)
{
    return run.state == RUN_RUNNING || run.state == RUN_PAUSED;
}
