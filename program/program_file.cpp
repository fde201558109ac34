/*
 * Turns a temperature program into JSON text and back. Reading goes in stages: the JSON is parsed,
 * the format and version are checked, then the root's fields and each step are read into a local
 * program, which must pass ValidateProgram before it reaches the caller. The reading helpers share
 * one Context, which keeps the first failure's code and message, so a helper that returns false or
 * null has already reported why. Writing makes no checks of its own and leaves out optional values
 * that the reader would fill in by default.
 */
#include "program/program_file.h"

#include "program/json.h"

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace {

// Carries the caller's message string, which may be null, and the first failure's code through the
// reading helpers. A code of 0 means nothing has failed yet.
struct Context {
    std::string* message;
    int code = 0;

    bool Fail(int rc, int line, const std::string& where, const std::string& what)
    {
        if (code == 0) {
            code = rc;
            if (message != nullptr)
                *message = "line " + std::to_string(line) + (where.empty() ? "" : ", " + where) +
                           ": " + what;
        }
        return false;
    }
};

// Refuses a field outside the known list instead of passing over it. A misspelled optional field
// such as "band" would otherwise silently leave the step at its default. It relies on names[i] and
// items[i] describing the same member, and reports the line of that member's value.
bool Only(Context& ctx, const JsonValue& object, const std::string& where,
          std::initializer_list<const char*> known)
{
    for (size_t i = 0; i < object.names.size(); ++i) {
        const std::string& name = object.names[i];
        bool ok = false;
        for (const char* k : known)
            ok = ok || name == k;
        if (!ok)
            return ctx.Fail(PROGRAM_FILE_ERR_FIELD, object.items[i].line,
                            where.empty() ? name : where + "." + name,
                            "a field this program does not know");
    }
    return true;
}

// Finds a member that must be present with the given type, or reports and returns null. A missing
// member has no line of its own, so the line of the enclosing object is given; a wrong type is
// reported at the value itself.
const JsonValue* Need(Context& ctx, const JsonValue& object, const std::string& where,
                      const char* name, int type)
{
    const JsonValue* v = JsonMember(object, name);
    const std::string field = where.empty() ? name : where + "." + name;
    if (v == nullptr) {
        ctx.Fail(PROGRAM_FILE_ERR_FIELD, object.line, field, "missing");
        return nullptr;
    }
    if (v->type != type) {
        ctx.Fail(PROGRAM_FILE_ERR_FIELD, v->line, field,
                 std::string(JsonTypeName(type)) + " is needed, not " + JsonTypeName(v->type));
        return nullptr;
    }
    return v;
}

// A number that a float holds (every temperature and rate).
bool Float(Context& ctx, const JsonValue& object, const std::string& where, const char* name,
           float& out)
{
    const JsonValue* v = Need(ctx, object, where, name, JSON_NUMBER);
    if (v == nullptr)
        return false;
    // Keeps the value far inside a float's range before the cast. This is only a coarse bound; the
    // setpoint limits of the unit are left to ValidateProgram.
    if (std::fabs(v->number) > 1e6)
        return ctx.Fail(PROGRAM_FILE_ERR_FIELD, v->line, where + "." + name, "far out of range");
    out = static_cast<float>(v->number);
    return true;
}

bool Whole(Context& ctx, const JsonValue& object, const std::string& where, const char* name,
           int& out)
{
    const JsonValue* v = Need(ctx, object, where, name, JSON_NUMBER);
    if (v == nullptr)
        return false;
    // 3 and 3.0 both pass, 2.5 does not. The bound of a million also keeps the cast to int below
    // defined, since converting a double that does not fit an int is undefined behaviour.
    if (v->number != std::floor(v->number) || std::fabs(v->number) > 1e6)
        return ctx.Fail(PROGRAM_FILE_ERR_FIELD, v->line, where + "." + name,
                        "a whole number is needed");
    out = static_cast<int>(v->number);
    return true;
}

// Reads one step by its kind, each kind accepting only its own fields. It checks form, not sense:
// whether a target, time or loop range is acceptable is decided later by ValidateProgram, once all
// the steps are there.
bool ReadStep(Context& ctx, const JsonValue& v, int index, ProgramStep& s)
{
    // Steps count from 1 in messages, so index 0 is shown as steps[1].
    const std::string where = "steps[" + std::to_string(index + 1) + "]";
    if (v.type != JSON_OBJECT)
        return ctx.Fail(PROGRAM_FILE_ERR_FIELD, v.line, where,
                        std::string("a step is an object, not ") + JsonTypeName(v.type));
    const JsonValue* kind = Need(ctx, v, where, "kind", JSON_STRING);
    if (kind == nullptr)
        return false;
    // Starts from the defaults, so an optional field absent from the file keeps its default: band
    // 0, no waiting for stability, an end that holds.
    s = ProgramStep{};
    s.kind = StepKindFromName(kind->text);
    switch (s.kind) {
    case STEP_STEP:
        return Only(ctx, v, where, {"kind", "target"}) && Float(ctx, v, where, "target", s.target);
    case STEP_RAMP: {
        if (!Only(ctx, v, where, {"kind", "target", "rate", "seconds"}) ||
            !Float(ctx, v, where, "target", s.target))
            return false;
        const bool rate = JsonMember(v, "rate") != nullptr;
        const bool seconds = JsonMember(v, "seconds") != nullptr;
        // Equal flags mean both fields are present or neither is, and both cases are refused.
        // Presence is what counts, not value: "rate": 0 is read as a rate and left to the later
        // validation.
        if (rate == seconds)
            return ctx.Fail(PROGRAM_FILE_ERR_FIELD, v.line, where,
                            "a ramp has a \"rate\" or \"seconds\", one of the two");
        if (rate)
            return Float(ctx, v, where, "rate", s.rate);
        const JsonValue* sec = Need(ctx, v, where, "seconds", JSON_NUMBER);
        if (sec == nullptr)
            return false;
        s.seconds = sec->number;
        return true;
    }
    case STEP_SOAK: {
        if (!Only(ctx, v, where, {"kind", "seconds", "band", "wait_stable"}))
            return false;
        const JsonValue* sec = Need(ctx, v, where, "seconds", JSON_NUMBER);
        if (sec == nullptr)
            return false;
        s.seconds = sec->number;
        if (JsonMember(v, "band") != nullptr && !Float(ctx, v, where, "band", s.band))
            return false;
        if (JsonMember(v, "wait_stable") != nullptr) {
            const JsonValue* w = Need(ctx, v, where, "wait_stable", JSON_BOOL);
            if (w == nullptr)
                return false;
            s.waitStable = w->boolean;
        }
        return true;
    }
    case STEP_LOOP:
        return Only(ctx, v, where, {"kind", "first", "last", "times"}) &&
               Whole(ctx, v, where, "first", s.first) && Whole(ctx, v, where, "last", s.last) &&
               Whole(ctx, v, where, "times", s.times);
    case STEP_END: {
        if (!Only(ctx, v, where, {"kind", "action"}))
            return false;
        if (JsonMember(v, "action") == nullptr)
            return true;
        const JsonValue* a = Need(ctx, v, where, "action", JSON_STRING);
        if (a == nullptr)
            return false;
        if (a->text == "hold")
            s.endAction = END_HOLD;
        else if (a->text == "standby")
            s.endAction = END_STANDBY;
        else
            return ctx.Fail(PROGRAM_FILE_ERR_FIELD, a->line, where + ".action",
                            "\"" + a->text + "\" is neither \"hold\" nor \"standby\"");
        return true;
    }
    // StepKindFromName gives 0 for a name it does not know, which matches no case above and ends
    // here.
    default:
        return ctx.Fail(PROGRAM_FILE_ERR_FIELD, kind->line, where + ".kind",
                        "\"" + kind->text +
                            "\" is no kind of step (step, ramp, soak, loop or end)");
    }
}

// The line to blame for a root field, falling back to the line of the root object when the file
// does not have that field.
int LineOf(const JsonValue& root, const char* name)
{
    const JsonValue* v = JsonMember(root, name);
    return v != nullptr ? v->line : root.line;
}

// Writes the shortest digits that read back to the same value, with a point whatever the locale.
// asFloat matters for values stored as float: 0.1f is written as 0.1, whereas its double form
// would come out as 0.10000000149011612.
void AppendNumber(std::string& out, double v, bool asFloat)
{
    char buf[64];
    const auto [end, ec] = asFloat ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v))
                                   : std::to_chars(buf, buf + sizeof buf, v);
    // JSON has no NaN or infinity: a value that is neither is written as
    // null, which the reader then refuses by its field's name.
    out += ec == std::errc() && std::isfinite(v) ? std::string(buf, end) : std::string("null");
}

// Begins with a comma, so the object must already hold a member; in a step that is "kind".
void AppendField(std::string& out, const char* name, double v, bool asFloat)
{
    out += ", \"";
    out += name;
    out += "\": ";
    AppendNumber(out, v, asFloat);
}

}  // namespace

// Returns 0, a file error, or the result of ValidateProgram. The caller's program is assigned only
// at the very end, so after any failure it is as it was before.
int ParseProgramText(std::string_view text, TempProgram& program, std::string* message)
{
    JsonValue root;
    std::string error;
    if (ParseJson(text, root, &error) != 0) {
        if (message != nullptr)
            *message = error;
        return PROGRAM_FILE_ERR_SYNTAX;
    }
    Context ctx{message};
    // A root that is not an object is treated like one without a format, so any other JSON is
    // reported as foreign rather than by a missing field.
    const JsonValue* format = root.type == JSON_OBJECT ? JsonMember(root, "format") : nullptr;
    if (format == nullptr || format->type != JSON_STRING || format->text != PROGRAM_FILE_FORMAT) {
        ctx.Fail(PROGRAM_FILE_ERR_FOREIGN, format != nullptr ? format->line : root.line, "format",
                 std::string("not a temperature program file (\"format\": \"") +
                     PROGRAM_FILE_FORMAT + "\" is missing)");
        return ctx.code;
    }
    // The version is settled before unknown fields are looked for. A file of another version that
    // has additional fields is thus refused for its version and not for the first field unknown
    // here.
    const JsonValue* version = Need(ctx, root, "", "version", JSON_NUMBER);
    if (version == nullptr)
        return ctx.code;
    if (version->number != PROGRAM_FILE_VERSION) {
        std::string shown;
        AppendNumber(shown, version->number, false);
        ctx.Fail(PROGRAM_FILE_ERR_VERSION, version->line, "version",
                 "the file is of schema version " + shown + "; this program reads version " +
                     std::to_string(PROGRAM_FILE_VERSION));
        return ctx.code;
    }
    if (!Only(ctx, root, "",
              {"format", "version", "name", "unit", "standby", "alarm_aborts", "steps"}))
        return ctx.code;

    TempProgram p;
    const JsonValue* name = Need(ctx, root, "", "name", JSON_STRING);
    const JsonValue* unit = name != nullptr ? Need(ctx, root, "", "unit", JSON_STRING) : nullptr;
    if (unit == nullptr)
        return ctx.code;
    p.name = name->text;
    if (unit->text != "C" && unit->text != "F") {
        ctx.Fail(PROGRAM_FILE_ERR_FIELD, unit->line, "unit",
                 "\"" + unit->text + "\" is neither \"C\" nor \"F\"");
        return ctx.code;
    }
    p.celsius = unit->text == "C" ? 1 : 0;
    // Standby may be absent or null; either way p.standby keeps its NaN, meaning the program names
    // none.
    if (const JsonValue* standby = JsonMember(root, "standby");
        standby != nullptr && standby->type != JSON_NULL &&
        !Float(ctx, root, "", "standby", p.standby))
        return ctx.code;
    if (JsonMember(root, "alarm_aborts") != nullptr) {
        const JsonValue* a = Need(ctx, root, "", "alarm_aborts", JSON_BOOL);
        if (a == nullptr)
            return ctx.code;
        p.alarmAborts = a->boolean;
    }
    const JsonValue* steps = Need(ctx, root, "", "steps", JSON_ARRAY);
    if (steps == nullptr)
        return ctx.code;
    // Checked ahead of the resize, so an overlong array is refused before any step is stored or
    // read.
    if (steps->items.size() > static_cast<size_t>(PROGRAM_MAX_STEPS)) {
        ctx.Fail(PROGRAM_ERR_TOO_MANY_STEPS, steps->line, "steps",
                 std::to_string(steps->items.size()) + " steps; at most " +
                     std::to_string(PROGRAM_MAX_STEPS) + " are allowed");
        return ctx.code;
    }
    p.steps.resize(steps->items.size());
    for (size_t i = 0; i < steps->items.size(); ++i)
        if (!ReadStep(ctx, steps->items[i], static_cast<int>(i), p.steps[i]))
            return ctx.code;

    // What the file says is read; whether it makes a program is the same
    // check as in the editor, at the line of the step it fails on.
    std::string why;
    const int rc = ValidateProgram(p, &why);
    if (rc != PROGRAM_OK) {
        int line = root.line;
        bool atStep = false;
        // ValidateProgram returns a code and a sentence but no index, so the steps are checked
        // again one by one to find the failing one. Its line is used only if the sentence begins
        // with "Step "; otherwise the fault belongs to the program as a whole and a root field's
        // line is chosen below.
        for (size_t i = 0; i < p.steps.size() && !atStep; ++i)
            if (ValidateProgramStep(p, static_cast<int>(i), nullptr) != PROGRAM_OK) {
                line = steps->items[i].line;
                atStep = why.rfind("Step ", 0) == 0;
            }
        if (!atStep)
            line = rc == PROGRAM_ERR_NAME ? LineOf(root, "name")
                   : rc == PROGRAM_ERR_STANDBY
                       ? LineOf(root, p.alarmAborts ? "alarm_aborts" : "standby")
                       : LineOf(root, "steps");
        if (message != nullptr)
            *message = "line " + std::to_string(line) + ": " + why;
        return rc;
    }
    // Reached only by a program that passed every check.
    program = std::move(p);
    return 0;
}

// Builds the text field by field in a fixed order. Nothing is validated here, so a program that
// ParseProgramText would refuse can still be written.
std::string FormatProgramText(const TempProgram& p)
{
    std::string out = "{\n  \"format\": ";
    out += JsonQuoted(PROGRAM_FILE_FORMAT);
    out += ",\n  \"version\": " + std::to_string(PROGRAM_FILE_VERSION);
    out += ",\n  \"name\": " + JsonQuoted(p.name);
    out += std::string(",\n  \"unit\": ") + (p.celsius != 0 ? "\"C\"" : "\"F\"");
    // NaN stands for no standby temperature; leaving the field out makes the reader arrive at NaN
    // again.
    if (!std::isnan(p.standby)) {
        out += ",\n  \"standby\": ";
        AppendNumber(out, p.standby, true);
    }
    out += std::string(",\n  \"alarm_aborts\": ") + (p.alarmAborts ? "true" : "false");
    out += ",\n  \"steps\": [";
    for (size_t i = 0; i < p.steps.size(); ++i) {
        const ProgramStep& s = p.steps[i];
        out += i == 0 ? "\n    {\"kind\": " : ",\n    {\"kind\": ";
        const char* kind = StepKindName(s.kind);
        // A kind without a name is written as "unknown" with no further fields.
        out += JsonQuoted(kind[0] != '\0' ? kind : "unknown");
        switch (s.kind) {
        case STEP_STEP: AppendField(out, "target", s.target, true); break;
        case STEP_RAMP:
            AppendField(out, "target", s.target, true);
            // Writes exactly one of the two fields, as the reader demands. Rate 0 with 600 seconds
            // gives "seconds": 600; a rate of 2 gives "rate": 2 whatever seconds holds; with both
            // at 0 the output is "rate": 0.
            if (s.rate != 0.0f || !(s.seconds > 0.0))
                AppendField(out, "rate", s.rate, true);
            else
                AppendField(out, "seconds", s.seconds, false);
            break;
        case STEP_SOAK:
            AppendField(out, "seconds", s.seconds, false);
            // Band 0 is the default and means the at-setpoint band in force when the run starts,
            // so it needs no field.
            if (s.band != 0.0f)
                AppendField(out, "band", s.band, true);
            if (s.waitStable)
                out += ", \"wait_stable\": true";
            break;
        case STEP_LOOP:
            // The counts are ints passed as doubles, which hold them exactly; 3 is written as 3,
            // without a decimal point.
            AppendField(out, "first", s.first, false);
            AppendField(out, "last", s.last, false);
            AppendField(out, "times", s.times, false);
            break;
        case STEP_END:
            out +=
                s.endAction == END_STANDBY ? ", \"action\": \"standby\"" : ", \"action\": \"hold\"";
            break;
        default: break;
        }
        out += "}";
    }
    // With no steps the bracket closes at once, giving "steps": [].
    out += p.steps.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}
