// Panels: their frames, showing and hiding, popups and discarding.
#include "platform/ui/uicore.h"
#include "platform/userint_testing.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <malloc.h>

namespace rtui {

void PanelFrame::closeEvent(QCloseEvent* event)
{
    // The run-time decides what the close box means (a commit of the panel's
    // close control, the panel callback, or hiding); Qt never closes a panel.
    if (allowClose) {
        event->accept();
        return;
    }
    event->ignore();
    if (onClose)
        onClose();
}

void PanelFrame::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    if (onResize)
        onResize();
}

void PanelFrame::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && onEscape &&
        onEscape()) {
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

namespace {

std::vector<int>& popupStack()
{
    static std::vector<int> stack;
    return stack;
}

bool isPopup(int handle)
{
    const auto& stack = popupStack();
    return std::find(stack.begin(), stack.end(), handle) != stack.end();
}

// Free windows that were attached to a popup so that they stay usable while
// it is up (help opened from a dialog) pass to the popup below it, or become
// free again.
void passOnAttachedWindows(QWindow* from)
{
    if (from == nullptr)
        return;
    QWindow* to = nullptr;
    if (!popupStack().empty())
        if (Panel* below = FindPanel(popupStack().back()); below != nullptr && below->frame)
            to = below->frame->windowHandle();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->parentWidget() == nullptr && w->windowHandle() != nullptr &&
            w->windowHandle()->transientParent() == from)
            w->windowHandle()->setTransientParent(to);
}

// Every way a panel goes out of sight ends here. Qt lifts a modal window's
// block on the other windows only when that window is hidden while it is
// still modal: dropping the modality first leaves every other window deaf to
// clicks and keys for the rest of the run.
void hidePanelFrame(Panel& p)
{
    const bool popup = isPopup(p.handle);
    auto& stack = popupStack();
    std::erase(stack, p.handle);
    if (!p.frame)
        return;
    const bool wasActive = QApplication::activeWindow() == p.frame.data();
    p.frame->hide();
    if (!popup)
        return;
    p.frame->setWindowModality(Qt::NonModal);
    passOnAttachedWindows(p.frame->windowHandle());
    // As a dialog hands the keyboard back to its owner: without this no
    // window of the program may be active, and the main window's shortcuts
    // would go nowhere until it is clicked.
    if (!wasActive)
        return;
    QWidget* next = p.returnTo.data();
    if (!stack.empty())
        if (Panel* below = FindPanel(stack.back()); below != nullptr && below->frame)
            next = below->frame.data();
    if (next != nullptr && next->isVisible())
        next->activateWindow();
}

}  // namespace

int FrameWidthOf(const Panel& p) { return p.frame ? p.frame->frameWidth() : 0; }
// The menu bar keeps its own size when the panel scales: it is the window's,
// drawn in the desktop's font.
int MenuHeightOf(const Panel& p) { return p.menuBar ? p.menuBar->sizeHint().height() : 0; }

void ApplyFrameStyle(Panel& p)
{
    if (!p.frame)
        return;
    if (p.parent == 0) {
        p.frame->setFrameStyle(QFrame::NoFrame);
        return;
    }
    switch (p.frameStyle) {
    case VAL_STEP_FRAME:
        p.frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
        p.frame->setLineWidth(2);
        break;
    case VAL_RAISED_FRAME:
        p.frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
        p.frame->setLineWidth(1);
        break;
    default:
        p.frame->setFrameStyle(QFrame::Box | QFrame::Plain);
        p.frame->setLineWidth(1);
        break;
    }
}

void ApplyPanelSize(Panel& p)
{
    if (!p.frame)
        return;
    const int fw = FrameWidthOf(p);
    if (p.parent != 0) {
        // A child panel stands in its parent's panel-file units, at its
        // parent's scale.
        const Panel* parent = FindPanel(p.parent);
        const bool scaledParent = parent != nullptr && ScalesContents(*parent);
        const QRect outer =
            ScaledRect(scaledParent ? parent->scaleX : 1.0, scaledParent ? parent->scaleY : 1.0,
                       QRect(p.left, p.top, p.width + 2 * fw, p.height + 2 * fw));
        if (p.frame->geometry() != outer)
            p.frame->setGeometry(outer);
        PlacePanelArea(p);
        if (scaledParent)
            ScalePanelContents(p);
        return;
    }
    const int mh = MenuHeightOf(p);
    const QSize outer(static_cast<int>(std::lround(p.width * p.scaleX)) + 2 * fw,
                      static_cast<int>(std::lround(p.height * p.scaleY)) + mh + 2 * fw);
    if (!p.sizable && !p.scaleContents) {
        p.frame->setFixedSize(outer);
    } else {
        // A scaling panel can be made small, never so small that its text
        // cannot be told apart.
        const double least = p.scaleContents ? 0.25 : 0.0;
        p.frame->setMinimumSize(static_cast<int>(p.width * least) + 2 * fw,
                                static_cast<int>(p.height * least) + mh + 2 * fw);
        p.frame->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        p.frame->resize(outer);
    }
    PlacePanelArea(p);
    if (p.scaleContents)
        ScalePanelContents(p);
}

void ApplyWindowFlags(Panel& p)
{
    if (!p.frame || p.parent != 0)
        return;
    const bool wasVisible = p.frame->isVisible();
    Qt::WindowFlags f = Qt::Window;
    if (!p.titleBar) {
        f |= Qt::FramelessWindowHint;
    } else {
        f |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (p.canMinimize)
            f |= Qt::WindowMinimizeButtonHint;
        if (p.canMaximize)
            f |= Qt::WindowMaximizeButtonHint;
    }
    if (p.frame->windowFlags() != f) {
        p.frame->setWindowFlags(f);
        if (wasVisible)
            p.frame->show();
    }
}

void ApplyBackColor(Panel& p)
{
    if (!p.area || p.backColor < 0)
        return;
    QPalette pal = p.area->palette();
    pal.setColor(QPalette::Window, ToQColor(p.backColor));
    p.area->setPalette(pal);
    p.area->setAutoFillBackground(true);
}

namespace {

void onPanelClose(int handle)
{
    Panel* p = FindPanel(handle);
    if (p == nullptr)
        return;
    if (p->closeControl != 0 && p->controls.count(p->closeControl) != 0) {
        FireCtrl(handle, p->closeControl, EVENT_COMMIT, 0, 0);
        return;
    }
    if (p->callback != nullptr) {
        FirePanel(handle, EVENT_CLOSE);
        return;
    }
    hidePanelFrame(*p);
}

void onPanelResize(int handle)
{
    Panel* p = FindPanel(handle);
    if (p == nullptr || !p->frame || !p->area)
        return;
    PlacePanelArea(*p);
    // A child panel is sized by its parent (ApplyPanelSize), which also
    // scales its contents.
    if (p->parent != 0 && ScalesContents(*p))
        return;
    if (p->scaleContents) {
        ScalePanelContents(*p);
        return;
    }
    p->width = p->area->width();
    p->height = p->area->height();
}

void collectTree(int handle, std::vector<int>& out)
{
    out.push_back(handle);
    if (Panel* p = FindPanel(handle))
        for (int child : p->children)
            collectTree(child, out);
}

}  // namespace

int CreatePanel(int parent, const QString& title, int top, int left, int height, int width)
{
    Panel* parentPanel = nullptr;
    if (parent != 0) {
        parentPanel = FindPanel(parent);
        if (parentPanel == nullptr)
            return UIE_BAD_PANEL;
    }
    const int handle = NewPanelHandle();
    Panel& p = Panels()[handle];
    p.handle = handle;
    p.parent = parent;
    p.width = width;
    p.height = height;
    QWidget* qtParent = parentPanel != nullptr ? parentPanel->area.data() : nullptr;
    // A top-level panel has no Qt parent: DiscardPanel and CloseRunTime delete it.
    p.frame = new PanelFrame(qtParent);
    p.frame->setAttribute(Qt::WA_DeleteOnClose, false);
    p.frame->setWindowTitle(title);
    p.area = new QWidget(p.frame);
    p.frame->onClose = [handle] { onPanelClose(handle); };
    p.frame->onResize = [handle] { onPanelResize(handle); };
    // Escape in a popup means what its close box means.
    p.frame->onEscape = [handle] {
        if (!isPopup(handle))
            return false;
        onPanelClose(handle);
        return true;
    };
    ApplyFrameStyle(p);
    ApplyWindowFlags(p);
    ApplyPanelSize(p);
    p.frame->hide();
    if (parentPanel != nullptr)
        parentPanel->children.push_back(handle);
    MovePanel(p, top, left);
    return handle;
}

void MovePanel(Panel& p, int top, int left)
{
    if (!p.frame)
        return;
    if (p.parent != 0) {
        // Centred in the parent's panel-file units; the frame is placed at
        // the parent's scale.
        const Panel* parent = FindPanel(p.parent);
        const int fw = FrameWidthOf(p);
        const QSize size(p.width + 2 * fw, p.height + 2 * fw);
        const QSize within = parent != nullptr ? QSize(parent->width, parent->height) : size;
        p.left = left == VAL_AUTO_CENTER ? (within.width() - size.width()) / 2 : left;
        p.top = top == VAL_AUTO_CENTER ? (within.height() - size.height()) / 2 : top;
        ApplyPanelSize(p);
        return;
    }
    // Centred on the screen for now; shown, it is centred on the window it
    // is opened from (FitOnScreen).
    p.centreOnShow = top == VAL_AUTO_CENTER || left == VAL_AUTO_CENTER;
    QRect within;
    if (QScreen* s = QApplication::primaryScreen())
        within = s->availableGeometry();
    const QSize size = p.frame->size();
    const int x =
        left == VAL_AUTO_CENTER ? within.left() + (within.width() - size.width()) / 2 : left;
    const int y =
        top == VAL_AUTO_CENTER ? within.top() + (within.height() - size.height()) / 2 : top;
    p.frame->move(x, y);
}

void PlacePanelArea(Panel& p)
{
    if (!p.frame || !p.area)
        return;
    const int fw = FrameWidthOf(p);
    const int mh = MenuHeightOf(p);
    if (p.menuBar)
        p.menuBar->setGeometry(fw, fw, p.frame->width() - 2 * fw, mh);
    p.area->setGeometry(fw, fw + mh, p.frame->width() - 2 * fw, p.frame->height() - 2 * fw - mh);
}

int DiscardPanelNow(int handle)
{
    Panel* root = FindPanel(handle);
    if (root == nullptr)
        return UIE_BAD_PANEL;
    QPointer<PanelFrame> frame = root->frame;
    hidePanelFrame(*root);
    if (Panel* parent = FindPanel(root->parent))
        std::erase(parent->children, handle);
    std::vector<int> tree;
    collectTree(handle, tree);
    for (int h : tree) {
        Panel* p = FindPanel(h);
        if (p == nullptr)
            continue;
        for (auto& [id, c] : p->controls)
            StopControl(c);
        if (p->menuBarHandle != 0)
            MenuBars().erase(p->menuBarHandle);
        std::erase(popupStack(), h);
        Panels().erase(h);
    }
    // The panel may be discarded from a callback of one of its own controls,
    // with Qt still inside that control's signal: the handle goes at once,
    // the widgets when control is back in the event loop.
    if (frame) {
        // A discarded panel can leave megabytes of freed pictures (the intro
        // holds every frame of its animation); glibc keeps freed heap pages
        // mapped unless asked, so a long-running program would carry them
        // for its whole life.
        QObject::connect(frame, &QObject::destroyed, [] { malloc_trim(0); });
        frame->deleteLater();
    }
    return 0;
}

}  // namespace rtui

using namespace rtui;

namespace {

// WithPanel of fn on a panel whose window still stands.
template <typename F>
int withFrame(int panel, F&& fn, const char* caller = __builtin_FUNCTION())
{
    return WithPanel(
        panel, [&](Panel& p) { return p.frame ? fn(p) : UIE_BAD_PANEL; }, caller);
}

}  // namespace

int NewPanel(int parent, std::string_view title, int top, int left, int height, int width)
{
    return UiCall([&] { return CreatePanel(parent, FromUtf8(title), top, left, height, width); });
}

int DisplayPanel(int panel)
{
    return withFrame(panel, [&](Panel& p) -> int {
        const bool appearing = p.parent == 0 && !p.frame->isVisible();
        if (appearing)
            FitOnScreen(p);
        if (appearing && p.zoom == VAL_MAXIMIZE)
            p.frame->showMaximized();
        else
            p.frame->show();
        p.frame->raise();
        if (p.parent == 0)
            p.frame->activateWindow();
        if (appearing)
            RefitWhenDecorated(panel);
        return 0;
    });
}

int HidePanel(int panel)
{
    return withFrame(panel, [&](Panel& p) -> int {
        hidePanelFrame(p);
        return 0;
    });
}

int InstallPopup(int panel)
{
    return withFrame(panel, [&](Panel& p) -> int {
        if (p.parent != 0)
            return UIE_BAD_PANEL;
        if (!isPopup(panel) && QApplication::activeWindow() != p.frame.data())
            p.returnTo = QApplication::activeWindow();
        p.frame->hide();
        p.frame->setWindowModality(Qt::ApplicationModal);
        std::erase(popupStack(), panel);
        popupStack().push_back(panel);
        FitOnScreen(p);
        p.frame->show();
        p.frame->raise();
        p.frame->activateWindow();
        RefitWhenDecorated(panel);
        return 0;
    });
}

int DiscardPanel(int panel)
{
    return UiCall([panel] { return DiscardPanelNow(panel); });
}

int SetPanelPos(int panel, int top, int left)
{
    return WithPanel(panel, [&](Panel& p) -> int {
        MovePanel(p, top, left);
        return 0;
    });
}

int SavePanelImage(int panel, std::string_view pngFile)
{
    return withFrame(panel, [&](Panel& p) -> int {
        p.frame->ensurePolished();
        const QPixmap pix = p.frame->grab();
        return pix.save(FromUtf8(pngFile), "PNG") ? 0 : UIE_FILE_NOT_FOUND;
    });
}
