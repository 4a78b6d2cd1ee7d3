/*
 * Answers reads from three layers, newest first: the changes in `unsaved_`, a pending clear that
 * hides the file, and the file itself. Getters come down to `current` for one key, and `keys` and
 * the writer to `currentMembers` for all of them; both apply the same layering and must stay in
 * step. Setters go through `change`, which numbers each change from `sequence_` and schedules a
 * write. `synchronize` takes a merged copy under the lock, saves it without the lock, then uses
 * the numbers to drop just the changes that copy contained.
 */
#include "Platform/Settings/UserDefaults.h"

#include "Platform/Runtime/Log.h"

#include <QCoreApplication>
#include <QDir>

#include <atomic>
#include <cstdlib>

namespace zevrin {

UserDefaults::UserDefaults(QString path, Clock& clock)
    : file_(std::move(path), QStringLiteral("settings")), queue_("net.zevrin.settings", clock)
{
}

UserDefaults::~UserDefaults()
{
    // Runs while every member still exists. If a delayed write is in progress, this waits for it
    // on `writeMutex_` and then saves what is left.
    synchronize();
}

QString UserDefaults::standardPath()
{
    // Relative values are invalid by the base-directory rules and are ignored.
    QString base = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/zevrin/settings.json");
}

UserDefaults& UserDefaults::standard()
{
    // Never destroyed: queues may still read settings while the process exits. What is unsaved
    // is written when the application object goes (while the folders it was told to use still
    // exist) and, for a process that never had one, at exit.
    static UserDefaults* store = [] {
        // The allocation is kept for the life of the process. The hooks below may overlap, which
        // costs little: `synchronize` returns early when nothing is unsaved.
        auto* made = new UserDefaults(standardPath(), Clock::system());
        qAddPostRoutine([] { store->synchronize(); });
        std::atexit([] { store->synchronize(); });
        return made;
    }();
    // The quit of an application made after the store is caught by the next use.
    static std::atomic<QCoreApplication*> watched = nullptr;
    QCoreApplication* app = QCoreApplication::instance();
    // Runs on every call, so the exchange lets just one caller connect when several threads meet a
    // new application at once. With `app` as the context object, the connection ends with the
    // application.
    if (app != nullptr && watched.exchange(app) != app)
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { store->synchronize(); });
    return *store;
}

QString UserDefaults::path() const
{
    return file_.path();
}

std::optional<nlohmann::json> UserDefaults::current(const std::string& key) const
{
    // An entry without a value is a removal. It must answer none here, or the member still in the
    // file would show through again.
    if (const auto found = unsaved_.find(key); found != unsaved_.end())
        return found->second.value;
    // After a clear the file still holds the old members until the next write succeeds, so it must
    // not be consulted.
    if (clearedAt_ != 0)
        return std::nullopt;
    const auto& members = file_.contents();
    const auto it = members.find(key);
    if (it == members.end())
        return std::nullopt;
    return *it;
}

nlohmann::json UserDefaults::currentMembers() const
{
    // A copy, so laying the changes over it leaves the file's cached members alone.
    nlohmann::json members = clearedAt_ != 0 ? nlohmann::json::object() : file_.contents();
    for (const auto& [key, changed] : unsaved_) {
        if (changed.value)
            members[key] = *changed.value;
        else
            members.erase(key);
    }
    return members;
}

std::optional<SettingsValue> UserDefaults::object(std::string_view key) const
{
    std::lock_guard lock(mutex_);
    const auto stored = current(std::string(key));
    if (!stored)
        return std::nullopt;
    return SettingsValues::decode(*stored);
}

// Matches the exact alternative without converting: a stored 3.0 is none for `integer`, and a
// stored 1 is none for `boolean`.
template <class T> std::optional<T> UserDefaults::typed(std::string_view key) const
{
    auto value = object(key);
    if (!value)
        return std::nullopt;
    if (auto* typedValue = std::get_if<T>(&*value))
        return std::move(*typedValue);
    return std::nullopt;
}

std::optional<bool> UserDefaults::boolean(std::string_view key) const
{
    return typed<bool>(key);
}

std::optional<std::int64_t> UserDefaults::integer(std::string_view key) const
{
    return typed<std::int64_t>(key);
}

std::optional<double> UserDefaults::number(std::string_view key) const
{
    const auto value = object(key);
    if (!value)
        return std::nullopt;
    // Integers beyond 2^53 in size may be rounded by this conversion.
    if (const auto* i = std::get_if<std::int64_t>(&*value))
        return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&*value))
        return *d;
    return std::nullopt;
}

std::optional<std::string> UserDefaults::string(std::string_view key) const
{
    return typed<std::string>(key);
}

std::optional<nlohmann::json> UserDefaults::array(std::string_view key) const
{
    auto value = typed<SettingsArray>(key);
    return value ? std::optional(std::move(value->items)) : std::nullopt;
}

std::optional<nlohmann::json> UserDefaults::dictionary(std::string_view key) const
{
    auto value = typed<SettingsDictionary>(key);
    return value ? std::optional(std::move(value->items)) : std::nullopt;
}

std::optional<QByteArray> UserDefaults::data(std::string_view key) const
{
    auto value = typed<SettingsData>(key);
    return value ? std::optional(std::move(value->bytes)) : std::nullopt;
}

bool UserDefaults::boolValue(std::string_view key) const
{
    const auto value = object(key);
    return value && SettingsValues::plainBool(*value);
}

std::int64_t UserDefaults::integerValue(std::string_view key) const
{
    const auto value = object(key);
    return value ? SettingsValues::plainInteger(*value) : 0;
}

std::vector<std::string> UserDefaults::keys() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    // Members are listed without being decoded, so a key can appear here while `object` answers
    // none for it, as with a null in the file.
    const nlohmann::json members = currentMembers();
    for (const auto& [key, stored] : members.items())
        out.push_back(key);
    return out;
}

bool UserDefaults::set(std::string_view key, const SettingsValue& value)
{
    // Encoding needs no shared state, so it is done before taking the lock, and a refused value
    // leaves the store untouched.
    const auto encoded = SettingsValues::encode(value);
    if (!encoded) {
        Log::error("settings: refused to store a damaged value under \"" + std::string(key) + "\"");
        return false;
    }
    std::lock_guard lock(mutex_);
    std::string name(key);
    if (current(name) == *encoded)
        return true;
    change(std::move(name), std::move(*encoded));
    return true;
}

bool UserDefaults::setBool(std::string_view key, bool value)
{
    return set(key, SettingsValue(value));
}

bool UserDefaults::setInteger(std::string_view key, std::int64_t value)
{
    return set(key, SettingsValue(value));
}

bool UserDefaults::setDouble(std::string_view key, double value)
{
    return set(key, SettingsValue(value));
}

bool UserDefaults::setString(std::string_view key, std::string value)
{
    return set(key, SettingsValue(std::move(value)));
}

bool UserDefaults::setArray(std::string_view key, nlohmann::json items)
{
    return set(key, SettingsValue(SettingsArray{std::move(items)}));
}

bool UserDefaults::setDictionary(std::string_view key, nlohmann::json items)
{
    return set(key, SettingsValue(SettingsDictionary{std::move(items)}));
}

bool UserDefaults::setData(std::string_view key, QByteArray bytes)
{
    return set(key, SettingsValue(SettingsData{std::move(bytes)}));
}

bool UserDefaults::remove(std::string_view key)
{
    std::lock_guard lock(mutex_);
    std::string name(key);
    // Nothing visible under the key means nothing to write; this also covers a key whose removal
    // is already pending.
    if (!current(name))
        return true;
    change(std::move(name), std::nullopt);
    return true;
}

bool UserDefaults::clear()
{
    std::lock_guard lock(mutex_);
    // A broken file reads as empty yet still has text on disk, so it does not count as cleared.
    // `currentMembers` comes first because its read of the file updates the broken flag.
    if (currentMembers().empty() && !file_.isBroken())
        return true;
    // Earlier changes are void after a clear. Later ones go into the emptied map and are laid over
    // an empty object instead of the file.
    unsaved_.clear();
    clearedAt_ = ++sequence_;
    scheduleWrite();
    return true;
}

void UserDefaults::change(std::string key, std::optional<nlohmann::json> value)
{
    // Replaces an older change to the same key and takes a new number, so a write that had copied
    // the older value does not discard this one.
    unsaved_.insert_or_assign(std::move(key), Change{std::move(value), ++sequence_});
    scheduleWrite();
}

void UserDefaults::scheduleWrite()
{
    // Later changes join the waiting write without moving it: changes at 0, 0.05 and 0.15 seconds
    // are all written at 0.2.
    if (writeScheduled_)
        return;
    writeScheduled_ = true;
    queue_.after(writeDelaySeconds, [this] { synchronize(); });
}

bool UserDefaults::synchronize()
{
    // Taken before `mutex_` and held to the end, so an older copy cannot overwrite a newer one on
    // disk.
    std::lock_guard writing(writeMutex_);
    nlohmann::json members;
    bool broken = false;
    std::uint64_t upTo = 0;
    {
        std::lock_guard lock(mutex_);
        // Reset together with taking the copy: a change made during the save then schedules a
        // write of its own.
        writeScheduled_ = false;
        if (unsaved_.empty() && clearedAt_ == 0)
            return true;
        // Start from the file as it is now, so a change made meanwhile by another process is
        // kept.
        members = currentMembers();
        // Asked after `currentMembers`, since a read of the file there brings the flag up to date.
        broken = file_.isBroken();
        // Marks what the copy contains. If a clear has number 5 and a set made during the save
        // gets 6, `upTo` is 5: the clear is dropped below and the set stays.
        upTo = sequence_;
    }
    // The disk work runs without the lock: readers and setters go on meanwhile.
    const bool saved =
        SettingsFile::save(file_.path(), QStringLiteral("settings"), members, broken);
    std::lock_guard lock(mutex_);
    // Done even after a failed save, so the next read does not rely on what was cached before it.
    file_.forget();
    // The changes stay in memory and nothing is rescheduled here; the next change or call of
    // `synchronize` tries again.
    if (!saved)
        return false;
    // Changes made during the write stay unsaved for the next one.
    for (auto it = unsaved_.begin(); it != unsaved_.end();)
        it = it->second.sequence <= upTo ? unsaved_.erase(it) : std::next(it);
    if (clearedAt_ <= upTo)
        clearedAt_ = 0;
    return true;
}

} // namespace zevrin
