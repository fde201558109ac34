// Settings store on one per-user text file. Every root key maps to the same
// file: the machine-wide location the program once used needed
// administrator rights to write, so the settings live in the user's
// configuration instead. Each operation reads the file afresh (a person may
// have edited it meanwhile); each write replaces it atomically, so a crash or
// a full disk never leaves a torn store behind.
#include "platform/registry.h"

#include "platform/registry/settings_file.h"
#include "platform/util/replace_hook.h"
#include "platform/util/unique_fd.h"
#include "platform/utility.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using rtsvc::SettingsModel;

// A settings file has a few dozen lines; anything far bigger is not ours.
constexpr off_t kMaxFileSize = 16 * 1024 * 1024;

// The key of the maintenance password's hash: a store that holds it is
// readable by its owner only, however it came to be (a script, an editor,
// a copy).
constexpr const char* kSecretKey = "SOFTWARE\\Vantor\\RX7300 Programmer\\Maintenance";

bool HoldsSecret(const SettingsModel& model)
{
    const rtsvc::SettingKey* key = rtsvc::FindKey(model, kSecretKey);
    return key != nullptr && !key->values.empty();
}

std::mutex storeMutex;

using rtsys::Fd;

std::string HomeDir()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return home;
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found != nullptr)
        return found->pw_dir;
    return ".";
}

// Damaged: there is a file, but it is not a settings file: not text
// (binary data, another program's format) or far too big to be one. It
// reads as a damaged store, never as a missing one, and is kept as
// "<file>.bad" before the first write starts the store afresh.
enum class Loaded { Ok, Missing, Unreadable, Damaged };

// Reads a descriptor to its end piece by piece, handing each to `take`.
// False on a read error, or as soon as `take` returns false.
bool ReadPieces(int fd, const std::function<bool(std::string_view)>& take)
{
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!take(std::string_view(chunk, static_cast<std::size_t>(n))))
            return false;
    }
}

Loaded ReadStore(const std::string& path, SettingsModel& model)
{
    // Non-blocking, so that a FIFO in the store's place cannot hold the
    // open; only a regular file is read.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.Get() < 0)
        return (errno == ENOENT || errno == ENOTDIR) ? Loaded::Missing : Loaded::Unreadable;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return Loaded::Unreadable;
    if (st.st_size > kMaxFileSize)
        return Loaded::Damaged;
    std::string text;
    bool tooBig = false;
    if (!ReadPieces(fd.Get(), [&](std::string_view piece) {
            text.append(piece);
            tooBig = text.size() > static_cast<std::size_t>(kMaxFileSize);
            return !tooBig;
        }))
        return tooBig ? Loaded::Damaged : Loaded::Unreadable;
    if (!rtsvc::IsSettingsText(text))
        return Loaded::Damaged;
    model = rtsvc::ParseSettings(text);
    return Loaded::Ok;
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Replaces a file by what `fill` writes into the descriptor it is given: a
// temporary file in the same directory, flushed to disk, then renamed over
// it, so readers see the old file or the new one, never a mix. The file
// keeps its permission bits, less those of group and others when it is
// `secret`; a new one is readable by its owner only (the store may come to
// hold the maintenance password's hash), as is the temporary file from the
// start.
int ReplaceFileWith(const std::string& configuredPath, bool secret,
                    const std::function<bool(int)>& fill)
{
    namespace fs = std::filesystem;
    // A store that is a symbolic link (dotfiles kept elsewhere) is written
    // through the link, not replaced by a plain file.
    std::string resolved;
    if (!rtsvc::FollowLinks(configuredPath, resolved))
        return REG_ERR_WRITE_FAILED;
    const fs::path path(resolved);
    std::error_code ec;
    fs::path dir = path.parent_path();
    if (dir.empty())
        dir = ".";
    fs::create_directories(dir, ec);
    if (ec)
        return REG_ERR_WRITE_FAILED;

    mode_t mode = 0600;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        // A store made read-only by its owner stays as it is, also for root.
        if (!S_ISREG(st.st_mode) || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
            ::access(path.c_str(), W_OK) != 0)
            return REG_ERR_WRITE_FAILED;
        mode = st.st_mode & 07777;
        if (secret)
            mode &= ~static_cast<mode_t>(S_IRWXG | S_IRWXO);
    }

    // mkostemp creates the file exclusively (never through a link planted
    // under its name) and readable by the owner only.
    std::string temp = path.string() + ".XXXXXX";
    Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.Get() < 0)
        return REG_ERR_WRITE_FAILED;
    const bool written = fill(fd.Get()) && ::fchmod(fd.Get(), mode) == 0 &&
                         ::fsync(fd.Get()) == 0 && ::close(fd.Release()) == 0;
    if (written)
        rtsvc::BeforeFileReplace(path.string());
    if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return REG_ERR_WRITE_FAILED;
    }
    // The rename itself reaches the disk with the directory.
    Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.Get() >= 0)
        (void)::fsync(dirFd.Get());
    return 0;
}

int ReplaceFile(const std::string& path, const SettingsModel& model)
{
    const std::string text = rtsvc::FormatSettings(model);
    return ReplaceFileWith(path, HoldsSecret(model),
                           [&text](int fd) { return WriteAll(fd, text); });
}

// A damaged store as it stands on disk, copied piece by piece: a file too
// big to be a store is not read into memory whole.
int KeepDamagedCopy(const std::string& path)
{
    Fd from(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (from.Get() < 0)
        return REG_ERR_READ_FAILED;
    // Whatever it holds may include the hash.
    return ReplaceFileWith(path + ".bad", true, [&from](int to) {
        return ReadPieces(from.Get(), [to](std::string_view piece) { return WriteAll(to, piece); });
    });
}

bool ValidName(std::string_view name)
{
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

int WriteValue(std::string_view key, rtsvc::SettingValue value)
{
    key = rtsvc::NormaliseKey(key);
    if (key.empty() || !ValidName(key) || value.name.empty())
        return REG_ERR_INVALID_NAME;
    const std::lock_guard lock(storeMutex);
    const std::string path = RegistryFilePath();
    SettingsModel model;
    switch (ReadStore(path, model)) {
    case Loaded::Unreadable:
        // A store that exists but cannot be read is not overwritten: its
        // contents would be lost.
        return REG_ERR_READ_FAILED;
    case Loaded::Damaged:
        // Written afresh, but only once the damaged file is kept beside it
        // for whoever wants to see what became of it.
        if (KeepDamagedCopy(path) != 0)
            return REG_ERR_WRITE_FAILED;
        break;
    case Loaded::Ok:
    case Loaded::Missing: break;
    }
    rtsvc::SetValue(model, key, std::move(value));
    return ReplaceFile(path, model);
}

// The store as it is now, for a look-up: 0, or the status that a missing,
// unreadable or damaged store gives.
int ReadForLookUp(SettingsModel& model)
{
    const std::lock_guard lock(storeMutex);
    switch (ReadStore(RegistryFilePath(), model)) {
    case Loaded::Ok: return 0;
    case Loaded::Damaged: return REG_ERR_CORRUPT;
    default: return REG_ERR_KEY_NOT_FOUND;
    }
}

// Looks a value of the given type up; a missing store, key or value, or
// one of another type, gives the status to return.
int ReadValue(std::string_view key, std::string_view name, rtsvc::SettingType type,
              rtsvc::SettingValue& out)
{
    SettingsModel model;
    if (const int status = ReadForLookUp(model); status != 0)
        return status;
    const rtsvc::SettingKey* found = rtsvc::FindKey(model, key);
    if (found == nullptr)
        return REG_ERR_KEY_NOT_FOUND;
    const rtsvc::SettingValue* value = rtsvc::FindValue(*found, name);
    if (value == nullptr)
        return REG_ERR_VALUE_NOT_FOUND;
    if (value->type != type)
        return REG_ERR_WRONG_TYPE;
    out = *value;
    return 0;
}

}  // namespace

std::string RegistryFilePath()
{
    if (const char* file = std::getenv("RX7300_SETTINGS_FILE"); file != nullptr && *file != '\0')
        return file;
    std::string base;
    // XDG's base directory rules ignore relative values.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/')
        base = xdg;
    else
        base = HomeDir() + "/.config";
    return base + "/rx7300-programmer/settings.ini";
}

int RegQueryInfoOnKey(int /*rootKey*/, std::string_view key, unsigned* subkeys, unsigned* values,
                      unsigned* maxSubkeyLen, unsigned* maxValueNameLen, unsigned* maxValueLen)
{
    key = rtsvc::NormaliseKey(key);
    SettingsModel model;
    if (const int status = ReadForLookUp(model); status != 0)
        return status;
    const rtsvc::SettingKey* own = rtsvc::FindKey(model, key);
    // A key also exists when only keys below it are written down.
    std::set<std::string> children;
    unsigned longestChild = 0;
    bool below = false;
    for (const auto& k : model.keys) {
        std::string_view name = k.name;
        if (!key.empty()) {
            if (name.size() <= key.size() + 1 || name[key.size()] != '\\' ||
                !rtsvc::SameName(name.substr(0, key.size()), key))
                continue;
            name.remove_prefix(key.size() + 1);
        }
        below = true;
        const std::string_view child = name.substr(0, name.find('\\'));
        std::string folded(child);
        for (char& c : folded)
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        children.insert(folded);
        longestChild = std::max(longestChild, static_cast<unsigned>(child.size()));
    }
    if (own == nullptr && !below && !key.empty())
        return REG_ERR_KEY_NOT_FOUND;

    unsigned longestName = 0;
    unsigned longestData = 0;
    if (own != nullptr) {
        for (const auto& v : own->values) {
            longestName = std::max(longestName, static_cast<unsigned>(v.name.size()));
            // Data sizes as the original store counts them: four bytes for a
            // number, the text with its terminating NUL.
            longestData = std::max(longestData, v.type == rtsvc::SettingType::Number
                                                    ? 4u
                                                    : static_cast<unsigned>(v.text.size() + 1));
        }
    }
    if (subkeys != nullptr)
        *subkeys = static_cast<unsigned>(children.size());
    if (values != nullptr)
        *values = own != nullptr ? static_cast<unsigned>(own->values.size()) : 0;
    if (maxSubkeyLen != nullptr)
        *maxSubkeyLen = longestChild;
    if (maxValueNameLen != nullptr)
        *maxValueNameLen = longestName;
    if (maxValueLen != nullptr)
        *maxValueLen = longestData;
    return 0;
}

// Numbers are kept as text, so there is no byte order to honour: bigEndian
// is accepted and has no effect.
int RegReadULong(int /*rootKey*/, std::string_view key, std::string_view name, unsigned& value,
                 int /*bigEndian*/)
{
    rtsvc::SettingValue found;
    const int status = ReadValue(key, name, rtsvc::SettingType::Number, found);
    if (status == 0)
        value = found.number;
    return status;
}

int RegWriteULong(int /*rootKey*/, std::string_view key, std::string_view name, unsigned value,
                  int /*bigEndian*/)
{
    return WriteValue(key, {std::string(name), rtsvc::SettingType::Number, value, {}});
}

int RegReadString(int /*rootKey*/, std::string_view key, std::string_view name, std::string& value)
{
    rtsvc::SettingValue found;
    const int status = ReadValue(key, name, rtsvc::SettingType::Text, found);
    if (status == 0)
        value = std::move(found.text);
    return status;
}

int RegWriteString(int /*rootKey*/, std::string_view key, std::string_view name,
                   std::string_view value)
{
    return WriteValue(key, {std::string(name), rtsvc::SettingType::Text, 0, std::string(value)});
}

const char* GetGeneralErrorString(int status)
{
    switch (status) {
    case 0: return "No error";
    case REG_ERR_KEY_NOT_FOUND: return "The settings key was not found";
    case REG_ERR_VALUE_NOT_FOUND: return "The settings value was not found";
    case REG_ERR_WRONG_TYPE: return "The settings value is of another type";
    case REG_ERR_READ_FAILED: return "The settings file could not be read";
    case REG_ERR_WRITE_FAILED: return "The settings file could not be written";
    case REG_ERR_CORRUPT: return "The settings file is damaged";
    case REG_ERR_INVALID_NAME: return "Invalid settings key or value name";
    default: break;
    }
    if (status <= FILE_ERR_NOT_FOUND && status >= FILE_ERR_NOT_REGULAR)
        return GetFileErrorString(status);
    thread_local std::string text;
    text = "Unknown error (" + std::to_string(status) + ")";
    return text.c_str();
}
