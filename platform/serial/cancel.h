// Internal to the run-time services: ending every serial wait at once when
// the program is asked to end from outside (a signal, the session manager).
#pragma once

namespace rtsvc {

// CancelComWaits on every port, open or not.
void CancelAllComWaits();

}  // namespace rtsvc
