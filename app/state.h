// The program's one state record and the items kept beside it. Every module
// reads and writes these directly.
//
// Threads: the UI thread owns the record. During a monitoring run one worker
// reads from it: monitorState (its stop signal) and what a command frame is
// built from (setValue, controllerSetValue, tempUnit; comPort is changed
// and read only under the exchange lock). Those three and monitorState are
// atomics of the field's own width, so that every read and write is whole
// and TSan-clean; the worker writes none of the record (its readings are
// shown on the UI thread).
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>

constexpr const char* versionText = "1.04";
constexpr float CELSIUS_MIN = -10.0f;
constexpr float CELSIUS_MAX = 125.0f;
constexpr float FAHRENHEIT_MIN = 14.0f;
constexpr float FAHRENHEIT_MAX = 257.0f;

struct ProgramState {
    int32_t elapsedTicks = 0;
    int32_t axisLabelCounter = 0;
    // NaN until a process value was read.
    float processValue = std::numeric_limits<float>::quiet_NaN();
    // The setpoint GO sends: chosen by the operator, or the controller's set
    // value as read when that lies within the unit's range. NaN when there
    // is none (a set value read outside the range is never made one).
    std::atomic<float> setValue{0.0f};
    // The controller's own set value as last read from it (in tempUnit), NaN
    // before the first reading; what the displays and the chart show. setValue
    // may hold a knob or preset choice that was never sent; a unit change must
    // convert what the block is really heading for, so it converts this one.
    std::atomic<float> controllerSetValue{std::numeric_limits<float>::quiet_NaN()};
    float chartLower = 0.0f;
    float chartUpper = 0.0f;
    std::atomic<uint8_t> tempUnit{0};
    int32_t decimalPoint = 0;
    int32_t autoScale = 0;
    uint16_t chartTime = 0;
    float enteredLower = 0.0f;
    float enteredUpper = 0.0f;
    std::atomic<int32_t> monitorState{0};
    int32_t soundEnabled = 0;
    uint8_t comPort = 0;
    uint8_t logToFile = 0;
    uint8_t limitsInvalid = 0;
    int32_t showHistory = 0;
    int32_t startMaximized = 0;
    char controllerType[8] = {};
};

extern ProgramState programState;

// Panel handles.
extern int mainPanel;
extern int histPanel;
extern int statusPanel;
extern int introPanel;
extern int setupPanel;
extern int bannerPanel;
extern int menuBar;
extern int passPanel;

// Main-window blink and timer state (UI thread).
constexpr uint8_t BLINK_GO = 0x01;       // bit 0: MAIN_GO alternates its colour
constexpr uint8_t BLINK_BLINKER = 0x10;  // bit 4: MAIN_BLINKER shown/hidden
extern uint8_t blinkFlags;
extern int8_t blinkPhase;
extern int8_t introCountdown;
extern int8_t plotDivider;

// Puts every item above back to its program-load value (tests).
void ResetProgramState();
