// Internal to the serial run-time: which device opener a port number uses.
#pragma once

#include "platform/serial/port_io.h"

namespace rtserial {

// From now on the port number opens through `opener` (nullptr: through
// termios again). Takes effect at the next open or reopen.
void SetPortOpener(int port, PortOpener opener);

}  // namespace rtserial
