/*
 * Checks the Settings window through its widgets: the geometry of cards, moving between sections,
 * redrawing, changing language, clicks and painted colours. `show` picks a section and lays its
 * rows out as cards, which the tests then measure, click or paint into an image. The cards belong
 * to one render, and a later render replaces them, so tests fetch them again after each change.
 * Delayed actions run on the fixture's manual clock and replaced cards are deleted only when
 * posted deletions are flushed, so both happen at points the test chooses.
 */
#include "Shell/SettingsWindow.h"

#include "ControlTestSupport.h"
#include "Foundation/Controls/BrandSwitch.h"
#include "Foundation/Controls/IconBadge.h"
#include "Foundation/Controls/KeyCaps.h"
#include "Foundation/Controls/PillButton.h"
#include "Platform/X11/RecordedWindows.h"
#include "SettingsFixture.h"
#include "Shell/FlippedView.h"
#include "Shell/SettingsSidebar.h"

#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QScrollArea>

#include <gtest/gtest.h>

using namespace zevrin;

namespace {

class SettingsWindow : public test::SettingsFixture
{
protected:
    // Holds the cards of the latest render; a pointer kept past another render needs a QPointer to
    // notice the deletion.
    std::vector<SettingsCard*> cards() { return settingsWindow->cards(); }
};

// The switch reads as on and ignores what it is set to, which is enough where only layout matters.
SettingsRow switchRow(QString title, QString desc, QStringList keys = {})
{
    return SettingsRow{"pin", std::move(title), std::move(desc), std::move(keys),
                       SettingsRow::Toggle{[] { return true; }, [](bool) {}}};
}

} // namespace

TEST_F(SettingsWindow, CardHeightFollowsTheTallestOfTextBadgeAndControl)
{
    // Title only, one line, with a switch: the badge decides, 40 + 30.
    SettingsCard plain(switchRow("Smart shapes", ""), 595, {});
    EXPECT_EQ(plain.height(), 70);
    EXPECT_EQ(plain.width(), 595);
    // An empty description gets no label at all, so code using `descriptionLabel` has to expect
    // null.
    EXPECT_EQ(plain.descriptionLabel(), nullptr);

    const QString longText =
        QString("Drawings move with the window and scroll with the page. ").repeated(4);
    struct Case
    {
        SettingsRow row;
        double width;
    };
    // The cases vary what stands beside the text: a switch, key caps and a switch in a narrow
    // card, a button, and nothing.
    std::vector<Case> cases = {
        {switchRow("Stick drawings to windows", longText), 595},
        {switchRow("A title long enough to wrap beside its key caps", longText, {"Ctrl+Alt+D"}),
         420},
        {SettingsRow{"doc",
                     "Open drawing",
                     "Bring back drawings you saved before.",
                     {},
                     SettingsRow::Button{"Open…", false, true, {}}},
         595},
        {SettingsRow{"hand.point.up.left", "A note", longText, {}, SettingsRow::Note{}}, 595},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.row.title.toStdString());
        SettingsCard card(c.row, c.width, {});
        const int h = card.height();
        const QRect title = card.titleLabel()->geometry();
        const QRect desc = card.descriptionLabel()->geometry();
        // QRect::bottom is the last row inside the rectangle, top + height - 1, so 1 is added to
        // get the real edge. The next check does the same before its gap of 3.
        const int textHeight = desc.bottom() + 1 - title.top();
        EXPECT_EQ(desc.top(), title.bottom() + 1 + 3);
        const int controlHeight = card.control() ? card.control()->height() : 0;
        // The tallest part gets 15 above and 15 below: a text block 60 high beats the badge's 40
        // and gives a card of 90.
        EXPECT_EQ(h, std::max({textHeight, 40, controlHeight}) + 30);
        // The text block and the control are centred; the badge sits at the left.
        EXPECT_NEAR(title.top(), (h - textHeight) / 2.0, 1);
        // Halves round away from zero: a card 71 high puts the badge at 15.5, which becomes 16.
        EXPECT_EQ(card.badge()->geometry(), QRect(18, int(std::lround((h - 40) / 2.0)), 40, 40));
        // The text starts after the badge: 18 of margin, 40 of badge and a gap of 16 make 74.
        EXPECT_EQ(title.left(), 74);
        EXPECT_EQ(desc.left(), 74);
        const double controlSpace = card.control() ? card.control()->width() + 18 : 0;
        // Without a control, a card 595 wide leaves 595 - 74 - 18 = 503 for text; a control takes
        // its own width and 18 more.
        const double textWidth = c.width - 74 - 18 - controlSpace;
        EXPECT_EQ(desc.width(), int(std::lround(textWidth)));
        if (card.control()) {
            EXPECT_EQ(card.control()->geometry().right() + 1, int(c.width) - 18);
            EXPECT_NEAR(card.control()->geometry().center().y(), h / 2.0, 1);
        }
        if (card.keyCaps()) {
            // The title gives way to the key caps, which follow it 8 points on.
            const double keySpace = card.keyCaps()->width() + 10;
            // The title gives up the width of the caps plus 10, although the visible gap is 8; the
            // 0.5 allows for rounding to whole pixels.
            EXPECT_LE(title.width(), textWidth - keySpace + 0.5);
            // More than one and a half line heights means that the title did wrap, so this case
            // really tests a title of several lines.
            EXPECT_GT(title.height(), card.titleLabel()->fontMetrics().height() * 1.5);
            EXPECT_EQ(card.keyCaps()->geometry().left(), title.right() + 1 + 8);
            EXPECT_EQ(card.keyCaps()->height(), 22);
        }
    }
}

TEST_F(SettingsWindow, CardsStackInADocumentAtLeastAsTallAsTheView)
{
    SettingsWindowController& s = makeSettings();
    s.show(0);
    const int viewHeight = s.scroll()->height();
    ASSERT_EQ(cards().size(), 10u);
    int y = 4;
    for (SettingsCard* card : cards()) {
        EXPECT_EQ(card->geometry().topLeft(), QPoint(36, y));
        // The margins of 36 on both sides leave 595, the card width used in the test above.
        EXPECT_EQ(card->width(), 667 - 72);
        // The next card starts 10 below this one: a first card 70 high covers 4 to 74, so the
        // second begins at 84.
        y = card->geometry().bottom() + 1 + 10;
    }
    // `y` already includes the gap after the last card, so the document ends 10 + 28 = 38 below
    // it.
    EXPECT_EQ(s.doc()->height(), std::max(viewHeight, y + 28));
    EXPECT_GT(s.doc()->height(), viewHeight);
    EXPECT_EQ(s.doc()->width(), 667);

    s.show(4); // the board: one row
    ASSERT_EQ(cards().size(), 1u);
    // One card does not fill the view, so the document is stretched to the view's height.
    EXPECT_EQ(s.doc()->height(), viewHeight);
}

TEST_F(SettingsWindow, ShowTurnsDrawingOffClampsTheSectionAndFollowsCaptureVisibility)
{
    SettingsWindowController& s = makeSettings();
    overlay->setDrawMode(true);
    settings().setBool("hideToolbarInRecordings", false);
    // There are seven sections, so 99 is clamped to the last index, 6.
    s.show(99);
    EXPECT_FALSE(overlay->drawMode());
    EXPECT_TRUE(s.window()->isVisible());
    EXPECT_EQ(s.current(), 6);
    EXPECT_EQ(s.sidebar()->selected(), 6);
    EXPECT_EQ(s.header()->text(), "Help");
    EXPECT_EQ(RecordedWindows::sharingType(s.window()), SharingType::readOnly);

    // Esc hides; showing again without a section comes back where it was.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(s.window(), &esc);
    EXPECT_FALSE(s.window()->isVisible());
    // With the setting removed the window is kept out of recordings, so hiding is the default, and
    // `show` applies it anew each time.
    settings().remove("hideToolbarInRecordings");
    s.show();
    EXPECT_EQ(s.current(), 6);
    EXPECT_EQ(RecordedWindows::sharingType(s.window()), SharingType::none);
    // A negative index is clamped to the first section; it does not mean "stay where you are", as
    // leaving the argument out does.
    s.show(-3);
    EXPECT_EQ(s.current(), 0);
}

TEST_F(SettingsWindow, RendersOnOverlayChangesOnlyWhileVisible)
{
    SettingsWindowController& s = makeSettings();
    s.show(1);
    // QPointer becomes null when its object is deleted, which tells whether the card was replaced.
    const QPointer<SettingsCard> before = cards().front();
    s.window()->hide();
    overlay->setFadeInk(true); // the overlay announces its change
    flushDeletes();
    // The card outlived the flush, so the change made while the window was hidden caused no
    // render.
    EXPECT_TRUE(before);

    s.show(1);
    const QPointer<SettingsCard> shown = cards().front();
    overlay->setFadeInk(false);
    // Replaced cards wait for a deferred deletion, and no event loop runs here to carry it out.
    flushDeletes();
    EXPECT_FALSE(shown);
    EXPECT_EQ(cards().size(), 5u);
}

TEST_F(SettingsWindow, RelabelShowsTheNewLanguageOnTheSameSection)
{
    SettingsWindowController& s = makeSettings();
    s.show(5);
    L10n::resetForTesting([] { return QStringList{"fr"}; });
    s.relabel();
    EXPECT_EQ(s.current(), 5);
    EXPECT_EQ(s.sidebar()->selected(), 5);
    EXPECT_EQ(s.window()->windowTitle(), L10n::text("Zevrin Settings"));
    // The comparison above would also hold if the lookup gave back the English text; this one
    // requires a real translation.
    EXPECT_NE(s.window()->windowTitle(), "Zevrin Settings");
    EXPECT_EQ(s.header()->text(), L10n::text("App & updates"));
    EXPECT_EQ(s.sidebar()->items().front().name, L10n::text("Quick actions"));
    ASSERT_FALSE(cards().empty());
    EXPECT_EQ(cards().front()->row().title, L10n::text("Language"));
    // The language button names the language in itself.
    auto* language = qobject_cast<PillButton*>(cards().front()->control());
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(language->title(), QString::fromUtf8("Français  ▾"));
}

TEST_F(SettingsWindow, ACardClickFlipsItsSwitchAndButtonsThatCloseFirstHideAtOnce)
{
    SettingsWindowController& s = makeSettings();
    int records = 0;
    s.onRecord = [&records] { ++records; };
    s.show(1);
    SettingsCard* smartShapes = cards()[2];
    ASSERT_EQ(smartShapes->row().title, "Smart shapes");
    // The point lies far to the left of the switch, so it is the card that handles the click and
    // passes it on.
    mouse(smartShapes, QEvent::MouseButtonPress, QPointF(100, 10));
    mouse(smartShapes, QEvent::MouseButtonRelease, QPointF(100, 10));
    EXPECT_EQ(settings().boolean("smartShapes"), false);
    EXPECT_FALSE(qobject_cast<BrandSwitch*>(smartShapes->control())->isOn());

    s.show(3);
    click(cards().front()->control()); // "Record the screen"
    EXPECT_FALSE(s.window()->isVisible());
    // The window hides at once but its action waits 0.2 seconds: nothing has run at 0.19, and the
    // further 0.01 brings it about.
    clock.advance(0.19);
    EXPECT_EQ(records, 0);
    clock.advance(0.01);
    EXPECT_EQ(records, 1);

    // "Clear" leaves the window open.
    s.show(0);
    click(cards()[6]->control());
    EXPECT_TRUE(s.window()->isVisible());
}

TEST_F(SettingsWindow, PicturesOfEverySectionInLightAndDark)
{
    SettingsWindowController& s = makeSettings();
    const QString gallery = QDir(QCoreApplication::applicationDirPath()).filePath("../gallery");
    QDir().mkpath(gallery);
    for (int section = 0; section < int(s.sections().size()); ++section) {
        s.show(section);
        for (const auto look : {zevrin::testing::Look::light, zevrin::testing::Look::dark}) {
            const bool dark = look == zevrin::testing::Look::dark;
            BrandPaint::setAppearance(s.window(), dark);
            // The image has two pixels per point, so positions in the window are doubled before a
            // pixel is read; (1700, 40) is the point (850, 20).
            QImage image(s.window()->size() * 2, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(2);
            image.fill(Qt::transparent);
            s.window()->render(&image);
            // File names count sections from 1, so section 0 in the light look becomes
            // settings-1-light.png.
            const QString path = QDir(gallery).filePath(
                QString("settings-%1-%2.png").arg(section + 1).arg(dark ? "dark" : "light"));
            ASSERT_TRUE(image.save(path)) << path.toStdString();
            // The paper, the sidebar's selected row and a card all show in their colours.
            EXPECT_TRUE(zevrin::testing::near(image.pixelColor(1700, 40),
                                              zevrin::testing::resolved(Brand::paper, look)));
            // The row's rectangle is used as window coordinates without mapping, which relies on
            // the sidebar starting at the window's top left corner. Four points in from the edge
            // keeps the sample near the row's left side.
            const QRectF selected = s.sidebar()->rowRect(section);
            EXPECT_TRUE(zevrin::testing::near(
                image.pixelColor(int(selected.x() + 4) * 2, int(selected.center().y()) * 2),
                zevrin::testing::resolved(Brand::ink, look)));
            // Ten points in is left of the badge, which starts at 18, so the pixel shows the
            // card's own background.
            const QPoint card = cards().front()->mapTo(s.window(), QPoint(10, 30));
            EXPECT_TRUE(zevrin::testing::near(image.pixelColor(card * 2),
                                              zevrin::testing::resolved(Brand::soft, look)));
        }
        // Removes the forced look, so the next section is shown without the dark one left over
        // from this pass.
        BrandPaint::setAppearance(s.window(), std::nullopt);
    }
}
