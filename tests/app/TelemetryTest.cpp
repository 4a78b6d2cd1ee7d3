/*
 * Sends usage pings to a loopback server and checks when one goes out, what it holds and what is
 * remembered afterwards. The environment given to Telemetry is global: a settings store, a managed
 * store and a clock, with the web address set apart from it. A ping needs the setting on, a web
 * site and a UTC day other than the stored one, and that day is stored only after a 2xx answer.
 * The fixture sets all this up for each test and takes it away again before its stores are
 * destroyed.
 */
#include "Shell/Telemetry.h"
#include "Foundation/AppVersion.h"
#include "Foundation/Policy.h"
#include "LoopbackHttpServer.h"
#include "Platform/Settings/ManagedStore.h"
#include "Platform/Settings/UserDefaults.h"
#include "Shell/WebHost.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <unistd.h>

using namespace zevrin;
using zevrin::test::LoopbackHttpServer;

namespace {

QDateTime utc(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc());
}

// A private settings store, a managed file the test user may write (standing for root's), a
// clock the test sets and the loopback server as the web site.
class TelemetryFixture : public ::testing::Test
{
protected:
    // The clock is a lambda that reads the fixture's time on each call, so a test changes the day
    // by assigning now.
    void SetUp() override
    {
        ASSERT_TRUE(server.listening());
        settings = std::make_unique<UserDefaults>(dir.filePath("settings.json"), Clock::system());
        setManaged("{}");
        WebHost::setBaseForTests(server.base());
        Telemetry::setEnvironment({settings.get(), managed.get(), [this] { return now; }});
    }
    // The environment holds plain pointers into this fixture, so it is emptied before the members
    // go.
    void TearDown() override
    {
        Telemetry::setEnvironment({});
        WebHost::setBaseForTests(std::nullopt);
    }

    // Replacing the store destroys the old one, so the environment must be set again or it would
    // keep a pointer to the destroyed store. The test's own user id is passed as the owner, since
    // the test cannot write a file as root.
    void setManaged(const std::string& json)
    {
        const QString path = dir.filePath("managed.json");
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the store is made.
        std::ofstream(path.toStdString(), std::ios::trunc) << json;
        managed = std::make_unique<ManagedStore>(path, ::getuid());
        Telemetry::setEnvironment({settings.get(), managed.get(), [this] { return now; }});
    }

    // Runs one sendDaily to its end: whether it was answered with 2xx.
    bool send()
    {
        std::optional<bool> result;
        // The answer arrives through the event loop, so the wait below must turn events. A
        // callback that is missing after ten seconds fails the test and counts as not sent.
        Telemetry::sendDaily([&](bool sent) { result = sent; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
        return result.value_or(false);
    }

    std::optional<std::string> lastPingDay() const { return settings->string("lastPingDay"); }

    QTemporaryDir dir;
    LoopbackHttpServer server;
    std::unique_ptr<UserDefaults> settings;
    std::unique_ptr<ManagedStore> managed;
    // Half an hour before the UTC day ends, so small changes of time and zone can cross the date.
    QDateTime now = utc(2026, 3, 1, 23, 30);
};

} // namespace

TEST_F(TelemetryFixture, SendsOncePerUtcDay)
{
    EXPECT_TRUE(send());
    EXPECT_EQ(lastPingDay(), "2026-03-01");
    EXPECT_EQ(server.requests().size(), 1u);

    // Later the same UTC day, also when the local clock of another zone already shows the next
    // day (10:00 on 2 March at UTC+14 is 20:00 on 1 March in UTC).
    for (const QDateTime& later :
         {utc(2026, 3, 1, 23, 59, 59),
          QDateTime(QDate(2026, 3, 2), QTime(10, 0), QTimeZone(14 * 3600))}) {
        now = later;
        EXPECT_FALSE(send());
        EXPECT_EQ(server.requests().size(), 1u);
    }

    // The first moment of the next UTC day is enough, although only half an hour has passed since
    // the first ping.
    now = utc(2026, 3, 2, 0, 0);
    EXPECT_TRUE(send());
    EXPECT_EQ(lastPingDay(), "2026-03-02");
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(TelemetryFixture, AFailedPingIsTriedAgainAndLeavesTheDayUnset)
{
    // The server takes the request but answers 500, so it counts as a request and not as a sent
    // ping.
    server.respond = [](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::Response{500, "busy"};
    };
    EXPECT_FALSE(send());
    EXPECT_FALSE(lastPingDay().has_value());

    // An empty handler brings back the server's own answer, and the same day is tried again
    // because it was not stored.
    server.respond = {};
    EXPECT_TRUE(send());
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(lastPingDay(), "2026-03-01");
}

TEST_F(TelemetryFixture, SendsTheIdVersionAndSystemAsJson)
{
    ASSERT_TRUE(send());
    const auto& request = server.requests().at(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/api/ping");
    EXPECT_EQ(request.headers.value("content-type"), "application/json");
    EXPECT_EQ(request.headers.value("user-agent"),
              "Zevrin/" + QByteArray::fromStdString(AppVersion::current()) + " (Linux)");

    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    // QJsonObject keeps its keys sorted, so this checks which keys there are and not the order in
    // which they were written.
    EXPECT_EQ(body.keys(), (QStringList{"id", "os", "v"}));
    EXPECT_EQ(body.value("id").toString(), Telemetry::installId());
    EXPECT_EQ(body.value("v").toString(), QString::fromStdString(AppVersion::current()));
    EXPECT_EQ(body.value("os").toString(), Telemetry::osText());
    EXPECT_FALSE(request.body.contains('\n')); // one compact object
}

TEST_F(TelemetryFixture, SendsNothingWhenSwitchedOffOrWithoutAWebSite)
{
    // A stored text is a case of its own: "NO" is not a boolean and therefore does not switch the
    // pings off.
    enum class Setting { absent, text, on, off };
    struct Case
    {
        const char* name;
        Setting setting;
        const char* managedJson;
        bool webSite;
        // Being enabled and sending are separate results: without a web site the setting still
        // reads as on, yet nothing goes out.
        bool enabled;
        bool sends;
    };
    const Case cases[] = {
        {"on by default", Setting::absent, "{}", true, true, true},
        {"a text reads as on", Setting::text, "{}", true, true, true},
        {"switched off", Setting::off, "{}", true, false, false},
        {"forced off", Setting::on, R"({"DisableUsageStats": true})", true, false, false},
        {"managed key false", Setting::on, R"({"DisableUsageStats": false})", true, true, true},
        {"no web site in this build", Setting::on, "{}", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A day stored by an earlier case would stop this one from sending, whatever its settings
        // are.
        settings->remove("lastPingDay");
        settings->remove("usageStats");
        if (c.setting == Setting::text)
            settings->setString("usageStats", "NO");
        else if (c.setting != Setting::absent)
            settings->setBool("usageStats", c.setting == Setting::on);
        setManaged(c.managedJson);
        WebHost::setBaseForTests(c.webSite ? std::optional<QUrl>(server.base()) : std::nullopt);
        // The server counts on through all cases, so each one compares with the count at its own
        // start.
        const std::size_t before = server.requests().size();

        EXPECT_EQ(Telemetry::enabled(), c.enabled);
        EXPECT_EQ(send(), c.sends);
        EXPECT_EQ(server.requests().size(), before + (c.sends ? 1 : 0));
        EXPECT_EQ(lastPingDay().has_value(), c.sends);
    }
}

TEST_F(TelemetryFixture, AnInstallIdOfTheWrongLengthIsReplacedAndKept)
{
    const QRegularExpression shape(QStringLiteral("^[0-9a-f]{32}$"));
    // Lengths 0, 3 and 33 are all wrong. The new id has to be stored at once, or the second call
    // would return another one.
    for (const char* stored : {"", "abc", "0123456789abcdef0123456789abcdef0"}) {
        SCOPED_TRACE(stored);
        settings->setString("installId", stored);
        const QString id = Telemetry::installId();
        EXPECT_TRUE(shape.match(id).hasMatch()) << id.toStdString();
        EXPECT_EQ(settings->string("installId"), id.toStdString());
        EXPECT_EQ(Telemetry::installId(), id);
    }
    settings->remove("installId");
    EXPECT_TRUE(shape.match(Telemetry::installId()).hasMatch());
    // Only the length decides whether a stored id is kept: these 32 characters stay as they are,
    // although new ids are in lower case.
    settings->setString("installId", "0123456789ABCDEF0123456789abcdef");
    EXPECT_EQ(Telemetry::installId(), "0123456789ABCDEF0123456789abcdef");
}

TEST_F(TelemetryFixture, WithoutStoresNothingIsEnabledMadeOrSent)
{
    settings->setBool("usageStats", true);
    ASSERT_TRUE(Telemetry::enabled());
    // The setting is still on in the store, so what turns everything off here is the lack of an
    // environment.
    Telemetry::setEnvironment({});
    const std::size_t before = server.requests().size();
    EXPECT_FALSE(Telemetry::enabled());
    EXPECT_TRUE(Telemetry::installId().isEmpty());
    EXPECT_FALSE(send());
    EXPECT_EQ(server.requests().size(), before);
    // Read from the fixture's own store, which shows that asking for an id without an environment
    // wrote none.
    EXPECT_FALSE(settings->string("installId").has_value());
}

TEST(Telemetry, SystemTextHasThreeKernelNumbers)
{
    const std::pair<const char*, const char*> cases[] = {
        {"6.1.0-13-amd64", "Linux 6.1.0"},
        {"5.15", "Linux 5.15.0"},
        {"6", "Linux 6.0.0"},
        {"6.12.1+deb13-amd64", "Linux 6.12.1"},
        {"4.19.0.1", "Linux 4.19.0"},
        {"", "Linux 0.0.0"},
        {"custom", "Linux 0.0.0"},
    };
    for (const auto& [release, expected] : cases)
        EXPECT_EQ(Telemetry::osTextFor(release), expected) << release;
    EXPECT_TRUE(
        QRegularExpression("^Linux \\d+\\.\\d+\\.\\d+$").match(Telemetry::osText()).hasMatch());
}
