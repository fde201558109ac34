// A text message: a QLabel whose single-line text is drawn once into a
// picture and from then on only copied. The scrolling banner moves its text
// forty times a second, and laying out and shaping the whole line again on
// every frame was the largest part of the program's idle CPU.
//
// A message moved sideways across a parent that holds nothing else and is
// filled with the message's own background colour slides instead of moving:
// the widget then spans the parent's width at the message's height, and the
// text moves inside it. Such a strip looks exactly like the moved message on
// the parent, and a move of a pixel or two becomes a scroll of the pixels
// already on the screen plus, while the text reaches the edge, the one column
// that comes in. On X11 the text then goes from a picture kept on the server
// straight into the window, one small request per move; elsewhere the scroll
// goes to the window's backing store when nothing covers the strip, without a
// round through Qt's repaint of the window; Qt's own scroll does it otherwise.
// UI thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QPointer>

#include "platform/ui/widgets/x11_blit.h"

class TextMessage : public QLabel {
    Q_OBJECT

public:
    explicit TextMessage(const QString& text, QWidget* parent = nullptr);

    // Moves the message sideways, sliding it where it can.
    void moveLeftTo(int left);
    // Back to a widget of the message's own geometry. Its owner calls this
    // before any change of the text, look or size; a change of font, palette
    // or enabled state, and any change of the parent, stop the slide by
    // themselves.
    void stopSliding();
    bool isSliding() const { return sliding_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool renderText();
    bool canSlide() const;
    // The message's contents rectangle in this widget's coordinates.
    QRect textArea() const;
    // Where the picture lands for a text area, in the same coordinates.
    QRect pictureRect(const QRect& area) const;
    void drawText(QPainter& painter, const QRect& area);
    // The part of the strip the window shows, in the window's coordinates;
    // empty when a widget stacked above covers any of it.
    QRect uncoveredStrip() const;
    // The top-level window the strip can be drawn into past Qt's repaint:
    // shown, updating, without a native window between, at a scale of 1.
    QWindow* drawableWindow() const;
    bool blitStep(const QRect& areaBefore, const QRect& area);
    // Whether the picture holds only background outside the text area.
    bool pictureEdgesPlain(const QRect& area) const;
    bool scrollStore(int dx, const QRect& areaBefore);

    static constexpr qreal pad = 4.0;
    QPixmap picture_;
    qreal advance_ = 0.0;
    QString pictureText_;
    QFont pictureFont_;
    QColor pictureColor_;
    QColor pictureBack_;
    bool pictureOpaque_ = false;

    bool sliding_ = false;
    QRect placed_;
    // While sliding: the text area in this widget's coordinates.
    QRect slideArea_;
    // Pixels were scrolled in the backing store since the last paint event.
    bool storeScrolled_ = false;
    // The window shows moves that the backing store does not hold yet.
    bool windowAhead_ = false;
    // The picture was checked against the text and look since the slide began.
    bool pictureChecked_ = false;
    bool edgesPlain_ = false;
    X11Blit blit_;
    QPointer<QWindow> exposures_;
};
