#include "platform/util/serial_hooks.h"

#include "platform/rs232.h"
#include "platform/serial/hooks.h"
#include "platform/thread/uithread.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace rtsvc {
namespace {

// A serial read on the UI thread keeps painting and timers going; user
// input waits, so that no callback starts a second exchange inside it.
void TurnEventsWithoutInput()
{
    const rtthread::EventTurnScope turning;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

void InstallSerialHooks()
{
    SetComWaitHook({&rtthread::OnUiThread, &TurnEventsWithoutInput});
    SetComDeviceLookup(&ComPortDevice);
}

}  // namespace rtsvc
