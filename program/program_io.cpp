// Program files on the disk: read whole, written whole through a temporary
// file renamed over the old one, so a crash never leaves half a program.
#include "program/editor.h"

#include "platform/utility.h"
#include "program/json.h"
#include "program/program_file.h"

namespace {

// A line of a program file is never this long; a longer one is cut and the
// reader then refuses the file at that line.
constexpr int MAX_LINE = 65536;

std::string Failure(const std::string& path, const std::string& what)
{
    return "The file " + path + " " + what;
}

}  // namespace

int ReadProgramFile(const std::string& path, TempProgram& program, std::string* message)
{
    const int handle = CVI_OpenFile(path, VAL_READ_ONLY, VAL_OPEN_AS_IS, VAL_ASCII);
    if (handle < 0) {
        if (message != nullptr)
            *message = Failure(path, std::string("could not be opened (") +
                                         GetFileErrorString(handle) + ").");
        return handle;
    }
    std::string text;
    std::string line;
    int got = 0;
    while ((got = ReadLine(handle, line, MAX_LINE)) >= 0 && text.size() <= JSON_MAX_TEXT) {
        text += line;
        text += '\n';
    }
    CVI_CloseFile(handle);
    if (got == -1) {
        if (message != nullptr)
            *message = Failure(path, "could not be read.");
        return FILE_ERR_IO;
    }
    std::string why;
    const int rc = ParseProgramText(text, program, &why);
    if (rc != 0 && message != nullptr)
        *message = Failure(path, "was not loaded: " + why + ".");
    return rc;
}

int WriteProgramFile(const std::string& path, const TempProgram& program, std::string* message)
{
    std::string temp;
    std::string target;
    const int handle = OpenReplacementFile(path, temp, target);
    if (handle < 0) {
        if (message != nullptr)
            *message = Failure(path, std::string("could not be written (") +
                                         GetFileErrorString(handle) + ").");
        return handle;
    }
    const std::string text = FormatProgramText(program);
    bool ok = true;
    for (size_t at = 0; at < text.size() && ok;) {
        const size_t end = text.find('\n', at);
        ok = WriteLine(handle, std::string_view(text).substr(at, end - at), -1) >= 0;
        at = end == std::string::npos ? text.size() : end + 1;
    }
    ok = ok && FlushFile(handle) == 0;
    ok = CVI_CloseFile(handle) == 0 && ok;
    ok = ok && CVI_RenameFile(temp, target) == 0;
    if (!ok) {
        CVI_DeleteFile(temp);
        if (message != nullptr)
            *message = Failure(path, "could not be written; the old file is as it was.");
        return FILE_ERR_IO;
    }
    return 0;
}
