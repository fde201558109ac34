// The remote-control parsers on any bytes a client may send: the line
// cutter, the SCPI parser and the scrape's request head, and the metrics
// text built around a controller type made of those bytes. Besides staying
// inside their input (a heap block of exactly its size), they are held to:
//  - the line cutter gives the same lines however the bytes are split, and
//    never keeps more than its limit;
//  - every parsed command is either a known command or carries an error
//    number from the table, with at most a few parameters, and a line gives
//    at most SCPI_MAX_COMMANDS + 1 commands;
//  - the metrics text is printable ASCII and line feeds only, whatever the
//    controller calls itself.
#include "remote/client.h"
#include "remote/metrics.h"
#include "remote/scpi.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Fail(const char* what, std::string_view input)
{
    std::fprintf(stderr, "fuzz_scpi: %s; input (%zu bytes)\n", what, input.size());
    std::abort();
}

std::vector<std::string> Cut(std::string_view bytes, size_t step)
{
    ScpiLineBuffer lines(64);
    std::vector<ScpiLineBuffer::Item> items;
    while (!bytes.empty()) {
        const size_t n = step == 0 ? bytes.size() : std::min(step, bytes.size());
        lines.Feed(bytes.substr(0, n), items);
        if (lines.Pending() > 64)
            Fail("the line cutter kept more than its limit", bytes);
        bytes.remove_prefix(n);
    }
    std::vector<std::string> out;
    for (const auto& item : items)
        out.push_back(item.overrun ? std::string("\x01overrun") : item.line);
    return out;
}

bool KnownError(int code) { return std::string_view(ScpiErrorText(code)) != "Error" && code < 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const size_t step = size > 0 ? 1 + data[0] % 7 : 1;
    if (Cut(input, 0) != Cut(input, step))
        Fail("the lines depend on how the bytes were split", input);

    const std::vector<ScpiCommand> commands = ParseScpiLine(input);
    if (commands.size() > SCPI_MAX_COMMANDS + 1)
        Fail("too many commands from one line", input);
    for (const ScpiCommand& c : commands) {
        if (c.error != 0) {
            if (!KnownError(c.error))
                Fail("an error number without a text", input);
            continue;
        }
        if (c.id <= SCPI_NONE || c.id >= SCPI_COMMAND_COUNT)
            Fail("a command without an identifier or error", input);
        if (c.params.size() > 1)
            Fail("more parameters than any command takes", input);
    }

    (void)ParseHttpRequest(input);

    MetricsSnapshot m;
    m.hasProcessValue = true;
    m.controllerType = std::string(input.substr(0, 64));
    m.port = std::string(input.substr(size > 64 ? 64 : size, 16));
    for (const char c : MetricsText(m)) {
        const auto u = static_cast<unsigned char>(c);
        if (c != '\n' && (u < 0x20 || u > 0x7E))
            Fail("the metrics text holds a byte that is not printable ASCII", input);
    }
    return 0;
}
