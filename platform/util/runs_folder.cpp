// Where run data files go. The user's data folder follows the XDG base
// directory rules, so a portable install or a test can move it by setting
// one variable.
#include "platform/util/file_handles.h"
#include "platform/utility.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <sys/stat.h>

namespace {

int MakeFolders(const std::string& path)
{
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/')
            continue;
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return rtsvc::StatusFromErrno(errno);
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return rtsvc::StatusFromErrno(errno);
    if (!S_ISDIR(st.st_mode))
        return rtsvc::StatusFromErrno(ENOTDIR);
    return 0;
}

}  // namespace

int GetRunsFolder(std::string& path)
{
    std::string folder;
    if (const char* own = std::getenv("RX7300_RUNS_DIR"); own != nullptr && own[0] == '/') {
        folder = own;
    } else {
        if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
            folder = xdg;
        } else {
            const char* home = std::getenv("HOME");
            if (home == nullptr || home[0] != '/')
                return FILE_ERR_NOT_FOUND;
            folder = std::string(home) + "/.local/share";
        }
        folder += "/rx7300-programmer/runs";
    }
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // The folder's name also when it cannot be made, for the message.
    path = folder;
    return MakeFolders(folder);
}
