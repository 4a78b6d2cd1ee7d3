/*
 * Loads a signed JSON feed, compares its version with the running one and offers to open the
 * download page; it installs nothing itself. Timed checks and the user's own request share one
 * path, `check`, `readFeed`, `finish`, and differ in what is shown: a timed check speaks up only
 * for a new version. `start` and `setAutomatic` both lead to `applyAutomatic`, which arms or
 * cancels the single timer. Stores, clock and the optional replacements for feed, key, dialog and
 * link opening come from the environment.
 */
#include "Shell/Updater.h"

#include "BuildConfig.h"
#include "Foundation/AppServices.h"
#include "Foundation/AppVersion.h"
#include "Foundation/Localization/L10n.h"
#include "Foundation/Policy.h"
#include "Foundation/Preferences.h"
#include "Platform/Net/Signature.h"
#include "Platform/Runtime/Log.h"
#include "Shell/WebHost.h"

#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>

namespace zevrin {

namespace {

// Release notes longer than this are cut: the dialog is no place for a whole changelog.
constexpr qsizetype maxNotesCharacters = 600;
// Version parts beyond this many digits are not version numbers.
constexpr qsizetype maxVersionPartDigits = 9;

QString currentVersion()
{
    return QString::fromStdString(AppVersion::current());
}

// A character outside the Base64 alphabet makes the whole value fail instead of being skipped.
// Text beyond Latin-1 fails too, since the conversion turns it into question marks.
std::optional<QByteArray> strictBase64(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(value.toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

// "1.2.0" gives 1, 2, 0; an empty text, "1..2" and "1.2-rc1" give nothing.
std::optional<std::vector<qulonglong>> versionParts(const QString& text)
{
    static const QRegularExpression dotted(QStringLiteral("^\\d+(\\.\\d+)*$"));
    if (!dotted.match(text).hasMatch())
        return std::nullopt;
    std::vector<qulonglong> parts;
    for (const QString& part : text.split(QLatin1Char('.'))) {
        if (part.size() > maxVersionPartDigits)
            return std::nullopt;
        // With at most nine digits the conversion cannot overflow.
        parts.push_back(part.toULongLong());
    }
    return parts;
}

} // namespace

// Made on the first call. Feed, key, dialog and link opener stay unset here, so the build's own
// values and the real dialog and browser are used.
Updater& Updater::shared()
{
    // The application's one updater keeps its marks in the application's stores.
    static Updater updater([] {
        const AppServices services = AppServices::live();
        Environment e;
        e.settings = &services.settings;
        e.managed = &Policy::d();
        e.clock = &services.clock;
        return e;
    }());
    return updater;
}

Updater::Updater(Environment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment))
{
    // These three are dereferenced everywhere without another check and must outlive the updater,
    // whose destructor may still use the clock.
    Q_ASSERT(environment_.settings && environment_.managed && environment_.clock);
}

// The pending timer's callback uses this object, so it must not fire after the object is gone.
Updater::~Updater()
{
    if (nextCheck_)
        clock().cancel(*nextCheck_);
}

// A feed set in the environment wins even when it is empty, which leaves the updater unconfigured.
QString Updater::feedText() const
{
    return environment_.feed.value_or(QString::fromUtf8(ZEVRIN_UPDATE_FEED).trimmed());
}

QString Updater::keyText() const
{
    return environment_.key.value_or(QString::fromUtf8(ZEVRIN_UPDATE_KEY).trimmed());
}

UserDefaults& Updater::settings() const
{
    return *environment_.settings;
}

const ManagedStore& Updater::managed() const
{
    return *environment_.managed;
}

Clock& Updater::clock() const
{
    return *environment_.clock;
}

void Updater::show(const Dialog& dialog, std::function<void(bool answer)> onAnswer) const
{
    if (environment_.dialog) {
        // A replacement dialog gets a callable answer handler even when the caller passed none, so
        // it can call it unchecked.
        environment_.dialog(
            dialog, onAnswer ? std::move(onAnswer) : [](bool) {});
        return;
    }
    BrandDialog::ask({dialog.text, dialog.heading, dialog.buttons, dialog.yes, dialog.no, {}},
                     std::move(onAnswer));
}

// A plain http address passes only if `WebHost::allowed` accepts it. Of the key only the text
// length is tested; one that is long enough but wrong shows up later, when the signature does not
// match.
bool Updater::isConfigured(const QString& feed, const QString& key)
{
    const bool feedUsable = feed.startsWith(QLatin1String("https://")) ||
                            (feed.startsWith(QLatin1String("http://")) &&
                             WebHost::allowed(QUrl(feed, QUrl::StrictMode)));
    return feedUsable && key.size() >= minKeyCharacters;
}

bool Updater::isConfigured() const
{
    return isConfigured(feedText(), keyText());
}

// The policy is asked first, so it overrides whatever the user has stored.
bool Updater::automatic() const
{
    if (Policy::isForcedOn(managed(), Policy::disableAutoUpdate))
        return false;
    return Preferences::autoUpdate(settings());
}

// The choice is stored even while a policy forbids automatic checks; `applyAutomatic` then arms no
// timer. Before `start` it is only stored, and `start` picks it up.
void Updater::setAutomatic(bool on)
{
    settings().set(SettingKeys::autoUpdate, on);
    if (started_)
        applyAutomatic();
}

// Acts only on a change, so setting the same value again does not restart the wait for the next
// check.
void Updater::applyAutomatic()
{
    const bool wanted = automatic();
    if (wanted == automaticChecks_)
        return;
    automaticChecks_ = wanted;
    if (wanted) {
        scheduleCheck(firstCheckDelaySeconds);
    } else if (nextCheck_) {
        clock().cancel(*nextCheck_);
        nextCheck_.reset();
    }
}

// At most one check is pending: booking a new one cancels the one before.
void Updater::scheduleCheck(double seconds)
{
    if (nextCheck_)
        clock().cancel(*nextCheck_);
    nextCheck_ = clock().after(seconds, this, [this] {
        // This timer has just fired, so its handle is dropped before `scheduleCheck` could try to
        // cancel it.
        nextCheck_.reset();
        if (!automaticChecks_)
            return;
        // The next check is booked before this one runs, so a failed check does not end the
        // series.
        scheduleCheck(checkIntervalSeconds);
        check(Trigger::automatic);
    });
}

// Takes effect once. In an unconfigured build `started_` stays false, so a later `setAutomatic`
// arms nothing.
void Updater::start()
{
    if (!isConfigured() || started_)
        return;
    started_ = true;
    applyAutomatic();
}

void Updater::checkNow()
{
    if (!isConfigured()) {
        show({L10n::filled("This test build of Zevrin %@ can't update itself. Get the newest "
                           "version from the Zevrin web site.",
                           currentVersion()),
              L10n::text(QStringLiteral("Updates aren't set up in this build")),
              BrandDialog::Buttons::ok,
              {},
              {}});
        return;
    }
    // One answer per question: a second click while the first check runs adds nothing.
    if (userCheckRunning_)
        return;
    // Set before the call, because `check` may run its `done` before it returns; set afterwards,
    // the flag would stay on and block later requests.
    userCheckRunning_ = true;
    check(Trigger::user, [this] { userCheckRunning_ = false; });
}

// `done` runs after `finish` on both ways out: at once for an unusable address, otherwise when the
// reply has finished, whether it succeeded or not.
void Updater::check(Trigger trigger, std::function<void()> done)
{
    const QUrl url(feedText(), QUrl::StrictMode);
    // An https address counts as configured without having been put to `WebHost::allowed`, so that
    // is asked here.
    if (!isConfigured() || !url.isValid() || !WebHost::allowed(url)) {
        finish(trigger, std::nullopt);
        if (done)
            done();
        return;
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, WebHost::userAgent());
    request.setTransferTimeout(timeoutSeconds * 1000);
    // A redirect may not leave HTTPS.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = WebHost::network().get(request);
    // Stops an oversized download early. The abort ends the reply with an error, so it takes the
    // same way as a failed load.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > maxFeedBytes)
            reply->abort();
    });
    // Taken when the request starts and captured by value, so the answer is checked against the
    // key of that moment.
    const QByteArray key = QByteArray::fromBase64(keyText().toLatin1());
    connect(
        reply, &QNetworkReply::finished, this, [this, reply, trigger, key, done = std::move(done)] {
            reply->deleteLater();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            std::optional<FeedResult> result;
            if (reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299) {
                // Reading one byte more than allowed tells a body at the limit from one over it;
                // the latter leaves `result` empty.
                const QByteArray body = reply->read(maxFeedBytes + 1);
                if (body.size() <= maxFeedBytes)
                    result = readFeed(body, key, AppVersion::current());
            } else {
                Log::error("updater: the update feed couldn't be loaded: " +
                           reply->errorString().toStdString());
            }
            finish(trigger, result);
            if (done)
                done();
        });
}

// An empty result means that no feed was obtained, an invalid one that its content was refused.
// The user is told the same for both, but only the refusal is logged here.
void Updater::finish(Trigger trigger, const std::optional<FeedResult>& result)
{
    const bool user = trigger == Trigger::user;
    if (result && result->kind == FeedResult::Kind::invalid)
        Log::error("updater: the update feed is not correctly signed or not readable");
    if (!result || result->kind == FeedResult::Kind::invalid) {
        if (user)
            show({L10n::text(QStringLiteral("The update information couldn't be loaded, or it "
                                            "wasn't signed by Zevrin. Try again later.")),
                  L10n::text(QStringLiteral("Couldn't check for updates")),
                  BrandDialog::Buttons::ok,
                  {},
                  {}});
        return;
    }
    if (result->kind == FeedResult::Kind::notNewer) {
        if (user)
            show({L10n::filled("Version %@ is the newest version.", currentVersion()),
                  L10n::text(QStringLiteral("Zevrin is up to date")),
                  BrandDialog::Buttons::ok,
                  {},
                  {}});
        return;
    }
    const Offer& offer = result->offer;
    // Once 1.3 has been offered, timed checks stay silent until the feed names another version,
    // while a user's check shows 1.3 again. The mark is set by both kinds of check and lives only
    // in this object, so a restart forgets it.
    if (!user && offer.version == offeredVersion_)
        return;
    offeredVersion_ = offer.version;
    QString text =
        L10n::filled("You have version %@. The download page has the new version and what changed.",
                     currentVersion());
    if (!offer.notes.isEmpty())
        text += QStringLiteral("\n\n") + offer.notes;
    // The answer may come after the updater is gone; the handler then still has its own copy of
    // the address and opens it with the desktop's browser.
    QPointer<Updater> self(this);
    const QUrl url = offer.url;
    show({text, L10n::filled("Zevrin %@ is out", offer.version), BrandDialog::Buttons::okCancel,
          L10n::text(QStringLiteral("Open download page")), L10n::text(QStringLiteral("Not now"))},
         [self, url](bool open) {
             if (!open)
                 return;
             if (self && self->environment_.openUrl)
                 self->environment_.openUrl(url);
             else
                 QDesktopServices::openUrl(url);
         });
}

// The outer object only carries the payload and its signature, both in Base64. The signature
// covers the decoded payload bytes, so these are verified before they are parsed as JSON.
Updater::FeedResult Updater::readFeed(const QByteArray& feed, const QByteArray& publicKey,
                                      const std::string& current)
{
    FeedResult invalid;
    const QJsonDocument outer = QJsonDocument::fromJson(feed);
    if (!outer.isObject())
        return invalid;
    const auto payload = strictBase64(outer.object().value(QStringLiteral("payload")));
    const auto signature = strictBase64(outer.object().value(QStringLiteral("signature")));
    if (!payload || !signature || !Signature::verifyEd25519(publicKey, *payload, *signature))
        return invalid;

    // Signed by the key the build trusts; its fields are still checked, as a mistake in the
    // feed must not turn into a broken dialog or a link to something other than a web page.
    const QJsonDocument inner = QJsonDocument::fromJson(*payload);
    if (!inner.isObject())
        return invalid;
    const QJsonObject fields = inner.object();
    // A missing field or one that is not a string reads as empty text, which the check below
    // refuses for both version and address.
    const QString version = fields.value(QStringLiteral("version")).toString();
    const QUrl url(fields.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
    // Notes may be absent, but null or a number in their place makes the feed invalid.
    const QJsonValue notes = fields.value(QStringLiteral("notes"));
    if (!versionParts(version) || !url.isValid() || url.scheme() != QLatin1String("https") ||
        url.host().isEmpty() || !(notes.isUndefined() || notes.isString()))
        return invalid;

    // The running version's leading numbers ("1.2.0" of "1.2.0-rc1").
    static const QRegularExpression leading(QStringLiteral("^\\d+(\\.\\d+)*"));
    // A running "1.2.0-rc1" compares as 1.2.0, so a feed with 1.2.0 is not newer and one with
    // 1.2.1 is. Without a leading number the running version counts as 0.
    const QString running = leading.match(QString::fromStdString(current)).captured(0);
    const auto order = compareVersions(version, running.isEmpty() ? QStringLiteral("0") : running);
    FeedResult result;
    // No order results when a part of the running version has too many digits; that counts as not
    // newer, so nothing is offered.
    result.kind = order && *order > 0 ? FeedResult::Kind::newer : FeedResult::Kind::notNewer;
    result.offer.version = version;
    result.offer.url = url;
    // Trimmed before the cut, so that leading blanks do not use up the length.
    result.offer.notes = notes.toString().trimmed().left(maxNotesCharacters);
    return result;
}

// Parts compare as numbers and the first difference decides, so 1.10 is above 1.9. The shorter
// version is filled up with zeros, which makes 1.2 equal to 1.2.0; without that, the longer one
// would count as greater.
std::optional<int> Updater::compareVersions(const QString& a, const QString& b)
{
    auto left = versionParts(a);
    auto right = versionParts(b);
    if (!left || !right)
        return std::nullopt;
    const std::size_t count = std::max(left->size(), right->size());
    left->resize(count, 0);
    right->resize(count, 0);
    if (*left == *right)
        return 0;
    return *left < *right ? -1 : 1;
}

} // namespace zevrin
