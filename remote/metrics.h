// The metrics endpoint's pure parts: the Prometheus text exposition of one
// snapshot of the program, and the little of HTTP/1.x that a scrape needs
// (the request head read, the response written).
//
// Pure code, any thread; numbers are written locale-free.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct MetricsSnapshot {
    // Temperatures in degrees Celsius, converted from the controller's unit;
    // left out of the text until a value has been read.
    bool hasProcessValue = false;
    float processCelsius = 0.0f;
    bool hasSetValue = false;
    float setCelsius = 0.0f;
    bool monitoring = false;
    int programStep = 0;  // 0: no program running
    bool stable = false;
    bool alarm = false;
    bool linkUp = false;
    uint64_t readings = 0;
    uint64_t failedReadings = 0;
    uint64_t setpointWrites = 0;
    std::string port;            // "COM1"
    std::string controllerType;  // as the controller named itself; may be empty
};

// A temperature in the controller's unit (celsius 1 or 0) in degrees Celsius.
float ToCelsius(float v, uint8_t celsius);

// The text format, version 0.0.4: HELP and TYPE lines, then the samples,
// each labelled with port and controller type (escaped; bytes outside
// printable ASCII become "?").
std::string MetricsText(const MetricsSnapshot& s);
constexpr const char* METRICS_CONTENT_TYPE = "text/plain; version=0.0.4; charset=utf-8";

// Longest request head read; a longer one is answered 431 and closed.
constexpr size_t HTTP_MAX_HEAD = 8192;

enum {
    HTTP_INCOMPLETE = 0,  // no blank line yet: wait for more
    HTTP_METRICS = 1,     // GET (or HEAD) /metrics
    HTTP_NOT_FOUND = 404,
    HTTP_BAD_METHOD = 405,
    HTTP_BAD_REQUEST = 400,
    HTTP_HEAD_TOO_LARGE = 431,
};

struct HttpRequest {
    int verdict = HTTP_INCOMPLETE;
    bool headOnly = false;  // HEAD: headers without the body
};

// Looks at what a client has sent so far.
HttpRequest ParseHttpRequest(std::string_view received);

// A whole response with Content-Length and "Connection: close".
std::string HttpResponse(int status, std::string_view contentType, std::string_view body,
                         bool headOnly);
