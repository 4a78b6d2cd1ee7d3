// The save panel on a live desktop, with and without a compositor: an opaque branded card with
// its heading and message, never black and never see-through to what lies beneath.

#include "Foundation/Brand.h"
#include "Foundation/Panels/FilePanel.h"
#include "Platform/X11/WindowLevels.h"
#include "X11TestSupport.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

using namespace zevrin;
using namespace zevrin::test;

TEST(FilePanel, ShowsItsTextsOnAnOpaqueCardAboveWhatLiesBeneath)
{
    // Something bright beneath, where a see-through panel would show it.
    const QRect area = QApplication::primaryScreen()->geometry();
    SolidFloatingWindow beneath(WindowLevels::status, area, QColor(0, 255, 0));
    beneath.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&beneath));

    FilePanel::Options options;
    options.mode = FilePanel::Mode::save;
    options.title = QStringLiteral("Save drawing");
    options.message = QStringLiteral("Keep the drawings in a file to open again later.");
    options.nameFilter = QStringLiteral("Zevrin (*.zevrin)");
    options.suggestedName = QStringLiteral("Drawing.zevrin");
    std::optional<std::optional<QString>> answer;
    QPointer<FilePanel> panel =
        FilePanel::show(options, [&](std::optional<QString> path) { answer = path; });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    ASSERT_TRUE(syncWithServer());

    const QColor paper = Brand::paper.resolved(false);
    const QRect frame = panel->geometry();
    // The card's margins, clear of the rounded corners, the texts and the toolkit's widgets,
    // show the card itself: not the green beneath, not the black of a window without a
    // background.
    const QRect margins[] = {
        QRect(frame.left() + 24, frame.top() + 4, frame.width() - 48, 14),
        QRect(frame.left() + 3, frame.top() + 40, 10, frame.height() - 80),
        QRect(frame.right() - 12, frame.top() + 40, 10, frame.height() - 80),
    };
    for (const QRect& margin : margins) {
        EXPECT_TRUE(waitFor([&] {
            const QImage shown = screenArea(margin);
            return countOf(shown, paper) == shown.width() * shown.height();
        })) << "compositor "
            << testDesktopHasCompositor() << ", margin at " << margin.x() << "," << margin.y()
            << ": " << screenPixel(margin.center()).name().toStdString();
    }
    // The heading and the message are painted: dark pixels where they stand.
    const QImage heading = screenArea(panel->headingFrame().toRect().translated(frame.topLeft()));
    const QImage message = screenArea(panel->messageFrame().toRect().translated(frame.topLeft()));
    EXPECT_LT(countOf(heading, paper), heading.width() * heading.height());
    EXPECT_LT(countOf(message, paper), message.width() * message.height());

    QTest::keyClick(panel->fileDialog(), Qt::Key_Escape);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, std::nullopt);
}
