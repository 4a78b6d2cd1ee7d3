/*
 * Measures wrapped text at many widths and sizes and compares the heights with each other, because
 * exact values depend on the installed font. It also checks the family, size and weight of the
 * font that is handed out.
 */
#include "Foundation/SystemFont.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <cmath>

using namespace zevrin;

TEST(SystemFont, TextHeightIsWholeAndNeverShrinksAsTheWidthNarrows)
{
    const QString paragraph = QStringLiteral(
        "Captions appear under the video while it plays; change their size, position and "
        "language in this panel before you save the recording.");
    for (double size : {11.0, 13.0, 15.5}) {
        SCOPED_TRACE(size);
        double wider = 0;
        // Going from wide to narrow, each height must be at least the one before it, which is kept
        // in wider.
        for (double width = 600; width >= 20; width -= 7) {
            const double height = textHeight(paragraph, size, width);
            EXPECT_EQ(height, std::ceil(height)) << width;
            EXPECT_GE(height, wider) << width;
            wider = height;
        }
        // At this width the paragraph fits on one line, which gives the unit for counting lines.
        const double oneLine = textHeight(paragraph, size, 100000);
        EXPECT_GT(oneLine, 0);
        EXPECT_GT(textHeight(paragraph, size, 80), 3 * oneLine);
    }
    // A bigger font is never lower.
    EXPECT_GE(textHeight(paragraph, 18, 240), textHeight(paragraph, 12, 240));
}

TEST(SystemFont, IsTheDesktopFontAtTheDesignSize)
{
    const QFont font = systemFont(13, QFont::DemiBold);
    EXPECT_EQ(font.family(), QGuiApplication::font().family());
    // Design sizes are pixels at 96 per inch and points are 72 per inch, so 13 becomes 9.75.
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 13 * 0.75);
    EXPECT_EQ(font.weight(), QFont::DemiBold);
}

TEST(SystemFont, TextHeightBreaksAWordWiderThanTheWidth)
{
    // A file name has no spaces; a wrapping label still breaks it to keep within the width.
    const QString word = QStringLiteral("Recording20261216at074500EditedCopyOfTheScreen");
    const double oneLine = textHeight(word, 13, 100000);
    EXPECT_GE(textHeight(word, 13, 60), 3 * oneLine);
    // An empty text has no line to break, so its height cannot depend on the width.
    EXPECT_EQ(textHeight(QString(), 13, 200), textHeight(QString(), 13, 20));
}
