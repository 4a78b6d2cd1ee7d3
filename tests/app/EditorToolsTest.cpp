/*
 * Checks the layout, painting and mouse handling of the editor's row of tools. Expected positions
 * are built from font metrics instead of fixed numbers, so they follow whatever font the machine
 * supplies. The tests ask rect() where a tool lies, aim mouse events or pixel reads at points
 * derived from it, and compare the callback, the hover and pressed state or the rendered image.
 * Wherever rect() is used the widget is resized first, because the layout depends on its width.
 */
#include "Editor/EditorTools.h"

#include "ControlTestSupport.h"
#include "TimelineTestSupport.h"

#include <QFontMetricsF>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace zevrin;
using namespace zevrin::testing;

using EditorTool = EditorTools::Tool;

namespace {

// The label is rounded up before the fixed 53 points are added, so natural widths are whole
// numbers: a label 40.2 wide gives 41 + 53 = 94.
double naturalWidth(EditorTool tool)
{
    return std::ceil(
               QFontMetricsF(EditorTools::font()).horizontalAdvance(EditorTools::name(tool))) +
           53;
}

// Covers the buttons only; the gaps between them have to be added by the caller.
double naturalTotal()
{
    double total = 0;
    for (EditorTool t : EditorTools::allTools)
        total += naturalWidth(t);
    return total;
}

} // namespace

TEST(EditorTools, NaturalLayoutWithTheLookGroupSetApart)
{
    EditorTools tools;
    // Nine buttons have eight gaps of 8, and the look group adds 17. The spare 40 points keep the
    // row wide enough for natural widths.
    tools.resize(int(naturalTotal() + 8 * 8 + 17 + 40), 36);
    double x = 0;
    for (EditorTool t : EditorTools::allTools) {
        // This comes on top of the ordinary gap of 8, which is why Captions and Style end up 25
        // apart.
        if (t == EditorTool::style)
            x += 17;
        EXPECT_EQ(tools.rect(t), QRectF(x, 2, naturalWidth(t), 32)) << int(t);
        x += naturalWidth(t) + 8;
    }
    EXPECT_EQ(tools.rect(EditorTool::style)->left() - tools.rect(EditorTool::captions)->right(),
              25);
    // The separator: 1 × 22, centred 8.5 points left of Style.
    for (Look look : {Look::light, Look::dark}) {
        const QImage image = render(tools, look);
        const double at = tools.rect(EditorTool::style)->left() - 9;
        EXPECT_TRUE(near(pixel(image, at, 18), resolved(Brand::line, look), 8));
        EXPECT_EQ(pixel(image, at, 6).alpha(), 0);
    }
}

TEST(EditorTools, RectTable)
{
    struct Case
    {
        std::set<EditorTool> leftOut;
        int width;
        EditorTool tool;
        std::optional<double> left; // nothing: no rectangle
        double buttonWidth;         // 0: the natural width
    };
    const double wide = 2000;
    // At 500 wide the share is (500 - 17 - 64) / 9, about 46.56, which puts Style at 6 × 54.56 +
    // 17, about 344.3.
    const std::vector<Case> cases = {
        // Too narrow: every button gets the same share, the group gap still reserved.
        {{}, 500, EditorTool::cut, 0, (500 - 17 - 64) / 9.0},
        {{}, 500, EditorTool::style, 6 * ((500 - 17 - 64) / 9.0 + 8) + 17, (500 - 17 - 64) / 9.0},
        // Only look tools: the first starts at the left edge.
        {{EditorTool::cut, EditorTool::zoom, EditorTool::blur, EditorTool::crop, EditorTool::speed,
          EditorTool::captions},
         int(wide),
         EditorTool::style,
         0,
         0},
        // Style left out: the gap comes before Camera.
        {{EditorTool::style},
         int(wide),
         EditorTool::camera,
         naturalWidth(EditorTool::cut) + naturalWidth(EditorTool::zoom) +
             naturalWidth(EditorTool::blur) + naturalWidth(EditorTool::crop) +
             naturalWidth(EditorTool::speed) + naturalWidth(EditorTool::captions) + 6 * 8 + 17,
         0},
        {{EditorTool::camera}, int(wide), EditorTool::camera, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        EditorTools tools;
        tools.resize(c.width, 36);
        tools.leftOut = c.leftOut;
        const auto r = tools.rect(c.tool);
        // Stops the test on a mismatch, so neither optional is read below while empty.
        ASSERT_EQ(r.has_value(), c.left.has_value()) << int(c.tool);
        if (!r)
            continue;
        EXPECT_NEAR(r->left(), *c.left, 1e-9) << int(c.tool);
        EXPECT_NEAR(r->width(), c.buttonWidth > 0 ? c.buttonWidth : naturalWidth(c.tool), 1e-9);
    }
}

TEST(EditorTools, LabelsShrinkThenLoseTheirSymbol)
{
    EXPECT_EQ(EditorTools::fit(EditorTool::captions, 200).sizePoints, 12.5);
    EXPECT_TRUE(EditorTools::fit(EditorTool::captions, 200).withSymbol);
    // At 40 points both steps have been taken: the text is down from 12.5 to 10 and the symbol is
    // gone.
    const auto narrow = EditorTools::fit(EditorTool::captions, 40);
    EXPECT_EQ(narrow.sizePoints, 10);
    EXPECT_FALSE(narrow.withSymbol);
}

TEST(EditorTools, ClicksCountOnlyWhenReleasedOnTheSameButton)
{
    EditorTools tools;
    tools.resize(1200, 36);
    std::vector<EditorTool> clicked;
    tools.onTool = [&](EditorTool t) { clicked.push_back(t); };
    const QPoint zoom = tools.rect(EditorTool::zoom)->center().toPoint();
    const QPoint blur = tools.rect(EditorTool::blur)->center().toPoint();
    // The press marks Zoom, and the release over Blur must clear that mark without reporting
    // either tool.
    QTest::mousePress(&tools, Qt::LeftButton, {}, zoom);
    EXPECT_EQ(tools.pressed(), EditorTool::zoom);
    QTest::mouseRelease(&tools, Qt::LeftButton, {}, blur);
    EXPECT_TRUE(clicked.empty());
    EXPECT_FALSE(tools.pressed());
    QTest::mouseClick(&tools, Qt::LeftButton, {}, zoom);
    EXPECT_EQ(clicked, std::vector<EditorTool>{EditorTool::zoom});

    hover(&tools, zoom);
    EXPECT_EQ(tools.hover(), EditorTool::zoom);
    EXPECT_EQ(tools.cursor().shape(), Qt::PointingHandCursor);
    // The next move must clear the hover left on Zoom and not pass it to Blur. The click adds
    // nothing either, so the count stays at the one from before.
    tools.enabled = false;
    hover(&tools, blur);
    EXPECT_FALSE(tools.hover());
    QTest::mouseClick(&tools, Qt::LeftButton, {}, blur);
    EXPECT_EQ(clicked.size(), 1U);
}

TEST(EditorTools, ActiveToolsStayFilled)
{
    for (Look look : {Look::light, Look::dark}) {
        EditorTools tools;
        tools.resize(1200, 36);
        tools.active = {EditorTool::crop};
        // Close to the left edge and halfway down the 32-point button, where the fill shows and
        // not the label.
        const QPoint crop = tools.rect(EditorTool::crop)->topLeft().toPoint() + QPoint(4, 16);
        // The active tool is also pressed and hovered, to show that neither state replaces its ink
        // fill. Blur, with none of these states, gives the plain fill to compare.
        QTest::mousePress(&tools, Qt::LeftButton, {}, crop);
        hover(&tools, crop);
        const QImage image = render(tools, look);
        EXPECT_TRUE(near(pixel(image, crop.x(), crop.y()), resolved(Brand::ink, look)));
        const QPoint blur = tools.rect(EditorTool::blur)->topLeft().toPoint() + QPoint(4, 16);
        EXPECT_TRUE(near(pixel(image, blur.x(), blur.y()), resolved(Brand::raised, look)));
        QTest::mouseRelease(&tools, Qt::LeftButton, {}, crop);
    }
}
