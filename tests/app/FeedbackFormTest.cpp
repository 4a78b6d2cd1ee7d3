// The feedback form against a real HTTP server on loopback: what is refused before sending,
// the body and headers that are sent, the text of every answer, and that an answer reaches only
// the form that sent, never a form opened after it was closed.

#include "Shell/FeedbackWindow.h"

#include "Foundation/AppVersion.h"
#include "Foundation/Controls/ChipGroup.h"
#include "Foundation/Controls/PaintedLabel.h"
#include "Foundation/Controls/PillButton.h"
#include "Foundation/Localization/L10n.h"
#include "Foundation/Preferences.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Settings/UserDefaults.h"
#include "Shell/Telemetry.h"
#include "Shell/WebHost.h"

#include "ControlTestSupport.h"
#include "LoopbackHttpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zevrin;
using zevrin::test::LoopbackHttpServer;
using zevrin::testing::Look;
using Problem = FeedbackWindowController::Problem;

namespace {

// Each test gets its own server, settings store and controller. The controller's delayed work is
// collected in `scheduled` instead of running on a timer, so a test can look at the form both
// before and after it closes.
class FeedbackForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tests compare whole English sentences, so the language must not depend on the
        // machine.
        L10n::resetForTesting([] { return QStringList{"en"}; });
        WebHost::setBaseForTests(server.base());
        // The scheduled closing runs when the test says so.
        controller.schedule = [this](double seconds, std::function<void()> work) {
            scheduledSeconds.push_back(seconds);
            scheduled.push_back(std::move(work));
        };
    }
    void TearDown() override
    {
        // The web host, the standard settings and the language outlive the fixture, so they are
        // put back here for the tests that follow.
        WebHost::setBaseForTests(std::nullopt);
        UserDefaults::standard().remove("usageStats");
        L10n::resetForTesting();
    }

    // Asks the controller each time, because `show` may have put a new view in place of a closed
    // one. Call it only after `show`.
    FeedbackView& form() { return *controller.view(); }

    // Replaces both fields: leaving out the address empties it.
    void fill(const QString& message, const QString& email = {})
    {
        form().message()->setPlainText(message);
        form().email()->setText(email);
    }

    // Sends and waits until the status line shows something other than "Sending…".
    QString sendAndWait()
    {
        // Kept so that the status is read from the form that sent, even if the controller's view
        // changes during the wait.
        FeedbackView* sender = controller.view();
        sender->sendButton()->press();
        // The wait runs the event loop, which the answer needs to arrive. After five seconds the
        // expectation fails, but the test goes on with the text as it stands.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return sender->statusLabel()->text() != QStringLiteral("Sending…"); }, 5000));
        return sender->statusLabel()->text();
    }

    void runScheduled()
    {
        // The list is moved out before anything runs, so work that schedules more work adds to a
        // fresh list and not to the one being walked.
        auto work = std::move(scheduled);
        scheduled.clear();
        for (auto& w : work)
            w();
    }

    LoopbackHttpServer server;
    QTemporaryDir storeDir;
    ManualClock storeClock;
    // The folder and the clock are declared first because the store is built from them, and the
    // controller in turn from the store.
    UserDefaults store{storeDir.filePath("settings.json"), storeClock};
    FeedbackWindowController controller{store};
    std::vector<std::function<void()>> scheduled;
    // Not emptied along with `scheduled`, so the newest delay is at the back.
    std::vector<double> scheduledSeconds;
};

// A body that is not a JSON object gives an empty object, so the field checks fail rather than
// crash.
QJsonObject parsed(const QByteArray& body)
{
    return QJsonDocument::fromJson(body).object();
}

} // namespace

TEST_F(FeedbackForm, RefusesTooLittleOrABadAddress)
{
    // A message needs two characters after trimming, unless there is a rating: "  x \n\n" trims to
    // one and is refused, while "x" with one star passes. The thumb with a skin tone takes four
    // UTF-16 units, so counting units would wrongly let it through.
    const struct
    {
        const char* message;
        const char* email;
        int rating;
        Problem expected;
    } cases[] = {
        {"", "", 0, Problem::tooShort},
        {"x", "", 0, Problem::tooShort},
        {"  x \n\n", "", 0, Problem::tooShort},
        {"👍🏽", "", 0, Problem::tooShort}, // one character as people count them
        {"ok", "", 0, Problem::none},
        {"", "", 3, Problem::none},
        {"x", "", 1, Problem::none},
        {"fine", "   ", 0, Problem::none}, // spaces only count as no address
        {"fine", "me@host.org", 0, Problem::none},
        {"fine", "  me@host.org  ", 0, Problem::none},
        {"fine", "me@host", 0, Problem::badEmail},
        {"fine", "me @host.org", 0, Problem::badEmail},
        {"fine", "me@@host.org", 0, Problem::badEmail},
        {"fine", "me@host.", 0, Problem::badEmail},
        {"fine", "me\u00A0x@host.org", 0, Problem::badEmail},
        {"", "me@host", 0, Problem::tooShort}, // the message is looked at first
    };
    // The check takes plain values and needs no form, so the whole table runs before one is shown.
    for (const auto& c : cases) {
        EXPECT_EQ(FeedbackWindowController::check(QString::fromUtf8(c.message),
                                                  QString::fromUtf8(c.email), c.rating),
                  c.expected)
            << c.message << " / " << c.email << " / " << c.rating;
    }

    // In the form: the text shows in the status line and nothing is sent.
    controller.show(0);
    fill("x", "");
    form().sendButton()->press();
    EXPECT_EQ(form().statusLabel()->text(), "Write a few words or pick a star rating first.");
    EXPECT_TRUE(form().statusLabel()->isVisible());
    EXPECT_EQ(form().statusLabel()->color(), Brand::bad);
    // This message is long enough, so the check gets as far as the address.
    fill("A good idea", "nobody@nowhere");
    form().sendButton()->press();
    EXPECT_EQ(form().statusLabel()->text(),
              "That email doesn't look right. Fix it or leave it empty.");
    // Gives a request sent by mistake time to arrive; without the wait the empty list would prove
    // little.
    QTest::qWait(50);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(form().sendButton()->isEnabled());
}

TEST_F(FeedbackForm, StarsToggleAndKindsFollowTheChips)
{
    controller.show(2);
    EXPECT_EQ(form().kind(), 2);
    EXPECT_EQ(form().kinds()->selected(), 2);
    EXPECT_EQ(form().hint()->text(), "What do you like most? What do you use it for?");
    form().select(7); // outside the table: kept
    EXPECT_EQ(form().kind(), 2);

    // `clickStar` takes an index from 0 and `rating` counts from 1: index 3 gives rating 4, with
    // stars 0 to 3 on and star 4 off.
    form().clickStar(3);
    EXPECT_EQ(form().rating(), 4);
    for (int j = 0; j < 5; ++j)
        EXPECT_EQ(form().starButtons()[std::size_t(j)]->on(), j < 4) << j;
    // A lower star than the present rating lowers it, from 4 to 2, and does not clear it.
    form().clickStar(1);
    EXPECT_EQ(form().rating(), 2);
    form().clickStar(1); // the same star again: no rating
    EXPECT_EQ(form().rating(), 0);
    for (StarButton* star : form().starButtons())
        EXPECT_FALSE(star->on());

    // A click on a star: press and release inside it.
    StarButton* third = form().starButtons()[2];
    // The third star has index 2, so the rating becomes 3, as it would with `clickStar(2)`.
    QTest::mouseClick(third, Qt::LeftButton, {}, QPoint(13, 13));
    EXPECT_EQ(form().rating(), 3);

    // Send stands at the right edge 448, Cancel 8 points left of it.
    EXPECT_EQ(form().sendButton()->geometry().right() + 1, 448);
    // `QRect::right()` is the last column inside the rect, so the edge is one more; the 8 after it
    // is the gap between the buttons.
    EXPECT_EQ(form().cancelButton()->geometry().right() + 1 + 8, form().sendButton()->x());
    EXPECT_EQ(form().width(), 480);
}

TEST_F(FeedbackForm, SendsTheBodyAndHeaders)
{
    // This is the process-wide store, not the fixture's `store`.
    UserDefaults::standard().setBool("usageStats", true);
    controller.show(1);
    // The spaces and line breaks around both texts are there to be trimmed: the body checked below
    // has neither.
    fill("  It crashed when I pressed Z.\n\n", "  me@example.org ");
    // The promise of a reply depends on the address: the second message below has none and gets
    // the other text.
    EXPECT_EQ(sendAndWait(), "Thank you! We'll reply to your email.");
    ASSERT_EQ(server.requests().size(), 1u);
    const auto& request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/api/feedback");
    EXPECT_EQ(request.headers.value("content-type"), "application/json");
    EXPECT_EQ(request.headers.value("user-agent"), WebHost::userAgent().toUtf8());
    // One compact object.
    EXPECT_FALSE(request.body.contains('\n'));
    const QJsonObject body = parsed(request.body);
    // The eight are kind, msg, email, v, os, src, rating and id. Fields without a value are still
    // sent, as null; a missing key would read as undefined, for which `isNull()` is false.
    EXPECT_EQ(body.size(), 8);
    EXPECT_EQ(body["kind"].toString(), "problem");
    EXPECT_EQ(body["msg"].toString(), "It crashed when I pressed Z.");
    EXPECT_EQ(body["email"].toString(), "me@example.org");
    EXPECT_EQ(body["v"].toString(), QString::fromStdString(AppVersion::current()));
    EXPECT_EQ(body["os"].toString(), Telemetry::osText());
    EXPECT_EQ(body["src"].toString(), "app");
    EXPECT_TRUE(body["rating"].isNull());
    // Switching the setting on does not settle whether telemetry is enabled, so either outcome is
    // accepted as long as the id agrees with it.
    if (Telemetry::enabled())
        EXPECT_EQ(body["id"].toString(), Telemetry::installId());
    else
        EXPECT_TRUE(body["id"].isNull());

    // With usage statistics off: no install id; a rating alone is enough.
    UserDefaults::standard().setBool("usageStats", false);
    // Runs the pending closing, so the next `show` starts an empty form rather than keeping the
    // one just sent.
    runScheduled();
    controller.show(3);
    form().clickStar(4);
    EXPECT_EQ(sendAndWait(), "Thank you! Your feedback was sent.");
    ASSERT_EQ(server.requests().size(), 2u);
    const QJsonObject second = parsed(server.requests()[1].body);
    EXPECT_EQ(second["kind"].toString(), "other");
    EXPECT_EQ(second["msg"].toString(), "");
    EXPECT_EQ(second["email"].toString(), "");
    // Star index 4 is sent as 5, the rating as people see it.
    EXPECT_EQ(second["rating"].toInt(), 5);
    EXPECT_TRUE(second["id"].isNull());
}

TEST_F(FeedbackForm, ShowsEveryAnswer)
{
    const struct
    {
        int status;
        const char* text;
        bool closes;
    } cases[] = {
        {200, "Thank you! Your feedback was sent.", true},
        {204, "Thank you! Your feedback was sent.", true},
        {429, "That's a lot of messages for one day. Please try again tomorrow.", false},
        {500, "Couldn't send it (error 500). Please try again in a moment.", false},
        {404, "Couldn't send it (error 404). Please try again in a moment.", false},
    };
    // One controller serves all the cases, so each pass has to end with the form closed for the
    // next to start anew.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        server.status = c.status;
        controller.show(0);
        fill("Please add a blue pen");
        EXPECT_EQ(sendAndWait(), c.text);
        EXPECT_EQ(form().statusLabel()->color(), c.closes ? Brand::good : Brand::bad);
        // Sent: Send stays off and the form closes 1.8 seconds later. Failed: Send is back
        // and the message is still there.
        EXPECT_EQ(form().sendButton()->isEnabled(), !c.closes);
        EXPECT_EQ(form().message()->toPlainText(), "Please add a blue pen");
        // The list is emptied by `runScheduled` after each success, so the count is for this pass
        // alone.
        ASSERT_EQ(scheduled.size(), c.closes ? 1u : 0u);
        if (c.closes) {
            EXPECT_DOUBLE_EQ(scheduledSeconds.back(), 1.8);
            // The thanks stay on screen until the scheduled work runs.
            EXPECT_TRUE(form().isVisible());
            runScheduled();
        } else {
            // A failure schedules nothing and leaves the form open, so the test closes it.
            form().close();
        }
        EXPECT_FALSE(form().isVisible());
    }
}

TEST_F(FeedbackForm, AServerThatIsNotThereIsNotReached)
{
    // Takes the place of the fixture's server. The text below names the host alone, without a
    // port.
    WebHost::setBaseForTests(LoopbackHttpServer::refusingBase());
    controller.show(0);
    fill("Hello there", "a@b.cd");
    EXPECT_EQ(sendAndWait(),
              "Couldn't reach 127.0.0.1. Check your internet connection and try again.");
    EXPECT_EQ(form().statusLabel()->color(), Brand::bad);
    EXPECT_TRUE(form().sendButton()->isEnabled());
    EXPECT_EQ(form().email()->text(), "a@b.cd");
}

TEST_F(FeedbackForm, WithoutAWebHostNothingIsSent)
{
    WebHost::setBaseForTests(std::nullopt);
    // With the test address removed, a build that has its own host would send a real message.
    if (WebHost::configured())
        GTEST_SKIP() << "this build names a web host";
    controller.show(0);
    fill("Hello there");
    form().sendButton()->press();
    EXPECT_EQ(form().statusLabel()->text(), "This build of Zevrin has no feedback address, so "
                                            "messages can't be sent from it.");
    EXPECT_TRUE(form().sendButton()->isEnabled());
    EXPECT_EQ(form().message()->toPlainText(), "Hello there");
}

TEST_F(FeedbackForm, KeysSendCancelAndAddLines)
{
    // The answer is held back, so the form stays in its sending state while the keys are pressed
    // again.
    server.hold = true;
    controller.show(0);
    QPlainTextEdit* message = form().message();
    message->setFocus();
    QTest::keyClicks(message, "ab");
    QTest::keyClick(message, Qt::Key_Return);
    QTest::keyClicks(message, "c");
    EXPECT_EQ(message->toPlainText(), "ab\nc");
    EXPECT_TRUE(server.requests().empty());

    // Ctrl+Return sends; pressed again while sending, it does not send twice.
    QTest::keyClick(message, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(form().statusLabel()->text(), "Sending…");
    EXPECT_FALSE(form().sendButton()->isEnabled());
    QTest::keyClick(message, Qt::Key_Return, Qt::ControlModifier);
    form().sendButton()->press();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests().empty(); }, 5000));
    // The first request is already in; this leaves time for a second to show up.
    QTest::qWait(100);
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(message->toPlainText(), "ab\nc");
    server.release();

    // Esc closes the form without sending.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !scheduled.empty(); }, 5000));
    // The closing is dropped, not run, so the form is still open for the Esc check.
    scheduled.clear();
    controller.show(0);
    ASSERT_TRUE(form().isVisible());
    QTest::keyClick(form().email(), Qt::Key_Escape);
    EXPECT_FALSE(form().isVisible());
}

TEST_F(FeedbackForm, OpeningAgainKeepsAFormOnScreenAndRenewsAClosedOne)
{
    controller.show(0);
    FeedbackView* first = controller.view();
    fill("Half written");
    controller.show(1);
    // The same view comes back with its text, and only the kind changes.
    EXPECT_EQ(controller.view(), first);
    EXPECT_EQ(form().kind(), 1);
    EXPECT_EQ(form().message()->toPlainText(), "Half written");
    controller.show(9); // outside the table: kind kept
    EXPECT_EQ(form().kind(), 1);

    form().cancelButton()->press();
    // The old pointer is not used past this point, since the next `show` puts up a new form.
    EXPECT_FALSE(first->isVisible());
    controller.show(9);
    EXPECT_TRUE(form().isVisible());
    // There is no earlier kind to keep in a new form, so a number outside the table leaves it at
    // 0.
    EXPECT_EQ(form().kind(), 0);
    EXPECT_EQ(form().message()->toPlainText(), "");
}

TEST_F(FeedbackForm, AnAnswerReachesOnlyTheFormThatSent)
{
    // Both outcomes matter: a success would close the wrong form, and a failure would put its
    // error there.
    for (int status : {200, 500}) {
        SCOPED_TRACE(status);
        server.status = status;
        server.hold = true;
        controller.show(0);
        // Becomes null if the closed form is deleted, where a plain pointer would dangle.
        QPointer<FeedbackView> sender = controller.view();
        fill("Sent from the first form");
        sender->sendButton()->press();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests().empty(); }, 5000));

        // Closed while sending, opened anew, and typed into.
        sender->close();
        controller.show(2);
        FeedbackView* second = controller.view();
        ASSERT_NE(second, sender.data());
        fill("Second thoughts", "x@y.zz");

        server.release();
        // Time for the late answer to come in and be handled.
        QTest::qWait(300);
        // Runs whatever closing the answer may have scheduled, which must not hide the second
        // form.
        for (auto& work : scheduled)
            work();
        scheduled.clear();
        // Carries out pending `deleteLater` calls now, so the checks below also cover what the
        // first form's deletion might do.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_TRUE(second->isVisible());
        EXPECT_FALSE(second->statusLabel()->isVisible());
        EXPECT_TRUE(second->sendButton()->isEnabled());
        EXPECT_EQ(second->message()->toPlainText(), "Second thoughts");
        EXPECT_EQ(second->email()->text(), "x@y.zz");
        EXPECT_EQ(second->kind(), 2);
        second->close();
        server.hold = false;
        // Without this the next pass would find the old request and stop waiting before its own
        // had arrived.
        server.forgetRequests();
    }
}

TEST_F(FeedbackForm, Pictures)
{
    controller.show(1);
    fill("The laser pointer could leave a short trail.", "me@example.org");
    form().clickStar(3);
    // Set directly, with no request, so that the picture includes a long status text.
    form().showStatus("That's a lot of messages for one day. Please try again tomorrow.",
                      Brand::bad);
    const QDir folder(QCoreApplication::applicationDirPath());
    for (Look look : {Look::light, Look::dark}) {
        const QImage image = zevrin::testing::render(form(), look);
        // A point close to the corner shows bare background, which tells whether the form was
        // drawn in the look asked for.
        EXPECT_TRUE(zevrin::testing::near(image.pixelColor(4, 4),
                                          zevrin::testing::resolved(Brand::paper, look)));
        EXPECT_TRUE(image.save(folder.filePath(look == Look::dark ? "FeedbackForm-dark.png"
                                                                  : "FeedbackForm-light.png")));
    }
}
