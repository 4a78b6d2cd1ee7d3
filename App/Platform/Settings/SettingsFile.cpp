/*
 * Keeps one JSON settings file parsed in memory and reads it again when its stat signature
 * changes. A lookup goes through contents(), which compares signatures and calls load() on a
 * difference; load() leaves an empty object whenever the file cannot be used. Saving moves a file
 * that failed to parse aside before writing a new one, then makes the next lookup load again. The
 * cache, its signature and the broken flag change together and are not locked here, so sharing an
 * object between threads needs a lock outside.
 */
#include "Platform/Settings/SettingsFile.h"

#include "Platform/FileSystem/AtomicFile.h"
#include "Platform/FileSystem/UniqueFd.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Settings/SettingsValue.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace zevrin {

namespace {

bool readAll(int fd, std::string& out)
{
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0) {
            // A signal may interrupt the read before any data arrives; trying again keeps that
            // from counting as a failure.
            if (errno == EINTR)
                continue;
            return false;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

bool isNumberStart(char c)
{
    return c == '-' || c == '+' || (c >= '0' && c <= '9') || c == 'N' || c == 'I';
}

bool isTokenChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' ||
           c == '-' || c == '.';
}

// True for a literal such as 1e999, which strtod turns into infinity; 1e-999 shrinks to zero and
// is not reported. The C locale fixes the decimal point as a dot whatever locale the process uses,
// and the end check demands that the whole token was a number.
bool overflows(const std::string& token)
{
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    if (c == locale_t(nullptr))
        return false;
    char* end = nullptr;
    const double v = ::strtod_l(token.c_str(), &end, c);
    return end == token.c_str() + token.size() && std::isinf(v);
}

// The text with every number a strict parser refuses for not being finite (NaN, Infinity,
// -Infinity as other programs write them, literals beyond the double range) replaced by the
// damaged-number mark; none when there was none.
std::optional<std::string> markNonFiniteNumbers(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    bool marked = false;
    // Dumped as JSON, the mark carries its own quotes and escapes, so it can stand where the
    // number stood.
    const std::string mark = nlohmann::json(std::string(SettingsValues::damagedNumber)).dump();
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        // Strings are copied whole, so a text that contains NaN or 1e999 is not changed.
        if (c == '"') {
            std::size_t j = i + 1;
            // A backslash skips the character after it too, so an escaped quote does not end the
            // string.
            while (j < text.size() && text[j] != '"')
                j += text[j] == '\\' ? 2u : 1u;
            // Takes in the closing quote; the limit matters when the text ends inside a string and
            // j is already at or past the end.
            j = std::min(j + 1, text.size());
            out.append(text, i, j - i);
            i = j;
        } else if (isNumberStart(c)) {
            std::size_t j = i;
            while (j < text.size() && isTokenChar(text[j]))
                ++j;
            const std::string token = text.substr(i, j - i);
            // Without its sign, -Infinity compares equal to Infinity. In {"a": -Infinity, "b": 2}
            // the first value becomes the mark and the 2 is copied as it stands.
            const std::string_view word =
                token[0] == '-' || token[0] == '+' ? std::string_view(token).substr(1) : token;
            if (word == "NaN" || word == "Infinity" || overflows(token)) {
                out += mark;
                marked = true;
            } else {
                out += token;
            }
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    if (!marked)
        return std::nullopt;
    return out;
}

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

// Two missing files are equal whatever the other fields hold. The inode tells a file renamed into
// place from the old one, and the change time catches a rewrite whose modification time was set
// back.
bool SettingsFile::Signature::operator==(const Signature& o) const
{
    if (exists != o.exists)
        return false;
    return !exists || (device == o.device && inode == o.inode && size == o.size &&
                       sameTime(modified, o.modified) && sameTime(changed, o.changed));
}

SettingsFile::SettingsFile(QString path, QString label, TrustCheck trust)
    : path_(std::move(path)), label_(std::move(label)), trust_(std::move(trust))
{
}

SettingsFile::Signature SettingsFile::signatureOf(const struct stat& st)
{
    Signature s;
    s.exists = true;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.modified = st.st_mtim;
    s.changed = st.st_ctim;
    return s;
}

// Costs one stat on each call and parses only after a change. The returned reference shows the
// cache itself, so a later load replaces what it refers to.
const nlohmann::json& SettingsFile::contents()
{
    struct stat st
    {
    };
    const Signature now =
        ::stat(QFile::encodeName(path_).constData(), &st) == 0 ? signatureOf(st) : Signature{};
    if (!loaded_ || !(now == signature_))
        load(now);
    return contents_;
}

std::optional<SettingsValue> SettingsFile::value(std::string_view key)
{
    const auto& members = contents();
    const auto it = members.find(std::string(key));
    if (it == members.end())
        return std::nullopt;
    return SettingsValues::decode(*it);
}

// The empty state is set up first, so each early return below reads as a file without settings.
// The signature is kept on failure as well, so a bad file is logged once and not tried again until
// it changes.
void SettingsFile::load(const Signature& seen)
{
    loaded_ = true;
    signature_ = seen;
    contents_ = nlohmann::json::object();
    broken_ = false;
    if (!seen.exists)
        return;

    const std::string where = path_.toStdString();
    const std::string prefix = label_.toStdString() + ": ";
    // Opened without waiting: a pipe at the path would otherwise block the first read of a
    // setting until someone wrote to it. Only a regular file is read.
    UniqueFd fd(::open(QFile::encodeName(path_).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st
    {
    };
    if (!fd || ::fstat(fd.get(), &st) != 0) {
        Log::error(prefix + "cannot open " + where + ": " + std::strerror(errno));
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        signature_ = signatureOf(st);
        Log::error(prefix + where + " is not a regular file; reading it as empty");
        return;
    }
    // What was read is what the signature must describe, even if the file changed after the
    // first look.
    signature_ = signatureOf(st);
    if (trust_ && !trust_(st)) {
        Log::error(prefix + where +
                   " is ignored: it must be owned by root and not writable by group or others");
        return;
    }
    std::string text;
    if (!readAll(fd.get(), text)) {
        Log::error(prefix + "cannot read " + where + ": " + std::strerror(errno));
        return;
    }
    // With exceptions turned off, a syntax error or a number out of range gives a discarded value.
    // Only then is the text scanned for non-finite numbers and parsed a second time.
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded()) {
        if (const auto marked = markNonFiniteNumbers(text)) {
            parsed = nlohmann::json::parse(*marked, nullptr, false);
            if (!parsed.is_discarded())
                Log::error(prefix + where +
                           " holds numbers that are not finite; they read as "
                           "missing and are dropped at the next save");
        }
    }
    if (parsed.is_discarded() || !parsed.is_object()) {
        // Set only for text that was read but is no JSON object, an empty file included. A file
        // that could not be opened, was not regular or failed the trust check is therefore not
        // moved aside by a save.
        broken_ = true;
        Log::error(prefix + where + " is not a valid settings file; reading it as empty");
        return;
    }
    contents_ = std::move(parsed);
}

// Tries path.broken, then path.broken-2 up to path.broken-100. Replace::never makes a taken name
// fail with file_exists, which leads to the next number, so earlier kept copies stay; another
// error ends the search, since a new name would not help.
bool SettingsFile::moveBrokenFileAside(const QString& path, const QString& label)
{
    const QByteArray from = QFile::encodeName(path);
    for (int n = 1; n <= 100; ++n) {
        const QString name =
            path + (n == 1 ? QStringLiteral(".broken") : QStringLiteral(".broken-%1").arg(n));
        try {
            moveIntoPlace(from.toStdString(), QFile::encodeName(name).toStdString(),
                          Replace::never);
            Log::error(label.toStdString() + ": the unreadable " + path.toStdString() +
                       " was kept as " + name.toStdString());
            return true;
        } catch (const std::system_error& failure) {
            if (failure.code() != std::errc::file_exists)
                break;
        }
    }
    return false;
}

// The flag left by the last load decides whether the file now on disk is kept under another name
// first.
bool SettingsFile::write(const nlohmann::json& object)
{
    const bool saved = save(path_, label_, object, broken_);
    // Read back at the next look: another process may have replaced the file right after us,
    // and a broken file may have been moved aside even when saving failed.
    loaded_ = false;
    return saved;
}

bool SettingsFile::save(const QString& path, const QString& label, const nlohmann::json& object,
                        bool brokenFirst)
{
    const std::string prefix = label.toStdString() + ": ";
    // This must come before the write, which would replace the only copy of the unreadable text.
    // If the move fails, nothing is saved.
    if (brokenFirst && !moveBrokenFileAside(path, label)) {
        Log::error(prefix + "not saving: the unreadable " + path.toStdString() +
                   " could not be moved aside");
        return false;
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        Log::error(prefix + "cannot create the folder " + folder.toStdString());
        return false;
    }
    // Values damaged in the file are not written back: JSON has no faithful form for them.
    nlohmann::json clean = object;
    // Erasing returns the iterator to the next member, so the loop steps forward itself only when
    // it keeps one. Only top-level members are tested, on a copy, and the caller's object stays as
    // it was.
    for (auto it = clean.begin(); it != clean.end();)
        it = SettingsValues::isDamaged(*it) ? clean.erase(it) : std::next(it);
    const std::string text = clean.dump(2) + "\n";
    try {
        // Only this user may read it: it holds the install id among other things.
        AtomicFile::write(QFile::encodeName(path).toStdString(), text, Replace::allowed, 0600);
    } catch (const std::system_error& failure) {
        Log::error(prefix + "cannot save " + path.toStdString() + ": " + failure.what());
        return false;
    }
    return true;
}

} // namespace zevrin
