// The folder of temperature programs, beside the runs folder, with the
// shipped examples copied in when it is made.
#include "platform/program_files.h"
#include "platform/userint.h"
#include "platform/utility.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

int GetProgramsFolder(std::string& path)
{
    std::string runs;
    if (const int status = GetRunsFolder(runs); status < 0)
        return status;
    const std::filesystem::path folder = std::filesystem::path(runs).parent_path() / "programs";
    const std::string text = folder.string();
    if (::mkdir(text.c_str(), 0700) != 0) {
        if (errno != EEXIST)
            return errno == EACCES || errno == EROFS ? FILE_ERR_ACCESS_DENIED : FILE_ERR_IO;
    } else {
        // A new folder starts with the examples; one that exists keeps
        // whatever its owner made of it.
        std::error_code ec;
        const std::filesystem::path examples = ResourcePath("assets/programs");
        for (const auto& entry : std::filesystem::directory_iterator(examples, ec))
            if (entry.is_regular_file(ec))
                std::filesystem::copy_file(entry.path(), folder / entry.path().filename(),
                                           std::filesystem::copy_options::skip_existing, ec);
    }
    struct stat st {};
    if (::stat(text.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return FILE_ERR_NOT_FOUND;
    path = text;
    return 0;
}
