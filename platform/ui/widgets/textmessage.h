// A text message: a QLabel whose single-line text is drawn once into a
// picture and from then on only copied. The scrolling banner moves its text
// forty times a second, and laying out and shaping the whole line again on
// every frame was the largest part of the program's idle CPU.
// UI thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPixmap>

class TextMessage : public QLabel {
    Q_OBJECT

public:
    explicit TextMessage(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool renderText();

    static constexpr qreal pad = 4.0;
    QPixmap picture_;
    qreal advance_ = 0.0;
    QString pictureText_;
    QFont pictureFont_;
    QColor pictureColor_;
    QColor pictureBack_;
    bool pictureOpaque_ = false;
};
