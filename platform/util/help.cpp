// Help: our own viewer window for the program's help file, which is HTML
// (whatever its name's ending). One window per help file; topics are anchors
// named "topicN", the contents page is the top of the file or its "contents"
// anchor. All widget work happens on the UI thread.
#include "platform/thread/uithread.h"
#include "platform/userint.h"
#include "platform/utility.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <map>
#include <string>

namespace {

class HelpWindow final : public QWidget {
public:
    HelpWindow(const std::string& path, std::string_view shownName)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(QStringLiteral("RX7300 Programmer Help"));
        resize(640, 520);

        auto* layout = new QVBoxLayout(this);
        auto* buttons = new QHBoxLayout();
        auto* back = new QPushButton(QStringLiteral("Back"), this);
        auto* forward = new QPushButton(QStringLiteral("Forward"), this);
        auto* close = new QPushButton(QStringLiteral("Close"), this);
        buttons->addWidget(back);
        buttons->addWidget(forward);
        buttons->addStretch(1);
        buttons->addWidget(close);
        layout->addLayout(buttons);
        browser_ = new QTextBrowser(this);
        browser_->setOpenExternalLinks(true);
        layout->addWidget(browser_, 1);

        back->setEnabled(false);
        forward->setEnabled(false);
        connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
        connect(forward, &QPushButton::clicked, browser_, &QTextBrowser::forward);
        connect(browser_, &QTextBrowser::backwardAvailable, back, &QWidget::setEnabled);
        connect(browser_, &QTextBrowser::forwardAvailable, forward, &QWidget::setEnabled);
        connect(close, &QPushButton::clicked, this, &QWidget::close);

        const QString file = QString::fromStdString(path);
        if (QFileInfo(file).isFile()) {
            url_ = QUrl::fromLocalFile(file);
        } else {
            const QString name =
                QString::fromUtf8(shownName.data(), static_cast<qsizetype>(shownName.size()));
            browser_->setHtml(QStringLiteral("<p>The help file <b>%1</b> could not be found.</p>")
                                  .arg(name.toHtmlEscaped()));
        }
    }

    bool loaded() const { return url_.isValid(); }
    int topic() const { return topic_; }

    void ShowAt(const QString& anchor, int topic)
    {
        topic_ = topic;
        if (loaded()) {
            QUrl target = url_;
            target.setFragment(anchor);
            // A missing anchor does not scroll: start from the top so the
            // contents request at least shows the beginning.
            browser_->verticalScrollBar()->setValue(0);
            browser_->setSource(target, QTextDocument::HtmlResource);
        }
        AttachToModalWindow();
        show();
        raise();
        activateWindow();
    }

private:
    // While a modal dialog is up Qt blocks every window that is neither the
    // dialog nor attached to it, so help asked for from the dialog would be
    // seen but could not be scrolled, clicked or closed. Attached, it stays
    // usable; the run-time hands it on when the dialog goes away.
    void AttachToModalWindow()
    {
        winId();
        QWindow* own = windowHandle();
        QWindow* modal = QGuiApplication::modalWindow();
        if (own != nullptr && modal != own && own->transientParent() != modal)
            own->setTransientParent(modal);
    }

    QTextBrowser* browser_ = nullptr;
    QUrl url_;
    int topic_ = 0;
};

// UI thread only. Keyed by the resolved path of the help file.
std::map<std::string, QPointer<HelpWindow>> helpWindows;
bool cleanupRegistered = false;

void CloseAllHelp()
{
    for (auto& [path, window] : helpWindows)
        delete window.data();
    helpWindows.clear();
}

std::string ResolveHelp(std::string_view file)
{
    const std::string name(file);
    if (!name.empty() && name.front() == '/')
        return name;
    const std::string asset = ResourcePath("assets/" + name);
    if (!asset.empty() && QFileInfo::exists(QString::fromStdString(asset)))
        return asset;
    if (QFileInfo::exists(QString::fromStdString(name)))
        return name;
    return asset.empty() ? name : asset;
}

// Shows the window of a help file at an anchor, opening it first when
// needed; 1 when the file could be loaded.
int ShowHelp(const std::string& path, std::string_view shownName, const QString& anchor, int topic)
{
    QPointer<HelpWindow>& slot = helpWindows[path];
    if (!slot) {
        slot = new HelpWindow(path, shownName);
        if (!cleanupRegistered) {
            // Top-level widgets have no owner: release them with the
            // application.
            qAddPostRoutine(CloseAllHelp);
            cleanupRegistered = true;
        }
    }
    slot->ShowAt(anchor, topic);
    return slot->loaded() ? 1 : 0;
}

int HelpOnUiThread(const std::string& path, const std::string& shownName, int command, int topic)
{
    switch (command) {
    case HELP_CONTENTS: return ShowHelp(path, shownName, QStringLiteral("contents"), 0);
    case HELP_CONTEXT:
        return ShowHelp(path, shownName, QStringLiteral("topic%1").arg(topic), topic);
    case HELP_QUIT: {
        const auto it = helpWindows.find(path);
        if (it != helpWindows.end()) {
            delete it->second.data();
            helpWindows.erase(it);
        }
        return 1;
    }
    default: return 0;
    }
}

}  // namespace

int SystemHelp(std::string_view helpFile, int command, int topic, std::string_view /*text*/)
{
    if (helpFile.empty())
        return 0;
    const std::string path = ResolveHelp(helpFile);
    if (!rtthread::UiThreadOnly(__func__))
        return 0;
    return HelpOnUiThread(path, std::string(helpFile), command, topic);
}

bool HelpWindowShown(std::string_view helpFile, int* topic)
{
    if (!rtthread::UiThreadOnly(__func__))
        return false;
    const auto it = helpWindows.find(ResolveHelp(helpFile));
    if (it == helpWindows.end() || !it->second || !it->second->isVisible())
        return false;
    if (topic != nullptr)
        *topic = it->second->topic();
    return true;
}
