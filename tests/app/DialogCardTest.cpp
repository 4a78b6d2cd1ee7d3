/*
 * Tests the dialog card at three depths: the rule that turns a button set into titles and styles,
 * the card's layout and input, and the panel that shows a card and answers through a callback.
 * Layout tests read frames from a card that is never shown, and input tests send keys and clicks
 * straight to it. The panel test has no running event loop, so it handles the delayed deletion
 * itself. Tests that depend on the language or on settings set them up first.
 */
#include "Foundation/Panels/DialogCard.h"
#include "Foundation/Controls/IconBadge.h"
#include "Foundation/Controls/Lockup.h"
#include "Foundation/Localization/L10n.h"
#include "Platform/Settings/UserDefaults.h"
#include "Platform/X11/RecordedWindows.h"
#include "Platform/X11/WindowLevels.h"

#include "ControlTestSupport.h"
#include "support/PanelSettings.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <QPointer>
#include <gtest/gtest.h>

using namespace zevrin;
using namespace zevrin::testing;
using Buttons = BrandDialog::Buttons;
using Info = BrandDialog::ButtonInfo;

namespace {

constexpr auto primary = PillButton::Style::primary;
constexpr auto secondary = PillButton::Style::secondary;

// The defaults let each test name only what it is about; note that the card takes its text before
// its heading.
DialogCard card(Buttons buttons, std::optional<QString> yes = std::nullopt,
                std::optional<QString> no = std::nullopt,
                std::optional<QString> symbol = std::nullopt, QString text = "Body text.")
{
    return DialogCard(text, "Heading", buttons, yes, no, symbol);
}

} // namespace

TEST(DialogCard, ButtonSets)
{
    // The default titles depend on the language, so it is fixed to English before the table is
    // compared.
    L10n::resetForTesting([] { return QStringList{"en"}; });
    const struct
    {
        Buttons buttons;
        std::optional<QString> yes;
        std::optional<QString> no;
        std::vector<Info> expected;
    } cases[] = {
        {Buttons::ok, {}, {}, {{"OK", primary, true}}},
        {Buttons::ok, "Got it", "ignored", {{"Got it", primary, true}}},
        {Buttons::okCancel, "Save", {}, {{"Cancel", secondary, false}, {"Save", primary, true}}},
        {Buttons::yesNo, {}, {}, {{"No", secondary, false}, {"Yes", primary, true}}},
        {Buttons::yesNo,
         "Quit",
         "Keep saving",
         {{"Keep saving", secondary, false}, {"Quit", primary, true}}},
    };
    // The refusing button comes first and the confirming one last, and only the last is primary. A
    // lone OK button takes the yes title and ignores the no title.
    for (const auto& c : cases)
        EXPECT_EQ(BrandDialog::buttonInfos(c.buttons, c.yes, c.no), c.expected);

    // Default titles are translated, the caller's are not.
    L10n::resetForTesting([] { return QStringList{"es"}; });
    EXPECT_EQ(BrandDialog::buttonInfos(Buttons::okCancel, "Save", {}),
              (std::vector<Info>{{"Cancelar", secondary, false}, {"Save", primary, true}}));
    // Puts the normal language choice back, as the setting is global and would leak into later
    // tests.
    L10n::resetForTesting();
}

TEST(DialogCard, LayoutWithTheLockup)
{
    auto dialog = card(Buttons::okCancel, "Save");
    // Without a symbol the top element is the lockup; the cast gives null for any other kind.
    auto* lockup = qobject_cast<Lockup*>(dialog.topElement());
    ASSERT_NE(lockup, nullptr);
    EXPECT_EQ(lockup->pos(), QPoint(28, 24));
    EXPECT_DOUBLE_EQ(lockup->markHeight(), 20);
    EXPECT_DOUBLE_EQ(dialog.headingFrame().top(), 24 + lockup->intrinsicSize().height() + 18);
    EXPECT_DOUBLE_EQ(dialog.headingFrame().left(), 26);
    // The card is 440 wide, and 26 points on each side leave 388 for the heading.
    EXPECT_DOUBLE_EQ(dialog.headingFrame().width(), 388);
    EXPECT_DOUBLE_EQ(dialog.bodyFrame().top(), dialog.headingFrame().bottom() + 8);

    const auto& buttons = dialog.buttonViews();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->title(), "Cancel");
    EXPECT_FALSE(buttons[0]->primary());
    EXPECT_EQ(buttons[1]->title(), "Save");
    EXPECT_TRUE(buttons[1]->primary());
    // QRect::right() is the last pixel inside, hence the + 1. The row ends 28 points before the
    // card's edge: 440 - 28 = 412.
    EXPECT_EQ(buttons[1]->geometry().right() + 1, 412);
    EXPECT_EQ(buttons[1]->x() - (buttons[0]->geometry().right() + 1), 8);
    for (PillButton* button : buttons) {
        EXPECT_EQ(button->size(), button->sizeHint());
        // Buttons sit on whole pixels, so the fractional text bottom plus 24 is cut to an integer.
        EXPECT_EQ(button->y(), int(dialog.bodyFrame().bottom() + 24));
    }
    EXPECT_EQ(dialog.width(), 440);
    // 58 is the button's height and the margin below it together.
    EXPECT_EQ(dialog.height(), buttons[0]->y() + 58);
}

TEST(DialogCard, LayoutWithASymbolAndALongBody)
{
    auto shortCard = card(Buttons::ok, {}, {}, "film");
    auto* badge = qobject_cast<IconBadge*>(shortCard.topElement());
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->geometry(), QRect(28, 24, 40, 40));
    // The badge ends at 24 + 40 = 64, and the heading follows 16 points lower.
    EXPECT_DOUBLE_EQ(shortCard.headingFrame().top(), 80);
    ASSERT_EQ(shortCard.buttonViews().size(), 1u);
    EXPECT_EQ(shortCard.buttonViews()[0]->title(), "OK");
    EXPECT_EQ(shortCard.buttonViews()[0]->geometry().right() + 1, 412);

    QString longText;
    for (int i = 0; i < 40; ++i)
        longText += "A long body text wraps within the card. ";
    auto longCard = card(Buttons::ok, {}, {}, "film", longText);
    // Forty sentences have to wrap into many lines. Comparing with the short card avoids a fixed
    // height, which would depend on the font.
    EXPECT_GT(longCard.bodyFrame().height(), 5 * shortCard.bodyFrame().height());
    EXPECT_GT(longCard.height(), shortCard.height());
    EXPECT_EQ(longCard.buttonViews()[0]->y(), int(longCard.bodyFrame().bottom() + 24));
    // However tall the body, the margin under the buttons stays 24 points.
    EXPECT_EQ(longCard.height() - (longCard.buttonViews()[0]->geometry().bottom() + 1), 24);
}

TEST(DialogCard, KeysAnswerAndEndTheDialog)
{
    const struct
    {
        Qt::Key key;
        Buttons buttons;
        bool answer;
    } cases[] = {
        {Qt::Key_Return, Buttons::yesNo, true},  {Qt::Key_Enter, Buttons::okCancel, true},
        {Qt::Key_Escape, Buttons::ok, false},    {Qt::Key_Return, Buttons::ok, true},
        {Qt::Key_Escape, Buttons::yesNo, false},
    };
    for (const auto& c : cases) {
        auto dialog = card(c.buttons);
        int finished = 0;
        dialog.onFinish = [&] { ++finished; };
        // A key without a meaning must neither answer nor finish the dialog.
        QTest::keyClick(&dialog, Qt::Key_A);
        EXPECT_EQ(finished, 0);
        QTest::keyClick(&dialog, c.key);
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(dialog.result(), c.answer);
        // The opposite key comes after the answer, so a card that still listened would flip its
        // result.
        QTest::keyClick(&dialog, c.answer ? Qt::Key_Escape : Qt::Key_Return);
        EXPECT_EQ(dialog.result(), c.answer) << "the first answer counts";
    }
}

TEST(DialogCard, ButtonsAnswer)
{
    for (std::size_t i : {0u, 1u}) {
        auto dialog = card(Buttons::yesNo);
        int finished = 0;
        dialog.onFinish = [&] { ++finished; };
        QTest::mouseClick(dialog.buttonViews()[i], Qt::LeftButton, {}, QPoint(10, 10));
        EXPECT_EQ(finished, 1);
        // Index 0 is No and index 1 is Yes, so only the second button gives true.
        EXPECT_EQ(dialog.result(), i == 1);
    }
}

// Asking returns at once with the panel showing (no event loop runs inside the caller); the
// answer arrives when the user gives it, after the panel has gone.
TEST(DialogCard, AskShowsAModalPanelOnItsLevelAndAnswersLater)
{
    PanelSettings panelSettings;
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        // The setting is written before the panel is asked for, and differs between the passes so
        // that both sharing types are seen.
        panelSettings.store.setBool("hideToolbarInRecordings", key == Qt::Key_Escape);
        std::optional<bool> answer;
        bool panelGoneFirst = false;
        // QPointer turns null when the panel is deleted, which lets the test watch its end without
        // owning it.
        QPointer<DialogPanel> panel = BrandDialog::ask(
            {"Text", "Heading", Buttons::okCancel, QString("Leave"), std::nullopt, std::nullopt},
            [&](bool given) {
                answer = given;
                // The callback reads panel by reference, and it is assigned only once ask() has
                // returned. An answer given during the call would find it null and leave the flag
                // false.
                panelGoneFirst = panel && !panel->isVisible();
            });
        ASSERT_TRUE(panel);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(answer, std::nullopt);
        // The panel has no frame or margin of its own: it is exactly as large as its card.
        EXPECT_EQ(panel->size(), panel->card()->size());
        EXPECT_TRUE(panel->isModal());
        EXPECT_TRUE(panel->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(panel->card()->buttonViews()[1]->title(), "Leave");
        EXPECT_EQ(WindowLevels::shared().level(panel), 27);
        EXPECT_EQ(RecordedWindows::sharingType(panel),
                  key == Qt::Key_Return ? SharingType::readOnly : SharingType::none);
        QTest::keyClick(panel->card(), key);
        // Return stands for true and Escape for false, so the key of the pass is also the expected
        // answer.
        EXPECT_EQ(answer, key == Qt::Key_Return);
        EXPECT_TRUE(panelGoneFirst);
        // A second key changes nothing; the panel deletes itself.
        if (panel)
            QTest::keyClick(panel->card(), Qt::Key_Return);
        EXPECT_EQ(answer, key == Qt::Key_Return);
        // deleteLater() only posts an event, and no event loop runs here, so the deferred
        // deletions are delivered by hand. Until then the pointer may still be set.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(panel);
    }
}

TEST(DialogCard, CardIsPaperWithALineOutline)
{
    for (Look look : {Look::light, Look::dark}) {
        auto dialog = card(Buttons::ok);
        const QImage image = render(dialog, look);
        EXPECT_TRUE(near(pixel(image, 300, 30), resolved(Brand::paper, look)));
        // The outline is a thin line in the top pixel row and blends with what is around it, hence
        // the wider tolerance.
        EXPECT_TRUE(near(pixel(image, 220, 0.5), resolved(Brand::line, look), 20));
        // The corner is rounded, so its outermost pixel stays transparent.
        EXPECT_EQ(pixel(image, 0, 0).alpha(), 0);
    }
}
