// Our floating windows against other programs on a live desktop: a window another program maps
// or raises goes below our levels again, a program that keeps raising itself is not fought, the
// branded dialog shows above the overlay and takes clicks and keys, and without a compositor the
// rounded windows show only their painted pixels.

#include "Foundation/Panels/DialogCard.h"
#include "Foundation/Panels/Toast.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/X11/FloatingWindow.h"
#include "Platform/X11/KeyboardFocus.h"
#include "Platform/X11/WindowLevels.h"
#include "Platform/X11/X11.h"
#include "X11TestSupport.h"

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

using namespace zevrin;
using namespace zevrin::test;

namespace {

bool sameColour(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
           std::abs(a.blue() - b.blue()) <= 2;
}

QWidget* shownDialogPanel()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<DialogPanel*>(w) && w->isVisible())
            return w;
    }
    return nullptr;
}

} // namespace

TEST(WindowLevels, AWindowAnotherProgramRaisesGoesBelowOurLevelsAgain)
{
    struct Case
    {
        const char* name;
        ForeignWindow::Managed managed;
    };
    for (const Case& c : {Case{"managed", ForeignWindow::Managed::byWindowManager},
                          Case{"override-redirect", ForeignWindow::Managed::overrideRedirect}}) {
        SCOPED_TRACE(c.name);
        SolidFloatingWindow overlay(WindowLevels::status, QRect(100, 100, 300, 300), Qt::red);
        overlay.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&overlay));
        const auto ours = static_cast<std::uint32_t>(overlay.winId());

        ForeignWindow other(QRect(150, 150, 200, 200), qRgb(0, 200, 0), c.managed);
        other.map();
        other.raise();
        EXPECT_TRUE(waitFor([&] {
            const long theirs = stackPosition(other.id());
            return theirs >= 0 && stackPosition(ours) > theirs;
        })) << "ours "
            << stackPosition(ours) << ", theirs " << stackPosition(other.id()) << ", restacks "
            << WindowLevels::shared().foreignRestacks();
        // What the screen shows agrees: our window covers theirs.
        EXPECT_TRUE(waitFor([] {
            return sameColour(screenPixel({250, 250}), Qt::red);
        })) << screenPixel({250, 250}).name().toStdString();
    }
}

// The truce belongs to one registry and runs on its clock: here a registry of the test's own,
// so the application's registry keeps fighting for the tests after this one, and the truce ends
// when the test's clock says so.
TEST(WindowLevels, AProgramThatKeepsRaisingItselfIsNotFought)
{
    ManualClock clock;
    WindowLevels levels(clock);
    SolidFloatingWindow overlay(WindowLevels::status, QRect(100, 100, 300, 300), Qt::red);
    WindowLevels::shared().remove(&overlay);
    levels.setLevel(&overlay, WindowLevels::status);
    overlay.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&overlay));
    const auto ours = static_cast<std::uint32_t>(overlay.winId());
    ForeignWindow pushy(QRect(150, 150, 100, 100), qRgb(0, 0, 200),
                        ForeignWindow::Managed::overrideRedirect);
    pushy.map();
    for (int i = 0; i < 40; ++i) {
        pushy.raise();
        QTest::qWait(10);
    }
    QTest::qWait(100);
    EXPECT_GE(levels.foreignRestacks(), 1);
    EXPECT_LE(levels.foreignRestacks(), WindowLevels::maxForeignRestacksPerSecond + 1);
    EXPECT_GT(stackPosition(pushy.id()), stackPosition(ours)) << "not fought during the truce";

    // Once the truce is over, the next foreign window to show (pushy, already on top, makes
    // no event by raising itself again) has the registry restack.
    clock.advance(WindowLevels::truceSeconds + 1);
    const int before = levels.foreignRestacks();
    ForeignWindow next(QRect(300, 300, 50, 50), qRgb(0, 200, 200),
                       ForeignWindow::Managed::overrideRedirect);
    next.map();
    next.raise();
    EXPECT_TRUE(waitFor([&] {
        return stackPosition(ours) > stackPosition(pushy.id()) &&
               stackPosition(ours) > stackPosition(next.id());
    }));
    EXPECT_GT(levels.foreignRestacks(), before);
}

TEST(BrandDialog, ShowsAboveTheOverlayAndAnswersAClickAndGivesTheKeyboardBack)
{
    const QRect area = QApplication::primaryScreen()->geometry();
    SolidFloatingWindow overlay(WindowLevels::status, area, QColor(255, 0, 0));
    overlay.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&overlay));
    ForeignWindow editor(QRect(20, 20, 200, 100), qRgb(200, 200, 200));
    editor.map();
    ASSERT_TRUE(waitFor([&] { return stackPosition(editor.id()) >= 0; }));
    editor.focus();
    ASSERT_TRUE(waitFor([&] { return KeyboardFocus::current() == editor.id(); }));

    struct Case
    {
        const char* name;
        bool byClick;
        bool expected;
    };
    for (const Case& c : {Case{"click OK", true, true}, Case{"Esc", false, false}}) {
        SCOPED_TRACE(c.name);
        bool onTop = false;
        bool hadKeyboard = false;
        std::optional<bool> answer;
        BrandDialog::ask({QStringLiteral("Replace the drawing?"), QStringLiteral("Open"),
                          BrandDialog::Buttons::okCancel, std::nullopt, std::nullopt, std::nullopt},
                         [&](bool given) { answer = given; });
        [&] {
            ASSERT_TRUE(waitFor([] { return shownDialogPanel() != nullptr; }));
            QWidget* panel = shownDialogPanel();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
            const auto id = static_cast<std::uint32_t>(panel->winId());
            onTop = waitFor([&] {
                return stackPosition(id) >
                       stackPosition(static_cast<std::uint32_t>(overlay.winId()));
            });
            hadKeyboard = waitFor([&] { return KeyboardFocus::current() == id; });
            if (c.byClick) {
                // The primary button is the rightmost at the bottom of the card.
                QWidget* ok = nullptr;
                for (QWidget* child : panel->findChildren<QWidget*>()) {
                    if (child->metaObject()->className() == QByteArray("zevrin::PillButton") &&
                        (!ok || child->mapToGlobal(QPoint()).x() > ok->mapToGlobal(QPoint()).x()))
                        ok = child;
                }
                ASSERT_NE(ok, nullptr);
                click(ok->mapToGlobal(ok->rect().center()));
            } else {
                fakeKey(0xff1b); // Escape
            }
        }();
        ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
        EXPECT_TRUE(onTop);
        EXPECT_TRUE(hadKeyboard);
        EXPECT_EQ(answer, c.expected);
        EXPECT_TRUE(waitFor([&] { return KeyboardFocus::current() == editor.id(); }))
            << "focus on " << KeyboardFocus::current();
    }
}

TEST(FloatingWindow, WithoutACompositorOnlyThePaintedPixelsShow)
{
    // A rounded card on a transparent window: with a compositor the corner shows what lies
    // beneath; without one the window is cut to its painted pixels, so the corner does too.
    class Card : public QWidget
    {
    public:
        Card()
        {
            FloatingWindow::make(this, 27);
            FloatingWindow::followPaintedShape(this);
            setGeometry(600, 300, 200, 120);
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(250, 250, 250));
            p.drawRoundedRect(QRectF(rect()), 40, 40);
        }
    };
    Card card;
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    const QColor wallpaper = screenPixel({590, 290});
    EXPECT_TRUE(waitFor([] {
        return sameColour(screenPixel({700, 360}), QColor(250, 250, 250));
    })) << screenPixel({700, 360}).name().toStdString();
    const char* desktop = KeyboardFocus::compositorRunning() ? "compositor" : "no compositor";
    EXPECT_TRUE(waitFor([&] {
        return sameColour(screenPixel({601, 301}), wallpaper);
    })) << desktop
        << ": corner " << screenPixel({601, 301}).name().toStdString() << ", wallpaper "
        << wallpaper.name().toStdString();
    if (!KeyboardFocus::compositorRunning()) {
        EXPECT_FALSE(card.mask().isEmpty());
    }
}
