// The load of hist.dat (ReadHistoryLines over the file layer's ReadLine) on
// any file bytes, and the save (SaveHistoryLines) of what was loaded.
//
// Checked for every input:
//  - the file is read whole: the lines are exactly the file's lines, split at
//    LF, CR LF or a lone CR, each cut at the label limit of HIST_MAX_LINE
//    bytes, the bytes behind the cut skipped; a last line without a line end
//    counts too;
//  - no label holds a CR or LF: a label is one line of the file and one item
//    of the list;
//  - saving the loaded lines and loading them again gives the same lines, so
//    the history survives any number of restarts unchanged;
//  - the history list draws each loaded label as runs of text split at its
//    ESC "fg" RRGGBB colour codes: the runs are the label's text without the
//    well-formed codes, each in the colour of the last code before it (an ESC
//    without a well-formed code is text), no run is empty, and the text the
//    list measures is the text it draws.
//
// The file layer reads in blocks of 64 KiB. An input whose first byte ends in
// three 1 bits is placed behind a long first line so that the block boundary
// falls within its first 32 bytes; a CR split from its LF by the boundary
// must still end the line once. (Only one input in eight: a 64 KiB file costs
// about ten times as much as a short one.)
#include "history/Histbuf.h"
#include "platform/ui/widgets/colorlist.h"
#include "tests/fuzz/work_dir.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringDecoder>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <stdlib.h>

namespace {

constexpr size_t kReadBlock = 64 * 1024;

std::string workDir;

[[noreturn]] void Fail(const char* what, size_t line)
{
    std::fprintf(stderr, "fuzz_history_file: %s (line %zu)\n", what, line);
    std::abort();
}

// The lines a loader must give for these file bytes.
std::vector<std::string> ExpectedLines(std::string_view file)
{
    std::vector<std::string> lines;
    while (!file.empty()) {
        const size_t end = file.find_first_of("\r\n");
        const std::string_view line = file.substr(0, end);
        lines.emplace_back(line.substr(0, static_cast<size_t>(HIST_MAX_LINE)));
        size_t next = end == std::string_view::npos ? file.size() : end + 1;
        if (end != std::string_view::npos && file[end] == '\r' && next < file.size() &&
            file[next] == '\n')
            ++next;
        file.remove_prefix(next);
    }
    return lines;
}

void WriteFile(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        std::abort();
}

void CompareLines(const std::vector<std::string>& got, const std::vector<std::string>& want,
                  const char* what)
{
    for (size_t i = 0; i < got.size() && i < want.size(); ++i) {
        if (got[i] != want[i])
            Fail(what, i);
    }
    if (got.size() != want.size())
        Fail(what, std::min(got.size(), want.size()));
}

// The list shows a label as UTF-8 when it is valid UTF-8, else one character
// a byte. The codes are ASCII, so splitting the bytes at them never splits a
// UTF-8 sequence.
void CheckColourRuns(const std::string& line, size_t index)
{
    const QByteArray bytes(line.data(), static_cast<qsizetype>(line.size()));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString label = utf8(bytes);
    const bool isUtf8 = !utf8.hasError();
    if (!isUtf8)
        label = QString::fromLatin1(bytes);
    const auto decode = [isUtf8](const std::string& b) {
        const QByteArray a(b.data(), static_cast<qsizetype>(b.size()));
        return isUtf8 ? QString::fromUtf8(a) : QString::fromLatin1(a);
    };

    const QColor defaultColour(0x12, 0x34, 0x56);
    QList<QPair<QString, QColor>> expected;
    std::string run;
    QColor colour = defaultColour;
    for (size_t i = 0; i < line.size();) {
        if (line[i] == '\033' && i + 9 <= line.size() && line[i + 1] == 'f' && line[i + 2] == 'g') {
            // An unsigned parse takes no sign, blank or prefix: six digits
            // exactly when all six are taken.
            unsigned rgb = 0;
            const char* digits = line.data() + i + 3;
            if (std::from_chars(digits, digits + 6, rgb, 16).ptr == digits + 6) {
                if (!run.empty())
                    expected.append({decode(run), colour});
                run.clear();
                colour = QColor::fromRgb(static_cast<QRgb>(rgb));
                i += 9;
                continue;
            }
        }
        run += line[i++];
    }
    if (!run.empty())
        expected.append({decode(run), colour});

    const auto runs = SplitColorCodes(label, defaultColour);
    if (runs != expected)
        Fail("colour runs differ from the label's codes", index);
    QString drawn;
    for (const auto& r : runs)
        drawn += r.first;
    if (StripColorCodes(label) != drawn)
        Fail("the text the list measures differs from the text it draws", index);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    workDir = fuzzwork::MakeWorkDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string file;
    if (size > 0 && (data[0] & 7) == 7) {
        const size_t into = data[0] >> 3;
        file.assign(kReadBlock - into - 1, 'p');
        file += '\n';
    }
    file.append(reinterpret_cast<const char*>(data), size);

    const std::string path = workDir + "/hist.dat";
    WriteFile(path, file);
    std::vector<std::string> lines;
    if (ReadHistoryLines(path, HIST_MAX_LINE, lines) != 0)
        Fail("an existing file did not load", 0);
    if (histfile != 0)
        Fail("the close after the load failed", 0);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].size() > static_cast<size_t>(HIST_MAX_LINE))
            Fail("label longer than the limit", i);
        if (lines[i].find_first_of("\r\n") != std::string::npos)
            Fail("label holds a line break", i);
    }
    CompareLines(lines, ExpectedLines(file), "loaded lines differ from the file's lines");
    for (size_t i = 0; i < lines.size(); ++i)
        CheckColourRuns(lines[i], i);

    const std::string saved = workDir + "/saved.dat";
    if (SaveHistoryLines(saved, lines) != 0)
        Fail("save failed", 0);
    std::vector<std::string> again;
    if (ReadHistoryLines(saved, HIST_MAX_LINE, again) != 0)
        Fail("the saved file did not load", 0);
    CompareLines(again, lines, "lines changed by a save and a load");
    return 0;
}
