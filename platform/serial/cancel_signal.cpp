/*
 * Pairs a flag, which callers test, with an eventfd that wakes a poll already waiting.
 */
#include "platform/serial/cancel_signal.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace rtserial {

CancelSignal::~CancelSignal()
{
    const int fd = fd_.load();
    if (fd >= 0)
        ::close(fd);
}

bool CancelSignal::Ready()
{
    int fd = fd_.load();
    if (fd >= 0)
        return true;
    const int made = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (made < 0)
        return false;
    // When two threads race here, the loser closes its own descriptor and the winner's stays.
    if (!fd_.compare_exchange_strong(fd, made))
        ::close(made);
    return true;
}

void CancelSignal::Raise()
{
    // Set before the write, so a wait woken by the descriptor finds the flag already up.
    raised_ = true;
    const int fd = fd_.load();
    const uint64_t one = 1;
    if (fd >= 0)
        (void)!::write(fd, &one, sizeof one);
}

void CancelSignal::Clear()
{
    raised_ = false;
    const int fd = fd_.load();
    uint64_t count = 0;
    // One read resets the whole count; the next fails with EAGAIN instead of blocking, which ends
    // the loop.
    while (fd >= 0 && ::read(fd, &count, sizeof count) > 0) {
    }
}

}  // namespace rtserial
