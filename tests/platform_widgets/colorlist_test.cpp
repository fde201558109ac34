/*
 * Pins down how list labels with embedded colour codes are read and drawn. A code is the escape
 * character, fg and six hex digits; it colours the text up to the next code, and anything short of
 * that form stays in the label as text. The string functions are checked on their own, then the
 * delegate through a real QListWidget, by its pixels and its size hint.
 */
#include "platform/ui/widgets/colorlist.h"

#include "tests/platform_widgets/support.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QListWidget>

#include <vector>

namespace {

// Kept apart from the fg: in a literal "\x1bfg" the hex escape would swallow the f as a third
// digit.
const QString kEsc(QChar(27));
const QColor kDefault(10, 20, 30);

struct SplitCase {
    const char* name;
    QString label;
    std::vector<std::pair<QString, QColor>> expected;
};

TEST(SplitColorCodes, Table)
{
    // Exactly six digits belong to a code: in fgFF0000ERR the E is a hex digit too, yet it starts
    // the text. Codes with no text after them give no empty run, so "abc" plus a final code is one
    // run.
    const std::vector<SplitCase> cases = {
        {"empty", "", {}},
        {"no code", "Program started!", {{"Program started!", kDefault}}},
        {"one code",
         "3/14 09:05 " + kEsc + "fgFFFFFFSTAT: Go",
         {{"3/14 09:05 ", kDefault}, {"STAT: Go", QColor(255, 255, 255)}}},
        {"two codes",
         kEsc + "fgFF0000ERR : " + kEsc + "fgFFFFFFtime-out",
         {{"ERR : ", QColor(255, 0, 0)}, {"time-out", QColor(255, 255, 255)}}},
        {"lower-case hex", kEsc + "fg00ff80x", {{"x", QColor(0, 255, 128)}}},
        {"malformed: five digits then a letter",
         "a" + kEsc + "fg12345zb",
         {{"a" + kEsc + "fg12345zb", kDefault}}},
        {"malformed: cut short at the end",
         "tail" + kEsc + "fgFF",
         {{"tail" + kEsc + "fgFF", kDefault}}},
        {"lone escape", kEsc, {{kEsc, kDefault}}},
        {"code at the end", "abc" + kEsc + "fgFF0000", {{"abc", kDefault}}},
        {"adjacent codes: the last one counts",
         kEsc + "fgFF0000" + kEsc + "fg00FF00ok",
         {{"ok", QColor(0, 255, 0)}}},
        {"malformed after a good code keeps its colour",
         kEsc + "fg0000FFx" + kEsc + "fgZZ",
         {{"x" + kEsc + "fgZZ", QColor(0, 0, 255)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = SplitColorCodes(c.label, kDefault);
        // Stops the test on a wrong count, since the loop below would index past the end of a
        // shorter result.
        ASSERT_EQ(got.size(), static_cast<qsizetype>(c.expected.size()));
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(got[static_cast<qsizetype>(i)].first, c.expected[i].first);
            EXPECT_EQ(got[static_cast<qsizetype>(i)].second, c.expected[i].second);
        }
    }
}

TEST(SplitColorCodes, StripLeavesTheReadableText)
{
    EXPECT_EQ(StripColorCodes("1/2 03:04 " + kEsc + "fgFF00FFWARN: " + kEsc + "fgFFFFFFlow"),
              "1/2 03:04 WARN: low");
}

TEST(ReadableOn, KeepsGoodContrastAndFixesPoorContrastKeepingTheHue)
{
    EXPECT_EQ(ReadableOn(QColor(255, 0, 0), QColor(0, 0, 0), 3.0), QColor(255, 0, 0));
    // Pure yellow has a qGray of 215, so a result below 140 proves a real darkening; red staying
    // above blue shows it did not turn grey.
    const QColor yellowOnWhite = ReadableOn(QColor(255, 255, 0), QColor(255, 255, 255), 4.5);
    EXPECT_LT(qGray(yellowOnWhite.rgb()), 140);
    EXPECT_GT(yellowOnWhite.red(), yellowOnWhite.blue());  // still a yellow, darker
    const QColor whiteOnWhite = ReadableOn(Qt::white, Qt::white, 3.0);
    EXPECT_LT(qGray(whiteOnWhite.rgb()), 150);
}

// An image without pixels gives false, so a check that a colour is absent needs another one that
// something was drawn.
bool HasPixel(const QImage& img, const std::function<bool(QColor)>& match)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (match(img.pixelColor(x, y)))
                return true;
    return false;
}

TEST(ColorListDelegate, DrawsTheTextAfterACodeInItsColour)
{
    QListWidget list;
    ColorListDelegate delegate;
    list.setItemDelegate(&delegate);
    QPalette pal = list.palette();
    pal.setColor(QPalette::Base, Qt::black);
    pal.setColor(QPalette::Text, QColor(0, 255, 0));
    list.setPalette(pal);
    QFont f = list.font();
    // Thick strokes leave pixels fully covered; thin antialiased ones would blend with the black
    // base and could miss the limit of 200.
    f.setPixelSize(18);
    f.setBold(true);
    list.setFont(f);
    list.resize(400, 80);
    list.addItem(kEsc + "fgFF0000ERR : MMMM");
    const QImage shot = list.grab().toImage();
    EXPECT_TRUE(
        HasPixel(shot, [](QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }));
    // Nothing is drawn in the default colour: the whole label follows the code.
    EXPECT_FALSE(HasPixel(shot, [](QColor c) { return c.green() > 200 && c.red() < 60; }));
}

TEST(ColorListDelegate, SizeHintIgnoresTheCodes)
{
    QListWidget list;
    ColorListDelegate delegate;
    list.setItemDelegate(&delegate);
    list.addItem("WARN: x");
    list.addItem(kEsc + "fgFF00FFWARN: " + kEsc + "fgFFFFFFx");
    QStyleOptionViewItem opt;
    opt.initFrom(&list);
    const QSize plain = delegate.sizeHint(opt, list.model()->index(0, 0));
    const QSize coded = delegate.sizeHint(opt, list.model()->index(1, 0));
    // Both labels read "WARN: x" once stripped, so measuring the raw string would make the second
    // one wider.
    EXPECT_EQ(plain, coded);
}

}  // namespace
