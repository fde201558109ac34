/*
 * Keeps the machine from sleeping or going idle by holding a logind inhibitor lock, which lasts as
 * long as its file descriptor stays open. A request goes out over the system bus without waiting;
 * the reply handler later stores the descriptor and settles the state. Releasing closes the
 * descriptor and also disowns a reply still on its way.
 */
#include "platform/sleep_inhibit.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QString>

#include <unistd.h>

namespace {

int state = SLEEP_NOT_HELD;
int heldFd = -1;
// Each request has a number, so an answer to one that was let go before it
// came is closed at once.
unsigned request = 0;

constexpr int CALL_TIMEOUT_MS = 5000;

QString Text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

}  // namespace

void InhibitSleep(std::string_view who, std::string_view why)
{
    // Repeated calls keep the first request and its texts; after a refusal a new call asks again.
    if (state == SLEEP_ASKED || state == SLEEP_HELD)
        return;
    QDBusConnection bus = QDBusConnection::systemBus();
    // The lock arrives as a descriptor, so a bus that cannot pass one is no use.
    if (!bus.isConnected() ||
        !bus.connectionCapabilities().testFlag(QDBusConnection::UnixFileDescriptorPassing)) {
        state = SLEEP_REFUSED;
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                       "org.freedesktop.login1.Manager", "Inhibit");
    call << QString("sleep:idle") << Text(who) << Text(why) << QString("block");
    const unsigned mine = ++request;
    state = SLEEP_ASKED;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, CALL_TIMEOUT_MS));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [mine](QDBusPendingCallWatcher* w) {
                         w->deleteLater();
                         const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
                         const bool ok = reply.isValid() && reply.value().isValid();
                         // The descriptor of the reply is closed with it: keep a
                         // copy of our own.
                         const int fd = ok ? ::dup(reply.value().fileDescriptor()) : -1;
                         if (mine != request) {
                             if (fd >= 0)
                                 ::close(fd);
                             return;
                         }
                         // A failed dup leaves -1 here and counts as a refusal.
                         heldFd = fd;
                         state = fd >= 0 ? SLEEP_HELD : SLEEP_REFUSED;
                     });
}

void ReleaseSleepInhibit()
{
    // Asked as 1, released as 2: the late reply finds 1 != 2 and leaves the state alone.
    ++request;
    if (heldFd >= 0)
        ::close(heldFd);
    heldFd = -1;
    state = SLEEP_NOT_HELD;
}

int SleepInhibitState() { return state; }
