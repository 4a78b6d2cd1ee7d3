// The painted label rendered offscreen under a TextAudit, which reports each line it draws with
// the box of its ink: what shows of a text that does not fit, and where its lines sit.

#include "Foundation/Controls/PaintedLabel.h"

#include "Foundation/Controls/TextAudit.h"

#include <QFontMetricsF>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace zevrin;

namespace {

const QString sentence =
    QStringLiteral("Stop for a moment at the end of a line or circle to make it perfect");
const QString ellipsis(QChar(0x2026));

// Renders the label at its own size into an image without showing a window. The audit has to be
// alive while render runs, since it collects the lines as they are drawn, so the order here
// matters.
std::vector<TextAudit::Line> drawnLines(PaintedLabel& label)
{
    TextAudit audit;
    QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    label.render(&image);
    return audit.lines();
}

// One row of the table: how the label is built, changed and sized, and what its drawn lines must
// satisfy. A zero in size is a placeholder that the loop fills in: a height of 0 becomes two line
// heights, and a width of 0 becomes 85% of the text's width.
struct Case
{
    const char* name;
    PaintedLabel::Lines lines;
    QSize size;
    // May be empty, for a label tested just as constructed.
    std::function<void(PaintedLabel&)> setUp;
    std::function<void(const PaintedLabel&, const std::vector<TextAudit::Line>&)> check;
};

} // namespace

TEST(PaintedLabel, ShowsWhatFitsOfItsText)
{
    const QFont font = systemFont(13);
    const QFontMetricsF metrics(font);
    // The full height of one line in the label's starting font, which the vertical checks below
    // are measured against.
    const double lineHeight = metrics.height();
    const Case cases[] = {
        {"one line that fits is drawn whole at the top",
         PaintedLabel::Lines::one,
         {600, 40},
         {},
         [&](const PaintedLabel&, const std::vector<TextAudit::Line>& drawn) {
             ASSERT_EQ(drawn.size(), 1u);
             EXPECT_EQ(drawn[0].text, sentence);
             EXPECT_GE(drawn[0].box.top(), 0);
             // The label is 40 high, so staying within the first line height shows that the text
             // sits at the top and is not centred.
             EXPECT_LE(drawn[0].box.bottom(), lineHeight);
         }},
        {"one line too wide ends with an ellipsis inside the label",
         PaintedLabel::Lines::one,
         {120, 20},
         {},
         [&](const PaintedLabel& label, const std::vector<TextAudit::Line>& drawn) {
             ASSERT_EQ(drawn.size(), 1u);
             EXPECT_TRUE(drawn[0].text.endsWith(ellipsis));
             // The ellipsis is a single character, so chopping one leaves the part of the sentence
             // that was kept, which must be an unbroken beginning of it.
             EXPECT_TRUE(sentence.startsWith(drawn[0].text.chopped(1)));
             EXPECT_LE(drawn[0].box.right(), label.width());
         }},
        {"cut in the middle, both ends show",
         PaintedLabel::Lines::one,
         {120, 20},
         [](PaintedLabel& label) { label.setElideMode(Qt::ElideMiddle); },
         [&](const PaintedLabel& label, const std::vector<TextAudit::Line>& drawn) {
             ASSERT_EQ(drawn.size(), 1u);
             const QString shown = drawn[0].text;
             const qsizetype cut = shown.indexOf(ellipsis);
             // The ellipsis may be neither first nor last. Otherwise one of the two pieces would
             // be empty, and an empty string passes startsWith and endsWith against anything.
             ASSERT_GT(cut, 0);
             ASSERT_LT(cut, shown.size() - 1);
             EXPECT_TRUE(sentence.startsWith(shown.left(cut)));
             EXPECT_TRUE(sentence.endsWith(shown.mid(cut + 1)));
             EXPECT_LE(drawn[0].box.right(), label.width());
         }},
        {"centred in the height and ending at the right edge on a whole pixel",
         PaintedLabel::Lines::one,
         {400, 40},
         [](PaintedLabel& label) { label.setAlignment(Qt::AlignRight | Qt::AlignVCenter); },
         [&](const PaintedLabel& label, const std::vector<TextAudit::Line>& drawn) {
             ASSERT_EQ(drawn.size(), 1u);
             // The line's band is centred in the 40 pixels: a line height of 16, for instance,
             // would put the ink between 12 and 28.
             EXPECT_GE(drawn[0].box.top(), (label.height() - lineHeight) / 2);
             EXPECT_LE(drawn[0].box.bottom(), (label.height() + lineHeight) / 2);
             // Compared almost bit for bit, so half a pixel of drift fails. A text measuring 380
             // in this 400-wide label would have to begin at 20.
             EXPECT_DOUBLE_EQ(drawn[0].box.left(), label.width() - label.textWidth());
         }},
        {"a second run follows on the same line in its own font",
         PaintedLabel::Lines::one,
         {400, 30},
         [](PaintedLabel& label) {
             label.setText(QStringLiteral("Zevrin"));
             label.setAlignment(Qt::AlignVCenter);
             label.setSecondRun(QStringLiteral(" Editor"), systemFont(20), Brand::ink2);
         },
         [&](const PaintedLabel&, const std::vector<TextAudit::Line>& drawn) {
             ASSERT_EQ(drawn.size(), 2u);
             EXPECT_EQ(drawn[1].text, QStringLiteral(" Editor"));
             // The gap between the words is the space that opens the second run's own text, so the
             // two boxes must meet with nothing between them.
             EXPECT_DOUBLE_EQ(drawn[1].box.left(), drawn[0].box.right());
             // Neither run reaches below the baseline.
             EXPECT_NEAR(drawn[0].box.bottom(), drawn[1].box.bottom(), 1) << "one baseline";
         }},
        {"a second run is cut where the label ends",
         PaintedLabel::Lines::one,
         {200, 30},
         [](PaintedLabel& label) {
             label.setText(QStringLiteral("Zevrin "));
             // The whole sentence goes into the second run, which gets just the part of the 200
             // pixels that the first run leaves.
             label.setSecondRun(sentence, systemFont(13), Brand::ink2);
         },
         [&](const PaintedLabel& label, const std::vector<TextAudit::Line>& drawn) {
             ASSERT_EQ(drawn.size(), 2u);
             EXPECT_EQ(drawn[0].text, QStringLiteral("Zevrin "));
             EXPECT_TRUE(drawn[1].text.endsWith(ellipsis));
             EXPECT_LE(drawn[1].box.right(), label.width());
         }},
        {"too wide, a fixed label takes a smaller font before it cuts",
         PaintedLabel::Lines::one,
         {0, 30},
         [](PaintedLabel& label) { label.setShrinkToFit(10); },
         [&](const PaintedLabel& label, const std::vector<TextAudit::Line>& drawn) {
             ASSERT_EQ(drawn.size(), 1u);
             EXPECT_EQ(drawn[0].text, sentence);
             // The sentence is complete, so a box lower than a line of the starting font means
             // that the font shrank.
             EXPECT_LT(drawn[0].box.height(), lineHeight);
             EXPECT_LE(drawn[0].box.right(), label.width());
         }},
        {"below the smallest font it is cut",
         PaintedLabel::Lines::one,
         {100, 30},
         [](PaintedLabel& label) { label.setShrinkToFit(10); },
         [&](const PaintedLabel& label, const std::vector<TextAudit::Line>& drawn) {
             ASSERT_EQ(drawn.size(), 1u);
             // At 100 wide even the minimum size of 10 is too large for the sentence, so shrinking
             // alone does not do and the ellipsis returns.
             EXPECT_TRUE(drawn[0].text.endsWith(ellipsis));
             EXPECT_LE(drawn[0].box.right(), label.width() + 0.01);
         }},
        {"wrapped, every word shows on lines within the width",
         PaintedLabel::Lines::wrap,
         {150, 200},
         {},
         [&](const PaintedLabel& label, const std::vector<TextAudit::Line>& drawn) {
             ASSERT_GT(drawn.size(), 2u);
             QString joined;
             for (const TextAudit::Line& line : drawn) {
                 // A wrapped line keeps the space it was broken at, which may hang past the edge,
                 // so the width is taken without it.
                 EXPECT_LE(metrics.horizontalAdvance(line.text.trimmed()), label.width())
                     << line.text.toStdString();
                 joined += line.text;
             }
             // The lines are joined with nothing between them, so this holds only if each break
             // keeps its space and no word is lost or drawn twice.
             EXPECT_EQ(joined.simplified(), sentence);
         }},
        {"wrapped into too little height, the last line shown ends with an ellipsis",
         PaintedLabel::Lines::wrap,
         {150, 0},
         {},
         [&](const PaintedLabel& label, const std::vector<TextAudit::Line>& drawn) {
             // The loop makes this label two line heights tall, so exactly two lines fit and the
             // second carries the cut.
             ASSERT_EQ(drawn.size(), 2u);
             EXPECT_TRUE(drawn[1].text.endsWith(ellipsis));
             EXPECT_LE(drawn[1].box.bottom(), label.height() + 0.5);
         }},
        {"sized by its owner, it draws every line",
         PaintedLabel::Lines::wrap,
         {150, 0},
         [](PaintedLabel& label) { label.setCutAtHeight(false); },
         [&](const PaintedLabel&, const std::vector<TextAudit::Line>& drawn) {
             // Same size as the case before, with only the cut at the height turned off: the lines
             // past the bottom edge are still drawn and reported.
             EXPECT_GT(drawn.size(), 2u);
             EXPECT_FALSE(drawn.back().text.endsWith(ellipsis));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaintedLabel label(sentence, font, Brand::ink, c.lines);
        // Calling an empty std::function throws, so the rows that give {} are skipped here.
        if (c.setUp)
            c.setUp(label);
        QSize size = c.size;
        // Rounded up so that two whole lines really fit: a line height of 15.6 gives 31.2, and so
        // 32 pixels.
        if (size.height() == 0)
            size.setHeight(int(std::ceil(2 * lineHeight)));
        // Measured after setUp, which may have changed the text. For the shrinking case, 85% of
        // the width calls for a font of about 0.85 × 13 = 11, still above its minimum of 10, so
        // the sentence fits uncut.
        if (size.width() == 0)
            size.setWidth(int(label.textWidth() * 0.85));
        label.resize(size);
        // A failed ASSERT inside check returns from that lambda alone, so the remaining cases
        // still run.
        c.check(label, drawnLines(label));
    }
}

// Draws one label twice, without and with spacing, and compares the lines pairwise. Line i moves
// down by 3 × i: the first stays put and the third moves 6.
TEST(PaintedLabel, LineSpacingMovesEachLaterLineDown)
{
    PaintedLabel label(sentence, systemFont(13), Brand::ink, PaintedLabel::Lines::wrap);
    label.resize(150, 200);
    const std::vector<TextAudit::Line> plain = drawnLines(label);
    label.setLineSpacing(3);
    const std::vector<TextAudit::Line> spaced = drawnLines(label);
    // Spacing must not change the wrapping, and both drawings have to be equally long before they
    // are compared by index.
    ASSERT_EQ(spaced.size(), plain.size());
    ASSERT_GT(plain.size(), 2u);
    for (std::size_t i = 0; i < plain.size(); ++i)
        EXPECT_NEAR(spaced[i].box.top() - plain[i].box.top(), 3.0 * double(i), 0.01) << i;
}

TEST(PaintedLabel, MeasuresItsOwnWrappedText)
{
    PaintedLabel label(sentence, systemFont(13), Brand::ink, PaintedLabel::Lines::wrap);
    label.setLineSpacing(3);
    const double oneLine = std::ceil(QFontMetricsF(systemFont(13)).height());
    const double wrapped = label.wrappedHeight(150);
    EXPECT_GT(wrapped, 2 * oneLine);
    // The static overload measures the same text, font and width with a spacing of 0, so any
    // difference comes from the spacing set on the label.
    EXPECT_GT(wrapped, PaintedLabel::wrappedHeight(sentence, systemFont(13), 150, 0))
        << "the spacing counts";
    // The second argument caps the result. This cap is the height of two lines with one gap of 3
    // between them, 35 for a line height of 16.
    EXPECT_LE(label.wrappedHeight(150, 2 * oneLine + 3), 2 * oneLine + 3);
    label.setText(QString());
    // An empty text takes no height at all, not that of one blank line.
    EXPECT_EQ(label.wrappedHeight(150), 0);
}
