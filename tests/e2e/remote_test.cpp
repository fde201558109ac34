// Remote control and metrics of the real program, judged by clients this
// project did not write: Debian's PyVISA with its pure-Python backend, and
// Debian's Prometheus server scraping the endpoint (and promtool checking
// its text). The verdicts come from outside, as in every end-to-end case:
// the frames the simulator received, hist.dat, and what the clients got.
// A third case hammers the socket with bad clients while an operator
// clicks, and the clicks must still take effect.
#include "tests/e2e/fixture_util.h"
#include "tests/e2e/program_fixture.h"
#include "tests/remote/free_port.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <random>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves this declaration to the program. posix_spawn needs it to hand the test's own
// environment on to a child.
extern char** environ;

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace detail;
using remotetest::FreePort;

// Full paths, because posix_spawn does not search PATH.
constexpr const char* PYTHON = "/usr/bin/python3";
constexpr const char* PROMETHEUS = "/usr/bin/prometheus";
constexpr const char* PROMTOOL = "/usr/bin/promtool";

// Eight hex digits, as the settings text wants after "dword:". Port 5025 becomes 000013a1.
std::string Dword(int v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(v));
    return buf;
}

// Remote control in full mode and the metrics endpoint, both on loopback,
// and an at-setpoint hold short enough for a test.
std::string RemoteSettingsLines(int port, int metricsPort)
{
    // MODE 2 is full control; the dialog test at the end finds 1 stored for read-only. The ports
    // go through Dword because the values here are hexadecimal.
    return "\n[SOFTWARE\\Vantor\\RX7300 Programmer\\Remote]\n"
           "\"MODE\"=dword:00000002\n"
           "\"PORT\"=dword:" +
           Dword(port) +
           "\n"
           "\"METRICS\"=dword:00000001\n"
           "\"METRICS_PORT\"=dword:" +
           Dword(metricsPort) +
           "\n\n[SOFTWARE\\Vantor\\RX7300 Programmer\\AtSetpoint]\n"
           "\"BAND\"=dword:000001f4\n"
           "\"HOLD\"=dword:00000002\n";
}

// A child with its output in `log`, standard input from `input` (or
// /dev/null).
pid_t RunChild(std::vector<std::string> args, const std::string& log, const std::string& input = {})
{
    // These pointers lead into the strings of `args`, which is taken by value so that they may be
    // writable. The vector must stay untouched until the spawn has returned, and the list must end
    // in a null pointer.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries these actions out in the order they were added. Standard error is made a
    // copy of standard output only after the log is open, so both share one file position and do
    // not write over each other.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO,
                                     input.empty() ? "/dev/null" : input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The pid means something only when the spawn succeeded. POSIX also allows a program that
    // could not be run to show as exit status 127, so a valid pid alone does not prove that it
    // ran.
    return rc == 0 ? pid : -1;
}

// The child's exit status, or -1 when it was still running after `seconds`
// (it is killed then).
int Finish(pid_t pid, double seconds)
{
    int status = 0;
    // A failed RunChild arrives here as -1. Passed on, it would make waitpid take any child and
    // kill signal every process the test may signal.
    if (pid <= 0)
        return -1;
    // With WNOHANG waitpid gives 0 while the child runs and the pid once it has ended. That call
    // also reaps the child, so a pid must not be given to Finish twice.
    if (!Poll([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, seconds)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        // The blocking wait after SIGKILL has reaped the child, so no zombie is left behind.
        return -1;
    }
    // A child that a signal ended gives -1 too, so -1 does not prove that the time ran out.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A connection to 127.0.0.1:port whose sends and receives give up after
// `seconds`; -1 when none could be made.
int ConnectLoopback(int port, double seconds)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval limit{};
    // Whole seconds and the rest are split: 0.2 becomes 0 s and 200000 us. A limit of zero would
    // mean no limit at all to the socket, so `seconds` must be above 0. On Linux the send limit,
    // set before connecting, bounds the connect as well.
    limit.tv_sec = static_cast<time_t>(seconds);
    limit.tv_usec = static_cast<suseconds_t>((seconds - static_cast<double>(limit.tv_sec)) * 1e6);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    // The caller owns the descriptor and closes it.
    return fd;
}

// Sends a line and gives back what came first ("" when nothing came),
// trying for up to `seconds` while the program's places may still be
// taken.
std::string AskOnce(int port, const std::string& line, double seconds)
{
    std::string reply;
    Poll(
        [&] {
            const int fd = ConnectLoopback(port, 2.0);
            if (fd < 0)
                return false;
            ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
            char buf[256];
            // One receive only, so a reply that is long or comes in pieces is cut. The callers
            // compare just its first characters. A closed connection gives 0 and a timeout gives
            // -1, and both lead to another try.
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n > 0)
                reply.assign(buf, static_cast<size_t>(n));
            ::close(fd);
            return !reply.empty();
        },
        seconds);
    return reply;
}

// One HTTP GET on loopback; the whole response, "" when none came.
std::string HttpGet(int port, const std::string& target)
{
    const int fd = ConnectLoopback(port, 5.0);
    std::string response;
    if (fd < 0)
        return response;
    // HTTP/1.0 with "Connection: close" makes the server close after its answer. The end of the
    // stream then marks the end of the response, and neither a length nor chunks need to be
    // parsed.
    const std::string request =
        "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buf[4096];
    ssize_t n = 0;
    // The 5 s limit holds for each receive, not for the whole response. A stall or an error ends
    // the loop too, and what had come by then is given back.
    while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0)
        response.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return response;
}

// Everything after the first blank line, whose separator is four characters long. A response
// without one counts as having no body, which covers the "" of a failed HttpGet.
std::string Body(const std::string& response)
{
    const size_t at = response.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : response.substr(at + 4);
}

// The program's fixture with remote control switched on. It keeps the two ports for the tests'
// clients and owns the Prometheus child, which must be ended here.
class RemoteEndToEnd : public ProgramTest {
protected:
    void TearDown() override
    {
        // Runs after a failed ASSERT as well, so the server does not outlive its test. The check
        // matters because the value is -1 when none was started, and kill with -1 reaches far more
        // than one process.
        if (prometheus_ > 0) {
            ::kill(prometheus_, SIGTERM);
            // Gives the server 10 s to shut down on SIGTERM, then kills it. Either way it is
            // reaped.
            Finish(prometheus_, 10.0);
        }
        ProgramTest::TearDown();
    }

    AssertionResult StartWithRemote(std::vector<std::string> simArgs = {})
    {
        // Both ports must be known before the start, since the program learns them from the
        // settings text.
        port_ = FreePort();
        metricsPort_ = FreePort();
        Launch launch;
        launch.simArgs = std::move(simArgs);
        launch.moreSettings = RemoteSettingsLines(port_, metricsPort_);
        return Start(launch);
    }

    int port_ = 0;
    int metricsPort_ = 0;
    pid_t prometheus_ = -1;
};

TEST_F(RemoteEndToEnd, APyVisaScriptSetsRunsWaitsForStableAndStops)
{
    ASSERT_TRUE(fs::exists(PYTHON)) << "python3-pyvisa needs Debian's python3";
    ASSERT_TRUE(StartWithRemote({"--tau", "2"}));
    // Frames up to here belong to the start of the program; only later ones are judged.
    const size_t mark = Frames().size();
    const std::string out = RunFile("pyvisa.out");
    const pid_t client =
        RunChild({PYTHON, RX_SOURCE_DIR "/tests/e2e/pyvisa_client.py", std::to_string(port_)}, out);
    ASSERT_EQ(Finish(client, 150.0), 0) << ReadAll(out);
    const std::string text = ReadAll(out);
    // Parsing begins at the last opening brace, so anything the client printed before its result
    // is skipped. The result must therefore be one flat object and the last thing printed. If it
    // cannot be parsed the object is empty, and the expectations below fail.
    const QJsonObject seen =
        QJsonDocument::fromJson(QByteArray::fromStdString(text.substr(text.rfind('{')))).object();
    EXPECT_EQ(seen["idn"].toString().toStdString(), "VIRIRAVIZU,RX7300,6200-A1,1.04");
    // Only the number is compared, up to its comma. In SCPI, -222 is "Data out of range".
    EXPECT_EQ(seen["refused"].toString().toStdString().substr(0, 5), "-222,");
    EXPECT_DOUBLE_EQ(seen["setpoint"].toDouble(), 37.5);
    EXPECT_EQ(seen["stable"].toString().toStdString(), "1") << text;
    EXPECT_NEAR(seen["temperature"].toDouble(), 37.5, 0.5);
    // 0x15 is 1 + 4 + 16, the bits for running, stable and link up. The mask leaves other bits
    // free to be set.
    EXPECT_EQ(seen["condition"].toInt() & 0x15, 0x15) << "running, stable, link up";
    EXPECT_EQ(seen["errors"].toString().toStdString(), "0,\"No error\"");

    // The block got the setpoint (alone, then with GO), never the refused one.
    std::vector<std::string> writes;
    // One copy for the whole loop, so the bound and the elements belong to the same list.
    const std::vector<std::string> frames = Frames();
    for (size_t i = mark; i < frames.size(); ++i)
        if (frames[i].rfind("#01E01", 0) == 0)
            writes.push_back(frames[i]);
    // The whole list is compared, so a third write, or one with another value, fails the test.
    EXPECT_EQ(writes, (std::vector<std::string>{"#01E01 037.5C", "#01E01 037.5C"}))
        << FramesText(mark);
    EXPECT_EQ(SimState(), "sv= 037.5C");
    ASSERT_TRUE(WaitQuiet(3.0, 20.0)) << "(the run ended by ABORt)";
    ASSERT_TRUE(QuitByClick());
    const std::string hist = HistDat();
    // Each piece is only searched for; neither its place in the file nor how often it occurs is
    // checked.
    for (const char* line :
         {"Remote client 127.0.0.1:", " connected", ": setpoint 37.5 C", ": GO",
          "Monitoring started, Set Value: 37.5", ": STOP", "Monitoring stopped!", " left"})
        EXPECT_NE(hist.find(line), std::string::npos) << line << "\n" << hist;
}

// A ramp (a setpoint written between readings, every reading) into a long
// soak: the client's own setpoint has a program's writes on both sides.
constexpr const char* RAMP_AND_SOAK = R"({
  "format": "rx7300-program",
  "version": 1,
  "name": "E2E ramp and soak",
  "unit": "C",
  "steps": [
    {"kind": "ramp", "target": 28, "seconds": 12},
    {"kind": "soak", "seconds": 3600, "band": 0.5},
    {"kind": "end"}
  ]
}
)";

TEST_F(RemoteEndToEnd, APyVisaScriptRunsAProgramByNameAndItsSetpointIsTheProgramsAlone)
{
    ASSERT_TRUE(fs::exists(PYTHON)) << "python3-pyvisa needs Debian's python3";
    // The programs folder lies beside the runs folder; made here, it holds
    // this program only.
    fs::create_directories(RunFile("programs"));
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the program starts.
    std::ofstream(RunFile("programs/e2e-ramp.rxprog.json")) << RAMP_AND_SOAK;
    ASSERT_TRUE(StartWithRemote({"--tau", "1"}));
    const size_t mark = Frames().size();
    const std::string out = RunFile("pyvisa-program.out");
    // The client asks for the program by its file name without ".rxprog.json". The "name" inside
    // the file is a different text, and hist.dat shows that one when the program starts.
    const pid_t client = RunChild({PYTHON, RX_SOURCE_DIR "/tests/e2e/pyvisa_client.py",
                                   std::to_string(port_), "program", "e2e-ramp"},
                                  out);
    ASSERT_EQ(Finish(client, 120.0), 0) << ReadAll(out);
    const std::string text = ReadAll(out);
    const QJsonObject seen =
        QJsonDocument::fromJson(QByteArray::fromStdString(text.substr(text.rfind('{')))).object();
    // Makes strings of an array's values so that text and numbers can be compared alike: a step
    // number 2 becomes "2".
    const auto list = [&](const char* key) {
        std::vector<std::string> values;
        for (const auto& v : seen[key].toArray())
            values.push_back(v.isString() ? v.toString().toStdString() : std::to_string(v.toInt()));
        return values;
    };
    EXPECT_EQ(seen["before"].toString().toStdString(), "IDLE") << text;
    EXPECT_EQ(seen["name"].toString().toStdString(), "\"e2e-ramp\"");
    EXPECT_EQ(seen["load_error"].toString().toStdString(), "0,\"No error\"");
    EXPECT_EQ(list("states"), std::vector<std::string>{"RUNNING"}) << text;
    EXPECT_EQ(list("steps"), (std::vector<std::string>{"1", "2"})) << text;
    // 0x13 is 1 + 2 + 16. Bit 2 stands for the running program, so the 0x03 further down covers
    // the run and the program together.
    for (const std::string& condition : list("conditions"))
        EXPECT_EQ(std::stoi(condition) & 0x13, 0x13) << "running, program running, link up";
    // -221 is "Settings conflict" in SCPI: while the program runs, it alone sets the temperature.
    EXPECT_EQ(seen["refused"].toString().toStdString().substr(0, 5), "-221,") << text;
    // The ramp ends at 28 and the client asked for 40, so a value below 28.5 cannot be the
    // client's.
    EXPECT_LT(seen["setpoint_during"].toDouble(), 28.5) << "the program's, not the client's";
    EXPECT_EQ(seen["after_abort"].toString().toStdString(), "ABORTED;0");
    EXPECT_EQ(seen["condition_after"].toInt() & 0x03, 0) << "no run, no program";
    EXPECT_EQ(seen["errors"].toString().toStdString(), "0,\"No error\"");

    // The block heard GO's frame and the ramp's setpoints, climbing to the
    // target, each between two readings; never the client's 40.
    const std::vector<std::string> frames = Frames();
    std::vector<double> writes;
    for (size_t i = mark; i < frames.size(); ++i) {
        if (frames[i].rfind("#01E01", 0) != 0)
            continue;
        // In "#01E01 028.0C" the six characters from position 6 are " 028.0"; stod skips the space
        // and gives 28.
        writes.push_back(std::stod(frames[i].substr(6, 6)));
        // The first write is GO's own frame and need not follow a reading. For later ones frames[i
        // - 1] exists, because an earlier write has a lower index.
        if (writes.size() > 1) {
            EXPECT_EQ(frames[i - 1], "#01R00") << "inside a reading: " << FramesText(mark);
        }
    }
    // An ASSERT, because front and back below need a list that is not empty. Three is the least
    // for a climb: GO's frame, one value on the way and the target.
    ASSERT_GE(writes.size(), 3u) << FramesText(mark);
    EXPECT_DOUBLE_EQ(writes.front(), 25.0) << "GO's frame: the controller's own set value";
    EXPECT_DOUBLE_EQ(writes.back(), 28.0) << FramesText(mark);
    // Equal neighbours pass; only a step downwards fails.
    EXPECT_TRUE(std::is_sorted(writes.begin(), writes.end())) << FramesText(mark);
    EXPECT_EQ(SimState(), "sv= 028.0C");
    ASSERT_TRUE(WaitQuiet(3.0, 20.0)) << "(the run ended with the program)";
    ASSERT_TRUE(QuitByClick());
    const std::string hist = HistDat();
    for (const char* line :
         {": program e2e-ramp loaded (E2E ramp and soak, 3 steps)", ": program run: e2e-ramp",
          "Program started: E2E ramp and soak, 3 steps", "Program step 1 of 3: ramp to 28.0 C",
          "Program step 2 of 3: soak", ": program abort",
          "Program aborted at step 2 of 3: by the operator", "Monitoring stopped!"})
        EXPECT_NE(hist.find(line), std::string::npos) << line << "\n" << hist;
    // An accepted setpoint is logged this way, as ": setpoint 37.5 C" in the test before. The
    // refused one must leave no such line.
    EXPECT_EQ(hist.find(": setpoint 40"), std::string::npos) << hist;
}

TEST_F(RemoteEndToEnd, PrometheusScrapesTheTemperatureTheSimulatorHolds)
{
    ASSERT_TRUE(fs::exists(PROMETHEUS)) << "the test command installs Debian's prometheus";
    ASSERT_TRUE(StartWithRemote({"--pv", "31.7"}));
    // promtool takes the endpoint's text as it is.
    const std::string metrics = Body(HttpGet(metricsPort_, "/metrics"));
    // Checked first, so that promtool is not handed an empty text when the endpoint gave no
    // answer.
    ASSERT_NE(metrics.find("rx7300_process_temperature_celsius"), std::string::npos) << metrics;
    std::ofstream(RunFile("metrics.txt")) << metrics;
    const std::string checked = RunFile("promtool.out");
    // promtool reads the metrics from standard input, hence the file as the child's input. Its
    // exit status is the verdict.
    EXPECT_EQ(
        Finish(RunChild({PROMTOOL, "check", "metrics"}, checked, RunFile("metrics.txt")), 30.0), 0)
        << ReadAll(checked);

    const int web = FreePort();
    // Prometheus scrapes once a minute by default, which could use up the whole 60 s allowed
    // below.
    std::ofstream(RunFile("prometheus.yml"))
        << "global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
        << "scrape_configs:\n  - job_name: rx7300\n    static_configs:\n"
        << "      - targets: ['127.0.0.1:" << metricsPort_ << "']\n";
    // Kept in the member at once, so TearDown ends the server whatever fails from here on.
    prometheus_ = RunChild({PROMETHEUS, "--config.file=" + RunFile("prometheus.yml"),
                            "--storage.tsdb.path=" + RunFile("tsdb"),
                            "--web.listen-address=127.0.0.1:" + std::to_string(web)},
                           RunFile("prometheus.log"));
    ASSERT_GT(prometheus_, 0);
    std::string answer;
    const bool seen = Poll(
        [&] {
            // Until the server listens this is "", which parses to an empty object and counts as
            // not seen yet. The last answer is kept for the failure message.
            answer = Body(HttpGet(web, "/api/v1/query?query=rx7300_process_temperature_celsius"));
            const QJsonObject o =
                QJsonDocument::fromJson(QByteArray::fromStdString(answer)).object();
            const auto result = o["data"].toObject()["result"].toArray();
            // The first element may be touched only once the list is known to hold one. A sample
            // is a pair of time and value, and the value is a string, so "31.7" is compared as
            // text.
            return !result.isEmpty() &&
                   result[0].toObject()["value"].toArray()[1].toString() == "31.7" &&
                   result[0].toObject()["metric"].toObject()["port"].toString() == "COM1";
        },
        60.0);
    EXPECT_TRUE(seen) << "Prometheus answered: " << answer << "\n"
                      << ReadAll(RunFile("prometheus.log"));
}

// Bad clients for a bounded time, on loopback only.
class Hammer {
public:
    explicit Hammer(int port) : port_(port) {}
    // A failed ASSERT leaves the test early, and destroying a thread that is still joinable would
    // end the whole process.
    ~Hammer() { Stop(); }
    void Start(double seconds)
    {
        // Set before the first thread is made and not changed while they run, which is why it
        // needs no lock. Start must not be called again before Stop.
        until_ = Now() + seconds;
        threads_.emplace_back([this] { Flood(); });
        threads_.emplace_back([this] { Garbage(); });
        threads_.emplace_back([this] { EndlessLine(); });
        threads_.emplace_back([this] { Churn(); });
    }
    // May be called twice, as the test and then the destructor do: after the first call the list
    // is empty. Each thread sees the flag when it next asks Going.
    void Stop()
    {
        stop_ = true;
        for (std::thread& t : threads_)
            t.join();
        threads_.clear();
    }

private:
    bool Going() const { return !stop_.load() && Now() < until_; }
    // The short limit keeps a blocked send from holding its thread for long, so Stop does not wait
    // long for the join.
    int Connect() const { return ConnectLoopback(port_, 0.2); }
    // Queries as fast as the socket takes them; never reads a reply.
    void Flood()
    {
        const int fd = Connect();
        std::string queries;
        // 200 lines of two queries each, 3400 bytes in one send.
        for (int i = 0; i < 200; ++i)
            queries += "MEAS:TEMP?;*IDN?\n";
        // EAGAIN means that the send timed out because the socket's buffers are full. That is the
        // state wanted here, so the loop goes on; any other error, such as a closed connection,
        // ends this client.
        while (fd >= 0 && Going())
            if (::send(fd, queries.data(), queries.size(), MSG_NOSIGNAL) < 0 && errno != EAGAIN)
                break;
        if (fd >= 0)
            ::close(fd);
    }
    void Garbage()
    {
        const int fd = Connect();
        // A fixed seed, so each run sends the same sequence of bytes.
        std::mt19937 random(11);
        std::string bytes(4096, '\0');
        // Takes replies and drops them without waiting, so unlike Flood this client does not let
        // them pile up on purpose.
        char sink[4096];
        while (fd >= 0 && Going()) {
            for (char& c : bytes)
                c = static_cast<char>(random() & 0xFF);
            if (::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0 && errno != EAGAIN)
                break;
            (void)::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
        }
        if (fd >= 0)
            ::close(fd);
    }
    void EndlessLine()
    {
        const int fd = Connect();
        // No line break is ever sent, so the program never sees the end of a command.
        const std::string xs(4096, 'X');
        while (fd >= 0 && Going())
            if (::send(fd, xs.data(), xs.size(), MSG_NOSIGNAL) < 0 && errno != EAGAIN)
                break;
        if (fd >= 0)
            ::close(fd);
    }
    // Connections made and dropped, half a line each, bounded in count.
    void Churn()
    {
        // Ends after 300 connections or when Going turns false, whichever comes first.
        for (int i = 0; i < 300 && Going(); ++i) {
            const int fd = Connect();
            if (fd >= 0) {
                ::send(fd, "*ID", 3, MSG_NOSIGNAL);
                ::close(fd);
            }
            Pause(20);
        }
    }

    int port_;
    double until_ = 0.0;
    // Atomic, because the test's thread writes it while the four clients read it.
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

TEST_F(RemoteEndToEnd, TheWindowAnswersClicksWhileBadClientsHammerTheSocket)
{
    ASSERT_TRUE(StartWithRemote());
    Hammer hammer(port_);
    // The limit of 40 s holds even if Stop is never reached; the clicks below are meant to fall
    // within it.
    hammer.Start(40.0);
    Pause(1000);
    ASSERT_TRUE(GoFromPreset("40", "#01E01 040.0C", " while bad clients hammer the socket"));
    Shot("running-under-hammer");
    // A new mark after GO, so the reading waited for is one that came after the run had begun.
    const size_t polled = Frames().size();
    ASSERT_TRUE(WaitFrame(polled, "#01R00", "GO (the run polls)"));
    // The same button as for GO: during a run a click on it stops the run.
    ASSERT_TRUE(ClickControl("MAIN", "MAIN_GO"));
    ASSERT_TRUE(WaitQuiet(3.0, 20.0)) << "(after a click on STOP, while hammered)";
    EXPECT_TRUE(DisplaysShow("40.0", "23.4"));
    hammer.Stop();
    // A good client afterwards is answered, once the bad ones' places are
    // free again.
    const std::string reply = AskOnce(port_, "*IDN?\n", 20.0);
    // substr from 0 is allowed on an empty string, so a missing reply fails the comparison and
    // does not throw.
    EXPECT_EQ(reply.substr(0, 10), "VIRIRAVIZU");
    ASSERT_TRUE(QuitByClick());
}

TEST_F(RemoteEndToEnd, TheFileMenusDialogPutsRemoteControlInForce)
{
    // Started without remote settings of its own, so the mode and the port that the client meets
    // later come from the dialog.
    ASSERT_TRUE(Start());
    const int port = FreePort();
    ASSERT_TRUE(ChooseMenu("MAINMENU_FILE_REMOTE"));
    ASSERT_TRUE(WaitShown("REMOTE"));
    ASSERT_TRUE(ChooseInRing("REMOTE", "REMOTE_MODE", "Read-only"));
    Rect where;
    ASSERT_TRUE(Locate("REMOTE", "REMOTE_PORT", where));
    // The old port must be selected in full before typing, or the new digits would be added to it.
    // Tab then leaves the field before OK is clicked.
    x().MultiClick(where.Center(), 3);
    x().Key("ctrl+a");
    x().Type(std::to_string(port));
    x().Key("Tab");
    Shot("remote-dialog");
    ASSERT_TRUE(ClickControl("REMOTE", "REMOTE_OK"));
    ASSERT_TRUE(WaitGone("REMOTE"));
    // A write and the error query go in one line, so the reply is the verdict on the write. The
    // leading colon takes the second command back to the root of the SCPI tree. Asking again is
    // harmless here, as the write is refused; -203 is "Command protected".
    const std::string reply = AskOnce(port, "SOUR:TEMP 50;:SYST:ERR?\n", 10.0);
    EXPECT_EQ(reply.substr(0, 5), "-203,") << "read-only: " << reply;
    Shot("remote-read-only");
    // Looked at while the program is still running, so the mode must have been stored by OK and
    // not only on quitting.
    EXPECT_NE(SettingsFile().find("\"MODE\"=dword:00000001"), std::string::npos) << SettingsFile();
    ASSERT_TRUE(QuitByClick());
    EXPECT_NE(HistDat().find("Global remote control change to: read-only on 127.0.0.1:" +
                             std::to_string(port)),
              std::string::npos)
        << HistDat();
}

}  // namespace
}  // namespace e2e
