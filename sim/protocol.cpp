// The controller protocol: requests read off the line, the model behind the
// values, and the replies as the controller gives them.

#include "sim/sim.h"

#include <cmath>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace rxsim {
namespace {

double Noisy(Sim& s, double v)
{
    if (s.opt.noise <= 0.0)
        return v;
    std::uniform_real_distribution<double> d(-s.opt.noise, s.opt.noise);
    return v + d(s.rng);
}

// The reply to one request body (the text between "#" and CR), framed, or
// nothing when the controller would stay silent.
std::optional<std::string> Answer(Sim& s, std::string_view body)
{
    StepModel(s);
    const char unit = s.celsius ? 'C' : 'F';
    if (body == "01R01")
        return "#01R01=" + ValueField(s.sv) + unit + "\r";
    if (body == "01R00")
        return "#01R00=" + ValueField(Noisy(s, s.pv)) + unit + "\r";
    if (body == "01?9")
        return "#01?9" + s.opt.type + "\r";
    if (body.size() == 12 && body.substr(0, 5) == "01E01") {
        const char letter = body[11];
        if (letter != 'C' && letter != 'F')
            return std::nullopt;
        std::string field(body.substr(5, 6));
        const double v = ToDouble(field[0] == '-' ? field : field.substr(1), s.sv);
        const bool celsius = letter == 'C';
        if (celsius != s.celsius)
            s.pv = celsius ? (s.pv - 32.0) / 1.8 : s.pv * 1.8 + 32.0;
        s.celsius = celsius;
        s.sv = v;
        WriteState(s);
        return std::string("#01E01\r");
    }
    return std::nullopt;
}

void Send(Sim& s, const std::string& reply, size_t requestBytes)
{
    int gapMs = 0;
    if (s.faults.trickleCount > 0 && s.faults.trickleMs > 0) {
        --s.faults.trickleCount;
        gapMs = s.faults.trickleMs;
    }
    if (!s.opt.pace && gapMs == 0) {
        WriteAll(s.master, reply);
        return;
    }
    // Ten bit times a byte at 9600 baud. A paced reply starts when the
    // request's last byte would have arrived, and each byte is handed over
    // when it would have been received whole.
    const auto byteTime = std::chrono::nanoseconds(1'041'667);
    auto next = Clock::now() + (s.opt.pace ? byteTime * static_cast<long>(requestBytes + 1)
                                           : Clock::duration::zero());
    for (const char c : reply) {
        std::this_thread::sleep_until(next);
        WriteAll(s.master, std::string_view(&c, 1));
        next += gapMs > 0 ? std::chrono::milliseconds(gapMs) : byteTime;
        if (stopRequested)
            return;
    }
}

void Request(Sim& s, std::string_view bytes)
{
    // bytes: everything received up to and including the CR.
    const size_t start = bytes.rfind('#');
    if (start == std::string_view::npos)
        return;
    const std::string_view body = bytes.substr(start + 1, bytes.size() - start - 2);
    std::optional<std::string> reply = Answer(s, body);
    if (!s.faults.scripted.empty()) {
        reply = s.faults.scripted.front();
        s.faults.scripted.pop_front();
    }
    if (s.faults.silence > 0) {
        --s.faults.silence;
        reply.reset();
    }
    if (reply)
        Send(s, Garble(s, *reply), bytes.size() - start);
    if (s.faults.hangupAfter > 0 && --s.faults.hangupAfter == 0) {
        s.faults.hangupAfter = -1;
        HangUp(s);
        if (s.faults.reopenMs >= 0)
            s.reopenAt = Clock::now() + std::chrono::milliseconds(s.faults.reopenMs);
    }
}

// The arrival time of each whole request on the monotonic clock, so that a
// measuring script can work out the program's cycle period from our side of
// the wire.
void Stamp(Sim& s, std::string_view request)
{
    const double t = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
    char head[32];
    const int n = std::snprintf(head, sizeof head, "%.6f ", t);
    std::string line(head, static_cast<size_t>(n));
    for (const char c : request)
        line.push_back(c == '\r' ? '\n' : c);
    if (line.back() != '\n')
        line.push_back('\n');
    WriteAll(s.stampFd, line);
}

}  // namespace

// The controller's value field: sign position, three integer digits, point,
// one decimal (" 025.0", "-005.0").
std::string ValueField(double v)
{
    long tenths = std::lround(std::fabs(v) * 10.0);
    if (tenths > 9999)
        tenths = 9999;
    std::string field(6, ' ');
    field[0] = v < 0 && tenths != 0 ? '-' : ' ';
    field[1] = static_cast<char>('0' + tenths / 1000 % 10);
    field[2] = static_cast<char>('0' + tenths / 100 % 10);
    field[3] = static_cast<char>('0' + tenths / 10 % 10);
    field[4] = '.';
    field[5] = static_cast<char>('0' + tenths % 10);
    return field;
}

void StepModel(Sim& s)
{
    const auto now = Clock::now();
    const double dt = std::chrono::duration<double>(now - s.lastModel).count();
    s.lastModel = now;
    if (s.opt.tau > 0.0)
        s.pv += (s.sv - s.pv) * (1.0 - std::exp(-dt / s.opt.tau));
}

void ReadMaster(Sim& s)
{
    char buf[256];
    for (;;) {
        const ssize_t n = ::read(s.master, buf, sizeof buf);
        if (n <= 0)
            return;
        if (s.logFd >= 0) {
            // One line per frame: a line feed after every CR.
            std::string logged;
            for (ssize_t i = 0; i < n; ++i) {
                logged.push_back(buf[i]);
                if (buf[i] == '\r')
                    logged.push_back('\n');
            }
            WriteAll(s.logFd, logged);
        }
        for (ssize_t i = 0; i < n && s.master >= 0; ++i) {
            s.frame.push_back(buf[i]);
            if (buf[i] == '\r') {
                const std::string request = std::move(s.frame);
                s.frame.clear();
                if (s.stampFd >= 0)
                    Stamp(s, request);
                Request(s, request);
            } else if (s.frame.size() > 4096) {
                s.frame.clear();
            }
        }
        if (s.master < 0)
            return;
    }
}

}  // namespace rxsim
