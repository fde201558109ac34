// Internal to the run-time services: gives the serial layer what it needs
// from the rest of the run-time (see platform/serial/hooks.h). Called once
// when the run-time starts.
#pragma once

namespace rtsvc {

void InstallSerialHooks();

}  // namespace rtsvc
