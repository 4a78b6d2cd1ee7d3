#pragma once
// Software updates: a signed feed names the newest version; the updater tells the user about a
// newer one and links its download page. It never downloads, installs or runs anything itself:
// on Linux the distribution or the user's package tool installs programs.
//
// The feed is one small JSON object fetched over HTTPS:
//     {"payload": "<base64 of a JSON object>", "signature": "<base64>"}
// where the payload object holds "version" (dotted numbers), "url" (the https download page) and
// optionally "notes" (plain text). The signature is the Ed25519 signature of the payload's bytes
// by the key the build names. The signature is checked before a single field of the payload is
// read, so nothing a third party wrote ever reaches the user.
//
// States: not started → started (automatic checks set up once, for the whole run). A build that
// names no usable feed and key never leaves the first state, and answers every check the user
// asks for with a dialog saying so. Automatic checks fail silently; a check the user asked for
// always ends in a dialog.
// Main thread only.

#include "Foundation/Panels/DialogCard.h"
#include "Platform/Runtime/Clock.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>
#include <string>

class QNetworkReply;

namespace zevrin {

class ManagedStore;
class UserDefaults;

class Updater : public QObject
{
    Q_OBJECT
public:
    static constexpr double firstCheckDelaySeconds = 5;
    static constexpr double checkIntervalSeconds = 24 * 3600;
    static constexpr int timeoutSeconds = 20;
    // A feed is a few hundred bytes; anything much larger is not one.
    static constexpr qint64 maxFeedBytes = 64 * 1024;
    static constexpr qsizetype minKeyCharacters = 40;

    // What a dialog shows; the answer is true for its first (yes or OK) button.
    struct Dialog
    {
        QString text;
        QString heading;
        BrandDialog::Buttons buttons = BrandDialog::Buttons::ok;
        std::optional<QString> yes;
        std::optional<QString> no;
    };

    // What a run sees of the world. The settings and managed stores and the clock must be given
    // and outlive the updater; the other fields left empty take the application's own: the
    // build's feed and key, the branded dialog and the desktop's browser.
    struct Environment
    {
        std::optional<QString> feed;
        std::optional<QString> key;
        UserDefaults* settings = nullptr;
        const ManagedStore* managed = nullptr;
        Clock* clock = nullptr;
        // Shows the dialog; `answer` runs once it is answered (at once or later).
        std::function<void(const Dialog&, std::function<void(bool answer)> answer)> dialog;
        std::function<void(const QUrl&)> openUrl;
    };

    // A newer version the feed offers.
    struct Offer
    {
        QString version;
        QUrl url;
        QString notes;
    };

    // What a feed says once its signature is checked.
    struct FeedResult
    {
        enum class Kind { newer, notNewer, invalid };
        Kind kind = Kind::invalid;
        Offer offer;
    };

    enum class Trigger { automatic, user };

    static Updater& shared();
    explicit Updater(Environment environment, QObject* parent = nullptr);
    ~Updater() override;

    // The build names a feed address ("https://…") and a public key.
    bool isConfigured() const;
    // The rule behind it: the feed begins with "https://" (or is the loopback test server while
    // one is set) and the key text has at least 40 characters.
    static bool isConfigured(const QString& feed, const QString& key);
    // Automatic checks: off while an administrator forces them off, else the "autoUpdate" setting.
    bool automatic() const;
    void setAutomatic(bool on);
    // Sets up the automatic checks once, when the build is configured.
    void start();
    // A check the user asked for; explains in a dialog when the build cannot check.
    void checkNow();

    bool started() const { return started_; }
    // Whether checks run by themselves now (set up by `start` and by `setAutomatic`).
    bool automaticChecks() const { return automaticChecks_; }
    // Fetches the feed now; the answer is shown as `trigger` asks. `done` runs when it is over.
    void check(Trigger trigger, std::function<void()> done = {});

    // Reads a fetched feed: the signature over the payload by `publicKey` (32 raw bytes) first,
    // then the payload's fields, against the running version `current`.
    static FeedResult readFeed(const QByteArray& feed, const QByteArray& publicKey,
                               const std::string& current);
    // Compares dotted version numbers ("1.10" > "1.9", "1.2" == "1.2.0"); none when either is
    // not made of dotted numbers.
    static std::optional<int> compareVersions(const QString& a, const QString& b);

private:
    QString feedText() const;
    QString keyText() const;
    UserDefaults& settings() const;
    const ManagedStore& managed() const;
    Clock& clock() const;
    // Shows the dialog and returns; `onAnswer` (if any) gets the answer later.
    void show(const Dialog& dialog, std::function<void(bool answer)> onAnswer = {}) const;
    void applyAutomatic();
    void scheduleCheck(double seconds);
    void finish(Trigger trigger, const std::optional<FeedResult>& result);

    Environment environment_;
    bool started_ = false;
    bool automaticChecks_ = false;
    bool userCheckRunning_ = false;
    std::optional<Clock::Handle> nextCheck_;
    // The version an automatic check last offered, so the daily check does not repeat it.
    QString offeredVersion_;
};

} // namespace zevrin
