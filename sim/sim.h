// rx7300-sim: a simulated temperature controller on a pseudo-terminal.
// See README.md beside this file for the protocol, options and commands.
// The simulator's state and the parts it is made of: the line (line.cpp),
// the protocol and its replies (protocol.cpp), the faults that bend them
// (faults.cpp), and the options, control commands and main loop (main.cpp).
#pragma once

#include <chrono>
#include <csignal>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace rxsim {

using Clock = std::chrono::steady_clock;

// Set by SIGTERM and SIGINT.
extern volatile std::sig_atomic_t stopRequested;

struct Options {
    std::string link;
    std::string logFile;
    std::string stampFile;
    std::string stateFile;
    std::string control;
    std::string type = "6200-A1";
    double pv = 23.4;
    double sv = 25.0;
    bool celsius = true;
    double tau = 30.0;
    double noise = 0.05;
    unsigned seed = 1;
    bool pace = false;
    bool stdinExit = false;
    std::vector<std::string> faults;
};

// Faults waiting to act on the next replies.
struct Faults {
    int silence = 0;
    int garbageBytes = 0;
    int garbageCount = 0;
    int nocr = 0;
    int trickleMs = 0;
    int trickleCount = 0;
    int echo = 0;
    int nounit = 0;
    int empty = 0;
    bool stall = false;
    int hangupAfter = -1;  // replies left before the hang-up; -1 none
    int reopenMs = -1;     // -1: stay hung up
    std::deque<std::string> scripted;
};

struct Sim {
    Options opt;
    Faults faults;
    int master = -1;
    int slaveKeeper = -1;  // keeps the slave side open so that the master never sees a hang-up
    std::string slavePath;
    int logFd = -1;
    int stampFd = -1;
    int controlFd = -1;
    int controlKeeper = -1;
    std::string controlBuf;
    std::string frame;  // request bytes since the last CR
    double pv = 0;
    double sv = 0;
    bool celsius = true;
    Clock::time_point lastModel = Clock::now();
    std::mt19937 rng;
    std::optional<Clock::time_point> reopenAt;
};

// The whole simulator, until SIGTERM or SIGINT (main.cpp).
int Run(int argc, char** argv);

// Text helpers (main.cpp).
int ToInt(std::string_view text, int fallback);
double ToDouble(std::string_view text, double fallback);
std::vector<std::string> Words(std::string_view line);

// The line (line.cpp).
void WriteAll(int fd, std::string_view bytes);
void WriteState(const Sim& s);
bool OpenPty(Sim& s);
void HangUp(Sim& s);

// The protocol (protocol.cpp).
std::string ValueField(double v);
void StepModel(Sim& s);
void ReadMaster(Sim& s);

// Faults (faults.cpp): one "fault" command's words, and a reply as the
// faults waiting now bend it.
void ApplyFault(Sim& s, const std::vector<std::string>& w);
std::string Garble(Sim& s, std::string reply);

}  // namespace rxsim
