// Helpers of the widget tests: waiting for the event loop without QTest,
// readable QString values in failure messages.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <QString>

#include <functional>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace widgettest {

// Turns the event loop until done() holds or timeoutMs passes; returns done().
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

}  // namespace widgettest
