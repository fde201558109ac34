// rx7300-sim: a simulated temperature controller on a pseudo-terminal.
// See README.md beside this file for the protocol, options and commands.

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <random>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

volatile std::sig_atomic_t stopRequested = 0;

void OnSignal(int)
{
    stopRequested = 1;
}

struct Options {
    std::string link;
    std::string logFile;
    std::string stampFile;
    std::string stateFile;
    std::string control;
    // Sent back as it stands in the answer to "?9".
    std::string type = "6200-A1";
    double pv = 23.4;
    double sv = 25.0;
    bool celsius = true;
    // Time constant of the process value in seconds; at 0 or below it does not drift towards the
    // set value.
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
    // No count runs this one down; it lasts until "fault clear".
    bool stall = false;
    int hangupAfter = -1;   // replies left before the hang-up; -1 none
    int reopenMs = -1;      // -1: stay hung up
    std::deque<std::string> scripted;
};

// Everything runs on one thread, so the functions below share this object by reference without
// locks. A master of -1 means that the line is hung up, and ReadMaster, the main loop and "inject"
// test for it.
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
    std::string frame;       // request bytes since the last CR
    double pv = 0;
    double sv = 0;
    bool celsius = true;
    Clock::time_point lastModel = Clock::now();
    std::mt19937 rng;
    std::optional<Clock::time_point> reopenAt;
};

// std::stoi reads a leading number and ignores what follows, so "12x" gives 12. No number at the
// start, or one too large for int, gives the fallback.
int ToInt(std::string_view text, int fallback)
{
    try {
        return std::stoi(std::string(text));
    } catch (...) {
        return fallback;
    }
}

double ToDouble(std::string_view text, double fallback)
{
    try {
        return std::stod(std::string(text));
    } catch (...) {
        return fallback;
    }
}

std::vector<std::string> Words(std::string_view line)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t')
            ++j;
        if (j > i)
            words.emplace_back(line.substr(i, j - i));
        i = j;
    }
    return words;
}

// \r \n \\ and \xHH escapes.
std::string Unescape(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out.push_back(text[i]);
            continue;
        }
        const char c = text[++i];
        if (c == 'r') {
            out.push_back('\r');
        } else if (c == 'n') {
            out.push_back('\n');
        } else if (c == 'x' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// The controller's value field: sign position, three integer digits, point,
// one decimal (" 025.0", "-005.0").
std::string ValueField(double v)
{
    // Works in whole tenths so that rounding happens once: 25.04 becomes 250 and then " 025.0".
    // Above 999.9 the field has no room, so the value stays at 9999 tenths.
    long tenths = std::lround(std::fabs(v) * 10.0);
    if (tenths > 9999)
        tenths = 9999;
    std::string field(6, ' ');
    // A value such as -0.04 rounds to 0 tenths and gets a blank, so "-000.0" is never made.
    field[0] = v < 0 && tenths != 0 ? '-' : ' ';
    field[1] = static_cast<char>('0' + tenths / 1000 % 10);
    field[2] = static_cast<char>('0' + tenths / 100 % 10);
    field[3] = static_cast<char>('0' + tenths / 10 % 10);
    field[4] = '.';
    field[5] = static_cast<char>('0' + tenths % 10);
    return field;
}

void WriteAll(int fd, std::string_view bytes);

// The set value and unit as an R01 reply would give them now, for a test
// that judges where the block is heading without asking over the line. The
// file is replaced whole, so a reader never sees half of it.
void WriteState(const Sim& s)
{
    if (s.opt.stateFile.empty())
        return;
    const std::string text = "sv=" + ValueField(s.sv) + (s.celsius ? "C" : "F") + "\n";
    const std::string tmp = s.opt.stateFile + ".new";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    WriteAll(fd, text);
    ::close(fd);
    ::rename(tmp.c_str(), s.opt.stateFile.c_str());
}

// The master is non-blocking, so a full buffer gives EAGAIN; the loop then waits up to 100 ms for
// room and goes on with the rest. Other errors drop the remaining bytes without telling the
// caller.
void WriteAll(int fd, std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd pfd{fd, POLLOUT, 0};
            ::poll(&pfd, 1, 100);
        } else {
            return;
        }
    }
}

// Called at start and again for a reopening, which may give another device name; so the name is
// printed and the link moved each time. grantpt and unlockpt have to come before the slave side is
// opened.
bool OpenPty(Sim& s)
{
    s.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (s.master < 0 || ::grantpt(s.master) != 0 || ::unlockpt(s.master) != 0)
        return false;
    const char* name = ::ptsname(s.master);
    if (name == nullptr)
        return false;
    s.slavePath = name;
    s.slaveKeeper = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (s.slaveKeeper < 0)
        return false;
    // Raw line on both sides: no echo of requests back to us, no CR/LF
    // translation of the frames.
    termios t{};
    if (::tcgetattr(s.slaveKeeper, &t) == 0) {
        ::cfmakeraw(&t);
        ::cfsetispeed(&t, B9600);
        ::cfsetospeed(&t, B9600);
        ::tcsetattr(s.slaveKeeper, TCSANOW, &t);
    }
    if (::tcgetattr(s.master, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(s.master, TCSANOW, &t);
    }
    ::fcntl(s.master, F_SETFL, ::fcntl(s.master, F_GETFL) | O_NONBLOCK);
    if (!s.opt.link.empty()) {
        // A leftover .new would make symlink fail, so it goes first. Renaming over the old link
        // leaves no moment in which a client finds no link at all.
        const std::string tmp = s.opt.link + ".new";
        ::unlink(tmp.c_str());
        if (::symlink(name, tmp.c_str()) != 0 || ::rename(tmp.c_str(), s.opt.link.c_str()) != 0)
            std::fprintf(stderr, "rx7300-sim: cannot link %s\n", s.opt.link.c_str());
    }
    std::printf("%s\n", name);
    std::fflush(stdout);
    return true;
}

// Closing the master is what hangs up the slave side for the program under test. The half-read
// frame goes too, so that it cannot run into the first request after a reopening. A second call
// does nothing, as both descriptors are -1 by then.
void HangUp(Sim& s)
{
    if (s.master >= 0)
        ::close(s.master);
    if (s.slaveKeeper >= 0)
        ::close(s.slaveKeeper);
    s.master = -1;
    s.slaveKeeper = -1;
    s.frame.clear();
}

// Moves pv towards sv by the exact solution of a first-order lag, so the result does not depend on
// how often it is called while sv stays the same. With tau 30, sv 25.0 and pv 23.4, 30 s close 63
// % of the gap of 1.6 and pv becomes about 24.4. It has to run before sv changes, or the time
// already passed would count towards the new value.
void StepModel(Sim& s)
{
    const auto now = Clock::now();
    const double dt = std::chrono::duration<double>(now - s.lastModel).count();
    s.lastModel = now;
    if (s.opt.tau > 0.0)
        s.pv += (s.sv - s.pv) * (1.0 - std::exp(-dt / s.opt.tau));
}

double Noisy(Sim& s, double v)
{
    if (s.opt.noise <= 0.0)
        return v;
    std::uniform_real_distribution<double> d(-s.opt.noise, s.opt.noise);
    return v + d(s.rng);
}

// w[0] is the kind and the rest are its numbers; one that is missing or unreadable takes the
// fallback given at that place. "garbage 3 2" puts 3 stray bytes before each of the next 2
// replies. A new command overwrites a count instead of adding to it.
void ApplyFault(Sim& s, const std::vector<std::string>& w)
{
    if (w.empty())
        return;
    const auto arg = [&](size_t i, int fallback) { return i < w.size() ? ToInt(w[i], fallback) : fallback; };
    Faults& f = s.faults;
    const std::string& kind = w[0];
    if (kind == "silence") {
        f.silence = arg(1, 1);
    } else if (kind == "garbage") {
        f.garbageBytes = arg(1, 1);
        f.garbageCount = arg(2, 1);
    } else if (kind == "nocr") {
        f.nocr = arg(1, 1);
    } else if (kind == "trickle") {
        f.trickleMs = arg(1, 0);
        f.trickleCount = arg(2, 1);
    } else if (kind == "echo") {
        f.echo = arg(1, 1);
    } else if (kind == "nounit") {
        f.nounit = arg(1, 1);
    } else if (kind == "empty") {
        f.empty = arg(1, 1);
    } else if (kind == "stall") {
        f.stall = true;
    } else if (kind == "hangup") {
        f.hangupAfter = arg(1, 0);
        f.reopenMs = arg(2, -1);
        if (f.hangupAfter == 0) {
            HangUp(s);
            f.hangupAfter = -1;
            if (f.reopenMs >= 0)
                s.reopenAt = Clock::now() + std::chrono::milliseconds(f.reopenMs);
        }
    } else if (kind == "clear") {
        // Also empties the scripted replies. A reopening already scheduled stands, because
        // reopenAt is in Sim and not in Faults.
        f = Faults{};
    } else {
        std::fprintf(stderr, "rx7300-sim: unknown fault %s\n", kind.c_str());
    }
}

void Command(Sim& s, std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    const std::vector<std::string> w = Words(line);
    if (w.empty())
        return;
    if (w[0] == "fault") {
        ApplyFault(s, std::vector<std::string>(w.begin() + 1, w.end()));
    } else if (w[0] == "reply" || w[0] == "inject") {
        // Taken from the raw line and not from the words, so that runs of spaces in the reply
        // survive; just one character after the command word is skipped. With no text at all, min
        // keeps substr in range and the result is empty.
        const size_t at = line.find(w[0]) + w[0].size();
        std::string_view text = line.substr(std::min(line.size(), at + 1));
        // A scripted reply waits for the next request and still passes through the faults;
        // injected bytes go out at once and bypass them.
        if (w[0] == "reply")
            s.faults.scripted.push_back(Unescape(text));
        else if (s.master >= 0)
            WriteAll(s.master, Unescape(text));
    } else if (w[0] == "set" && w.size() >= 3) {
        StepModel(s);
        // A unit change here only relabels, so 25.0 C becomes 25.0 F, whereas an E01 frame
        // converts pv.
        if (w[1] == "pv")
            s.pv = ToDouble(w[2], s.pv);
        else if (w[1] == "sv")
            s.sv = ToDouble(w[2], s.sv);
        else if (w[1] == "unit")
            s.celsius = w[2] != "F";
        WriteState(s);
    } else {
        std::fprintf(stderr, "rx7300-sim: unknown command %.*s\n", static_cast<int>(line.size()), line.data());
    }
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
        // The first character is the sign position: "-005.0" is read whole and " 025.0" without
        // its blank. An unreadable number keeps the old set value, yet the unit is still taken
        // over and the frame acknowledged.
        const double v = ToDouble(field[0] == '-' ? field : field.substr(1), s.sv);
        const bool celsius = letter == 'C';
        // The block's temperature stays the same when the unit changes, so its number is
        // converted: 23.4 C becomes 74.12 F. The set value is not, since the frame gives it in the
        // new unit.
        if (celsius != s.celsius)
            s.pv = celsius ? (s.pv - 32.0) / 1.8 : s.pv * 1.8 + 32.0;
        s.celsius = celsius;
        s.sv = v;
        WriteState(s);
        return std::string("#01E01\r");
    }
    return std::nullopt;
}

// Several faults can bend the same reply, and their order matters. An empty reply of two bytes is
// too short for echo and nounit, whose counts then stay. nounit finds the letter by its place
// before the CR, so it must run before nocr takes the CR off.
std::string Garble(Sim& s, std::string reply)
{
    Faults& f = s.faults;
    if (f.empty > 0) {
        --f.empty;
        reply = "#\r";
    }
    if (f.echo > 0 && reply.size() > 5) {
        --f.echo;
        reply[5] = reply[5] == '9' ? '8' : '9';  // "01R01" becomes "01R09"
    }
    if (f.nounit > 0 && reply.size() >= 3) {
        --f.nounit;
        const char letter = reply[reply.size() - 2];
        if (letter == 'C' || letter == 'F')
            reply.erase(reply.size() - 2, 1);
    }
    if (f.nocr > 0 && !reply.empty() && reply.back() == '\r') {
        --f.nocr;
        reply.pop_back();
    }
    if (f.garbageCount > 0) {
        --f.garbageCount;
        std::string stray;
        for (int i = 0; i < f.garbageBytes; ++i)
            stray.push_back(static_cast<char>("x?~0\x7f"[i % 5]));
        reply = stray + reply;
    }
    return reply;
}

// requestBytes runs from the "#" to the CR. For "#01R01\r" that is 7, so a paced reply starts 8
// byte times, about 8.3 ms, from now.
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
    auto next = Clock::now() + (s.opt.pace ? byteTime * static_cast<long>(requestBytes + 1) : Clock::duration::zero());
    for (const char c : reply) {
        // next moves on from the planned time and not from the actual one, so late wake-ups do not
        // add up over the reply.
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
    // Only the last "#" counts, so noise or a broken-off request before it is dropped. In
    // "x#01R01\r" start is 1 and the body has 8 - 1 - 2 = 5 characters.
    const std::string_view body = bytes.substr(start + 1, bytes.size() - start - 2);
    // Runs even if its reply is then replaced or dropped: a silenced E01 has still changed the set
    // value, as when an answer is lost on the way.
    std::optional<std::string> reply = Answer(s, body);
    if (!s.faults.scripted.empty()) {
        reply = s.faults.scripted.front();
        s.faults.scripted.pop_front();
    }
    // Comes after the script, so a silenced request uses up a scripted reply; the counts in Garble
    // and Send are kept, as those are not reached.
    if (s.faults.silence > 0) {
        --s.faults.silence;
        reply.reset();
    }
    if (reply)
        Send(s, Garble(s, *reply), bytes.size() - start);
    // Counts requests with or without a reply. "hangup 2 500" lets two be handled, closes the line
    // after the second and sets the reopening 500 ms later.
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

// The master is non-blocking, so the loop ends when read has no more to give. A frame split over
// two reads is joined in s.frame, and one read can hold several frames.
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
        // Request may hang up in the middle of the buffer; what is left then belongs to a closed
        // line and is dropped.
        for (ssize_t i = 0; i < n && s.master >= 0; ++i) {
            s.frame.push_back(buf[i]);
            if (buf[i] == '\r') {
                const std::string request = std::move(s.frame);
                s.frame.clear();
                if (s.stampFd >= 0)
                    Stamp(s, request);
                Request(s, request);
            } else if (s.frame.size() > 4096) {
                // Bytes that never bring a CR would otherwise pile up without end.
                s.frame.clear();
            }
        }
        if (s.master < 0)
            return;
    }
}

// Reads until the FIFO is empty, then runs the complete lines in order. A line without its LF
// stays in controlBuf for the next call.
void ReadControl(Sim& s)
{
    char buf[512];
    for (;;) {
        const ssize_t n = ::read(s.controlFd, buf, sizeof buf);
        if (n <= 0)
            break;
        s.controlBuf.append(buf, static_cast<size_t>(n));
    }
    size_t nl;
    while ((nl = s.controlBuf.find('\n')) != std::string::npos) {
        const std::string line = s.controlBuf.substr(0, nl);
        s.controlBuf.erase(0, nl + 1);
        Command(s, line);
    }
}

void Usage()
{
    std::fprintf(stderr,
                 "usage: rx7300-sim [--link PATH] [--log FILE] [--stamps FILE] [--state FILE] [--control FIFO]\n"
                 "                  [--pv V] [--sv V]\n"
                 "                  [--unit C|F] [--type TEXT] [--tau S] [--noise D] [--seed N]\n"
                 "                  [--pace] [--fault FAULT]... [--stdin-exit]\n");
}

bool ParseArgs(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Steps i on past the value, so an option that takes one swallows whatever follows it,
        // even a word starting with "--".
        const auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--pace") {
            o.pace = true;
        } else if (a == "--stdin-exit") {
            o.stdinExit = true;
        } else if (a == "--help" || a == "-h") {
            Usage();
            std::exit(0);
        } else {
            const char* v = value();
            if (v == nullptr) {
                Usage();
                return false;
            }
            if (a == "--link") o.link = v;
            else if (a == "--log") o.logFile = v;
            else if (a == "--stamps") o.stampFile = v;
            else if (a == "--state") o.stateFile = v;
            else if (a == "--control") o.control = v;
            else if (a == "--type") o.type = v;
            else if (a == "--pv") o.pv = ToDouble(v, o.pv);
            else if (a == "--sv") o.sv = ToDouble(v, o.sv);
            else if (a == "--unit") o.celsius = std::string_view(v) != "F";
            else if (a == "--tau") o.tau = ToDouble(v, o.tau);
            else if (a == "--noise") o.noise = ToDouble(v, o.noise);
            else if (a == "--seed") o.seed = static_cast<unsigned>(ToInt(v, 1));
            else if (a == "--fault") o.faults.emplace_back(v);
            else {
                Usage();
                return false;
            }
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Sim s;
    if (!ParseArgs(argc, argv, s.opt))
        return 2;
    s.pv = s.opt.pv;
    s.sv = s.opt.sv;
    s.celsius = s.opt.celsius;
    s.rng.seed(s.opt.seed);
    WriteState(s);

    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    // Writing to a pipe whose reader has gone then gives an error, at which WriteAll gives up,
    // instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    if (!s.opt.logFile.empty()) {
        s.logFd = ::open(s.opt.logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (s.logFd < 0) {
            std::fprintf(stderr, "rx7300-sim: cannot write %s\n", s.opt.logFile.c_str());
            return 1;
        }
    }
    if (!s.opt.stampFile.empty()) {
        s.stampFd = ::open(s.opt.stampFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (s.stampFd < 0) {
            std::fprintf(stderr, "rx7300-sim: cannot write %s\n", s.opt.stampFile.c_str());
            return 1;
        }
    }
    if (!s.opt.control.empty()) {
        struct stat st {};
        if (::stat(s.opt.control.c_str(), &st) != 0 && ::mkfifo(s.opt.control.c_str(), 0600) != 0) {
            std::fprintf(stderr, "rx7300-sim: cannot create %s\n", s.opt.control.c_str());
            return 1;
        }
        // Opened for reading first: with O_NONBLOCK that succeeds without a writer, whereas
        // opening a FIFO for writing fails until someone has it open for reading.
        s.controlFd = ::open(s.opt.control.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // Our own writer keeps the FIFO from reporting end-of-file between
        // two writers.
        s.controlKeeper = ::open(s.opt.control.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    }
    // Same words as after "fault" on the control FIFO, applied before the line opens so that the
    // counts already stand when the first request comes.
    for (const std::string& f : s.opt.faults)
        ApplyFault(s, Words(f));
    if (!OpenPty(s)) {
        std::fprintf(stderr, "rx7300-sim: cannot open a pseudo-terminal\n");
        return 1;
    }

    while (!stopRequested) {
        if (s.reopenAt && Clock::now() >= *s.reopenAt) {
            s.reopenAt.reset();
            if (!OpenPty(s))
                break;
        }
        pollfd fds[3];
        int n = 0;
        int controlAt = -1, masterAt = -1, stdinAt = -1;
        if (s.controlFd >= 0) {
            controlAt = n;
            fds[n++] = {s.controlFd, POLLIN, 0};
        }
        // While stalled, the line stays open but unread: requests wait in the terminal's buffer
        // and are taken up after "fault clear".
        if (s.master >= 0 && !s.faults.stall) {
            masterAt = n;
            fds[n++] = {s.master, POLLIN, 0};
        }
        if (s.opt.stdinExit) {
            stdinAt = n;
            fds[n++] = {STDIN_FILENO, POLLIN, 0};
        }
        // The 200 ms also cover a signal that comes between the loop's test and poll, which would
        // not wake it. A reopening due sooner shortens the wait, and the clamp keeps an overdue
        // one from going negative, which poll takes as no limit.
        int timeoutMs = 200;
        if (s.reopenAt)
            timeoutMs = std::clamp(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       *s.reopenAt - Clock::now()).count()), 0, 200);
        const int rc = ::poll(fds, static_cast<nfds_t>(n), timeoutMs);
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // End-of-file or an error on stdin ends the run, so the simulator goes when the process
        // holding the other end does; bytes that do arrive are thrown away.
        if (stdinAt >= 0 && fds[stdinAt].revents != 0) {
            char c;
            if (::read(STDIN_FILENO, &c, 1) <= 0)
                break;
        }
        // Commands first: a test writes its fault before the request that it
        // is meant for, so both may be waiting now.
        if (controlAt >= 0 && (fds[controlAt].revents & POLLIN) != 0)
            ReadControl(s);
        // The control FIFO is read once more because a command may have come after poll looked at
        // it but before poll saw the request. That command may hang up or stall the line, hence
        // the second test.
        if (masterAt >= 0 && s.master >= 0 && fds[masterAt].revents != 0) {
            if (s.controlFd >= 0)
                ReadControl(s);
            if (s.master >= 0 && !s.faults.stall)
                ReadMaster(s);
        }
    }
    HangUp(s);
    if (!s.opt.link.empty())
        ::unlink(s.opt.link.c_str());
    if (s.logFd >= 0)
        ::close(s.logFd);
    if (s.stampFd >= 0)
        ::close(s.stampFd);
    if (s.controlFd >= 0)
        ::close(s.controlFd);
    if (s.controlKeeper >= 0)
        ::close(s.controlKeeper);
    return 0;
}
