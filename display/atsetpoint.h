// The at-setpoint indicator of the main window: while a run goes, whether the
// process value is still approaching the set value (with an estimate of the
// time left, from a straight-line fit of the last readings) or has stayed
// within a band around it for a hold time ("stable at setpoint").
//
// The tracker is pure (TrackSample), fed one reading at a time with its
// time; it keeps a fixed number of readings, so a long run costs nothing
// more. The indicator functions feed it with each reading of a run and show
// the result. Band and hold time are settings kept here (the band in
// degrees Celsius; in Fahrenheit it is 1.8 times as wide).
//
// Threads: UI thread only (a run's readings arrive there through the show
// step of each reading).
#pragma once

#include <array>
#include <cstdint>
#include <string>

enum { AT_NONE = 0, AT_APPROACHING = 1, AT_SETTLING = 2, AT_STABLE = 3 };

// Readings the slope is fitted over (seconds back from the newest).
constexpr double AT_FIT_WINDOW_S = 25.0;
constexpr float AT_DEFAULT_BAND_C = 0.5f;
constexpr int AT_DEFAULT_HOLD_S = 30;
constexpr float AT_MIN_BAND_C = 0.05f;
constexpr float AT_MAX_BAND_C = 10.0f;
constexpr int AT_MAX_HOLD_S = 3600;

struct AtSetpointTracker {
    struct Sample {
        double t;
        float pv;
    };
    std::array<Sample, 64> samples{};
    int count = 0;
    int next = 0;
    float setValue = 0.0f;
    uint8_t celsius = 1;
    bool started = false;
    bool inBand = false;
    double inBandSince = 0.0;
};

struct AtSetpointStatus {
    int state = AT_NONE;
    // Seconds until the fitted line reaches the set value; negative when
    // there is no estimate (too few readings, flat, or heading away).
    double etaSeconds = -1.0;
    // Seconds the process value has been within the band.
    double heldSeconds = 0.0;
};

void ResetTracker(AtSetpointTracker& tracker);
// One reading at time t (seconds, any origin, increasing). band is in the
// reading's unit. A new set value or unit starts the tracking afresh.
AtSetpointStatus TrackSample(AtSetpointTracker& tracker, double t, float setValue,
                             float processValue, uint8_t celsius, float band, double holdSeconds);
// "about 2 min 10 s".
std::string EtaText(double seconds);
// The indicator's words for a status.
std::string AtSetpointText(const AtSetpointStatus& status, float setValue, uint8_t celsius,
                           float band, double holdSeconds);
// The band in a unit: degrees Celsius as set, 1.8 times that in Fahrenheit.
float BandInUnit(float bandCelsius, uint8_t celsius);

// Settings: out-of-range values are brought into range.
void SetAtSetpointSettings(float bandCelsius, int holdSeconds);
float AtSetpointBandCelsius();
int AtSetpointHoldSeconds();

void StartAtSetpointRun();
// The sound switch changed during a run (settings dialog).
void FollowSoundSwitch(int soundEnabled);
// Feeds the reading just made and shows the result; plays the sound when the
// run becomes stable and the sound is switched on.
void UpdateAtSetpoint(float setValue, float processValue, uint8_t celsius);
void ClearAtSetpointIndicator();
// What the indicator shows now (tests).
int AtSetpointState();
