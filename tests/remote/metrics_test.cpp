// The metrics text and the request heads of a scrape, and the settings
// rules of both services.
#include "platform/registry.h"
#include "remote/metrics.h"
#include "remote/remote_settings.h"
#include "tests/common/fixtures.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// Program step, stable and alarm are not set here, so they keep the snapshot's defaults, which the
// first test expects to come out as 0.
MetricsSnapshot Sample()
{
    MetricsSnapshot s;
    s.hasProcessValue = true;
    // A float cannot hold 34.2 exactly; widened to double it is about 34.2000008. The expected
    // "34.2" therefore also checks that the text is rounded to a short form.
    s.processCelsius = 34.2f;
    s.hasSetValue = true;
    s.setCelsius = 40.0f;
    s.monitoring = true;
    s.linkUp = true;
    s.readings = 12;
    s.failedReadings = 1;
    s.setpointWrites = 3;
    s.port = "COM1";
    s.controllerType = "6200-A1";
    return s;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(MetricsText, SamplesCarryPortAndTypeAndTemperaturesAreShort)
{
    const std::string text = MetricsText(Sample());
    // Each expected sample is name, labels, a space, the value and a newline. The newline pins the
    // whole value: " 1\n" does not match a line that ends in " 12\n".
    const std::string labels = "{port=\"COM1\",controller=\"6200-A1\"}";
    EXPECT_TRUE(Contains(text, "rx7300_process_temperature_celsius" + labels + " 34.2\n")) << text;
    EXPECT_TRUE(Contains(text, "rx7300_set_temperature_celsius" + labels + " 40\n"));
    EXPECT_TRUE(Contains(text, "rx7300_monitoring" + labels + " 1\n"));
    EXPECT_TRUE(Contains(text, "rx7300_program_step" + labels + " 0\n"));
    EXPECT_TRUE(Contains(text, "rx7300_stable" + labels + " 0\n"));
    EXPECT_TRUE(Contains(text, "rx7300_alarm" + labels + " 0\n"));
    EXPECT_TRUE(Contains(text, "rx7300_link_up" + labels + " 1\n"));
    EXPECT_TRUE(Contains(text, "# TYPE rx7300_readings_total counter\n"));
    EXPECT_TRUE(Contains(text, "rx7300_readings_total" + labels + " 12\n"));
    EXPECT_TRUE(Contains(text, "rx7300_failed_readings_total" + labels + " 1\n"));
    EXPECT_TRUE(Contains(text, "rx7300_setpoint_writes_total" + labels + " 3\n"));
}

TEST(MetricsText, UnreadTemperaturesAreLeftOut)
{
    MetricsSnapshot s = Sample();
    // The values 34.2 and 40 stay in the snapshot, so the flags alone must keep them out of the
    // text.
    s.hasProcessValue = false;
    s.hasSetValue = false;
    const std::string text = MetricsText(s);
    // This is the common tail of both temperature names, so one search covers the process and the
    // set temperature, and any descriptive line that names them.
    EXPECT_FALSE(Contains(text, "temperature_celsius"));
    EXPECT_TRUE(Contains(text, "rx7300_link_up"));
}

TEST(MetricsText, LabelValuesAreEscapedAndStrayBytesReplaced)
{
    MetricsSnapshot s = Sample();
    // Nine bytes: the quote, the backslash and the newline each come out with a backslash in
    // front, while 0x01 and 0xff become one question mark each.
    s.controllerType = std::string("a\"b\\c\nd\x01\xff", 9);
    EXPECT_TRUE(Contains(MetricsText(s), "controller=\"a\\\"b\\\\c\\nd??\""));
}

TEST(MetricsText, NumbersIgnoreADecimalCommaLocale)
{
    const char* had = std::setlocale(LC_ALL, nullptr);
    // A copy is needed because the string setlocale returns may be overwritten by the next call to
    // it.
    const std::string before = had != nullptr ? had : "C";
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    const std::string text = MetricsText(Sample());
    // The old locale is put back before the check, so the tests that follow in this process do not
    // run with a decimal comma.
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_TRUE(Contains(text, " 34.2\n"));
}

TEST(MetricsText, FahrenheitIsConvertedToCelsius)
{
    // The second argument is the unit: 0 is Fahrenheit, 1 is Celsius already. (212 - 32) * 5 / 9
    // gives 100 and (14 - 32) * 5 / 9 gives -10, while 37.5 passes through unchanged.
    EXPECT_FLOAT_EQ(ToCelsius(212.0f, 0), 100.0f);
    EXPECT_FLOAT_EQ(ToCelsius(14.0f, 0), -10.0f);
    EXPECT_FLOAT_EQ(ToCelsius(37.5f, 1), 37.5f);
}

TEST(MetricsHttp, RequestHeadsGetTheirVerdicts)
{
    // A head counts as complete at its blank line, with bare newlines taken as well as CRLF. The
    // path must be exactly /metrics once a query is cut off, so /metricsx is not found. A request
    // line without a version is a bad request. HTTP_MAX_HEAD bytes without a blank line are too
    // large rather than incomplete, and a finished head beyond that size is too large as well.
    const struct {
        std::string head;
        int verdict;
        bool headOnly;
    } cases[] = {
        {"GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n", HTTP_METRICS, false},
        {"GET /metrics?x=1 HTTP/1.0\r\n\r\n", HTTP_METRICS, false},
        {"HEAD /metrics HTTP/1.1\r\n\r\n", HTTP_METRICS, true},
        {"GET /metrics HTTP/1.1\n\n", HTTP_METRICS, false},
        {"GET /metrics HTTP/1.1\r\nHost: x\r\n", HTTP_INCOMPLETE, false},
        {"GET /", HTTP_INCOMPLETE, false},
        {"", HTTP_INCOMPLETE, false},
        {"GET / HTTP/1.1\r\n\r\n", HTTP_NOT_FOUND, false},
        {"GET /metricsx HTTP/1.1\r\n\r\n", HTTP_NOT_FOUND, false},
        {"POST /metrics HTTP/1.1\r\n\r\n", HTTP_BAD_METHOD, false},
        {"GET /metrics\r\n\r\n", HTTP_BAD_REQUEST, false},
        {"\x16\x03\x01\x02\r\n\r\n", HTTP_BAD_REQUEST, false},
        {std::string(HTTP_MAX_HEAD, 'x'), HTTP_HEAD_TOO_LARGE, false},
        {"GET /metrics HTTP/1.1\r\nX: " + std::string(HTTP_MAX_HEAD, 'y') + "\r\n\r\n",
         HTTP_HEAD_TOO_LARGE, false},
    };
    for (const auto& c : cases) {
        const HttpRequest r = ParseHttpRequest(c.head);
        // Two of the heads are at least HTTP_MAX_HEAD long, so a failure message shows only the
        // first 40 characters.
        EXPECT_EQ(r.verdict, c.verdict) << c.head.substr(0, 40);
        EXPECT_EQ(r.headOnly, c.headOnly) << c.head.substr(0, 40);
    }
}

TEST(MetricsHttp, ResponseHasLengthAndCloses)
{
    const std::string r = HttpResponse(200, METRICS_CONTENT_TYPE, "abc\n", false);
    // The status line with its CRLF is 17 characters long.
    EXPECT_EQ(r.substr(0, 17), "HTTP/1.1 200 OK\r\n");
    EXPECT_TRUE(Contains(r, "Content-Length: 4\r\n"));
    // The match runs from the last header over the blank line into the body, so nothing may stand
    // between them.
    EXPECT_TRUE(Contains(r, "Connection: close\r\n\r\nabc\n"));
    // The answer to a HEAD request still gives the length the body would have, 4 for "abc\n", but
    // ends at the blank line.
    const std::string head = HttpResponse(200, METRICS_CONTENT_TYPE, "abc\n", true);
    EXPECT_TRUE(Contains(head, "Content-Length: 4\r\n"));
    EXPECT_EQ(head.substr(head.size() - 4), "\r\n\r\n");
}

struct RuleCase {
    const char* name;
    int mode;
    const char* address;
    bool password;
    bool acceptable;
};

TEST(RemoteSettingsRules, FullControlOffLoopbackNeedsAPassword)
{
    const RuleCase cases[] = {
        {"off anywhere", REMOTE_OFF, "0.0.0.0", false, true},
        {"read-only anywhere", REMOTE_READ_ONLY, "0.0.0.0", false, true},
        {"full on loopback", REMOTE_FULL, "127.0.0.1", false, true},
        {"full on ::1", REMOTE_FULL, "::1", false, true},
        {"full on all addresses", REMOTE_FULL, "0.0.0.0", false, false},
        {"full on a LAN address", REMOTE_FULL, "192.168.1.20", false, false},
        {"full on all addresses with a password", REMOTE_FULL, "0.0.0.0", true, true},
    };
    for (const RuleCase& c : cases) {
        RemoteSettings s;
        s.mode = c.mode;
        s.address = c.address;
        s.passwordHash = c.password ? "$argon2id$v=19$m=65536,t=2,p=1$x$y" : "";
        // An empty problem text means that the settings are acceptable.
        EXPECT_EQ(RemoteSettingsProblem(s).empty(), c.acceptable) << c.name;
    }
    RemoteSettings shared;
    // Read-only needs no password, so the only thing left to object to is that both services ask
    // for the same port.
    shared.mode = REMOTE_READ_ONLY;
    shared.metrics = 1;
    shared.metricsPort = shared.port;
    EXPECT_FALSE(RemoteSettingsProblem(shared).empty());
}

TEST(RemoteSettingsRules, DefaultsAreOffOnLoopback)
{
    const testutil::TempDir dir;
    // The directory is new and the file does not exist yet, so what is loaded are the defaults.
    // The directory is declared first and so outlives the override that points into it.
    const testutil::ScopedEnv store("RX7300_SETTINGS_FILE", dir.file("settings.ini"));
    const RemoteSettings s = LoadRemoteSettings();
    EXPECT_EQ(s.mode, REMOTE_OFF);
    EXPECT_EQ(s.metrics, 0);
    EXPECT_EQ(s.address, "127.0.0.1");
    EXPECT_EQ(s.metricsAddress, "127.0.0.1");
    EXPECT_EQ(s.port, 5025);
    EXPECT_TRUE(s.passwordHash.empty());
}

TEST(RemoteSettingsRules, ThePasswordIsStoredAsASaltedHashOnly)
{
    const testutil::TempDir dir;
    const testutil::ScopedEnv store("RX7300_SETTINGS_FILE", dir.file("settings.ini"));
    RemoteSettings s;
    s.mode = REMOTE_FULL;
    s.passwordHash = HashRemotePassword("lab-secret");
    // Checked first because an empty hash stands for no password, and the checks below would then
    // prove nothing about storing one.
    ASSERT_FALSE(s.passwordHash.empty());
    ASSERT_EQ(SaveRemoteSettings(s), 0);
    const std::string file = testutil::ReadFileBytes(dir.file("settings.ini"));
    EXPECT_EQ(file.find("lab-secret"), std::string::npos);
    EXPECT_NE(file.find("$argon2id$"), std::string::npos);
    // Salted: the same password hashes differently each time.
    EXPECT_NE(HashRemotePassword("lab-secret"), s.passwordHash);

    const RemoteSettings back = LoadRemoteSettings();
    EXPECT_TRUE(RemotePasswordMatches(back.passwordHash, "lab-secret"));
    // Only the case of the last letter differs.
    EXPECT_FALSE(RemotePasswordMatches(back.passwordHash, "lab-secreT"));
    // With no hash stored nothing matches, not even an empty password.
    EXPECT_FALSE(RemotePasswordMatches("", ""));
    // Three characters are too few and four are enough; a control character such as the tab is
    // refused whatever the length.
    EXPECT_FALSE(RemotePasswordAcceptable("abc"));
    EXPECT_FALSE(RemotePasswordAcceptable("tab\there"));
    EXPECT_TRUE(RemotePasswordAcceptable("four"));
}

}  // namespace
