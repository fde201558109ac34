// The program editor's table and fields, checked as typed, and its plot.
#include "program/editor.h"

#include "app/state.h"
#include "platform/userint.h"
#include "program/editor_state.h"
#include "program/run.h"
#include "ui/program.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace progedit {

namespace {

// These two colours mark Recheck's verdict line: the first when ValidateProgram returns
// PROGRAM_OK, the second for any other result.
constexpr int COLOR_GOOD = 0x1A7F37;
constexpr int COLOR_BAD = 0xCF222E;
constexpr int PLOT_POINTS = 241;  // the plot's points per screen
constexpr int PLOT_LABELS = 6;

// Replaces the last character of TemperatureText's result with a degree sign and the unit letter,
// so it relies on that text ending in a unit of exactly one character.
std::string Deg(float v, uint8_t celsius)
{
    const std::string t = TemperatureText(v, celsius);
    return t.substr(0, t.size() - 1) + (celsius != 0 ? "\u00b0C" : "\u00b0F");
}

// std::to_chars ignores the locale, so the decimal separator is a point on every desktop. It
// writes no terminating zero, hence the string built from the range buf to end. A number too long
// for the 32 bytes comes out as "?".
std::string Fixed(double v, int decimals)
{
    char buf[32];
    const auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

// The setpoint a step starts from: the last target before it, or the
// controller's set value.
float StartSetpoint()
{
    // A NaN set value would spread through the whole plan and its axis limits, so 25 stands in for
    // it.
    const float sv = programState.controllerSetValue.load();
    return std::isnan(sv) ? 25.0f : sv;
}

std::string RowText(const TempProgram& p, int i)
{
    const ProgramStep& s = p.steps[static_cast<size_t>(i)];
    const uint8_t c = p.celsius;
    // Rows count from 1 while i counts from 0. Numbers below 10 get a leading space to line up
    // with two-digit ones: i = 8 gives " 9", i = 9 gives "10".
    std::string text = (i + 1 < 10 ? " " : "") + std::to_string(i + 1) + "  ";
    switch (s.kind) {
    case STEP_STEP: text += "step  to " + Deg(s.target, c); break;
    case STEP_RAMP:
        // A ramp is shown by rate when it has one, and also when it has neither rate nor time.
        // With rate 0 and 600 seconds it reads "over"; with both 0 it reads "at 0.00", which makes
        // the lack visible in the row.
        text += "ramp  to " + Deg(s.target, c) +
                (s.rate > 0.0f || !(s.seconds > 0.0) ? " at " + Fixed(s.rate, 2) + " \u00b0/min"
                                                     : " over " + DurationText(s.seconds));
        break;
    case STEP_SOAK:
        text += "soak  " + DurationText(s.seconds) + " within \u00b1" +
                (s.band > 0.0f ? Deg(s.band, c) : std::string("at-setpoint band")) +
                (s.waitStable ? ", once stable" : "");
        break;
    case STEP_LOOP:
        text += "loop  steps " + std::to_string(s.first) + " to " + std::to_string(s.last) + ", " +
                std::to_string(s.times) + " times in all";
        break;
    case STEP_END:
        text += s.endAction == END_STANDBY ? "end   go to standby" : "end   hold the last target";
        break;
    default: text += "?"; break;
    }
    // Each row is judged by itself, without asking for the message; Recheck shows the message for
    // the program as a whole.
    if (ValidateProgramStep(p, i, nullptr) != PROGRAM_OK)
        text += "   << check";
    return text;
}

void Dim(int control, bool dim)
{
    SetCtrlAttribute(State().panel, control, ATTR_DIMMED, dim ? 1 : 0);
}

void FillFields()
{
    Editor& e = State();
    const int panel = e.panel;
    // With no valid selection the controls are filled from a default ProgramStep and then dimmed,
    // so no value of a step shown earlier stays behind.
    const bool has = e.selected >= 0 && e.selected < static_cast<int>(e.program.steps.size());
    const ProgramStep s = has ? e.program.steps[static_cast<size_t>(e.selected)] : ProgramStep{};
    const char* unit = e.program.celsius != 0 ? "\u00b0C" : "\u00b0F";
    // The field callbacks return at once while this is set. Without it, an event raised by one of
    // these calls could make ReadFields copy half-filled controls back into the step.
    e.filling = true;
    SetCtrlVal(panel, PROGRAM_KIND, s.kind);
    SetCtrlVal(panel, PROGRAM_TARGET, s.target);
    // The choice between rate and time is not stored in the step but derived from it: rate 0 with
    // 600 seconds means by time, rate 1 means by rate. ReadFields therefore has to keep the unused
    // one of the two at zero.
    const bool byTime = s.kind == STEP_RAMP && s.rate == 0.0f && s.seconds > 0.0;
    SetCtrlVal(panel, PROGRAM_RAMP_BY, byTime ? 1 : 0);
    SetCtrlVal(panel, PROGRAM_RATE, s.rate);
    SetCtrlVal(panel, PROGRAM_SECONDS, s.seconds);
    SetCtrlVal(panel, PROGRAM_BAND, s.band);
    SetCtrlVal(panel, PROGRAM_WAIT_STABLE, s.waitStable ? 1 : 0);
    SetCtrlVal(panel, PROGRAM_LOOP_FIRST, s.first);
    SetCtrlVal(panel, PROGRAM_LOOP_TIMES, s.times);
    SetCtrlVal(panel, PROGRAM_END_ACTION, s.endAction);
    SetCtrlAttribute(panel, PROGRAM_TARGET, ATTR_LABEL_TEXT, std::string("Target (") + unit + ")");
    SetCtrlAttribute(panel, PROGRAM_RATE, ATTR_LABEL_TEXT, std::string("Rate (") + unit + "/min)");
    e.filling = false;
    const int k = s.kind;
    Dim(PROGRAM_KIND, !has);
    Dim(PROGRAM_TARGET, !has || (k != STEP_STEP && k != STEP_RAMP));
    Dim(PROGRAM_RAMP_BY, !has || k != STEP_RAMP);
    // For a ramp exactly one of the rate and seconds fields is live, following byTime. The seconds
    // field does double duty: it is also a soak's length.
    Dim(PROGRAM_RATE, !has || k != STEP_RAMP || byTime);
    Dim(PROGRAM_SECONDS, !has || !(k == STEP_SOAK || (k == STEP_RAMP && byTime)));
    Dim(PROGRAM_BAND, !has || k != STEP_SOAK);
    Dim(PROGRAM_WAIT_STABLE, !has || k != STEP_SOAK);
    Dim(PROGRAM_LOOP_FIRST, !has || k != STEP_LOOP);
    Dim(PROGRAM_LOOP_TIMES, !has || k != STEP_LOOP);
    Dim(PROGRAM_END_ACTION, !has || k != STEP_END);
    Dim(PROGRAM_REMOVE, !has);
    // Up is dimmed on the first step and Down on the last, the same limits at which Move refuses
    // to act.
    Dim(PROGRAM_UP, !has || e.selected == 0);
    Dim(PROGRAM_DOWN, !has || e.selected + 1 >= static_cast<int>(e.program.steps.size()));
}

void FillList()
{
    Editor& e = State();
    // Refilling moves the list's selection; that is no choice of the
    // operator's.
    e.filling = true;
    ClearListCtrl(e.panel, PROGRAM_STEPS);
    // Items are appended in program order, so an item's index equals its step's index.
    // ProgramStepsCB relies on this when it takes the list index as the selected step.
    for (int i = 0; i < static_cast<int>(e.program.steps.size()); ++i)
        InsertListItem(e.panel, PROGRAM_STEPS, -1, RowText(e.program, i), i);
    if (e.selected >= 0)
        SetCtrlIndex(e.panel, PROGRAM_STEPS, e.selected);
    e.filling = false;
}

// The planned setpoint at time t of a plan's corner points.
float PlanAt(const std::vector<PlanPoint>& plan, double t)
{
    // Finds the first corner at or after t and interpolates from the one before it. With corners
    // (60 s, 25) and (660 s, 95), t = 360 is halfway: 25 + 70 * 300 / 600 = 60.
    for (size_t i = 1; i < plan.size(); ++i) {
        if (plan[i].t < t)
            continue;
        const PlanPoint& a = plan[i - 1];
        const PlanPoint& b = plan[i];
        // Two corners at the same time are a jump, and taking the later one avoids a division by
        // zero. With the times in order this can only happen at i = 1, because for a larger i the
        // corner before is known to be earlier than t.
        if (b.t <= a.t)
            return b.setpoint;
        return static_cast<float>(a.setpoint +
                                  (b.setpoint - a.setpoint) * ((t - a.t) / (b.t - a.t)));
    }
    // Past the last corner the setpoint stays at its final value.
    return plan.empty() ? 0.0f : plan.back().setpoint;
}

void Plot(double total)
{
    Editor& e = State();
    const int panel = e.panel;
    const std::vector<PlanPoint> plan = PlannedSetpoints(e.program, StartSetpoint(), 5000);
    // The old curve and labels go before the early return below, so a program without a plan or
    // duration leaves an empty plot and not the previous one.
    ClearStripChart(panel, PROGRAM_PLOT);
    DeleteAxisItem(panel, PROGRAM_PLOT, VAL_XAXIS, -1, -1);
    if (plan.empty() || !(total > 0.0))
        return;
    float lo = plan.front().setpoint;
    float hi = lo;
    for (const PlanPoint& p : plan) {
        lo = std::min(lo, p.setpoint);
        hi = std::max(hi, p.setpoint);
    }
    // The margin is a tenth of the span but at least 2 degrees, so a flat plan still gets an axis
    // with some height: a constant 50 is drawn from 48 to 52, and a plan from 25 to 95 from 18 to
    // 102.
    const double margin = std::max(2.0, (hi - lo) * 0.1);
    SetAxisScalingMode(panel, PROGRAM_PLOT, VAL_LEFT_YAXIS, VAL_MANUAL, std::floor(lo - margin),
                       std::ceil(hi + margin));
    // Dividing by PLOT_POINTS - 1 puts the first sample at 0 and the last exactly at total. A plan
    // of 2400 s is sampled every 10 s.
    for (int k = 0; k < PLOT_POINTS; ++k) {
        const float v = PlanAt(plan, total * k / (PLOT_POINTS - 1));
        PlotStripChart(panel, PROGRAM_PLOT, std::span<const float>(&v, 1));
    }
    // Seven labels including both ends, placed by point number and not by time: points 0, 40, 80
    // and so on to 240. For a plan of 3600 s they are 600 s apart.
    for (int k = 0; k <= PLOT_LABELS; ++k)
        InsertAxisItem(panel, PROGRAM_PLOT, VAL_XAXIS, -1, DurationText(total * k / PLOT_LABELS),
                       (PLOT_POINTS - 1) * static_cast<double>(k) / PLOT_LABELS);
    SetCtrlAttribute(panel, PROGRAM_PLOT, ATTR_YNAME,
                     std::string("Setpoint (") +
                         (e.program.celsius != 0 ? "\u00b0C)" : "\u00b0F)"));
}

// The step's fields into the program, as the kind of step wants them.
void ReadFields(int control)
{
    Editor& e = State();
    if (e.selected < 0 || e.selected >= static_cast<int>(e.program.steps.size()))
        return;
    // A reference into the program, so the GetCtrlVal calls below that are given a member of s
    // write straight into the step.
    ProgramStep& s = e.program.steps[static_cast<size_t>(e.selected)];
    const int panel = e.panel;
    int kind = s.kind;
    GetCtrlVal(panel, PROGRAM_KIND, kind);
    // The other controls still show the old kind's values, so this branch returns before any of
    // them is read; ProgramFieldCB then refills them from the fresh step.
    if (control == PROGRAM_KIND && kind != s.kind) {
        // A new kind starts from its own defaults, the target kept.
        ProgramStep fresh;
        fresh.kind = kind;
        fresh.target = s.target;
        fresh.seconds = kind == STEP_SOAK ? 600.0 : 0.0;
        fresh.rate = kind == STEP_RAMP ? 1.0f : 0.0f;
        fresh.first = 1;
        // Steps are numbered from 1 in first and last but selected counts from 0, so the index of
        // the loop is also the number of the step before it: a loop at index 3 is step 4 and
        // repeats up to step 3.
        fresh.last = e.selected;
        fresh.times = 2;
        s = fresh;
        return;
    }
    int byTime = 0;
    GetCtrlVal(panel, PROGRAM_RAMP_BY, byTime);
    GetCtrlVal(panel, PROGRAM_TARGET, s.target);
    // Read into locals first, because a ramp keeps only one of the two and which one depends on
    // byTime.
    double seconds = s.seconds;
    float rate = s.rate;
    GetCtrlVal(panel, PROGRAM_SECONDS, seconds);
    GetCtrlVal(panel, PROGRAM_RATE, rate);
    if (s.kind == STEP_RAMP) {
        // The field just switched to holds 0, as the step kept only the other value. Without a
        // nonzero start, a switch to time would leave rate and seconds both 0, and FillFields
        // would show the ramp as by rate again.
        if (control == PROGRAM_RAMP_BY) {
            // Switched: the other way of giving the same ramp, roughly.
            s.rate = byTime != 0 ? 0.0f : 1.0f;
            s.seconds = byTime != 0 ? 600.0 : 0.0;
        } else {
            // The value not in use is cleared so that the step states one way only; a rate above 0
            // would otherwise take precedence over the time in RowText and FillFields.
            s.rate = byTime != 0 ? 0.0f : rate;
            s.seconds = byTime != 0 ? seconds : 0.0;
        }
    } else {
        s.seconds = seconds;
    }
    GetCtrlVal(panel, PROGRAM_BAND, s.band);
    int wait = 0;
    GetCtrlVal(panel, PROGRAM_WAIT_STABLE, wait);
    s.waitStable = wait != 0;
    GetCtrlVal(panel, PROGRAM_LOOP_FIRST, s.first);
    GetCtrlVal(panel, PROGRAM_LOOP_TIMES, s.times);
    if (s.kind == STEP_LOOP)
        s.last = e.selected;  // the steps just before the loop
    GetCtrlVal(panel, PROGRAM_END_ACTION, s.endAction);
}

// Takes all the header's fields at once, whichever of them changed, and dims the standby
// temperature to match its check box.
void ReadHeader()
{
    Editor& e = State();
    GetCtrlVal(e.panel, PROGRAM_NAME, e.program.name);
    int has = 0;
    GetCtrlVal(e.panel, PROGRAM_HAS_STANDBY, has);
    float standby = 25.0f;
    GetCtrlVal(e.panel, PROGRAM_STANDBY, standby);
    // NaN is how the program says it has no standby temperature; FillAll tests for it with isnan.
    // The number typed is not kept once the box is cleared.
    e.program.standby = has != 0 ? standby : std::numeric_limits<float>::quiet_NaN();
    int aborts = 0;
    GetCtrlVal(e.panel, PROGRAM_ALARM_ABORTS, aborts);
    e.program.alarmAborts = aborts != 0;
    Dim(PROGRAM_STANDBY, has == 0);
}

}  // namespace

// The single editor is created on the first call and lives until the program exits, so references
// to it stay valid across callbacks.
Editor& State()
{
    static Editor editor;
    return editor;
}

TempProgram NewProgram()
{
    TempProgram p;
    p.name = "New program";
    p.celsius = programState.tempUnit.load() != 0 ? 1 : 0;
    ProgramStep step;
    step.kind = STEP_STEP;
    // The same temperature in either unit: 30 * 1.8 + 32 = 86.
    step.target = p.celsius != 0 ? 30.0f : 86.0f;
    ProgramStep soak;
    soak.kind = STEP_SOAK;
    soak.seconds = 600.0;
    p.steps = {step, soak};
    return p;
}

// Works from the program held in State and not from the controls, so callbacks have to read the
// controls into it first. It needs a loaded panel.
void Recheck()
{
    Editor& e = State();
    std::string message;
    const bool good = ValidateProgram(e.program, &message) == PROGRAM_OK;
    SetCtrlVal(e.panel, PROGRAM_CHECK, good ? std::string("The program is fine.") : message);
    SetCtrlAttribute(e.panel, PROGRAM_CHECK, ATTR_TEXT_COLOR, good ? COLOR_GOOD : COLOR_BAD);
    // The same total goes into the text and to Plot, so the time axis ends at the duration shown.
    const double total = PlannedProgramSeconds(e.program, StartSetpoint());
    SetCtrlVal(e.panel, PROGRAM_TOTAL,
               "Planned duration: " + DurationText(total) + " from " +
                   Deg(StartSetpoint(), e.program.celsius) +
                   " (at least: a soak waits while the block is outside its band)");
    Plot(total);
    UpdateCommands();
}

// Brings the selection back into range before anything is drawn. Removing the last of three steps
// leaves selected at 2, which becomes 1; an empty program gives -1; a program with steps but no
// selection gets its first one.
void FillAll()
{
    Editor& e = State();
    if (e.selected >= static_cast<int>(e.program.steps.size()))
        e.selected = static_cast<int>(e.program.steps.size()) - 1;
    if (e.selected < 0 && !e.program.steps.empty())
        e.selected = 0;
    e.filling = true;
    SetCtrlVal(e.panel, PROGRAM_NAME, e.program.name);
    SetCtrlVal(e.panel, PROGRAM_UNIT, static_cast<int>(e.program.celsius));
    const bool hasStandby = !std::isnan(e.program.standby);
    SetCtrlVal(e.panel, PROGRAM_HAS_STANDBY, hasStandby ? 1 : 0);
    // The control gets a real number even when the program has no standby temperature, since NaN
    // is only the program's own mark.
    SetCtrlVal(e.panel, PROGRAM_STANDBY, hasStandby ? e.program.standby : 25.0f);
    SetCtrlVal(e.panel, PROGRAM_ALARM_ABORTS, e.program.alarmAborts ? 1 : 0);
    Dim(PROGRAM_STANDBY, !hasStandby);
    // Cleared here because FillList and FillFields each set the flag and clear it at their end, so
    // one flag held across both would not last anyway.
    e.filling = false;
    FillList();
    FillFields();
    Recheck();
}

}  // namespace progedit

using namespace progedit;

const TempProgram& EditedProgram() { return State().program; }

// Works without a window too: the program is only stored then, and OpenProgramEditor keeps it when
// it has steps and fills the window from it.
void SetEditedProgram(const TempProgram& program)
{
    State().program = program;
    State().selected = program.steps.empty() ? -1 : 0;
    if (State().panel > 0)
        FillAll();
}

int ProgramEditorPanel() { return State().panel; }

int ProgramNameCB(int, int, int event, void*, int, int)
{
    if ((event == EVENT_COMMIT || event == EVENT_VAL_CHANGED) && !State().filling) {
        ReadHeader();
        Recheck();
    }
    return 0;
}

// Does the same as ProgramNameCB, since ReadHeader takes the name, the standby temperature and the
// alarm choice together.
int ProgramStandbyCB(int, int, int event, void*, int, int)
{
    if ((event == EVENT_COMMIT || event == EVENT_VAL_CHANGED) && !State().filling) {
        ReadHeader();
        Recheck();
    }
    return 0;
}

int ProgramUnitCB(int panel, int, int event, void*, int, int)
{
    if ((event != EVENT_COMMIT && event != EVENT_VAL_CHANGED) || State().filling)
        return 0;
    int unit = 1;
    GetCtrlVal(panel, PROGRAM_UNIT, unit);
    // The same temperatures in the other unit, by the unit-change formulas.
    State().program = ConvertProgram(State().program, unit != 0 ? 1 : 0);
    FillAll();
    return 0;
}

int ProgramStepsCB(int panel, int, int event, void*, int, int)
{
    if ((event != EVENT_COMMIT && event != EVENT_VAL_CHANGED) || State().filling)
        return 0;
    int index = -1;
    GetCtrlIndex(panel, PROGRAM_STEPS, index);
    // Selecting the row already shown changes nothing, so the fields are left as they are.
    if (index == State().selected)
        return 0;
    State().selected = index;
    // Only the selection changed, not the program, so neither the rows nor the check and plot need
    // refreshing.
    FillFields();
    return 0;
}

int ProgramFieldCB(int, int control, int event, void*, int, int)
{
    if ((event != EVENT_COMMIT && event != EVENT_VAL_CHANGED) || State().filling)
        return 0;
    // The order matters: ReadFields updates the program, and the three calls after it show that
    // program again. FillFields has to follow because a new kind changes both the values and which
    // fields are live.
    ReadFields(control);
    FillList();
    FillFields();
    Recheck();
    return 0;
}

int ProgramAddCB(int panel, int, int event, void*, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    Editor& e = State();
    if (e.program.steps.size() >= static_cast<size_t>(PROGRAM_MAX_STEPS))
        return 0;
    // A soak after a step or ramp, a step after anything else: the usual
    // shape of a program.
    ProgramStep s;
    const bool afterTarget =
        e.selected >= 0 && (e.program.steps[static_cast<size_t>(e.selected)].kind == STEP_STEP ||
                            e.program.steps[static_cast<size_t>(e.selected)].kind == STEP_RAMP);
    s.kind = afterTarget ? STEP_SOAK : STEP_STEP;
    s.seconds = afterTarget ? 600.0 : 0.0;
    // The target is copied even for a soak, so that it is there if the operator later turns the
    // soak into a step or ramp.
    s.target = e.selected >= 0 ? e.program.steps[static_cast<size_t>(e.selected)].target : 25.0f;
    // A selected step with target 0 offers nothing useful to copy, so the new step starts from 25
    // C or its equal, 77 F.
    if (!afterTarget && s.target == 0.0f)
        s.target = e.program.celsius != 0 ? 25.0f : 77.0f;
    // The new step goes right after the selected one; with no selection, -1 + 1 = 0 puts it at the
    // front.
    const int at = e.selected + 1;
    e.program.steps.insert(e.program.steps.begin() + at, s);
    e.selected = at;
    FillAll();
    SetActiveCtrl(panel, PROGRAM_KIND);
    return 0;
}

int ProgramRemoveCB(int, int, int event, void*, int, int)
{
    Editor& e = State();
    if (event != EVENT_COMMIT || e.selected < 0 ||
        e.selected >= static_cast<int>(e.program.steps.size()))
        return 0;
    e.program.steps.erase(e.program.steps.begin() + e.selected);
    // The selection keeps its index and so lands on the step that followed the removed one;
    // FillAll moves it back when the last step was removed.
    FillAll();
    return 0;
}

namespace {

// Swaps the selected step with its neighbour, and the selection follows it, so pressing the button
// again carries the same step further. At either end of the list nothing happens.
void Move(int by)
{
    Editor& e = State();
    const int to = e.selected + by;
    if (e.selected < 0 || to < 0 || to >= static_cast<int>(e.program.steps.size()))
        return;
    std::swap(e.program.steps[static_cast<size_t>(e.selected)],
              e.program.steps[static_cast<size_t>(to)]);
    e.selected = to;
    FillAll();
}

}  // namespace

int ProgramUpCB(int, int, int event, void*, int, int)
{
    if (event == EVENT_COMMIT)
        Move(-1);
    return 0;
}

int ProgramDownCB(int, int, int event, void*, int, int)
{
    if (event == EVENT_COMMIT)
        Move(1);
    return 0;
}
