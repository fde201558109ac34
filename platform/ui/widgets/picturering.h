// A ring of pictures shown one at a time, scaled to the control's size
// (aspect ratio kept), optionally stepped by a timer: the intro animation.
// Each picture is read from its file when it is first shown: the intro's
// window waits for nothing but its first frame, and the rest are read one
// at a time as the animation reaches them.
// UI thread only.
#pragma once

#include <QLabel>
#include <QList>
#include <QPixmap>
#include <QStringList>
#include <QTimer>

#include <optional>

class PictureRing : public QLabel {
    Q_OBJECT

public:
    explicit PictureRing(QWidget* parent = nullptr);

    // Absolute paths; a file that is missing or unreadable gives an empty picture.
    void setPictures(const QStringList& files);
    int count() const { return static_cast<int>(files_.size()); }

    // Out-of-range indices are clamped; -1 when the ring is empty.
    void setIndex(int index);
    int index() const { return index_; }

    // One picture forward every delaySeconds. One-shot stops on the last
    // picture (starting it again on the last picture replays from the first);
    // otherwise the ring starts over.
    void startAnimation(double delaySeconds, bool oneShot);
    void stopAnimation();
    bool isRunning() const { return timer_.isActive(); }

signals:
    void indexChanged(int index);
    // A one-shot animation reached its last picture.
    void finished();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void advance();
    void showCurrent();
    const QPixmap& picture(int index);

    QStringList files_;
    // Read so far; an entry stays unset until its picture is first shown.
    QList<std::optional<QPixmap>> pictures_;
    int index_ = -1;
    bool oneShot_ = false;
    QTimer timer_;
};
