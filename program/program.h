// A temperature program: an ordered list of steps in the program's own unit,
// what makes one acceptable (the unit's setpoint limits, sane rates and
// times), its conversion into the other unit, and its planned duration.
//
// Pure code: no run-time, no thread of its own; every function may be called
// from any thread on data it owns.
//
// Assumptions written down here, because the engine and the file rely on
// them:
// - Targets, the standby temperature, rates and bands are in the program's
//   unit (celsius 1: degrees Celsius, 0: degrees Fahrenheit); a rate is
//   degrees per minute, times are seconds.
// - Every target and the standby temperature lie within the unit's setpoint
//   limits (CELSIUS_MIN..CELSIUS_MAX, FAHRENHEIT_MIN..FAHRENHEIT_MAX), the
//   limits themselves included. Nothing is clamped: a program outside them
//   is refused, naming the step.
// - Steps are numbered from 1 in every message, file and history line.
// - A loop step repeats steps first..last, the steps just before it (last
//   is the step before the loop); "times" is how often those steps run in
//   all (3: once, then twice again). Loops may nest but not cross.
// - An end step may only be the last step; a program without one holds its
//   last target when it is done.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

enum {
    STEP_STEP = 1,  // go to the target at once
    STEP_RAMP = 2,  // go to the target along a line: a rate or a duration
    STEP_SOAK = 3,  // hold the current target for a time (guaranteed soak)
    STEP_LOOP = 4,  // repeat steps first..last
    STEP_END = 5,   // hold the last target, or go to the standby temperature
};
enum { END_HOLD = 0, END_STANDBY = 1 };

// Results of the checks (negative), beside 0 for a good program.
enum {
    PROGRAM_OK = 0,
    PROGRAM_ERR_EMPTY = -1,
    PROGRAM_ERR_NAME = -2,
    PROGRAM_ERR_TOO_MANY_STEPS = -3,
    PROGRAM_ERR_KIND = -4,
    PROGRAM_ERR_TARGET = -5,
    PROGRAM_ERR_RATE = -6,
    PROGRAM_ERR_TIME = -7,
    PROGRAM_ERR_BAND = -8,
    PROGRAM_ERR_LOOP = -9,
    PROGRAM_ERR_END = -10,
    PROGRAM_ERR_STANDBY = -11,
};

constexpr int PROGRAM_MAX_STEPS = 99;
constexpr int PROGRAM_MAX_NAME = 60;
constexpr int PROGRAM_MAX_LOOP_TIMES = 999;
// No single ramp or soak is planned for longer than a week.
constexpr double PROGRAM_MAX_STEP_SECONDS = 7.0 * 24.0 * 3600.0;
// The widest holdback band, as the at-setpoint band's widest (10 degrees
// Celsius; 18 in Fahrenheit).
constexpr float PROGRAM_MAX_BAND_C = 10.0f;

struct ProgramStep {
    int kind = STEP_STEP;
    // STEP_STEP and STEP_RAMP: where the setpoint goes.
    float target = 0.0f;
    // STEP_RAMP: degrees per minute, or 0 when the ramp is given by seconds.
    float rate = 0.0f;
    // STEP_RAMP by duration: the ramp's length; STEP_SOAK: the time that
    // counts in the band.
    double seconds = 0.0;
    // STEP_SOAK: half-width of the holdback band; 0 takes the at-setpoint
    // band in force when the run starts.
    float band = 0.0f;
    // STEP_SOAK: wait for "stable at setpoint" before the time counts.
    bool waitStable = false;
    // STEP_LOOP: the steps repeated (1-based, first <= last, last the step
    // just before the loop) and
    // how often they run in all.
    int first = 0;
    int last = 0;
    int times = 0;
    // STEP_END: END_HOLD or END_STANDBY.
    int endAction = END_HOLD;
};

struct TempProgram {
    std::string name;
    uint8_t celsius = 1;
    // Where an END_STANDBY step, and an alarm that aborts, send the block;
    // NaN when the program names none.
    float standby = std::numeric_limits<float>::quiet_NaN();
    // An alarm aborts the program and sends the block to the standby
    // temperature (needs one).
    bool alarmAborts = false;
    std::vector<ProgramStep> steps;
};

// "step", "ramp", "soak", "loop", "end"; "" for an unknown kind.
const char* StepKindName(int kind);
// The kind of a name StepKindName gives, or 0.
int StepKindFromName(const std::string& name);

// The setpoint limits of a unit.
float UnitLowest(uint8_t celsius);
float UnitHighest(uint8_t celsius);

// Checks one step of the program (index from 0) as it stands among the
// others. Returns PROGRAM_OK, or a negative result with a sentence naming
// the step in *message ("Step 2 (ramp): the target 130.0 °C is above the
// highest setpoint, 125.0 °C.").
int ValidateProgramStep(const TempProgram& program, int index, std::string* message);
// The whole program: name, step count, every step, the standby temperature.
// The first fault found is the one reported.
int ValidateProgram(const TempProgram& program, std::string* message);

// The program in the unit toCelsius, by the unit-change formulas
// (F = C × 1.8 + 32 for temperatures, × 1.8 for rates and bands, and the
// reverse); the same program when it is in that unit already. Nothing is
// rounded or clamped: the result is checked against its own unit's limits
// like any program.
TempProgram ConvertProgram(const TempProgram& program, uint8_t toCelsius);

// Seconds the program takes at least, starting from the set value
// startSetpoint (in the program's unit): ramps at their rate, soaks for
// their time, steps and the end as taking none. A soak that waits for the
// block, or leaves its band, takes longer.
double PlannedProgramSeconds(const TempProgram& program, float startSetpoint);

// The same for the steps from `from` (0-based) to the end, with the loop
// passes already made: loopsDone[k] is how often loop step k has jumped
// back (an empty vector: none). What the engine's "ends in" is made of.
double PlannedSecondsFrom(const TempProgram& program, int from, float sv,
                          const std::vector<int>& loopsDone);

// The planned setpoint over time, as corner points (seconds from the start,
// setpoint): what the editor plots. At most maxPoints points; a program with
// more corners (many loops) ends its plot early.
struct PlanPoint {
    double t;
    float setpoint;
};
std::vector<PlanPoint> PlannedSetpoints(const TempProgram& program, float startSetpoint,
                                        int maxPoints);

// "1 h 05 min", "12 min 30 s", "45 s": a duration as the program's texts
// write it.
std::string DurationText(double seconds);
// "50.0 C": a temperature with one decimal and its unit letter, with a point
// whatever the user's locale (history lines).
std::string TemperatureText(float value, uint8_t celsius);
