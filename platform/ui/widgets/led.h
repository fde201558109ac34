// Round indicator lamp of the front panel. UI thread only.
#pragma once

#include <QColor>
#include <QWidget>

class LedWidget : public QWidget {
    Q_OBJECT

public:
    explicit LedWidget(QWidget* parent = nullptr);

    void setOn(bool on);
    bool isOn() const { return on_; }

    // Lamp colour when lit and when dark; defaults green and a dark green.
    void setColors(QColor on, QColor off);
    QColor onColor() const { return on_color_; }
    QColor offColor() const { return off_color_; }

    QSize sizeHint() const override { return {20, 20}; }
    QSize minimumSizeHint() const override { return {8, 8}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool on_ = false;
    QColor on_color_;
    QColor off_color_;
};
