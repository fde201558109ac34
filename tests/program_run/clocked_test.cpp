// The engine on a clock the test owns, with the simulated controller on the
// line: every reading is a real exchange over the pseudo-terminal and every
// setpoint a real CMD_WRITE_SETPOINT frame, but the time between readings is
// whatever the test says, so hours of a program pass in seconds. The
// process value is put where the test wants it through the simulator's
// control FIFO.
#include "tests/program_run/run_fixture.h"

#include "link/commands.h"
#include "link/serial.h"
#include "link/values.h"

#include <array>
#include <charconv>

namespace runtest {
namespace {

class ClockedSim {
public:
    explicit ClockedSim(SimController& sim) : sim_(sim) {}

    int Start(const TempProgram& p)
    {
        ProgramOutput out;
        const Reading r = ReadValues();
        EXPECT_EQ(r.count, 2);
        sv = r.setValue;
        const int rc =
            StartProgramRun(run, p, ProgramRunConfig{}, t, r.setValue, r.celsius, out, nullptr);
        Take(out);
        return rc;
    }

    // The process value at the controller, confirmed by a reading.
    void SetPv(float v)
    {
        if (v == pv_)
            return;
        std::array<char, 32> text{};
        const auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), v);
        ASSERT_EQ(ec, std::errc());
        sim_.Command("set pv " + std::string(text.data(), end));
        ASSERT_TRUE(WaitFor([v] { return std::fabs(ReadValues().processValue - v) < 0.05f; }, 5.0));
        pv_ = v;
    }

    // One reading at t + dt, with the process value pv(t, sv) when given.
    void Cycle(double dt, const std::function<float(double, float)>& pv = nullptr)
    {
        t += dt;
        if (pv)
            SetPv(pv(t, sv));
        Take(FeedProgramRun(run, ProgramReadingOf(ReadValues(), t)));
    }

    ProgramRun run;
    double t = 0.0;
    float sv = 0.0f;
    std::vector<Written> writes;
    double endedAt = -1.0;

private:
    void Take(const ProgramOutput& out)
    {
        if (out.write) {
            const bool ok = Write(out.setpoint);
            if (ok) {
                writes.push_back({t, out.setpoint});
                sv = out.setpoint;
            }
            ProgramWriteDone(run, out.setpoint, ok);
        }
        if (out.ended && endedAt < 0.0)
            endedAt = t;
    }

    bool Write(float v)
    {
        std::array<char, MAX_FRAME> frame{};
        const int n = BuildControllerFrame(CMD_WRITE_SETPOINT, 0, v, run.program.celsius, frame);
        const auto lock = LockControllerExchange();
        const int written = WriteComBytes(std::span<const unsigned char>(
            reinterpret_cast<const unsigned char*>(frame.data()), static_cast<size_t>(n)));
        return written == n && ReadControllerReply() != 0;
    }

    SimController& sim_;
    float pv_ = -1000.0f;
};

class ClockedSoakTest : public ProgramRunTest {
protected:
    std::vector<std::string> SimArgs() const override
    {
        return {"--tau", "0", "--noise", "0", "--pv", "25", "--sv", "25"};
    }
};

// A guaranteed soak lasts longer by exactly the time the process value spent
// outside its band: 600 s in ±0.5 with the block 2 degrees off for 100 s.
TEST_F(ClockedSoakTest, SoakLastsLongerByTheTimeOutsideTheBand)
{
    for (const bool excursion : {false, true}) {
        SCOPED_TRACE(excursion ? "with an excursion" : "in the band throughout");
        ClockedSim c(*sim);
        const float target = excursion ? 60.0f : 50.0f;
        ASSERT_EQ(c.Start(Program({StepTo(target), Soak(600.0, 0.5f)})), PROGRAM_OK);
        while (ProgramRunActive(c.run) && c.t < 3600.0)
            c.Cycle(10.0, [excursion](double t, float sv) {
                return excursion && t >= 200.0 && t < 300.0 ? sv + 2.0f : sv;
            });
        // The step's write goes at the start; the soak begins on the first
        // reading, 10 s later.
        EXPECT_DOUBLE_EQ(c.endedAt, 10.0 + 600.0 + (excursion ? 100.0 : 0.0));
        EXPECT_EQ(c.writes.size(), 1u);
        EXPECT_EQ(sim->CountFrames(excursion ? "#01E01 060.0C" : "#01E01 050.0C"), 1);
    }
}

class ClockedDayTest : public ProgramRunTest {
protected:
    // The process value is at the set value within a few milliseconds.
    std::vector<std::string> SimArgs() const override
    {
        return {"--tau", "0.005", "--noise", "0", "--pv", "25", "--sv", "25"};
    }
};

// Six hours of ramps and a soak, a reading every three minutes of the
// test's clock, every setpoint a frame on the line.
TEST_F(ClockedDayTest, SixHourProgramRunsOnTheTestsClock)
{
    ClockedSim c(*sim);
    const TempProgram p =
        Program({RampAt(85.0f, 0.5f), Soak(7200.0, 0.5f), RampOver(25.0f, 7200.0)});
    ASSERT_EQ(c.Start(p), PROGRAM_OK);
    while (ProgramRunActive(c.run) && c.t < 8 * 3600.0)
        c.Cycle(180.0);
    EXPECT_EQ(c.run.state, RUN_FINISHED);
    EXPECT_NEAR(c.endedAt, 6 * 3600.0, 3 * 180.0);
    ASSERT_FALSE(c.writes.empty());
    float previous = 25.0f;
    bool down = false;
    for (const Written& w : c.writes) {
        EXPECT_GE(w.value, 25.0f);
        EXPECT_LE(w.value, 85.0f) << "past the target at t=" << w.t;
        down = down || w.value < previous;
        previous = w.value;
    }
    EXPECT_TRUE(down);
    EXPECT_EQ(c.writes.back().value, 25.0f);
    // What the controller holds at the end is the program's last setpoint.
    const Reading last = ReadValues();
    EXPECT_EQ(last.setValue, 25.0f);
    EXPECT_EQ(sim->CountFrames("#01E01"), static_cast<int>(c.writes.size()));
}

}  // namespace
}  // namespace runtest
