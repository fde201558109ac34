// The program file: what is refused and with which line or field, the
// round trip (also under a decimal-comma locale), and the examples shipped.
#include "program/json.h"
#include "program/program_file.h"
#include "tests/common/fixtures.h"
#include "tests/program/engine_fixture.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>

namespace {

using namespace enginetest;

std::string FileWith(const std::string& steps, const std::string& extra = "")
{
    return "{\n"
           "  \"format\": \"rx7300-program\",\n"
           "  \"version\": 1,\n"
           "  \"name\": \"t\",\n"
           "  \"unit\": \"C\",\n" +
           extra +
           "  \"steps\": [\n" + steps +
           "\n  ]\n"
           "}\n";
}

// A text that must be refused, with the code and the beginning of the message. The code may come
// from reading the file or from validating the program it describes.
struct RefusedFile {
    const char* name;
    std::string text;
    int code;
    const char* message;
};

TEST(ProgramFileTest, DamagedOrForeignFilesAreRefusedNamingTheLineOrField)
{
    const std::vector<RefusedFile> cases = {
        {"empty", "", PROGRAM_FILE_ERR_SYNTAX, "line 1: the text ends where a value should be"},
        {"cut short", FileWith("    {\"kind\": \"step\", \"target\": 40}").substr(0, 120),
         PROGRAM_FILE_ERR_SYNTAX, "line 7: "},
        {"missing comma", FileWith("    {\"kind\": \"step\" \"target\": 40}"), PROGRAM_FILE_ERR_SYNTAX,
         "line 7: expected ',' or '}' after a value"},
        {"decimal comma", FileWith("    {\"kind\": \"step\", \"target\": 40,5}"),
         PROGRAM_FILE_ERR_SYNTAX, "line 7: a number with a decimal comma"},
        {"name twice", FileWith("    {\"kind\": \"step\", \"target\": 40, \"target\": 41}"),
         PROGRAM_FILE_ERR_SYNTAX, "line 7: \"target\" is given twice"},
        {"binary", std::string("\x7f" "ELF\x02\x01\x01", 7), PROGRAM_FILE_ERR_SYNTAX, "line 1: "},
        {"another program's JSON", "{\"panels\": [{\"id\": 1}]}", PROGRAM_FILE_ERR_FOREIGN,
         "line 1, format: not a temperature program file"},
        {"a list", "[1, 2]", PROGRAM_FILE_ERR_FOREIGN, "line 1, format: not a temperature program file"},
        {"newer schema", "{\"format\": \"rx7300-program\",\n\"version\": 2}", PROGRAM_FILE_ERR_VERSION,
         "line 2, version: the file is of schema version 2; this program reads version 1"},
        {"unknown field", FileWith("    {\"kind\": \"ramp\", \"target\": 40, \"rat\": 2}"),
         PROGRAM_FILE_ERR_FIELD, "line 7, steps[1].rat: a field this program does not know"},
        {"unknown top field", FileWith("    {\"kind\": \"step\", \"target\": 40}", "  \"colour\": 1,\n"),
         PROGRAM_FILE_ERR_FIELD, "line 6, colour: a field this program does not know"},
        {"text for a number", FileWith("    {\"kind\": \"step\", \"target\": \"40\"}"),
         PROGRAM_FILE_ERR_FIELD, "line 7, steps[1].target: a number is needed, not a string"},
        {"missing target", FileWith("    {\"kind\": \"step\"}"), PROGRAM_FILE_ERR_FIELD,
         "line 7, steps[1].target: missing"},
        {"unknown kind",
         FileWith("    {\"kind\": \"step\", \"target\": 40},\n    {\"kind\": \"hold\", \"target\": 40}"),
         PROGRAM_FILE_ERR_FIELD, "line 8, steps[2].kind: \"hold\" is no kind of step"},
        {"ramp with both", FileWith("    {\"kind\": \"ramp\", \"target\": 40, \"rate\": 2, \"seconds\": 60}"),
         PROGRAM_FILE_ERR_FIELD, "line 7, steps[1]: a ramp has a \"rate\" or \"seconds\""},
        {"fractional loop count",
         FileWith("    {\"kind\": \"step\", \"target\": 40},\n    {\"kind\": \"loop\", \"first\": 1, "
                  "\"last\": 1, \"times\": 2.5}"),
         PROGRAM_FILE_ERR_FIELD, "line 8, steps[2].times: a whole number is needed"},
        {"unit", "{\"format\": \"rx7300-program\", \"version\": 1, \"name\": \"t\", \"unit\": \"K\", "
                 "\"steps\": []}",
         PROGRAM_FILE_ERR_FIELD, "line 1, unit: \"K\" is neither \"C\" nor \"F\""},
        {"target out of range",
         FileWith("    {\"kind\": \"step\", \"target\": 40},\n    {\"kind\": \"soak\", \"seconds\": 60},\n"
                  "    {\"kind\": \"ramp\", \"target\": 130, \"rate\": 2}"),
         PROGRAM_ERR_TARGET,
         "line 9: Step 3 (ramp): the target 130.0 \u00b0C is above the highest setpoint, 125.0 \u00b0C."},
        {"standby out of range", FileWith("    {\"kind\": \"step\", \"target\": 40}", "  \"standby\": -20,\n"),
         PROGRAM_ERR_STANDBY, "line 6: The standby temperature -20.0 \u00b0C is below"},
        {"no steps", FileWith(""), PROGRAM_ERR_EMPTY, "line 6: The program has no steps."},
    };
    for (const RefusedFile& c : cases) {
        // A fresh program for each case, with contents no case would produce, so that a partly
        // loaded file shows up.
        TempProgram p = Program({StepTo(33.0f)});
        p.name = "kept";
        std::string message;
        EXPECT_EQ(ParseProgramText(c.text, p, &message), c.code) << c.name << ": " << message;
        // rfind with position 0 matches only at the start, so the line number has to open the
        // message; the rest of the wording is left free.
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.name << ": " << message;
        EXPECT_EQ(p.name, "kept") << c.name << ": nothing is loaded";
        ASSERT_EQ(p.steps.size(), 1u) << c.name;
    }
}

// One program with every kind of step and values such as 0.37 that have no exact binary form. It
// must be valid: the loop at step 6 repeats steps 2 to 5 just before it, and the standby end needs
// `standby`.
TempProgram EveryKind()
{
    TempProgram p = Program({StepTo(-7.3f), RampAt(124.9f, 0.37f), Soak(1800.5, 0.45f, true),
                             RampOver(12.25f, 600.0), Soak(30.0), Loop(2, 5, 7), End(END_STANDBY)});
    // A quote, a backslash and a character outside ASCII test the escaping both ways.
    p.name = "Every kind \"quoted\", \\ and \u00b0";
    p.standby = 22.2f;
    p.alarmAborts = true;
    return p;
}

// Values are compared exactly, without a tolerance, because the text has to give back the same
// floats.
void ExpectSamePrograms(const TempProgram& a, const TempProgram& b)
{
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.celsius, b.celsius);
    EXPECT_EQ(a.alarmAborts, b.alarmAborts);
    // A program without a standby temperature holds NaN, which is not equal to itself, so the
    // second half accepts two programs that both have none.
    EXPECT_TRUE(a.standby == b.standby || (std::isnan(a.standby) && std::isnan(b.standby)));
    // Must stop here on a mismatch, since the loop indexes both lists with the size of `a`.
    ASSERT_EQ(a.steps.size(), b.steps.size());
    for (size_t i = 0; i < a.steps.size(); ++i) {
        const ProgramStep& x = a.steps[i];
        const ProgramStep& y = b.steps[i];
        EXPECT_EQ(x.kind, y.kind) << i;
        EXPECT_EQ(x.target, y.target) << i;
        EXPECT_EQ(x.rate, y.rate) << i;
        EXPECT_EQ(x.seconds, y.seconds) << i;
        EXPECT_EQ(x.band, y.band) << i;
        EXPECT_EQ(x.waitStable, y.waitStable) << i;
        EXPECT_EQ(x.first, y.first) << i;
        EXPECT_EQ(x.last, y.last) << i;
        EXPECT_EQ(x.times, y.times) << i;
        EXPECT_EQ(x.endAction, y.endAction) << i;
    }
}

// The C library's numbers follow LC_NUMERIC; under de_DE printf writes
// "0,45". The file must not.
class CommaLocale {
public:
    // Saves the current locale before switching. The locale belongs to the whole process, so it
    // must be put back for the tests that follow.
    CommaLocale()
    {
        // With a null locale setlocale only asks for the current one. The returned string can be
        // overwritten by the next call, so it is copied before the switch.
        const char* old = std::setlocale(LC_ALL, nullptr);
        before_ = old != nullptr ? old : "C";
        // A null result means the locale is not installed and nothing was changed; the test then
        // has to stop, as it would prove nothing.
        ok_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    // Runs also when an ASSERT leaves the test early, so a failure does not leave the comma locale
    // behind.
    ~CommaLocale() { std::setlocale(LC_ALL, before_.c_str()); }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;
    bool ok() const { return ok_; }

private:
    std::string before_;
    bool ok_ = false;
};

TEST(ProgramFileTest, RoundTripKeepsEveryFieldAlsoUnderADecimalCommaLocale)
{
    const TempProgram p = EveryKind();
    ASSERT_EQ(ValidateProgram(p, nullptr), PROGRAM_OK);
    // Written before the switch, as the reference for the text made under the comma locale.
    const std::string plain = FormatProgramText(p);
    {
        const CommaLocale comma;
        ASSERT_TRUE(comma.ok()) << "de_DE.UTF-8 is not installed";
        char probe[16];
        // Shows that printf really writes a comma now. Without this check the comparison below
        // could pass with no change of locale at all.
        std::snprintf(probe, sizeof probe, "%.2f", 0.45);
        ASSERT_STREQ(probe, "0,45") << "the locale has no decimal comma";

        const std::string text = FormatProgramText(p);
        EXPECT_EQ(text, plain) << "the text does not depend on the locale";
        // The shortest form is expected, not the tail a float of 0.45 shows when printed with all
        // its digits.
        EXPECT_NE(text.find("\"band\": 0.45"), std::string::npos) << text;
        TempProgram back;
        std::string message;
        // Reading is tested inside the same scope, because parsing a number can depend on the
        // locale just as writing it does.
        ASSERT_EQ(ParseProgramText(text, back, &message), 0) << message;
        ExpectSamePrograms(back, p);
    }
    // One step a line, as the file's errors count them.
    EXPECT_NE(plain.find("\n    {\"kind\": \"ramp\", \"target\": 124.9, \"rate\": 0.37},\n"),
              std::string::npos)
        << plain;
}

TEST(ProgramFileTest, ShippedExamplesLoadAndRun)
{
    const std::filesystem::path folder = std::filesystem::path(RX_SOURCE_DIR) / "assets/programs";
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string path = entry.path().string();
        // Other files may lie in the folder; those without the program suffix are not counted.
        if (!path.ends_with(PROGRAM_FILE_SUFFIX))
            continue;
        ++count;
        TempProgram p;
        std::string message;
        ASSERT_EQ(ParseProgramText(testutil::ReadFileBytes(path), p, &message), 0)
            << path << ": " << message;
        // Written back, an example reads the same.
        TempProgram again;
        ASSERT_EQ(ParseProgramText(FormatProgramText(p), again, &message), 0) << message;
        ExpectSamePrograms(again, p);
        Block b;
        ASSERT_EQ(b.Start(p), PROGRAM_OK) << path;
        // A week is only a bound; a run still active then fails the check for RUN_FINISHED.
        b.RunFor(7 * 24 * 3600.0);
        EXPECT_EQ(b.run.state, RUN_FINISHED) << path;
        // The plan starts from 25, Block's initial set value. The slack of 2 % and a minute covers
        // the readings the engine spends between steps.
        EXPECT_NEAR(b.endedAt, PlannedProgramSeconds(p, 25.0f), 0.02 * b.endedAt + 60) << path;
    }
    // An empty folder would otherwise pass, as the loop would check nothing.
    EXPECT_GE(count, 3);
}

TEST(JsonTest, StringsNumbersAndNestingAsTheGrammarSays)
{
    JsonValue v;
    std::string error;
    // Covers a negative number with an exponent, -0.5e2 = -50, and a surrogate pair: d83d and de00
    // together are the one character U+1F600, which takes four bytes in UTF-8.
    ASSERT_EQ(ParseJson("{\"a\": [true, false, null, -0.5e2, \"\\u00b0\\ud83d\\ude00\\n\"]}", v, &error),
              0)
        << error;
    const JsonValue* a = JsonMember(v, "a");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->items.size(), 5u);
    EXPECT_EQ(a->items[3].number, -50.0);
    EXPECT_EQ(a->items[4].text, "\u00b0\xF0\x9F\x98\x80\n");
    // A list of two numbers is no decimal comma.
    ASSERT_EQ(ParseJson("[25,5]", v, &error), 0) << error;

    for (const char* bad : {"01", "1.", "-", "1e", "\"\\x\"", "\"\\ud800\"", "[1,]", "{\"a\" 1}", "tru",
                            "\"a\nb\"", "{} {}", "\"\\u-0b0\"", "\"\\u+0b0\"", "\"\\u 0b0\"",
                            "\"\\u00b\""})
        EXPECT_NE(ParseJson(bad, v, &error), 0) << bad;
    // One bracket more than the limit. The brackets are never closed, so the message is checked as
    // well, to tell the depth limit from a text that simply ends.
    EXPECT_NE(ParseJson(std::string(JSON_MAX_DEPTH + 1, '['), v, &error), 0);
    EXPECT_NE(error.find("nested too deep"), std::string::npos) << error;
    EXPECT_EQ(JsonQuoted("a\"b\\c\x01"), "\"a\\\"b\\\\c\\u0001\"");
}

}  // namespace
