/*
 * Picks the interface language, caches it and looks texts up in it. resolved() takes the stored
 * choice, or else the desktop's language, on first use and keeps it in an atomic, so later lookups
 * need no lock. setChoice() stores the choice, renews the cache and Qt's own translator, and posts
 * the notification last, when the new language is in place. Where both mutexes are held,
 * resolveMutex is taken first; the opposite order could deadlock.
 */
#include "Foundation/Localization/L10n.h"

#include "Foundation/SettingKeys.h"
#include "Platform/Runtime/NotificationCenter.h"
#include "Platform/Settings/UserDefaults.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include <atomic>
#include <mutex>

namespace zevrin::L10n {

namespace {

// No Language may have this value, or resolved() would work it out again at every call.
constexpr int unresolved = -1;

// The resolved language as its enum value, or `unresolved`; read lock-free by `text`.
std::atomic<int> current{unresolved};
std::mutex resolveMutex;
std::mutex overrideMutex;
std::function<QStringList()> preferredOverride;

std::optional<Language> storedChoice()
{
    const auto code = UserDefaults::standard().find(SettingKeys::language);
    if (!code)
        return std::nullopt;
    return languageFromRawValue(QString::fromStdString(*code));
}

} // namespace

static Language resolveNow()
{
    if (auto stored = storedChoice())
        return *stored;
    return desktopLanguage();
}

Language resolved()
{
    int value = current.load(std::memory_order_acquire);
    if (value == unresolved) {
        std::lock_guard lock(resolveMutex);
        // Another thread may have resolved the language while this one waited. A relaxed load is
        // enough, as every store to `current` is made under this mutex.
        value = current.load(std::memory_order_relaxed);
        if (value == unresolved) {
            value = static_cast<int>(resolveNow());
            current.store(value, std::memory_order_release);
        }
    }
    return static_cast<Language>(value);
}

Language desktopLanguage()
{
    std::function<QStringList()> preferred;
    {
        // Copied under the lock and called after it. The function must not call resolved(), which
        // may be holding resolveMutex at that moment.
        std::lock_guard lock(overrideMutex);
        preferred = preferredOverride;
    }
    return preferred ? systemLanguage(preferred()) : systemLanguage();
}

std::optional<Language> choice()
{
    return storedChoice();
}

void setChoice(std::optional<Language> language)
{
    if (language)
        UserDefaults::standard().set(SettingKeys::language, rawValue(*language).toStdString());
    else
        UserDefaults::standard().remove(SettingKeys::language);
    {
        // Under the lock, a first resolved() on another thread cannot overwrite the new language
        // with the one it read before.
        std::lock_guard lock(resolveMutex);
        const Language now = language ? *language : desktopLanguage();
        current.store(static_cast<int>(now), std::memory_order_release);
    }
    translateToolkit();
    NotificationCenter::defaultCenter().post(QString::fromLatin1(languageChangedNotification));
}

// Qt's catalogue in use, parented to the application so it goes before Qt does.
QPointer<QTranslator>& toolkitTranslator()
{
    static QPointer<QTranslator> translator;
    return translator;
}

void dropToolkitTranslation()
{
    QPointer<QTranslator>& translator = toolkitTranslator();
    if (translator) {
        QCoreApplication::removeTranslator(translator);
        // Deleting it also clears the QPointer, so a second call does nothing.
        delete translator.data();
    }
}

void translateToolkit()
{
    if (QCoreApplication::instance() == nullptr)
        return;
    // Dropped before the English test: Qt's built-in texts are English, so going back to English
    // means having no translator at all.
    dropToolkitTranslation();
    QPointer<QTranslator>& translator = toolkitTranslator();
    const Language language = resolved();
    if (language == Language::en)
        return;
    translator = new QTranslator(QCoreApplication::instance());
    // "pt" finds Qt's Brazilian catalogue, the one it ships.
    if (translator->load(QLocale(rawValue(language)), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
}

QString englishText(const QString& key)
{
    // Only the first bar splits the key: "menu|Open" gives "Open", and "a|b|c" gives "b|c".
    const qsizetype bar = key.indexOf(QLatin1Char('|'));
    return bar < 0 ? key : key.mid(bar + 1);
}

QString text(const QString& key, Language language)
{
    if (language == Language::en)
        return englishText(key);
    const auto& t = table(language);
    const auto found = t.constFind(key);
    // An empty entry counts as untranslated and falls back to English. The lookup uses the whole
    // key, prefix included.
    if (found != t.constEnd() && !found->isEmpty())
        return *found;
    return englishText(key);
}

QString text(const QString& key)
{
    return text(key, resolved());
}

QString filled(const char* key, const QString& value)
{
    return text(QString::fromUtf8(key)).replace(QStringLiteral("%@"), value);
}

QLocale locale(Language language)
{
    return QLocale(rawValue(language));
}

QLocale locale()
{
    return locale(resolved());
}

QString number(double value, int maxFractionDigits, Language language)
{
    const QLocale l = locale(language);
    QString text = l.toString(value, 'f', maxFractionDigits);
    const QString point = l.decimalPoint();
    // With two digits, 1.50 becomes 1.5 and 2.00 loses its zeros and then the point. Text without
    // a point is left alone, so 100 keeps its zeros.
    if (maxFractionDigits > 0 && text.contains(point)) {
        while (text.endsWith(l.zeroDigit()))
            text.chop(l.zeroDigit().size());
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text;
}

QString number(double value, int maxFractionDigits)
{
    return number(value, maxFractionDigits, resolved());
}

void resetForTesting(std::function<QStringList()> preferredLanguages)
{
    // Held throughout, so that a resolution under way cannot store its result after the reset.
    std::lock_guard lock(resolveMutex);
    {
        std::lock_guard overrideLock(overrideMutex);
        preferredOverride = std::move(preferredLanguages);
    }
    current.store(unresolved, std::memory_order_release);
    if (QCoreApplication::instance() != nullptr)
        dropToolkitTranslation();
}

} // namespace zevrin::L10n
