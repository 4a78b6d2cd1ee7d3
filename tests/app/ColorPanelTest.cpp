// The shared colour panel offscreen: continuous reports, no alpha, levels, capture visibility
// and closing by the user.

#include "Foundation/Panels/ColorPanel.h"
#include "Platform/X11/RecordedWindows.h"
#include "Platform/X11/WindowLevels.h"

#include <QApplication>
#include <QColorDialog>
#include <QKeyEvent>
#include <gtest/gtest.h>

using zevrin::ColorPanel;
using zevrin::RGBA;

namespace {

// Looks the panel's window up by object name among the application's top-level widgets and gives
// null when none has it. The tests below reach the panel through shared() before they ask for its
// window.
QWidget* panelWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("ColorPanel"))
            return w;
    }
    return nullptr;
}

} // namespace

TEST(ColorPanel, ReportsEveryPickWithoutAlphaButNotItsOwnSetting)
{
    ColorPanel& panel = ColorPanel::shared();
    std::vector<RGBA> picked;
    // The lambda holds a reference to the local vector while the panel outlives the test, so the
    // action has to be cleared before the test returns.
    panel.setAction([&](const RGBA& c) { picked.push_back(c); });
    // A colour set by code must not come back as a pick, and its alpha of 0.5 is replaced by 1.
    panel.setColor(RGBA(0, 0, 1, 0.5));
    EXPECT_TRUE(picked.empty());
    EXPECT_EQ(panel.color(), RGBA(0, 0, 1, 1));

    auto* chooser = panelWindow()->findChild<QColorDialog*>();
    ASSERT_NE(chooser, nullptr);
    EXPECT_FALSE(chooser->testOption(QColorDialog::ShowAlphaChannel));
    EXPECT_TRUE(chooser->testOption(QColorDialog::NoButtons));
    // A half-transparent red still has to be reported with alpha 1. Both changes count although
    // nothing was confirmed, because the chooser has no buttons.
    chooser->setCurrentColor(QColor(255, 0, 0, 128));
    chooser->setCurrentColor(QColor(0, 255, 0));
    ASSERT_EQ(picked.size(), 2U);
    EXPECT_EQ(picked[0], RGBA(1, 0, 0, 1));
    EXPECT_EQ(picked[1], RGBA(0, 1, 0, 1));

    // A new receiver replaces the old one.
    int second = 0;
    panel.setAction([&](const RGBA&) { ++second; });
    chooser->setCurrentColor(QColor(0, 0, 255));
    EXPECT_EQ(picked.size(), 2U);
    EXPECT_EQ(second, 1);
    // Drops the reference to the local counter, which dies here while the shared panel lives on.
    panel.setAction(nullptr);
}

TEST(ColorPanel, FloatsAtItsLevelAndFollowsCaptureVisibility)
{
    ColorPanel& panel = ColorPanel::shared();
    panel.setLevel(27);
    QWidget* window = panelWindow();
    EXPECT_EQ(zevrin::WindowLevels::shared().level(window), 27);
    panel.setHiddenFromCaptures(true);
    EXPECT_EQ(zevrin::RecordedWindows::sharingType(window), zevrin::SharingType::none);
    panel.setHiddenFromCaptures(false);
    EXPECT_EQ(zevrin::RecordedWindows::sharingType(window), zevrin::SharingType::readOnly);
    EXPECT_FALSE(panel.size().isEmpty());
}

TEST(ColorPanel, ShowsWhereToldAndTheUserClosesIt)
{
    ColorPanel& panel = ColorPanel::shared();
    panel.moveTo(QPoint(40, 50));
    // The position given before showing has to survive the show.
    panel.showInFront();
    ASSERT_TRUE(panel.isShowing());
    EXPECT_EQ(panelWindow()->pos(), QPoint(40, 50));
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, {});
    QApplication::sendEvent(panelWindow(), &esc);
    EXPECT_FALSE(panel.isShowing());

    // Showing again after Esc proves that the panel was only hidden and can be reused; closing the
    // window is the second way out.
    panel.showInFront();
    ASSERT_TRUE(panel.isShowing());
    panelWindow()->close();
    EXPECT_FALSE(panel.isShowing());
}
