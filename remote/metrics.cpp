/*
 * Turns a snapshot of the program into Prometheus text and handles the HTTP around it. MetricsText
 * builds one label set and sends each value through Sample; ParseHttpRequest judges a request, and
 * HttpResponse wraps a body in headers. Nothing is remembered between calls, so ParseHttpRequest
 * must be given everything received since the request began, not just the newest bytes.
 */
#include "remote/metrics.h"

#include <charconv>
#include <cmath>

namespace {

// Temperatures come as floats: their shortest text, not the double's
// 34.20000076293945.
std::string Number(float v)
{
    // to_chars would write "inf" and "nan"; the exposition format spells them +Inf, -Inf and NaN.
    if (!std::isfinite(v))
        return std::isnan(v) ? "NaN" : (v > 0 ? "+Inf" : "-Inf");
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("NaN");
}

// A label value: backslash, quote and line feed escaped as the format
// wants; anything that is not printable ASCII (a controller's stray byte
// in its type) would make the text invalid UTF-8, so it becomes "?".
std::string LabelValue(std::string_view v)
{
    std::string out;
    for (const char c : v) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            out.push_back('\\');
            out.push_back(c);
        } else if (c == '\n') {
            // Tested before the control range, which would otherwise turn the line feed (0x0A)
            // into "?".
            out += "\\n";
        } else if (u < 0x20 || u >= 0x7F) {
            out.push_back('?');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Holds bare pointers, so the texts must outlive the call to Sample; string literals do.
struct Family {
    const char* name;
    const char* type;
    const char* help;
};

// Writes a family with its single sample. Name, help and labels go out as given: labels must come
// with braces and escaping done, and help must hold no line feed, which would end its comment line
// early.
void Sample(std::string& out, const Family& f, const std::string& labels, const std::string& value)
{
    out += "# HELP ";
    out += f.name;
    out += ' ';
    out += f.help;
    out += "\n# TYPE ";
    out += f.name;
    out += ' ';
    out += f.type;
    out += '\n';
    out += f.name;
    out += labels;
    out += ' ';
    out += value;
    out += '\n';
}

bool StartsWith(std::string_view s, std::string_view prefix)
{
    // substr stops at the end of s, so a text shorter than the prefix compares unequal instead of
    // reading past its end.
    return s.substr(0, prefix.size()) == prefix;
}

}  // namespace

// The offset goes before the scale: 212 with celsius 0 gives 180 / 1.8 = 100.
float ToCelsius(float v, uint8_t celsius) { return celsius != 0 ? v : (v - 32.0f) / 1.8f; }

std::string MetricsText(const MetricsSnapshot& s)
{
    const std::string labels =
        "{port=\"" + LabelValue(s.port) + "\",controller=\"" + LabelValue(s.controllerType) + "\"}";
    std::string out;
    // Without a reading the family is left out altogether; the default 0.0 would pass for a real
    // temperature.
    if (s.hasProcessValue)
        Sample(out,
               {"rx7300_process_temperature_celsius", "gauge",
                "Process value of the block as last read, in degrees Celsius."},
               labels, Number(s.processCelsius));
    if (s.hasSetValue)
        Sample(out,
               {"rx7300_set_temperature_celsius", "gauge",
                "Set value of the controller as last read or written, in degrees Celsius."},
               labels, Number(s.setCelsius));
    Sample(out, {"rx7300_monitoring", "gauge", "1 while a monitoring run goes."}, labels,
           std::to_string(s.monitoring ? 1 : 0));
    Sample(out, {"rx7300_program_step", "gauge", "Step of the running program; 0 without one."},
           labels, std::to_string(s.programStep));
    Sample(out,
           {"rx7300_stable", "gauge",
            "1 while the process value has stayed within the band around the set value."},
           labels, std::to_string(s.stable ? 1 : 0));
    Sample(out, {"rx7300_alarm", "gauge", "1 while an alarm is raised."}, labels,
           std::to_string(s.alarm ? 1 : 0));
    Sample(out, {"rx7300_link_up", "gauge", "1 when the last reading of the controller succeeded."},
           labels, std::to_string(s.linkUp ? 1 : 0));
    // Counters are written even at 0, so their series exist from the first scrape and a later rise
    // can be seen.
    Sample(out, {"rx7300_readings_total", "counter", "Readings of the controller during runs."},
           labels, std::to_string(s.readings));
    Sample(out,
           {"rx7300_failed_readings_total", "counter",
            "Readings during runs that did not bring both values."},
           labels, std::to_string(s.failedReadings));
    Sample(
        out,
        {"rx7300_setpoint_writes_total", "counter", "Setpoint frames written to the controller."},
        labels, std::to_string(s.setpointWrites));
    return out;
}

HttpRequest ParseHttpRequest(std::string_view received)
{
    HttpRequest r;
    size_t headEnd = received.find("\r\n\r\n");
    size_t endLength = 4;
    if (headEnd == std::string_view::npos) {
        // Some hand-typed clients end lines with LF alone.
        headEnd = received.find("\n\n");
        endLength = 2;
    }
    if (headEnd == std::string_view::npos) {
        // Below the limit the verdict stays HTTP_INCOMPLETE and the caller waits for more; from
        // 8192 bytes on, waiting would let the head grow without bound.
        if (received.size() >= HTTP_MAX_HEAD)
            r.verdict = HTTP_HEAD_TOO_LARGE;
        return r;
    }
    // A head can end and still be too long: a blank line found at 8190 makes 8190 + 4 = 8194
    // bytes.
    if (headEnd + endLength > HTTP_MAX_HEAD) {
        r.verdict = HTTP_HEAD_TOO_LARGE;
        return r;
    }
    const std::string_view requestLine = received.substr(0, received.find_first_of("\r\n"));
    const size_t sp1 = requestLine.find(' ');
    const size_t sp2 = sp1 == std::string_view::npos ? sp1 : requestLine.find(' ', sp1 + 1);
    if (sp1 == std::string_view::npos || sp2 == std::string_view::npos ||
        !StartsWith(requestLine.substr(sp2 + 1), "HTTP/1.")) {
        // Also reached by a blank inside the target: "GET /a b HTTP/1.1" leaves "b HTTP/1.1" where
        // the version should begin.
        r.verdict = HTTP_BAD_REQUEST;
        return r;
    }
    const std::string_view method = requestLine.substr(0, sp1);
    // For "GET /metrics HTTP/1.1" sp1 is 3 and sp2 is 12, so 8 characters from 4 on are taken.
    std::string_view target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    // A query string does not matter to the match; without a "?" find gives npos and the target
    // stays whole.
    target = target.substr(0, target.find('?'));
    // The method is judged before the path, so a POST to an unknown path gets 405, not 404.
    if (method != "GET" && method != "HEAD") {
        r.verdict = HTTP_BAD_METHOD;
        return r;
    }
    r.headOnly = method == "HEAD";
    r.verdict = target == "/metrics" ? HTTP_METRICS : HTTP_NOT_FOUND;
    return r;
}

std::string HttpResponse(int status, std::string_view contentType, std::string_view body,
                         bool headOnly)
{
    // Stays "OK" for a status not listed below, so a new error status needs its own case.
    const char* reason = "OK";
    switch (status) {
    case 400: reason = "Bad Request"; break;
    case 404: reason = "Not Found"; break;
    case 405: reason = "Method Not Allowed"; break;
    case 431: reason = "Request Header Fields Too Large"; break;
    default: break;
    }
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
    out += "Content-Type: ";
    out += contentType;
    // The length is the body's even for HEAD, where the headers tell what a GET would have
    // brought.
    out += "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    // HTTP requires a 405 to name the methods that are allowed; keep this in step with
    // ParseHttpRequest.
    if (status == 405)
        out += "Allow: GET, HEAD\r\n";
    out += "Connection: close\r\n\r\n";
    if (!headOnly)
        out += body;
    return out;
}
