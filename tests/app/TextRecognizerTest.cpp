#include "Platform/Ocr/TextRecognizer.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace zevrin;
using Band = TextRecognizer::Band;

namespace {

// A white grey picture with black boxes at the given rows [top, bottom), 20 to 180 wide.
QImage rows(int height, const std::vector<Band>& inked)
{
    QImage image(200, height, QImage::Format_Grayscale8);
    image.fill(255);
    QPainter painter(&image);
    for (const Band& band : inked)
        painter.fillRect(20, band.top, 160, band.bottom - band.top, Qt::black);
    return image;
}

struct Line
{
    QString text;
    int baseline = 0;
};

QImage textPicture(const std::vector<Line>& lines, int height)
{
    QImage image(900, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(15);
    painter.setFont(font);
    painter.setPen(QColor(20, 20, 20));
    for (const Line& line : lines)
        painter.drawText(12, line.baseline, line.text);
    return image;
}

} // namespace

TEST(TextRecognizer, CutsThePictureIntoBandsOfLines)
{
    struct Case
    {
        const char* name;
        int height;
        std::vector<Band> inked;
        std::vector<Band> expected;
    };
    const std::vector<Case> cases = {
        {"blank", 100, {}, {}},
        // Blank rows are shared half and half, and a band reaches at most a line height past
        // its ink at the picture's edges.
        {"two lines", 100, {{20, 30}, {50, 60}}, {{10, 40}, {40, 70}}},
        {"close to the edges", 40, {{2, 12}, {26, 36}}, {{0, 19}, {19, 40}}},
        {"touching lines are one band", 100, {{20, 30}, {30, 40}}, {{0, 60}}},
        // The dots of "i" above a line of small letters, two blank rows apart.
        {"dots join the line below", 100, {{20, 22}, {24, 32}, {60, 70}}, {{8, 44}, {48, 82}}},
        // An underscore below a line.
        {"marks join the line above", 100, {{20, 30}, {32, 34}, {60, 70}}, {{6, 47}, {47, 84}}},
        // A lone speck far from any line stays apart; the engine finds nothing in it.
        {"far specks stay apart",
         100,
         {{10, 20}, {50, 52}, {80, 90}},
         {{0, 30}, {40, 62}, {70, 100}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextRecognizer::textBands(rows(c.height, c.inked), 127), c.expected) << c.name;

    // A frame down the whole picture inks every row; the lines are still found apart.
    QImage framed = rows(100, {{20, 30}, {50, 60}});
    QPainter(&framed).fillRect(0, 0, 2, 100, Qt::black);
    EXPECT_EQ(TextRecognizer::textBands(framed, 127), (std::vector<Band>{{10, 40}, {40, 70}}));
}

TEST(TextRecognizer, ThreadedReadingGivesThePiecesOfOneEngineInPlace)
{
    TextRecognizer one("eng", {}, 1);
    TextRecognizer three("eng", {}, 3);
    ASSERT_TRUE(one.ready());
    ASSERT_TRUE(three.ready());
    EXPECT_EQ(three.workers(), 3);

    // A long line first and short ones after it, so the workers finish out of order; and two
    // pictures one after the other through the same recogniser.
    const std::vector<std::vector<Line>> pictures = {
        {{"The quick brown fox jumps over the lazy dog near the river bank again.", 30},
         {"Short line", 70},
         {"Open the settings", 110},
         {"Total 42 items", 150},
         {"Apply", 190}},
        {{"Meeting notes", 40}, {"Call Maria on Friday", 100}},
    };
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(15);
    const QFontMetrics metrics(font);
    for (const std::vector<Line>& lines : pictures) {
        const QImage picture = textPicture(lines, 220);
        const std::vector<OcrLayout::Piece> single = one.recognize(picture);
        const std::vector<OcrLayout::Piece> threaded = three.recognize(picture);
        ASSERT_EQ(threaded.size(), lines.size());
        ASSERT_EQ(single.size(), lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(lines[i].text.toStdString());
            EXPECT_EQ(threaded[i].text, lines[i].text.toStdString());
            EXPECT_EQ(threaded[i].text, single[i].text);
            // Placed in pixels of the picture, where the line was drawn.
            const Rect& r = threaded[i].rect;
            EXPECT_NEAR(r.origin.x, 12, 3);
            EXPECT_NEAR(r.origin.y, lines[i].baseline - metrics.ascent(), 4);
            EXPECT_NEAR(r.origin.y + r.size.height, lines[i].baseline + metrics.descent(), 4);
            EXPECT_NEAR(r.size.width, metrics.horizontalAdvance(lines[i].text), 6);
            EXPECT_NEAR(r.origin.y, single[i].rect.origin.y, 1);
            EXPECT_NEAR(r.size.height, single[i].rect.size.height, 1);
        }
    }
    EXPECT_TRUE(three.recognize(textPicture({}, 100)).empty());
}

TEST(TextRecognizer, KeepsSmallWordsTheEngineIsUnsureOf)
{
    // 12-pixel interface text, light and dark: the quoted word is read with a confidence under
    // 20 (its quotes may come out curly or go), and every word read is kept.
    struct Case
    {
        const char* name;
        QColor ink;
        QColor paper;
    };
    const std::vector<Case> cases = {
        {"light", QColor(30, 30, 30), Qt::white},
        {"dark", QColor(225, 225, 225), QColor(32, 33, 36)},
    };
    TextRecognizer engine("eng", {}, 1);
    ASSERT_TRUE(engine.ready());
    for (const Case& c : cases) {
        QImage picture(200, 30, QImage::Format_RGB32);
        picture.fill(c.paper);
        QPainter painter(&picture);
        QFont font(QStringLiteral("Noto Sans"));
        font.setPixelSize(12);
        painter.setFont(font);
        painter.setPen(c.ink);
        painter.drawText(8, 20, QStringLiteral("It 'ticks'."));
        painter.end();
        std::string text;
        for (const OcrLayout::Piece& piece : engine.recognize(picture))
            text += piece.text + " ";
        EXPECT_EQ(text.rfind("It ", 0), 0u) << c.name << ": " << text;
        EXPECT_NE(text.find("ticks"), std::string::npos) << c.name << ": " << text;
    }
}
