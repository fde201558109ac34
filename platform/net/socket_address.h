// The socket side of the network run-time: listen addresses as the
// settings give them, listening sockets, and peer names.
#pragma once

#include "platform/util/unique_fd.h"

#include <sys/socket.h>

#include <string>
#include <string_view>
#include <utility>

namespace rtnet {

using Fd = rtsys::Fd;

// An address to bind to, in the form the system takes.
struct ListenAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
};

// "localhost" (any case), a dotted IPv4 address (also the short forms
// "127.1" and "10.65536", and hex or octal parts), or an IPv6 address, bare
// or in brackets, with an optional "%scope". Blanks around the address are
// ignored.
bool ParseListenAddress(std::string_view text, int port, ListenAddress& out);

// A non-blocking listening socket, or a negative NET_ERR_ status.
int OpenListener(const ListenAddress& address);
// The port a listening socket is bound to, or -1.
int BoundPort(int fd);
// "127.0.0.1:50214", "[::1]:50214"; an IPv4 peer on an IPv6 socket is
// named as IPv4.
std::string PeerName(const sockaddr_storage& peer);

}  // namespace rtnet
