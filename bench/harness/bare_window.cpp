// The floor for any Qt Widgets program: an empty top-level window of the main
// window's size. bench/run measures it beside the program in the same run.
// With --banner it also scrolls a line of text one pixel every 25 ms across a
// black strip, as the program's banner does: the floor for the program's
// idle CPU.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <ctime>

namespace {

double Monotonic()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

class ShownReporter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!reported_ && event->type() == QEvent::Expose) {
            if (auto* window = qobject_cast<QWindow*>(watched);
                window != nullptr && window->isExposed()) {
                reported_ = true;
                std::printf("shown %.6f bare\n", Monotonic());
                std::fflush(stdout);
            }
        }
        return false;
    }

private:
    bool reported_ = false;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ShownReporter reporter;
    app.installEventFilter(&reporter);
    QWidget window;
    window.setWindowTitle("Bare Qt window");
    window.resize(1100, 690);

    QWidget strip(&window);
    QLabel line(
        QStringLiteral("RX7300 Programmer  Version 1.04  -  Hot/cold blocks for the laboratory  -  "
                       "steady temperatures, day and night  -"),
        &strip);
    QTimer scroll;
    int x = 0;
    if (QCoreApplication::arguments().contains(QStringLiteral("--banner"))) {
        strip.setGeometry(0, 0, 850, 25);
        QPalette palette = strip.palette();
        palette.setColor(QPalette::Window, Qt::black);
        palette.setColor(QPalette::WindowText, Qt::white);
        strip.setPalette(palette);
        strip.setAutoFillBackground(true);
        line.setAutoFillBackground(true);
        line.adjustSize();
        line.move(50, 5);
        QObject::connect(&scroll, &QTimer::timeout, [&] {
            if (--x <= -line.width())
                x = 400;
            line.move(x, 5);
        });
        scroll.start(25);
    } else {
        strip.hide();
    }
    window.show();
    return app.exec();
}
