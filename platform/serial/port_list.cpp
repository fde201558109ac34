// Ports present on the machine, for the settings dialog.

#include "platform/serial/port_list.h"

#include <libserialport.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>

namespace {

// Where udev keeps the stable names of serial devices: one link per adapter,
// named by its vendor, product and serial number, that does not change
// with the order in which adapters were plugged in (ttyUSB0 does). Tests
// and odd systems name another folder with RX7300_SERIAL_BY_ID_DIR.
std::string ByIdFolder()
{
    const char* dir = std::getenv("RX7300_SERIAL_BY_ID_DIR");
    return dir != nullptr && *dir != '\0' ? dir : "/dev/serial/by-id";
}

std::string Resolved(const std::string& path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

bool IsCharDevice(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

std::string PseudoTerminalNote(const std::string& resolved)
{
    return std::string_view(resolved).starts_with("/dev/pts/") ? "pseudo-terminal" : "";
}

}  // namespace

namespace rtserial {

std::vector<SerialPortInfo> ListSerialPortsBeside(std::span<const std::string> mappedDevices)
{
    std::vector<SerialPortInfo> found;
    sp_port** list = nullptr;
    if (sp_list_ports(&list) == SP_OK && list != nullptr) {
        for (sp_port** it = list; *it != nullptr; ++it) {
            const char* name = sp_get_port_name(*it);
            const char* description = sp_get_port_description(*it);
            if (name != nullptr)
                found.push_back({name, description != nullptr ? description : ""});
        }
        sp_free_port_list(list);
    }

    // A device with a stable name is listed under it (with the description
    // libserialport gave its kernel name), so that a mapping made from this
    // list still finds the adapter after a re-plug.
    std::vector<std::string> links;
    if (DIR* dir = ::opendir(ByIdFolder().c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.')
                links.push_back(ByIdFolder() + "/" + entry->d_name);
        ::closedir(dir);
    }
    std::sort(links.begin(), links.end());
    for (const std::string& link : links) {
        const std::string target = Resolved(link);
        if (target.empty() || !IsCharDevice(target))
            continue;
        const auto listed = std::ranges::find(found, target, &SerialPortInfo::device);
        if (listed != found.end())
            listed->device = link;
        else
            found.push_back({link, PseudoTerminalNote(target)});
    }

    // libserialport lists only devices with a sysfs entry: a port mapped to
    // a symlink (the simulator's link) or to a pseudo-terminal would look
    // absent although it opens. Add every mapped device that exists, under
    // the name it is mapped by.
    for (const std::string& mapped : mappedDevices) {
        if (mapped.empty() || !IsCharDevice(mapped))
            continue;
        const std::string resolved = Resolved(mapped);
        bool listed = false;
        std::string description;
        for (const SerialPortInfo& p : found) {
            if (p.device == mapped)
                listed = true;
            else if (!resolved.empty() && Resolved(p.device) == resolved)
                description = p.description;
        }
        if (listed)
            continue;
        if (description.empty())
            description = PseudoTerminalNote(resolved);
        found.push_back({mapped, description});
    }
    return found;
}

}  // namespace rtserial
