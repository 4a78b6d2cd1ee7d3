#pragma once
// The rules of the recordings folder, which is the library's only store: there is no index
// file. What a listed recording is, which files are listed and in which order, the search, the
// day groups, and the name rules behind rename and duplicate. Everything here is a pure rule
// over values, except `list`, which reads the folder; every existence test is a callback the
// caller passes in, so the rules can be tried on made-up folders.
//
// Names on Linux are case-sensitive and limited in bytes, not characters. So a typed name is
// cut at 200 user-perceived characters and also at `maxNameBytes` of UTF-8, never inside a
// character: the longest side file of a name, and the hidden name a case-only rename passes
// through, must still fit the file system's 255 bytes. "Taken" compares base names the way the
// file system does and extensions case-insensitively, so a "Demo.MP4" takes "Demo.mov" too.
//
// Any thread.

#include <QDate>
#include <QDateTime>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zevrin::Library {

// Typed names keep at most this many user-perceived characters...
inline constexpr int maxNameCharacters = 200;
// ...and at most this many bytes of UTF-8. A name of this size still leaves room on a
// 255-byte file system for ".renaming-" + UUID + "-" (47 bytes), a side-file ending such as
// ".pointer.json" (13) and a duplicate's " copy 12" in any of our languages.
inline constexpr int maxNameBytes = 150;

struct Item
{
    QString path;         // the recording file
    QDateTime date;       // modification date, else creation date, else the distant past
    std::int64_t bytes{}; // 0 when the size cannot be read

    bool operator==(const Item&) const = default;

    QString fileName() const;
    // The file name without its extension.
    QString name() const;
    bool isGif() const;
    // "_edited" or "_trimmed" at the end of the name or followed by a blank (case-sensitive).
    bool isEdited() const;
};

struct Day
{
    enum class Kind { date, today, yesterday };
    Kind kind = Kind::date;
    QDate date; // only for `Kind::date`

    static Day today() { return {Kind::today, {}}; }
    static Day yesterday() { return {Kind::yesterday, {}}; }
    static Day on(QDate date) { return {Kind::date, date}; }
    bool operator==(const Day&) const = default;
};

struct Group
{
    Day day;
    std::vector<Item> items;
};

using Exists = std::function<bool(const QString& path)>;
using SideFiles = std::function<QStringList(const QString& path)>;
// The names of the entries of a folder (empty when it cannot be read).
using NamesIn = std::function<QStringList(const QString& folder)>;
// Whether two paths name the same file (a case-insensitive disk answers yes for "A" and "a").
using SameFile = std::function<bool(const QString& a, const QString& b)>;

// The recordings of `folder`: regular files (not links, not hidden) with a listed extension,
// newest first; equal dates by file name, descending. An unreadable folder lists nothing.
std::vector<Item> list(const QString& folder);

// The items whose name holds every word of `text`, ignoring case and accents.
std::vector<Item> filter(const std::vector<Item>& items, const QString& text);

// Neighbouring items of the same day joined, in the given order; days in local time.
std::vector<Group> groups(const std::vector<Item>& items, const QDateTime& now);

// A typed name made usable as a file name, or nothing when nothing usable is left.
std::optional<QString> cleanName(const QString& typed);
// `text` cut at a character boundary so that it keeps at most `maxCharacters` user-perceived
// characters and `maxBytes` bytes of UTF-8.
QString capped(const QString& text, int maxCharacters, int maxBytes);

// Whether a new recording at `path` would clash with a file, a listed file of the same base
// name with any listed extension (in any case) or a side file of that base name: the rule of
// `RecordingNames::nameTaken`, which the editor's save follows too.
bool nameTaken(const QString& path, const Exists& exists, const SideFiles& sideFiles,
               const NamesIn& namesIn);

// The target of renaming `path` to the typed text, or nothing (no usable name, no change, or
// taken). A change of letter case only is allowed when the target does not exist or is the
// file itself.
std::optional<QString> renamed(const QString& path, const QString& typed, const Exists& exists,
                               const SameFile& sameFile);

// A free path for a copy of `path`: "Demo copy.mp4", "Demo copy 2.mp4", ...
QString duplicateName(const QString& path, const QString& word, const Exists& exists);

// "0:07", "59:59", "1:02:05".
QString length(double seconds);
// The byte count for people, in decimal units and the user-interface language.
QString size(std::int64_t bytes);

// False for a GIF (in any case); only movies have side files.
bool hasSideFiles(const QString& path);

} // namespace zevrin::Library
