// The run viewer window (platform/runview.h). One window at a time; it is
// a top-level widget of its own, released with the application.
#include "platform/runview.h"

#include "platform/thread/uithread.h"
#include "platform/ui/uicore.h"
#include "platform/ui/widgets/plot_picture.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

using namespace rtui;

namespace {

// Enough to find this week's runs; older ones are one "Open File..." away.
constexpr int LISTED_RUNS = 20;
// Nonzero, because RunViewShown() returns 0 for "not shown". withViewer() refuses other handles.
constexpr int VIEWER_HANDLE = 1;

const QColor kGround(0x0D, 0x11, 0x17);
const QColor kText(0xE6, 0xED, 0xF3);
const QColor kGrid(0x30, 0x36, 0x3D);
// The main window's colours for the same two traces.
const QColor kProcess(0xFF, 0xB8, 0x6C);
const QColor kSet(0x7F, 0xDB, 0xFF);

// The window neither reads run files nor decides where exports go. Clicks leave through the
// callbacks with the viewer's handle, and the data comes back in through Show() and Save().
class RunViewWindow final : public QWidget {
public:
    RunViewWindow(const RunViewCallbacks& callbacks, const QString& folder)
        : callbacks_(callbacks), folder_(folder)
    {
        // Closing the window destroys it, which nulls the viewer pointer; the next OpenRunView()
        // then builds a new one.
        setAttribute(Qt::WA_DeleteOnClose);
        setObjectName(QStringLiteral("runViewer"));
        setWindowTitle(QStringLiteral("Run Viewer"));
        resize(1000, 560);

        auto* layout = new QVBoxLayout(this);
        auto* buttons = new QHBoxLayout();
        // Buttons line up from left to right in the order of these calls.
        const auto button = [&](const char* name, const QString& text) {
            auto* b = new QPushButton(text, this);
            b->setObjectName(QString::fromLatin1(name));
            buttons->addWidget(b);
            return b;
        };
        QPushButton* open = button("openFile", QStringLiteral("&Open File..."));
        QPushButton* png = button("exportPng", QStringLiteral("Export &PNG..."));
        QPushButton* pdf = button("exportPdf", QStringLiteral("Export P&DF..."));
        QPushButton* csv = button("exportCsv", QStringLiteral("Export &CSV..."));
        QPushButton* whole = button("wholeRun", QStringLiteral("&Whole Run"));
        buttons->addStretch(1);
        QPushButton* close = button("close", QStringLiteral("Close"));
        // A plain QWidget, unlike a QDialog, does nothing on Escape by itself.
        close->setShortcut(QKeySequence(Qt::Key_Escape));
        layout->addLayout(buttons);

        header_ = new QLabel(this);
        header_->setObjectName(QStringLiteral("runHeader"));
        header_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(header_);

        auto* split = new QSplitter(this);
        auto* left = new QWidget(split);
        auto* leftLayout = new QVBoxLayout(left);
        leftLayout->setContentsMargins(0, 0, 0, 0);
        leftLayout->addWidget(new QLabel(QStringLiteral("Recent runs"), left));
        list_ = new QListWidget(left);
        list_->setObjectName(QStringLiteral("recentRuns"));
        leftLayout->addWidget(list_, 1);
        plot_ = new QCustomPlot(split);
        plot_->setObjectName(QStringLiteral("runChart"));
        // Both widgets are already children of the splitter; adding them again moves each to the
        // end, which fixes the order as list, then chart.
        split->addWidget(left);
        split->addWidget(plot_);
        // Only the chart takes up extra width when the window grows.
        split->setStretchFactor(1, 1);
        split->setSizes({210, 790});
        layout->addWidget(split, 1);
        layout->addWidget(new QLabel(
            QStringLiteral("Wheel: zoom the time axis (with Ctrl: the temperature axis). Drag: pan."),
            this));

        // Creates the two graphs that Show() and ShowWholeRun() address by index, so it has to run
        // before either.
        SetUpPlot();
        connect(open, &QPushButton::clicked, this, [this] { AskForFile(); });
        connect(png, &QPushButton::clicked, this, [this] { Export(VAL_RUNVIEW_PNG); });
        connect(pdf, &QPushButton::clicked, this, [this] { Export(VAL_RUNVIEW_PDF); });
        connect(csv, &QPushButton::clicked, this, [this] { Export(VAL_RUNVIEW_CSV); });
        connect(whole, &QPushButton::clicked, this, [this] { ShowWholeRun(); });
        connect(close, &QPushButton::clicked, this, &QWidget::close);
        // Selecting a row loads nothing; it has to be activated, by double click or Enter for
        // instance. The row shows the bare file name and carries the full path in its user data.
        connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
            if (item != nullptr && callbacks_.openFile != nullptr)
                callbacks_.openFile(VIEWER_HANDLE, ToUtf8(item->data(Qt::UserRole).toString()));
        });
        Refresh();
    }

    // Reads the folder anew and leaves the chart alone. Clearing the list drops the highlight, so
    // the shown run is marked again if it is still among the listed ones.
    void Refresh()
    {
        const QString selected = shownPath_;
        list_->clear();
        QStringList files = QDir(folder_).entryList({QStringLiteral("run-*.csv")}, QDir::Files);
        // The names are the start times, so the newest sort last.
        std::sort(files.begin(), files.end(), std::greater<>());
        // With 25 files, the 20 newest get rows and the 5 oldest are left out.
        for (qsizetype i = 0; i < files.size() && i < LISTED_RUNS; ++i) {
            auto* item = new QListWidgetItem(files[i], list_);
            item->setData(Qt::UserRole, QDir(folder_).filePath(files[i]));
        }
        MarkShown(selected);
    }

    // The three series must be equally long; SetRunViewContent() checks that before calling.
    void Show(const RunViewContent& content, const QString& path)
    {
        setWindowTitle(FromUtf8(content.windowTitle));
        header_->setText(FromUtf8(content.header));
        plot_->yAxis->setLabel(FromUtf8(content.yAxisName));
        QVector<double> t(content.time.begin(), content.time.end());
        // The final true tells QCustomPlot that the keys are sorted, so it skips sorting. The
        // times must therefore arrive in ascending order, or lookups in the graph go wrong.
        plot_->graph(0)->setData(t, QVector<double>(content.processValues.begin(),
                                                    content.processValues.end()),
                                 true);
        plot_->graph(1)->setData(
            t, QVector<double>(content.setValues.begin(), content.setValues.end()), true);
        // Kept so that a later Refresh() can find the row again. Rows are matched by comparing
        // whole path strings.
        shownPath_ = path;
        MarkShown(path);
        // Also does the replot that brings the new data onto the screen.
        ShowWholeRun();
    }

    bool Save(const QString& path, PlotPicture kind, const QString& title)
    {
        return SavePlotPicture(plot_, path, kind, title, kGround);
    }

    // The range as it stands on screen, with the user's zooming and panning.
    void XRange(double& min, double& max) const
    {
        min = plot_->xAxis->range().lower;
        max = plot_->xAxis->range().upper;
    }

private:
    void SetUpPlot()
    {
        QSharedPointer<QCPAxisTickerDateTime> ticker(new QCPAxisTickerDateTime);
        // Keys count as seconds since 1970 and are shown without a time zone shift: 3661 reads
        // 01:01:01 on 1970-01-01.
        ticker->setDateTimeSpec(Qt::UTC);
        ticker->setDateTimeFormat(QStringLiteral("HH:mm:ss\nyyyy-MM-dd"));
        plot_->xAxis->setTicker(ticker);
        plot_->xAxis->setLabel(QStringLiteral("Time of day"));
        // The order matters: graph 0 is the process value and graph 1 the set value, and Show()
        // fills them by these numbers.
        plot_->addGraph()->setName(QStringLiteral("Process value"));
        plot_->graph(0)->setPen(QPen(kProcess, 1));
        plot_->addGraph()->setName(QStringLiteral("Set value"));
        plot_->graph(1)->setPen(QPen(kSet, 1));
        plot_->legend->setVisible(true);
        plot_->legend->setBrush(kGround);
        plot_->legend->setTextColor(kText);
        plot_->legend->setBorderPen(QPen(kGrid));
        plot_->setBackground(kGround);
        plot_->axisRect()->setBackground(kGround);
        for (QCPAxis* axis : {plot_->xAxis, plot_->yAxis}) {
            axis->setBasePen(QPen(kText));
            axis->setTickPen(QPen(kText));
            axis->setSubTickPen(QPen(kText));
            axis->setTickLabelColor(kText);
            axis->setLabelColor(kText);
            axis->grid()->setPen(QPen(kGrid, 0, Qt::DotLine));
        }
        plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
        plot_->axisRect()->setRangeDrag(Qt::Horizontal | Qt::Vertical);
        plot_->axisRect()->setRangeZoom(Qt::Horizontal);
        // The filter sees a wheel turn before the chart does, in time to choose the axis for that
        // same turn.
        plot_->installEventFilter(this);
    }

    // Ctrl with the wheel zooms the temperature axis instead of the time.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == plot_ && event->type() == QEvent::Wheel) {
            const auto* wheel = static_cast<QWheelEvent*>(event);
            // Set on each wheel event, so letting go of Ctrl brings back the time axis without any
            // further bookkeeping.
            plot_->axisRect()->setRangeZoom((wheel->modifiers() & Qt::ControlModifier) != 0
                                                ? Qt::Vertical
                                                : Qt::Horizontal);
        }
        return QWidget::eventFilter(watched, event);
    }

    // Fits both axes to the data and redraws. It serves the button as well as each newly shown
    // run.
    void ShowWholeRun()
    {
        bool found = false;
        // Both graphs share the same times, so the first one gives the range for both.
        QCPRange x = plot_->graph(0)->getKeyRange(found);
        if (!found)
            x = QCPRange(0, 60);
        // Short runs get five seconds on either side: 100 to 103 becomes 95 to 108, and a single
        // point at 100 becomes 95 to 105. An axis of zero width could not be drawn.
        if (x.size() < 10)
            x = QCPRange(x.lower - 5, x.lower + 5 + x.size());
        plot_->xAxis->setRange(x);
        QCPRange y(0, 0);
        bool any = false;
        // The first graph with data replaces the 0..0 start value instead of being merged with it;
        // otherwise values from 150 to 180 would give an axis starting at 0.
        for (int i = 0; i < plot_->graphCount(); ++i) {
            bool has = false;
            const QCPRange r = plot_->graph(i)->getValueRange(has);
            if (has) {
                y = any ? QCPRange(std::min(y.lower, r.lower), std::max(y.upper, r.upper)) : r;
                any = true;
            }
        }
        if (!any)
            y = QCPRange(0, 100);
        // Eight percent of the span, but at least 1: values from 20 to 220 show as 4 to 236, and a
        // flat line at 150 as 149 to 151.
        const double margin = std::max(1.0, y.size() * 0.08);
        plot_->yAxis->setRange(y.lower - margin, y.upper + margin);
        plot_->replot();
    }

    void MarkShown(const QString& path)
    {
        for (int i = 0; i < list_->count(); ++i)
            if (list_->item(i)->data(Qt::UserRole).toString() == path) {
                // Marking a row is not a choice by the user, so the list sends no signals
                // meanwhile.
                const QSignalBlocker quiet(list_);
                list_->setCurrentRow(i);
            }
    }

    void AskForFile()
    {
        const QString file = QFileDialog::getOpenFileName(
            this, QStringLiteral("Open Run"), folder_, QStringLiteral("Run files (*.csv)"));
        // An empty name means the dialog was cancelled.
        if (!file.isEmpty() && callbacks_.openFile != nullptr)
            callbacks_.openFile(VIEWER_HANDLE, ToUtf8(file));
    }

    // All three formats go out through the callback. SaveRunViewToFile() draws PNG and PDF only,
    // so CSV has no counterpart in this window.
    void Export(int format)
    {
        if (callbacks_.exportTo != nullptr)
            callbacks_.exportTo(VIEWER_HANDLE, format);
    }

    RunViewCallbacks callbacks_;
    QString folder_;
    QString shownPath_;
    QLabel* header_ = nullptr;
    QListWidget* list_ = nullptr;
    QCustomPlot* plot_ = nullptr;
};

// Becomes null by itself however the window is destroyed: by its Close button, by CloseRunView()
// or at application exit.
QPointer<RunViewWindow> viewer;

// Over the window it was opened from, and inside the screen's free area
// (smaller when the screen is).
void PlaceOver(QWidget* window, QWidget* owner)
{
    const QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect free = screen->availableGeometry();
    // Shrinking comes first, since std::clamp below needs its lower limit not to exceed the upper
    // one. On a free area of 800 by 600, the 1000 by 560 window becomes 800 by 560.
    window->resize(window->size().boundedTo(free.size()));
    QRect frame(QPoint(0, 0), window->size());
    frame.moveCenter(owner != nullptr ? owner->frameGeometry().center() : free.center());
    // QRect::right() is the last pixel inside, hence the + 1: with a free area from 0 to 1919 and
    // a width of 1000, the left edge may go up to 920.
    frame.moveLeft(std::clamp(frame.left(), free.left(), free.right() - frame.width() + 1));
    frame.moveTop(std::clamp(frame.top(), free.top(), free.bottom() - frame.height() + 1));
    window->move(frame.topLeft());
}
bool cleanupRegistered = false;

// Runs while the application object is being destroyed, as widgets must not outlive it. If the
// window is already closed the pointer is null and delete does nothing.
void CloseViewer() { delete viewer.data(); }

// UiCall of fn(window) on the viewer the handle names; UIE_BAD_PANEL when it
// is not open.
template <typename F>
int withViewer(int handle, F&& fn, const char* caller = __builtin_FUNCTION())
{
    // The handle is checked inside the call, on the thread that also creates and deletes the
    // window, so it cannot vanish between the check and fn. The default for caller is evaluated
    // where withViewer() is called, so it names the public function.
    return UiCall(
        [&]() -> int {
            if (handle != VIEWER_HANDLE || viewer == nullptr)
                return UIE_BAD_PANEL;
            return fn(*viewer);
        },
        caller);
}

}  // namespace

// Opens the viewer or brings the open one to the front. In the second case the callbacks and
// folder passed in are not used; the window keeps those it was built with.
int OpenRunView(const RunViewCallbacks& callbacks, std::string_view runsFolder)
{
    const QString folder = FromUtf8(runsFolder);
    return UiCall([&]() -> int {
        if (viewer == nullptr) {
            // Used for placement only. The viewer gets no parent, so closing the owner does not
            // take it along.
            const QPointer<QWidget> owner = QApplication::activeWindow();
            viewer = new RunViewWindow(callbacks, folder);
            PlaceOver(viewer, owner);
            if (!cleanupRegistered) {
                qAddPostRoutine(CloseViewer);
                cleanupRegistered = true;
            }
        } else {
            viewer->Refresh();
        }
        viewer->show();
        viewer->raise();
        viewer->activateWindow();
        return VIEWER_HANDLE;
    });
}

int SetRunViewContent(int handle, const RunViewContent& content, std::string_view selectedPath)
{
    const QString path = FromUtf8(selectedPath);
    return withViewer(handle, [&](RunViewWindow& w) -> int {
        // Values belong to times by index. Unequal lengths are refused before anything in the
        // window has changed.
        if (content.time.size() != content.setValues.size() ||
            content.time.size() != content.processValues.size())
            return UIE_BAD_VALUE_TYPE;
        w.Show(content, path);
        return 0;
    });
}

int RefreshRunViewList(int handle)
{
    return withViewer(handle, [&](RunViewWindow& w) -> int {
        w.Refresh();
        return 0;
    });
}

int SaveRunViewToFile(int handle, std::string_view path, int format, std::string_view title)
{
    const QString file = FromUtf8(path);
    const QString titleText = FromUtf8(title);
    return withViewer(handle, [&](RunViewWindow& w) -> int {
        // Checked after the handle, so a closed viewer reports UIE_BAD_PANEL even when the
        // arguments are wrong too.
        if (file.isEmpty() || (format != VAL_RUNVIEW_PNG && format != VAL_RUNVIEW_PDF))
            return UIE_BAD_VALUE_TYPE;
        const PlotPicture kind = format == VAL_RUNVIEW_PNG ? PlotPicture::Png : PlotPicture::Pdf;
        return w.Save(file, kind, titleText) ? 0 : UIE_WRITE_FAILED;
    });
}

int CloseRunView(int handle)
{
    return withViewer(handle, [&](RunViewWindow& w) -> int {
        // Deleted at once, so RunViewShown() gives 0 as soon as this returns. Nothing may touch w
        // after this line.
        delete &w;
        return 0;
    });
}

int RunViewShown()
{
    // A window covered by others or minimised still counts as visible to Qt.
    return UiCall([]() -> int { return viewer != nullptr && viewer->isVisible() ? VIEWER_HANDLE : 0; });
}

// On an error min and max keep the values the caller had in them.
int GetRunViewXRange(int handle, double& min, double& max)
{
    return withViewer(handle, [&](RunViewWindow& w) -> int {
        w.XRange(min, max);
        return 0;
    });
}
