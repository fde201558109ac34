/*
 * Shows one picture of a list at a time and can step through the list by timer. Whatever changes
 * index_ goes on to showCurrent, which gets the picture from picture() and scales it to the label.
 * files_ and pictures_ run in parallel by index, and a slot once filled is kept, so later laps
 * read no file.
 */
#include "platform/ui/widgets/picturering.h"

#include <QImage>

#include <QResizeEvent>

#include <algorithm>
#include <cmath>

PictureRing::PictureRing(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    // The layout is absolute: the picture follows the control's size, never
    // the other way round.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setMinimumSize(1, 1);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &PictureRing::advance);
}

// Sends no indexChanged, and a running timer carries on with the new list.
void PictureRing::setPictures(const QStringList& files)
{
    files_ = files;
    pictures_.clear();
    pictures_.resize(files.size());
    index_ = files_.isEmpty() ? -1 : 0;
    showCurrent();
}

// The index must be in range. A failed load fills the slot too, so the file is not tried again.
const QPixmap& PictureRing::picture(int index)
{
    std::optional<QPixmap>& slot = pictures_[index];
    if (!slot) {
        // Through QImage, not QPixmap::load: that would also put every frame
        // in Qt's global pixmap cache, where an animation's frames outlive
        // the panel that showed them. A failed load leaves the picture empty.
        const QString& f = files_[index];
        slot = f.isEmpty() ? QPixmap() : QPixmap::fromImage(QImage(f));
    }
    return *slot;
}

void PictureRing::setIndex(int index)
{
    if (files_.isEmpty())
        return;
    // Only valid after the empty check: with no files the upper bound would be -1, below the lower
    // one.
    const int i = std::clamp(index, 0, count() - 1);
    if (i == index_)
        return;
    index_ = i;
    showCurrent();
    emit indexChanged(index_);
}

void PictureRing::startAnimation(double delaySeconds, bool oneShot)
{
    oneShot_ = oneShot;
    if (files_.size() < 2 || !std::isfinite(delaySeconds)) {
        timer_.stop();
        return;
    }
    if (oneShot_ && index_ == count() - 1)
        setIndex(0);
    // A zero or negative delay becomes 1 ms; the upper limit of a day, 86,400,000 ms, still fits
    // an int.
    const double ms = std::clamp(delaySeconds * 1000.0, 1.0, 24.0 * 3600.0 * 1000.0);
    timer_.start(static_cast<int>(std::lround(ms)));
}

void PictureRing::stopAnimation() { timer_.stop(); }

void PictureRing::advance()
{
    if (files_.isEmpty()) {
        timer_.stop();
        return;
    }
    int next = index_ + 1;
    if (next >= count())
        next = 0;
    index_ = next;
    showCurrent();
    emit indexChanged(index_);
    if (oneShot_ && index_ == count() - 1) {
        // Stopped before the signal, so a handler of finished() can start the animation again.
        timer_.stop();
        emit finished();
    }
}

void PictureRing::showCurrent()
{
    if (index_ < 0 || index_ >= count() || picture(index_).isNull()) {
        clear();
        return;
    }
    const QPixmap& pm = picture(index_);
    const qreal dpr = devicePixelRatioF();
    // Scaled in device pixels: a 200 by 100 label at ratio 2 gets a picture of up to 400 by 200,
    // shown at half that.
    QPixmap scaled = pm.scaled(size() * dpr, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(dpr);
    setPixmap(scaled);
}

void PictureRing::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    showCurrent();
}
