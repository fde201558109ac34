// The at-setpoint tracker fed whole traces of readings, one a second, as a
// run delivers them: when it calls the block stable, and how good its
// estimate of the time left is on the way.
#include "display/atsetpoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr float SV = 37.0f;

struct EtaCheck {
    double at;        // seconds into the trace
    double expected;  // seconds left; -1: no estimate
    double tolerance;
};

struct Trace {
    const char* name;
    std::function<float(double)> pv;
    uint8_t celsius;
    float band;
    double hold;
    double length;
    double stableFrom;  // first second reported stable; -1: never
    std::vector<EtaCheck> etas;
};

// A small fixed pattern for noise, so a trace is the same every time.
float Wobble(double t, float amplitude)
{
    static constexpr float pattern[] = {0.9f, -0.4f, 0.2f, -1.0f, 0.6f, -0.7f, 1.0f, -0.1f};
    return amplitude * pattern[static_cast<int>(t) % 8];
}

std::vector<Trace> Traces()
{
    return {
        // 20 to 37 at 0.05 degrees a second: the band edge (36.5) at 330 s.
        {"slow linear approach",
         [](double t) { return static_cast<float>(std::min(20.0 + 0.05 * t, 37.0)); },
         1,
         0.5f,
         30.0,
         420.0,
         360.0,
         {{20.0, 320.0, 2.0}, {100.0, 240.0, 2.0}, {300.0, 40.0, 1.0}}},
        // Up at 0.5 a second past the set value to 39 at 38 s, back at 0.05 a
        // second to 37 at 78 s: the pass through the band on the way up is
        // no stability, going away from the set value has no estimate.
        {"overshoot",
         [](double t) {
             if (t <= 38.0)
                 return static_cast<float>(20.0 + 0.5 * t);
             return static_cast<float>(std::max(39.0 - 0.05 * (t - 38.0), 37.0));
         },
         1,
         0.5f,
         30.0,
         160.0,
         68.0 + 30.0,
         {{20.0, 14.0, 0.5}, {37.0, -1.0, 0.0}, {50.0, -1.0, 0.0}, {66.0, 12.0, 0.5}}},
        // Noise of 0.15 around 0.45 above the set value crosses the band's
        // edge again and again: never 30 s in a row inside.
        {"noise across the band edge",
         [](double t) { return SV + 0.45f + Wobble(t, 0.15f); },
         1,
         0.5f,
         30.0,
         200.0,
         -1.0,
         {}},
        // The same noise well inside the band: stable after the hold time.
        {"noise inside the band",
         [](double t) { return SV + 0.1f + Wobble(t, 0.15f); },
         1,
         0.5f,
         30.0,
         100.0,
         30.0,
         {}},
        // Fahrenheit: 0.8 off is inside the 0.9 band a Celsius band of 0.5
        // becomes; the tracker is given the band in the reading's unit.
        {"fahrenheit band",
         [](double) { return 98.6f + 0.8f; },
         0,
         BandInUnit(0.5f, 0),
         10.0,
         30.0,
         10.0,
         {}},
        // A first-order approach (time constant 60 s) from 20: a straight
        // line through the last 25 s always has about 48 s to go (the time
        // constant, less the half window's flattening), however near the
        // block is; the band is reached at 212 s.
        {"first-order approach",
         [](double t) { return static_cast<float>(37.0 - 17.0 * std::exp(-t / 60.0)); },
         1,
         0.5f,
         30.0,
         300.0,
         212.0 + 30.0,
         {{60.0, 47.7, 1.0}, {150.0, 47.7, 1.0}, {210.0, 47.7, 1.0}}},
    };
}

TEST(AtSetpointTracker, FollowsEachTrace)
{
    for (const Trace& trace : Traces()) {
        SCOPED_TRACE(trace.name);
        AtSetpointTracker tracker;
        ResetTracker(tracker);
        double firstStable = -1.0;
        const float sv = trace.celsius != 0 ? SV : 98.6f;
        for (double t = 0.0; t <= trace.length; t += 1.0) {
            const AtSetpointStatus s =
                TrackSample(tracker, t, sv, trace.pv(t), trace.celsius, trace.band, trace.hold);
            if (s.state == AT_STABLE && firstStable < 0.0)
                firstStable = t;
            if (firstStable >= 0.0 && trace.stableFrom >= 0.0) {
                EXPECT_EQ(s.state, AT_STABLE) << "left stable at " << t;
            }
            for (const EtaCheck& check : trace.etas) {
                if (check.at != t)
                    continue;
                EXPECT_EQ(s.state, AT_APPROACHING) << "at " << t;
                if (check.expected < 0.0) {
                    EXPECT_LT(s.etaSeconds, 0.0) << "at " << t;
                } else {
                    EXPECT_NEAR(s.etaSeconds, check.expected, check.tolerance) << "at " << t;
                }
            }
        }
        if (trace.stableFrom < 0.0) {
            EXPECT_LT(firstStable, 0.0) << "became stable at " << firstStable;
        } else {
            EXPECT_NEAR(firstStable, trace.stableFrom, 1.0);
        }
    }
}

TEST(AtSetpointTracker, NewSetValueStartsAfresh)
{
    AtSetpointTracker tracker;
    ResetTracker(tracker);
    for (double t = 0.0; t <= 40.0; t += 1.0)
        ASSERT_NE(TrackSample(tracker, t, 30.0f, 30.1f, 1, 0.5f, 30.0).state, AT_NONE);
    EXPECT_EQ(TrackSample(tracker, 41.0, 30.0f, 30.1f, 1, 0.5f, 30.0).state, AT_STABLE);
    // The readings of the old set value say nothing about the way to the
    // new one: no estimate from them.
    const AtSetpointStatus s = TrackSample(tracker, 42.0, 50.0f, 30.2f, 1, 0.5f, 30.0);
    EXPECT_EQ(s.state, AT_APPROACHING);
    EXPECT_LT(s.etaSeconds, 0.0);
}

TEST(AtSetpointTracker, Words)
{
    struct Case {
        AtSetpointStatus status;
        uint8_t celsius;
        const char* text;
    };
    const Case cases[] = {
        {{AT_APPROACHING, 130.0, 0.0}, 1, "Approaching 37.0 \u00b0C: about 2 min 10 s"},
        {{AT_APPROACHING, -1.0, 0.0}, 1, "Approaching 37.0 \u00b0C: no estimate yet"},
        {{AT_APPROACHING, 42.4, 0.0}, 0, "Approaching 37.0 \u00b0F: about 42 s"},
        {{AT_APPROACHING, 4000.0, 0.0}, 1, "Approaching 37.0 \u00b0C: about 1 h 7 min"},
        {{AT_SETTLING, -1.0, 12.7}, 1, "Within \u00b10.5 \u00b0C of 37.0 \u00b0C for 12 s of 30 s"},
        {{AT_STABLE, -1.0, 31.0}, 1, "Stable at setpoint 37.0 \u00b0C (\u00b10.5 \u00b0C)"},
        {{AT_NONE, -1.0, 0.0}, 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AtSetpointText(c.status, 37.0f, c.celsius, 0.5f, 30.0), c.text);
}

TEST(AtSetpointTracker, SettingsAreKeptInRange)
{
    SetAtSetpointSettings(-3.0f, -5);
    EXPECT_FLOAT_EQ(AtSetpointBandCelsius(), AT_MIN_BAND_C);
    EXPECT_EQ(AtSetpointHoldSeconds(), 0);
    SetAtSetpointSettings(std::nanf(""), 99999);
    EXPECT_FLOAT_EQ(AtSetpointBandCelsius(), AT_DEFAULT_BAND_C);
    EXPECT_EQ(AtSetpointHoldSeconds(), AT_MAX_HOLD_S);
    SetAtSetpointSettings(AT_DEFAULT_BAND_C, AT_DEFAULT_HOLD_S);
}

}  // namespace
