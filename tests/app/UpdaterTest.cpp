/*
 * Checks the updater from reading a signed feed up to the dialog and the opened link. SigningKey
 * produces feeds that are correctly signed or deliberately mismatched, and the first tests hand
 * them to the static functions directly. The fixture serves a feed from a loopback server and
 * gives the updater an environment of recorders: dialogs are stored and answered at once, links
 * are only noted, and time moves only when a test advances the manual clock. The network is real,
 * though, so tests must run the event loop until a request or dialog has arrived. Managed settings
 * have to be in place before environment() is called, because it takes plain pointers to the
 * stores.
 */
#include "Shell/Updater.h"
#include "Foundation/AppVersion.h"
#include "Foundation/Panels/DialogCard.h"
#include "LoopbackHttpServer.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Settings/ManagedStore.h"
#include "Platform/Settings/UserDefaults.h"
#include "Shell/WebHost.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fstream>
#include <memory>
#include <unistd.h>

using namespace zevrin;
using zevrin::test::LoopbackHttpServer;
using Kind = Updater::FeedResult::Kind;

namespace {

// An Ed25519 key pair made for the test, signing feeds as the release process would.
class SigningKey
{
public:
    // Each object gets a fresh random key, so two instances never accept each other's signatures.
    // The deleter in the unique_ptr frees the key and makes the class impossible to copy.
    SigningKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free) {}

    QByteArray publicKey() const
    {
        QByteArray raw(32, '\0');
        // Goes in as the room in the buffer and comes back as the length written; a raw Ed25519
        // public key has 32 bytes.
        std::size_t size = 32;
        EVP_PKEY_get_raw_public_key(key_.get(), bytes(raw), &size);
        return raw;
    }

    QByteArray sign(const QByteArray& message) const
    {
        std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(),
                                                                   EVP_MD_CTX_free);
        // The digest argument stays null because Ed25519 does its own hashing. For the same reason
        // the message is signed in one EVP_DigestSign call and not fed in pieces.
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get());
        QByteArray signature(64, '\0');
        std::size_t size = 64;
        EVP_DigestSign(context.get(), bytes(signature), &size,
                       reinterpret_cast<const unsigned char*>(message.constData()),
                       static_cast<std::size_t>(message.size()));
        return signature;
    }

    // A feed whose payload holds `fields`, signed by this key.
    QByteArray feed(const QJsonObject& fields) const
    {
        // The signature covers these exact bytes, so the payload is serialized once and the same
        // array is both signed and wrapped.
        const QByteArray payload = QJsonDocument(fields).toJson(QJsonDocument::Compact);
        return wrap(payload, sign(payload));
    }

    // Takes payload and signature separately, so that a test can pair a payload with a signature
    // that doesn't belong to it. Base64 carries the payload through the outer JSON byte for byte;
    // nested as plain JSON it could be formatted anew and no longer match.
    static QByteArray wrap(const QByteArray& payload, const QByteArray& signature)
    {
        QJsonObject outer;
        outer.insert("payload", QString::fromLatin1(payload.toBase64()));
        outer.insert("signature", QString::fromLatin1(signature.toBase64()));
        return QJsonDocument(outer).toJson(QJsonDocument::Compact);
    }

private:
    static unsigned char* bytes(QByteArray& data)
    {
        // The non-const data() first detaches a shared array, so writing through the pointer can't
        // change another copy. The pointer holds only until the array is resized or destroyed.
        return reinterpret_cast<unsigned char*>(data.data());
    }

    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key_;
};

QJsonObject release(const QString& version, const QString& url = "https://zevrin.example/get")
{
    QJsonObject fields;
    fields.insert("version", version);
    fields.insert("url", url);
    fields.insert("notes", "Faster saving.");
    return fields;
}

// Members are destroyed in reverse order, so the stores go before the folder that holds their
// files. An Updater created in a test body goes before all of them, as it must, since its
// environment points into the fixture.
class UpdaterFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listening());
        // With this base set, the loopback feed counts as configured although it isn't https. The
        // setting is static, so TearDown has to reset it or it would leak into later tests, one of
        // which expects a loopback address to be refused.
        WebHost::setBaseForTests(server.base());
        settings = std::make_unique<UserDefaults>(dir.filePath("settings.json"), Clock::system());
        setManaged("{}");
        // Reads the feed member at each request, so a test can assign a new feed at any time
        // before the next check.
        server.respond = [this](const LoopbackHttpServer::Request&) {
            return LoopbackHttpServer::Response{200, feed};
        };
    }
    void TearDown() override { WebHost::setBaseForTests(std::nullopt); }

    void setManaged(const std::string& json)
    {
        const QString path = dir.filePath("managed.json");
        // The temporary stream closes at the end of this statement, so the text is on file before
        // the store below is created.
        std::ofstream(path.toStdString(), std::ios::trunc) << json;
        managed = std::make_unique<ManagedStore>(path, ::getuid());
    }

    Updater::Environment environment()
    {
        Updater::Environment e;
        e.feed = server.base().toString() + "/feed.json";
        e.key = QString::fromLatin1(signer.publicKey().toBase64());
        e.settings = settings.get();
        e.managed = managed.get();
        e.clock = &clock;
        // Replies before returning, with the value that answer has at that moment. A test must
        // therefore set answer before it starts the check.
        e.dialog = [this](const Updater::Dialog& dialog, std::function<void(bool)> reply) {
            dialogs.push_back(dialog);
            reply(answer);
        };
        e.openUrl = [this](const QUrl& url) { opened.push_back(url); };
        return e;
    }

    // Runs one check to its end: the callback sets the flag while qWaitFor keeps the event loop
    // going, which the network reply needs. After 10 s without it the test fails.
    void checkAndWait(Updater& updater, Updater::Trigger trigger)
    {
        bool over = false;
        updater.check(trigger, [&] { over = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return over; }, 10000));
    }

    QTemporaryDir dir;
    LoopbackHttpServer server;
    SigningKey signer;
    QByteArray feed;
    std::unique_ptr<UserDefaults> settings;
    std::unique_ptr<ManagedStore> managed;
    ManualClock clock;
    std::vector<Updater::Dialog> dialogs;
    bool answer = true;
    std::vector<QUrl> opened;
};

} // namespace

TEST(Updater, ReadsOnlyFeedsSignedByItsKey)
{
    const SigningKey signer;
    const SigningKey stranger;
    const QByteArray key = signer.publicKey();
    const QByteArray payload = QJsonDocument(release("1.5.0")).toJson(QJsonDocument::Compact);
    QByteArray tampered = payload;
    // Same length and still valid JSON, so only the signature can give the change away.
    tampered.replace("1.5.0", "9.5.0");
    struct Case
    {
        const char* name;
        QByteArray feed;
        Kind kind;
    };
    const Case cases[] = {
        {"newer", signer.feed(release("1.5.0")), Kind::newer},
        {"newer by a part", signer.feed(release("1.4.10")), Kind::newer},
        {"same", signer.feed(release("1.4.2")), Kind::notNewer},
        {"same, shorter", signer.feed(release("1.4.2.0")), Kind::notNewer},
        {"older", signer.feed(release("1.3.9")), Kind::notNewer},
        {"tampered payload", SigningKey::wrap(tampered, signer.sign(payload)), Kind::invalid},
        {"another key", stranger.feed(release("1.5.0")), Kind::invalid},
        {"no signature", SigningKey::wrap(payload, {}), Kind::invalid},
        {"signature not base64", R"({"payload":"e30=","signature":"***"})", Kind::invalid},
        {"not json", "<html>", Kind::invalid},
        {"signed, link not https", signer.feed(release("1.5.0", "http://zevrin.example/get")),
         Kind::invalid},
        {"signed, link to a file", signer.feed(release("1.5.0", "file:///bin/sh")), Kind::invalid},
        {"signed, version not numbers", signer.feed(release("1.5.0-beta")), Kind::invalid},
        {"signed, not an object", SigningKey::wrap("[1]", signer.sign("[1]")), Kind::invalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Updater::readFeed(c.feed, key, "1.4.2").kind, c.kind);
    }
    const auto offer = Updater::readFeed(signer.feed(release("1.5.0")), key, "1.4.2").offer;
    EXPECT_EQ(offer.version, "1.5.0");
    EXPECT_EQ(offer.url, QUrl("https://zevrin.example/get"));
    EXPECT_EQ(offer.notes, "Faster saving.");
    // A key of the wrong size trusts nothing.
    EXPECT_EQ(Updater::readFeed(signer.feed(release("1.5.0")), key.left(31), "1.4.2").kind,
              Kind::invalid);
}

TEST(Updater, ComparesDottedNumbers)
{
    EXPECT_EQ(Updater::compareVersions("1.10", "1.9"), 1);
    EXPECT_EQ(Updater::compareVersions("1.2", "1.2.0"), 0);
    EXPECT_EQ(Updater::compareVersions("2", "10"), -1);
    // No result at all, as opposed to 0, when either side isn't a list of numbers. That includes
    // an empty text and a part too large for 32 bits, such as 9999999999.
    EXPECT_EQ(Updater::compareVersions("1.a", "1.0"), std::nullopt);
    EXPECT_EQ(Updater::compareVersions("", "1"), std::nullopt);
    EXPECT_EQ(Updater::compareVersions("1.9999999999", "1"), std::nullopt);
}

TEST(Updater, IsSetUpOnlyWithAnHttpsFeedAndAFullKey)
{
    const QString key44(44, 'A');
    EXPECT_TRUE(Updater::isConfigured("https://zevrin.example/feed.json", key44));
    // The limit lies between 39 and 40 characters. 40 characters of base64 hold 30 bytes, fewer
    // than the 32 of a real key, so passing here doesn't mean that a feed can be verified;
    // readFeed checks the key's size itself.
    EXPECT_TRUE(Updater::isConfigured("https://zevrin.example/feed.json", QString(40, 'A')));
    EXPECT_FALSE(Updater::isConfigured("https://zevrin.example/feed.json", QString(39, 'A')));
    EXPECT_FALSE(Updater::isConfigured("http://zevrin.example/feed.json", key44));
    EXPECT_FALSE(Updater::isConfigured("http://127.0.0.1/feed.json", key44)); // no test server
    EXPECT_FALSE(Updater::isConfigured("", key44));
    EXPECT_FALSE(Updater::isConfigured("ftp://zevrin.example/feed", key44));
}

TEST_F(UpdaterFixture, ABuildWithoutFeedOrKeyExplainsThatItCannotUpdate)
{
    // Each pair spoils one half only: first the feed's scheme, then the key's length.
    for (const auto& [feedText, keyText] :
         {std::pair<QString, QString>{"http://zevrin.example/feed.json", QString(44, 'A')},
          std::pair<QString, QString>{"https://zevrin.example/feed.json", QString(39, 'A')}}) {
        Updater::Environment e = environment();
        e.feed = feedText;
        e.key = keyText;
        Updater updater(e);
        EXPECT_FALSE(updater.isConfigured());
        updater.start();
        EXPECT_FALSE(updater.started());
        updater.checkNow();
        // No waiting here: the explanation comes within checkNow itself, without a request to the
        // server.
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].heading, "Updates aren't set up in this build");
        EXPECT_TRUE(dialogs[0].text.startsWith("This test build of Zevrin " +
                                               QString::fromStdString(AppVersion::current()) +
                                               " can't update itself. "));
        EXPECT_EQ(dialogs[0].buttons, BrandDialog::Buttons::ok);
        dialogs.clear();
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(UpdaterFixture, TheNotSetUpAnswerIsTheBrandedDialog)
{
    Updater::Environment e = environment();
    e.feed = QString();
    // Without a dialog function the updater shows its own panel, which the loop below looks for
    // among the top-level windows.
    e.dialog = {};
    Updater updater(e);
    // The command returns with the question showing; the answer comes later.
    updater.checkNow();
    bool sawPanel = false;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* panel = qobject_cast<DialogPanel*>(w);
        if (panel == nullptr || !panel->isVisible())
            continue;
        sawPanel = true;
        EXPECT_EQ(panel->card()->buttons(), BrandDialog::Buttons::ok);
        QTest::keyClick(panel->card(), Qt::Key_Return);
        EXPECT_FALSE(panel->isVisible());
    }
    // Without this the test would also pass if no panel had appeared, as the loop's checks would
    // never run.
    EXPECT_TRUE(sawPanel);
}

TEST_F(UpdaterFixture, AUserCheckAlwaysEndsInADialog)
{
    Updater updater(environment());
    ASSERT_TRUE(updater.isConfigured());

    // A newer version: the dialog names it and its button opens the download page.
    feed = signer.feed(release("999.0"));
    updater.checkNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.empty(); }, 10000));
    EXPECT_EQ(dialogs[0].heading, "Zevrin 999.0 is out");
    EXPECT_TRUE(dialogs[0].text.endsWith("\n\nFaster saving."));
    EXPECT_EQ(dialogs[0].buttons, BrandDialog::Buttons::okCancel);
    EXPECT_EQ(dialogs[0].yes, "Open download page");
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl("https://zevrin.example/get")});
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].path, "/feed.json");
    EXPECT_TRUE(server.requests()[0].headers.value("user-agent").startsWith("Zevrin/"));

    struct Case
    {
        const char* name;
        int status;
        QByteArray body;
        const char* heading;
    };
    // The signature in "tampered" has the right 64 bytes but wasn't made by the key, and "too
    // large" exceeds the limit by 10 bytes. All three failures share one heading.
    const Case cases[] = {
        {"nothing newer", 200, signer.feed(release(QString::fromStdString(AppVersion::current()))),
         "Zevrin is up to date"},
        {"server error", 500, "", "Couldn't check for updates"},
        {"tampered", 200, SigningKey::wrap("{\"version\":\"999\"}", QByteArray(64, 'x')),
         "Couldn't check for updates"},
        {"too large", 200, QByteArray(Updater::maxFeedBytes + 10, ' '),
         "Couldn't check for updates"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        server.respond = [&c](const LoopbackHttpServer::Request&) {
            return LoopbackHttpServer::Response{c.status, c.body};
        };
        checkAndWait(updater, Updater::Trigger::user);
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].heading, c.heading);
        EXPECT_EQ(dialogs[0].buttons, BrandDialog::Buttons::ok);
    }
    // Still the one link from the first check: answer is true throughout, so a dialog that only
    // informs must not open anything when confirmed.
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(UpdaterFixture, AutomaticChecksStaySilentUnlessSomethingIsNew)
{
    Updater updater(environment());
    for (const QByteArray& body :
         {QByteArray("broken"),
          signer.feed(release(QString::fromStdString(AppVersion::current())))}) {
        feed = body;
        checkAndWait(updater, Updater::Trigger::automatic);
    }
    EXPECT_TRUE(dialogs.empty());

    // A newer version is offered once; the user says not now, and the next daily check keeps
    // quiet about the same version.
    answer = false;
    feed = signer.feed(release("999.0"));
    checkAndWait(updater, Updater::Trigger::automatic);
    // The second check finds the same 999.0 that was just declined, so the count of dialogs stays
    // at 1.
    checkAndWait(updater, Updater::Trigger::automatic);
    EXPECT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(opened.empty());
}

TEST_F(UpdaterFixture, StartChecksSoonAndThenDaily)
{
    // Older than the build, so the checks run without a dialog and only the requests need
    // counting.
    feed = signer.feed(release("0.0.1"));
    Updater updater(environment());
    updater.start();
    ASSERT_TRUE(updater.started());
    EXPECT_TRUE(updater.automaticChecks());
    clock.advance(Updater::firstCheckDelaySeconds);
    // Advancing the clock only starts the check. The request must arrive before the clock moves
    // on, so that each step accounts for exactly one request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 1; }, 10000));
    clock.advance(Updater::checkIntervalSeconds);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 2; }, 10000));

    updater.setAutomatic(false);
    EXPECT_EQ(settings->boolean("autoUpdate"), false);
    EXPECT_FALSE(updater.automaticChecks());
    clock.advance(2 * Updater::checkIntervalSeconds);
    // Gives a wrongly sent request time to reach the server; without running the event loop the
    // unchanged count would prove nothing.
    QTest::qWait(50);
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(UpdaterFixture, AnAdministratorsSwitchWinsOverTheUsersChoice)
{
    setManaged(R"({"DisableAutoUpdate": true})");
    Updater updater(environment());
    updater.start();
    EXPECT_TRUE(updater.started());
    updater.setAutomatic(true);
    // The user's choice is stored although it has no effect now, so it can count once the managed
    // key is gone.
    EXPECT_EQ(settings->boolean("autoUpdate"), true);
    EXPECT_FALSE(updater.automatic());
    EXPECT_FALSE(updater.automaticChecks());
    clock.advance(2 * Updater::checkIntervalSeconds);
    QTest::qWait(50);
    EXPECT_TRUE(server.requests().empty());

    // The user can still ask.
    feed = signer.feed(release("999.0"));
    updater.checkNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.empty(); }, 10000));

    // Without the managed key the stored setting counts again.
    setManaged("{}");
    // A new updater, because setManaged has replaced the store and only a fresh environment()
    // points to the new one.
    Updater free(environment());
    EXPECT_TRUE(free.automatic());
    settings->setString("autoUpdate", "NO");
    EXPECT_TRUE(free.automatic()); // not a Bool: the default
    settings->setBool("autoUpdate", false);
    EXPECT_FALSE(free.automatic());
}
