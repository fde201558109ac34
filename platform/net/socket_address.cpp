// Listen addresses, listening sockets and peer names on POSIX sockets.
#include "platform/net/socket_address.h"

#include "platform/net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <string>

namespace rtnet {
namespace {

// The length of the queue of connections not yet accepted.
constexpr int BACKLOG = 50;

std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())) != 0)
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())) != 0)
        s.remove_suffix(1);
    return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// One part of a dotted IPv4 address, as strtoull reads it in base 0
// (blanks and a plus sign before it; "0x" hex, a leading 0 octal), the
// way the address settings have always been read.
bool ParsePart(std::string_view& s, uint64_t& value)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())) != 0)
        s.remove_prefix(1);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    int base = 10;
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    } else if (!s.empty() && s[0] == '0') {
        base = 8;
    }
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    if (ec != std::errc{} || value > 0xffffffffull)
        return false;
    s.remove_prefix(static_cast<size_t>(end - s.data()));
    return true;
}

// Up to four parts split by dots; the last part fills the bits the earlier
// ones leave ("127.1" is 127.0.0.1).
bool ParseIpv4(std::string_view s, uint32_t& address)
{
    address = 0;
    for (int dots = 0; dots < 4; ++dots) {
        uint64_t x = 0;
        if (!ParsePart(s, x))
            return false;
        const bool more = !s.empty() && s.front() == '.';
        // The bits this part fills: one byte, or all that are left.
        const int bits = more || dots == 3 ? 8 : 32 - 8 * dots;
        if (bits < 32) {
            if ((x >> bits) != 0)
                return false;
            address <<= bits;
        }
        address |= static_cast<uint32_t>(x);
        if (dots == 3 || s.empty())
            return s.empty();
        if (!more)
            return false;
        s.remove_prefix(1);
    }
    return false;
}

bool ParseIpv6(std::string_view s, in6_addr& address, uint32_t& scope)
{
    scope = 0;
    const size_t percent = s.find('%');
    const std::string host(s.substr(0, percent));
    if (inet_pton(AF_INET6, host.c_str(), &address) != 1)
        return false;
    if (percent == std::string_view::npos)
        return true;
    const std::string_view name = s.substr(percent + 1);
    if (name.empty())
        return false;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), scope);
    if (ec == std::errc{} && end == name.data() + name.size())
        return true;
    // A name the system does not know leaves the address unscoped: binding
    // to it then fails as the system sees fit.
    scope = if_nametoindex(std::string(name).c_str());
    return true;
}

template <typename SocketAddress>
bool Keep(const SocketAddress& a, ListenAddress& out)
{
    std::memcpy(&out.storage, &a, sizeof a);
    out.length = sizeof a;
    return true;
}

}  // namespace

bool ParseListenAddress(std::string_view text, int port, ListenAddress& out)
{
    out = ListenAddress{};
    // "localhost" and the brackets are looked for before blanks are
    // trimmed, as they always were.
    std::string_view s = text;
    if (EqualsNoCase(s, "localhost"))
        s = "127.0.0.1";
    if (s.size() >= 2 && s.front() == '[' && s.back() == ']')
        s = s.substr(1, s.size() - 2);
    s = Trimmed(s);
    if (s.empty())
        return false;
    if (s.find(':') != std::string_view::npos) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(static_cast<uint16_t>(port));
        return ParseIpv6(s, a.sin6_addr, a.sin6_scope_id) && Keep(a, out);
    }
    uint32_t v4 = 0;
    if (!ParseIpv4(s, v4))
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(v4);
    return Keep(a, out);
}

int OpenListener(const ListenAddress& address)
{
    const int family = address.storage.ss_family;
    const int fd = socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return NET_ERR_LISTEN_FAILED;
    const int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // An IPv6 address means IPv6 only; "::" does not also take IPv4.
    if (family == AF_INET6)
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address.storage), address.length) != 0 ||
        listen(fd, BACKLOG) != 0) {
        const int error = errno;
        close(fd);
        return error == EADDRINUSE ? NET_ERR_ADDRESS_IN_USE : NET_ERR_LISTEN_FAILED;
    }
    return fd;
}

int BoundPort(int fd)
{
    sockaddr_storage a{};
    socklen_t length = sizeof a;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0)
        return -1;
    if (a.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(&a)->sin_port);
    if (a.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&a)->sin6_port);
    return -1;
}

std::string PeerName(const sockaddr_storage& peer)
{
    std::array<char, INET6_ADDRSTRLEN + IF_NAMESIZE + 2> text{};
    if (peer.ss_family == AF_INET) {
        sockaddr_in a{};
        std::memcpy(&a, &peer, sizeof a);
        inet_ntop(AF_INET, &a.sin_addr, text.data(), text.size());
        return std::string(text.data()) + ":" + std::to_string(ntohs(a.sin_port));
    }
    if (peer.ss_family != AF_INET6)
        return "";
    sockaddr_in6 a{};
    std::memcpy(&a, &peer, sizeof a);
    const std::string port = std::to_string(ntohs(a.sin6_port));
    if (IN6_IS_ADDR_V4MAPPED(&a.sin6_addr)) {
        inet_ntop(AF_INET, &a.sin6_addr.s6_addr[12], text.data(), text.size());
        return std::string(text.data()) + ":" + port;
    }
    inet_ntop(AF_INET6, &a.sin6_addr, text.data(), text.size());
    std::string host = text.data();
    if (a.sin6_scope_id != 0) {
        std::array<char, IF_NAMESIZE> name{};
        host += "%";
        host += if_indextoname(a.sin6_scope_id, name.data()) != nullptr
                    ? std::string(name.data())
                    : std::to_string(a.sin6_scope_id);
    }
    return "[" + host + "]:" + port;
}

}  // namespace rtnet
