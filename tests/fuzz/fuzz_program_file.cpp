// ParseProgramText on any bytes. Besides staying inside its input (a heap
// block of exactly its size, so a read past it is an AddressSanitizer
// report) and within its nesting bound, the reader is held to its contract:
//  - a text it accepts is a program that passes ValidateProgram, so no
//    file can hand the engine a target outside the unit's limits;
//  - a refused text leaves the program untouched and says why, naming a
//    line that exists in the text;
//  - an accepted program written back by FormatProgramText reads back as
//    the same program, and the text written is the same the second time;
//  - the engine starts on it and runs a few readings without trouble.
// The process runs under a decimal-comma locale when one is installed, so a
// reader or writer that follows the user's locale is caught as well.
#include "program/engine.h"
#include "program/program_file.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Fail(const char* what, std::string_view text)
{
    std::fprintf(stderr, "fuzz_program_file: %s; input (%zu bytes):\n%.*s\n", what, text.size(),
                 static_cast<int>(std::min<size_t>(text.size(), 2000)), text.data());
    std::abort();
}

bool SameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool Same(const TempProgram& a, const TempProgram& b)
{
    if (a.name != b.name || a.celsius != b.celsius || a.alarmAborts != b.alarmAborts ||
        !SameFloat(a.standby, b.standby) || a.steps.size() != b.steps.size())
        return false;
    for (size_t i = 0; i < a.steps.size(); ++i) {
        const ProgramStep& x = a.steps[i];
        const ProgramStep& y = b.steps[i];
        if (x.kind != y.kind || x.target != y.target || x.rate != y.rate ||
            x.seconds != y.seconds || x.band != y.band || x.waitStable != y.waitStable ||
            x.first != y.first || x.last != y.last || x.times != y.times ||
            x.endAction != y.endAction)
            return false;
    }
    return true;
}

int LinesIn(std::string_view text)
{
    return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TempProgram program;
    program.name = "untouched";
    std::string message;
    const int rc = ParseProgramText(text, program, &message);
    if (rc != 0) {
        if (program.name != "untouched" || !program.steps.empty())
            Fail("a refused text changed the program", text);
        int line = 0;
        if (std::sscanf(message.c_str(), "line %d", &line) != 1 &&
            message.find("larger than") == std::string::npos)
            Fail("a refusal that names no line", text);
        if (line < 0 || line > LinesIn(text))
            Fail("a refusal that names a line the text does not have", text);
        return 0;
    }
    if (ValidateProgram(program, nullptr) != PROGRAM_OK)
        Fail("accepted a program that does not pass the checks", text);

    const std::string written = FormatProgramText(program);
    TempProgram back;
    if (ParseProgramText(written, back, &message) != 0)
        Fail(("the text written for it is refused: " + message).c_str(), text);
    if (!Same(program, back))
        Fail("the program written and read back is another one", text);
    if (FormatProgramText(back) != written)
        Fail("writing it again gives another text", text);

    ProgramRun run;
    ProgramOutput out;
    const uint8_t unit = program.celsius;
    if (StartProgramRun(run, program, ProgramRunConfig{}, 0.0, 25.0f, unit, out, nullptr) != 0)
        Fail("the engine refused a program the file accepted", text);
    float sv = 25.0f;
    for (int i = 1; i <= 50 && ProgramRunActive(run); ++i) {
        if (out.write) {
            if (!(out.setpoint >= UnitLowest(unit) && out.setpoint <= UnitHighest(unit)))
                Fail("the engine sent a setpoint outside the unit's limits", text);
            sv = out.setpoint;
            ProgramWriteDone(run, out.setpoint, true);
        }
        ProgramReading r;
        r.t = i * 60.0;
        r.ok = true;
        r.setValue = sv;
        r.processValue = sv;
        r.celsius = unit;
        out = FeedProgramRun(run, r);
    }
    return 0;
}
