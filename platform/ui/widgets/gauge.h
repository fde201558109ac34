// Round analogue gauge of the front panel; with knob mode on it is also the
// setpoint knob the operator turns (mouse drag around the centre, wheel,
// arrow keys, Page Up/Down, Home/End).
//
// UI thread only, like every widget. A setter given what the gauge already
// holds does not repaint it: the readings set the same range, ramp and
// precision every second.
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class GaugeWidget : public QWidget {
    Q_OBJECT

public:
    explicit GaugeWidget(QWidget* parent = nullptr);

    // A reversed pair is taken in the right order. The value is clamped into
    // the new range without a signal.
    void setRange(double min, double max);
    double minimum() const { return min_; }
    double maximum() const { return max_; }

    // Clamped to the range; no signal (only the operator's turning signals).
    // A gauge's readout still shows the number as given, while its needle
    // stops at the end of the scale. NaN is no value at all: no needle, no
    // pointer mark, an empty readout, nothing for the keys or the wheel to
    // step from (a drag or Home/End still give one).
    void setValue(double value);
    double value() const { return value_; }

    // Decimals of the readout; the scale numbers use as many as their step needs.
    void setPrecision(int decimals);
    int precision() const { return precision_; }

    // Step of one key press or wheel notch; a drag snaps to multiples of it
    // counted from the minimum. 0 means a drag does not snap.
    void setIncrement(double step);
    double increment() const { return increment_; }

    // The colour of a value: the first entry's colour below the first entry,
    // linear interpolation between entries, hiColor above the last entry.
    void setColorRamp(const QList<QPair<double, QColor>>& entries, QColor hiColor);
    QColor colorAt(double value) const;
    // The ramp as set (sorted by value) and its colour above the ramp.
    const QList<QPair<double, QColor>>& colorRamp() const { return ramp_; }
    QColor hiColor() const { return hiColor_; }

    void setLabel(const QString& label);
    QString label() const { return label_; }

    // Scale and readout text; an unset colour follows the palette. The dial
    // face is dark behind a light text colour and light behind a dark one.
    void setTextColor(QColor color);
    QColor textColor() const;

    void setKnobMode(bool knob);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // While the operator turns the knob (drag; also each key or wheel step).
    void valueChanging(double value);
    // On release of a drag, and on each key or wheel step.
    void valueCommitted(double value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    double fractionOf(double value) const;
    double clamp(double value) const;
    double snapped(double value) const;
    double valueAtPoint(QPointF point, bool guardJump) const;
    void stepBy(double steps);
    void turnTo(double value);

    double min_ = 0.0;
    double max_ = 100.0;
    double value_ = 0.0;
    // The number as last set, before the clamp; a gauge's readout shows it.
    double reading_ = 0.0;
    int precision_ = 1;
    double increment_ = 1.0;
    QList<QPair<double, QColor>> ramp_;
    QColor hiColor_;
    QString label_;
    QColor textColor_;
    bool knob_ = false;
    bool dragging_ = false;
    double dragFraction_ = 0.0;
    int wheelRemainder_ = 0;

    // What the cached picture of the dial was drawn from.
    struct FaceKey {
        QSize size;
        qreal dpr = 0.0;
        double min = 0.0;
        double max = 0.0;
        QRgb text = 0;
        QString font;
        QString locale;
        QString label;
        bool knob = false;
        bool operator==(const FaceKey&) const = default;
    };
    FaceKey faceKey_;
    QImage face_;
};

// The colour lookup of the gauge, on its own so it can be checked directly.
// entries must be sorted by value.
QColor ColorRampLookup(const QList<QPair<double, QColor>>& entries, QColor hiColor, double value);
