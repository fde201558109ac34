// The text message draws its cached picture where a QLabel draws its text,
// and draws anew when the text, colour or enabled state changes.
#include "platform/ui/widgets/textmessage.h"

#include <QImage>
#include <QLabel>
#include <QPalette>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Gives both widgets the same colours, alignment and size, so a difference between their pictures
// comes from the drawing alone. The fixed 300 x 30 geometry keeps their size hints out of it.
void Style(QLabel& label, Qt::Alignment align)
{
    QPalette pal = label.palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    label.setPalette(pal);
    label.setAutoFillBackground(true);
    label.setAlignment(align);
    label.setGeometry(0, 0, 300, 30);
}

// The box around every pixel that is not the black background.
std::optional<QRect> InkBox(const QImage& image)
{
    // Stays empty when the whole image is background, which is how a caller tells that no text was
    // drawn. The mask in the test below leaves out the alpha byte, which is set even in black
    // pixels.
    std::optional<QRect> box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0) {
                const QRect dot(x, y, 1, 1);
                box = box ? box->united(dot) : dot;
            }
    return box;
}

// One common format lets whole images be compared and makes the pixel masks valid. QWidget::grab
// renders the widget without it being shown.
QImage Grab(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

TEST(TextMessage, DrawsWhereALabelDraws)
{
    const Qt::Alignment aligns[] = {Qt::AlignLeft | Qt::AlignVCenter,
                                    Qt::AlignHCenter | Qt::AlignVCenter,
                                    Qt::AlignRight | Qt::AlignVCenter};
    for (const Qt::Alignment align : aligns) {
        QLabel label(QStringLiteral("Hot/cold blocks for the laboratory"));
        TextMessage message(QStringLiteral("Hot/cold blocks for the laboratory"));
        Style(label, align);
        Style(message, align);
        // Comparing the boxes around the text checks its place and extent without asking for
        // identical glyph edges.
        const std::optional<QRect> expected = InkBox(Grab(label));
        const std::optional<QRect> drawn = InkBox(Grab(message));
        ASSERT_TRUE(expected && drawn) << int(align);
        // Glyph positions may round differently by a pixel.
        EXPECT_LE(std::abs(drawn->left() - expected->left()), 1) << int(align);
        EXPECT_LE(std::abs(drawn->right() - expected->right()), 1) << int(align);
        EXPECT_LE(std::abs(drawn->top() - expected->top()), 1) << int(align);
        EXPECT_LE(std::abs(drawn->bottom() - expected->bottom()), 1) << int(align);
    }
}

TEST(TextMessage, DrawsAnewWhenTextColourOrStateChange)
{
    TextMessage message(QStringLiteral("25.0 C"));
    Style(message, Qt::AlignLeft | Qt::AlignVCenter);
    const QImage first = Grab(message);

    message.setText(QStringLiteral("77.0 F"));
    const QImage retexted = Grab(message);
    // Each picture is compared with the one before it, so a cached picture that outlived its
    // change would fail here.
    EXPECT_NE(retexted, first);

    QPalette pal = message.palette();
    pal.setColor(QPalette::WindowText, Qt::red);
    message.setPalette(pal);
    const QImage red = Grab(message);
    bool sawRed = false;
    // Glyph edges blend into the black ground, so a single strongly red pixel is enough and the
    // search stops there.
    for (int y = 0; y < red.height() && !sawRed; ++y)
        for (int x = 0; x < red.width() && !sawRed; ++x)
            sawRed = qRed(red.pixel(x, y)) > 200 && qGreen(red.pixel(x, y)) < 60;
    EXPECT_TRUE(sawRed);

    // Only the disabled group turns gray; the other groups stay red. The gray therefore shows once
    // setEnabled(false) makes the widget use that group.
    pal.setColor(QPalette::Disabled, QPalette::WindowText, Qt::gray);
    message.setPalette(pal);
    message.setEnabled(false);
    EXPECT_NE(Grab(message), red);

    message.setText(QString());
    // With no text left, nothing but the black ground may remain of the earlier picture.
    EXPECT_FALSE(InkBox(Grab(message)).has_value());
}

TEST(TextMessage, SeveralLinesKeepTheLabelsOwnDrawing)
{
    QLabel label(QStringLiteral("first line\nsecond line"));
    TextMessage message(QStringLiteral("first line\nsecond line"));
    Style(label, Qt::AlignLeft | Qt::AlignVCenter);
    Style(message, Qt::AlignLeft | Qt::AlignVCenter);
    // Here the pictures must match pixel for pixel, without the one-pixel tolerance given to a
    // single line.
    EXPECT_EQ(Grab(message), Grab(label));
}

}  // namespace
