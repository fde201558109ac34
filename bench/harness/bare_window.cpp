// The floor for any Qt Widgets program: an empty top-level window of the main
// window's size. bench/run measures it beside the program in the same run.
#include <QApplication>
#include <QEvent>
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
            if (auto* window = qobject_cast<QWindow*>(watched); window != nullptr && window->isExposed()) {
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
    window.show();
    return app.exec();
}
