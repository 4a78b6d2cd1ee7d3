#include "Toolbar/ToolButton.h"
#include "Foundation/Controls/TextAudit.h"
#include "Foundation/Localization/L10n.h"
#include "Foundation/Panels/HoverTip.h"
#include "Toolbar/ToolbarDragDelegate.h"

#include "ControlTestSupport.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <vector>

using namespace zevrin;
using namespace zevrin::testing;

namespace {

struct Recorder : QObject, ToolbarDragDelegate
{
    std::vector<std::string> calls;
    void dragBegan(ToolButton*) override { calls.push_back("began"); }
    void dragMoved(ToolButton*) override { calls.push_back("moved"); }
    void dragEnded(ToolButton*) override { calls.push_back("ended"); }
    void contextMenu(ToolButton*, QMouseEvent*) override { calls.push_back("menu"); }
};

// Events with explicit global positions: the button sits at the origin of no window, so local
// and global coordinates are the same.
void send(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent event(type, at, at, at, type == QEvent::MouseMove ? Qt::NoButton : button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

struct Fixture
{
    int clicks = 0;
    Recorder delegate;
    ToolButton button{"pencil.tip", std::nullopt, "Pen (P)", [this] { ++clicks; }};
    explicit Fixture(bool item)
    {
        button.resize(36, 36);
        if (item) {
            button.itemID = "pen";
            button.setDragDelegate(&delegate, &delegate);
        }
    }
};

} // namespace

TEST(ToolButton, DragThreshold)
{
    // Exactly 6 points away is still a press; anything beyond starts a drag and never clicks.
    struct Case
    {
        QPointF to;
        bool drags;
    } cases[] = {{{24, 18}, false}, {{18, 24}, false}, {{25, 18}, true}, {{23, 23}, true}};
    for (const Case& c : cases) {
        Fixture f(true);
        send(&f.button, QEvent::MouseButtonPress, {18, 18});
        send(&f.button, QEvent::MouseMove, c.to);
        EXPECT_EQ(f.button.isDragging(), c.drags);
        if (c.drags)
            send(&f.button, QEvent::MouseMove, c.to + QPointF(1, 0));
        send(&f.button, QEvent::MouseButtonRelease, c.to);
        EXPECT_EQ(f.clicks, c.drags ? 0 : 1);
        const std::vector<std::string> expected =
            c.drags ? std::vector<std::string>{"began", "moved", "ended"}
                    : std::vector<std::string>{};
        EXPECT_EQ(f.delegate.calls, expected);
    }
}

TEST(ToolButton, PlainButtonNeverDrags)
{
    Fixture f(false);
    send(&f.button, QEvent::MouseButtonPress, {18, 18});
    send(&f.button, QEvent::MouseMove, {100, 18});
    EXPECT_FALSE(f.button.isPressed());
    send(&f.button, QEvent::MouseButtonRelease, {100, 18});
    EXPECT_EQ(f.clicks, 0);
    // Leaving and coming back before the release still clicks.
    send(&f.button, QEvent::MouseButtonPress, {18, 18});
    send(&f.button, QEvent::MouseMove, {100, 18});
    send(&f.button, QEvent::MouseMove, {20, 20});
    EXPECT_TRUE(f.button.isPressed());
    send(&f.button, QEvent::MouseButtonRelease, {20, 20});
    EXPECT_EQ(f.clicks, 1);
    // No menu of its own.
    send(&f.button, QEvent::MouseButtonPress, {18, 18}, Qt::RightButton);
    EXPECT_TRUE(f.delegate.calls.empty());
}

TEST(ToolButton, DisabledItemStillDragsAndOffersItsMenu)
{
    Fixture f(true);
    f.button.setEnabled(false);
    send(&f.button, QEvent::MouseButtonPress, {18, 18});
    EXPECT_FALSE(f.button.isPressed());
    send(&f.button, QEvent::MouseButtonRelease, {18, 18});
    f.button.press();
    EXPECT_EQ(f.clicks, 0);
    send(&f.button, QEvent::MouseButtonPress, {18, 18});
    send(&f.button, QEvent::MouseMove, {40, 18});
    send(&f.button, QEvent::MouseButtonRelease, {40, 18});
    send(&f.button, QEvent::MouseButtonPress, {18, 18}, Qt::RightButton);
    EXPECT_EQ(f.delegate.calls, (std::vector<std::string>{"began", "ended", "menu"}));
}

TEST(ToolButton, DelegateGoneDuringDrag)
{
    Fixture f(false);
    auto* delegate = new Recorder;
    f.button.itemID = "pen";
    f.button.setDragDelegate(delegate, delegate);
    send(&f.button, QEvent::MouseButtonPress, {18, 18});
    send(&f.button, QEvent::MouseMove, {40, 18});
    delete delegate;
    send(&f.button, QEvent::MouseMove, {50, 18});
    send(&f.button, QEvent::MouseButtonRelease, {50, 18});
    EXPECT_FALSE(f.button.isDragging());
    EXPECT_EQ(f.clicks, 0);
}

TEST(ToolButton, Looks)
{
    Fixture f(false);
    for (Look look : {Look::light, Look::dark}) {
        f.button.setSelected(false);
        QImage plain = render(f.button, look);
        // Icon-only and idle: no fill at the corner area of the rounded shape.
        EXPECT_EQ(pixel(plain, 18, 3).alpha(), 0);
        f.button.setSelected(true);
        QImage selected = render(f.button, look);
        EXPECT_TRUE(near(pixel(selected, 18, 3), resolved(Brand::ink, look)));
    }
    // Disabled draws its icon faintly.
    f.button.setSelected(false);
    QImage enabled = render(f.button, Look::light);
    f.button.setEnabled(false);
    QImage disabled = render(f.button, Look::light);
    auto darkest = [](const QImage& image) {
        int alpha = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                alpha = std::max(alpha, image.pixelColor(x, y).alpha());
        return alpha;
    };
    EXPECT_GT(darkest(enabled), 200);
    EXPECT_LT(darkest(disabled), 100);
}

TEST(ToolButton, AnyPressHidesThePendingTip)
{
    // A right press opens the item's menu; the tip waiting for the pointer to rest must not
    // show over it (it would close the menu), nor after a left press or a press elsewhere.
    for (Qt::MouseButton button : {Qt::RightButton, Qt::LeftButton, Qt::MiddleButton}) {
        Fixture f(true);
        HoverTip::shared().hoverBegan(&f.button, "Pen (P)");
        ASSERT_TRUE(HoverTip::shared().isPending());
        send(&f.button, QEvent::MouseButtonPress, {18, 18}, button);
        EXPECT_FALSE(HoverTip::shared().isPending()) << button;
        EXPECT_EQ(HoverTip::shared().owner(), nullptr) << button;
        send(&f.button, QEvent::MouseButtonRelease, {18, 18}, button);
    }
}

TEST(ToolButton, TitleFitsInEveryLanguage)
{
    // systemFont's points are logical pixels.
    auto points = [](const QFont& font) { return font.pointSizeF() * 96 / 72; };
    // The draw button's place is 76 points wide on an upright toolbar and 84 on its side. Its
    // titles get a smaller font, then lose the icon, but are never cut in any language.
    for (Language language : allLanguages) {
        for (const char* key : {"Draw", "Mouse"}) {
            const QString title = L10n::text(QString::fromLatin1(key), language);
            for (const int width : {76, 84}) {
                const ToolButton::TitleLayout fit = ToolButton::layoutTitle(title, width);
                const std::string where = rawValue(language).toStdString() + " " +
                                          title.toStdString() + " in " + std::to_string(width);
                EXPECT_EQ(fit.title.text, title) << where;
                EXPECT_LE(fit.groupWidth, width - 2 * ToolButton::titleInset) << where;
                EXPECT_GE(points(fit.title.font), ToolButton::titleFloorPoints) << where;

                ToolButton button("pencil.tip", title, title, [] {});
                button.resize(width, 32);
                TextAudit audit;
                render(button, Look::light);
                ASSERT_EQ(audit.lines().size(), 1u) << where;
                EXPECT_EQ(TextAudit::fault(audit.lines()[0], &button), QString()) << where;
            }
        }
    }
    // A title that fits keeps the full font and the icon; one no font fits is cut at the floor.
    const ToolButton::TitleLayout draw = ToolButton::layoutTitle("Draw", 76);
    EXPECT_TRUE(draw.showsIcon);
    EXPECT_DOUBLE_EQ(points(draw.title.font), ToolButton::titlePoints);
    const ToolButton::TitleLayout cut = ToolButton::layoutTitle("Drawing on the screen", 76);
    EXPECT_FALSE(cut.showsIcon);
    EXPECT_TRUE(cut.title.text.endsWith(QChar(0x2026)));
    EXPECT_DOUBLE_EQ(points(cut.title.font), ToolButton::titleFloorPoints);
    EXPECT_LE(cut.groupWidth, 76 - 2 * ToolButton::titleInset);
}
