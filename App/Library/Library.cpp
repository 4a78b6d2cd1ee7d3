/*
 * Holds the rules of the recordings library: which files of a folder are listed and how they are
 * sorted, searched and grouped by day, which names a rename or a copy may take, and how length and
 * size are shown. `list` reads the folder, and `filter` and `groups` work on its result and keep
 * its order. The naming functions change nothing on disk: they return a path or a verdict, and ask
 * about existing files through callbacks from the caller. They share the splitting helpers below,
 * so base and extension are cut at the same dot throughout.
 */
#include "Library/Library.h"

#include "Core/Recording/RecordingNames.h"
#include "Foundation/Localization/L10n.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace zevrin::Library {

namespace {

QString extensionOf(const QString& fileName)
{
    // A dot in first place starts a hidden name, not an extension: ".gif" has none, while
    // "a.b.mp4" gives "mp4".
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? fileName.mid(dot + 1) : QString();
}

QString baseOf(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? fileName.left(dot) : fileName;
}

QString folderOf(const QString& path)
{
    return QFileInfo(path).path();
}

QString fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

QString joined(const QString& folder, const QString& name)
{
    return folder + QLatin1Char('/') + name;
}

QString withExtension(const QString& base, const QString& extension)
{
    return extension.isEmpty() ? base : base + QLatin1Char('.') + extension;
}

// Lower case without accents: "Démo" and "DEMO" both become "demo".
QString folded(const QString& text)
{
    // Decomposition splits "é" into "e" and a combining accent, which the loop then drops. Without
    // it the accented letter is one character and would be kept.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c);
    return out.toCaseFolded();
}

bool isLineBreak(char32_t c)
{
    // Line feed, vertical tab, form feed and carriage return, then next line, line separator and
    // paragraph separator.
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

} // namespace

QString Item::fileName() const
{
    return fileNameOf(path);
}

QString Item::name() const
{
    return baseOf(fileName());
}

bool Item::isGif() const
{
    return extensionOf(fileName()).toLower() == QLatin1String("gif");
}

bool Item::isEdited() const
{
    const QString n = name();
    // The mark counts at the end or before a space, so "Demo_edited" and "Demo_edited 2" match but
    // "Demo_editedby" does not.
    for (const QLatin1String ending : {QLatin1String("_edited"), QLatin1String("_trimmed")})
        if (n.endsWith(ending) || n.contains(ending + QLatin1Char(' ')))
            return true;
    return false;
}

std::vector<Item> list(const QString& folder)
{
    QDir dir(folder);
    // Links are left out like folders: a name in the folder must not lead the window (and
    // the thumbnail reader) to a device or a file elsewhere.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::NoSort);
    std::vector<Item> items;
    items.reserve(static_cast<std::size_t>(entries.size()));
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (name.startsWith(QLatin1Char('.')) || !entry.isFile() || entry.isSymLink())
            continue;
        if (!RecordingNames::isVideoType(extensionOf(name).toStdString()))
            continue;
        // The modification date first: copies, backups and file managers keep it, and not
        // every file system records a creation date at all.
        QDateTime date = entry.lastModified();
        if (!date.isValid())
            date = entry.birthTime();
        // With no date at all the file gets one far in the past, which puts it at the end of the
        // newest-first order.
        if (!date.isValid())
            date = QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::min() / 2);
        items.push_back(Item{entry.filePath(), date, std::max<std::int64_t>(entry.size(), 0)});
    }
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.date != b.date)
            return a.date > b.date;
        // Equal dates fall back to the name, descending, so the order does not depend on how the
        // folder was read. This is a plain text comparison: "Clip 9" comes before "Clip 10".
        return a.fileName() > b.fileName();
    });
    return items;
}

std::vector<Item> filter(const std::vector<Item>& items, const QString& text)
{
    // Each word must occur somewhere in the name, in any order and also inside a longer word: "2
    // dem" finds "Démo 12". The extension is not searched, and a blank text keeps all items.
    const QStringList words =
        folded(text).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return items;
    std::vector<Item> kept;
    for (const Item& item : items) {
        const QString name = folded(item.name());
        if (std::all_of(words.begin(), words.end(),
                        [&](const QString& word) { return name.contains(word); }))
            kept.push_back(item);
    }
    return kept;
}

// Compares an item with the last group only, so the items must come sorted by date; unsorted input
// would give the same day several groups.
std::vector<Group> groups(const std::vector<Item>& items, const QDateTime& now)
{
    const QDate today = now.toLocalTime().date();
    // Calendar days in local time, not spans of 24 hours: at 00:10, a recording from 23:50 already
    // belongs to yesterday.
    const QDate yesterday = today.addDays(-1);
    std::vector<Group> out;
    for (const Item& item : items) {
        const QDate date = item.date.toLocalTime().date();
        const Day day = date == today       ? Day::today()
                        : date == yesterday ? Day::yesterday()
                                            : Day::on(date);
        if (!out.empty() && out.back().day == day)
            out.back().items.push_back(item);
        else
            out.push_back(Group{day, {item}});
    }
    return out;
}

// Cuts text to both limits without splitting a visible character, such as a letter with its
// combining accent. With 5 characters and 4 bytes allowed, "aéé" becomes "aé": 1 and 3 UTF-8 bytes
// fit, 5 do not. The result is empty when even the first character is too large.
QString capped(const QString& text, int maxCharacters, int maxBytes)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    int characters = 0;
    while (characters < maxCharacters) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        if (QStringView(text).left(next).toUtf8().size() > maxBytes)
            break;
        end = next;
        ++characters;
    }
    return text.left(end);
}

std::optional<QString> cleanName(const QString& typed)
{
    QString name = typed.trimmed();
    // A slash would make the name point into another folder. Since this runs before the dots are
    // removed, "../x" becomes "..-x" and then "-x".
    name.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char(':'), QLatin1Char('-'));
    qsizetype dots = 0;
    while (dots < name.size() && name[dots] == QLatin1Char('.'))
        ++dots;
    // `list` skips names that begin with a dot, so a recording named that way would vanish from
    // the library.
    name.remove(0, dots);
    QString kept;
    kept.reserve(name.size());
    // Goes by code points, so characters outside the 16-bit range, such as emoji, are not torn
    // into surrogate halves.
    for (const char32_t c : name.toUcs4())
        if (c != 0 && !isLineBreak(c))
            kept.append(QString::fromUcs4(&c, 1));
    kept = capped(kept, maxNameCharacters, maxNameBytes);
    // Nothing usable was typed, for example just spaces or dots.
    if (kept.isEmpty())
        return std::nullopt;
    return kept;
}

bool nameTaken(const QString& path, const Exists& exists, const SideFiles& sideFiles,
               const NamesIn& namesIn)
{
    // The two converters use Qt's file name encoding in both directions, so the callbacks and the
    // shared check speak of the same file.
    const auto native = [](const QString& p) {
        return std::filesystem::path(QFile::encodeName(p).toStdString());
    };
    const auto qt = [](const std::filesystem::path& p) {
        return QFile::decodeName(QByteArray::fromStdString(p.string()));
    };
    std::vector<std::filesystem::path> sides;
    for (const QString& side : sideFiles(path))
        sides.push_back(native(side));
    // Stays empty when the caller gave no `namesIn`, which passes that absence on to the shared
    // check.
    RecordingNames::NamesIn names;
    if (namesIn)
        names = [&](const std::filesystem::path& folder) {
            std::vector<std::string> out;
            for (const QString& entry : namesIn(qt(folder)))
                out.push_back(QFile::encodeName(entry).toStdString());
            return out;
        };
    return RecordingNames::nameTaken(
        native(path), [&](const std::filesystem::path& p) { return exists(qt(p)); }, sides, names);
}

// Gives the path to rename to, or nothing when the cleaned name is empty, unchanged or taken. The
// old extension is always kept: typing "b.mov" for "a.mp4" gives "b.mov.mp4".
std::optional<QString> renamed(const QString& path, const QString& typed, const Exists& exists,
                               const SameFile& sameFile)
{
    const std::optional<QString> name = cleanName(typed);
    if (!name)
        return std::nullopt;
    const QString fileName = fileNameOf(path);
    const QString newName = withExtension(*name, extensionOf(fileName));
    if (newName == fileName)
        return std::nullopt;
    const QString target = joined(folderOf(path), newName);
    if (newName.toLower() == fileName.toLower()) {
        // A change of letter case: on a case-insensitive disk the file itself answers for the
        // target; on ours a different file of that spelling may exist and must not be lost.
        if (!exists(target) || sameFile(path, target))
            return target;
        return std::nullopt;
    }
    if (exists(target))
        return std::nullopt;
    return target;
}

// Finds a free name for a copy. An earlier copy ending is removed first, so that endings do not
// pile up: with the word "copy", both "Demo.mp4" and "Demo copy 3.mp4" lead to "Demo copy.mp4",
// then "Demo copy 2.mp4" and so on.
QString duplicateName(const QString& path, const QString& word, const Exists& exists)
{
    const QString fileName = fileNameOf(path);
    const QString base = baseOf(fileName);
    const QString extension = extensionOf(fileName);
    const QString ending = QLatin1Char(' ') + word;
    QString root = base;
    if (base.endsWith(ending)) {
        root = base.left(base.size() - ending.size());
    } else if (const qsizetype at = base.lastIndexOf(ending + QLatin1Char(' ')); at >= 0) {
        static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
        // What follows the ending must be a whole number. In "Demo copy 3" the ending is found at
        // 4 and is 5 long, so the text from 10 on, "3", is tested and the root is "Demo"; "Demo
        // copy of talk" stays whole.
        if (wholeNumber.match(base.mid(at + ending.size() + 1)).hasMatch())
            root = base.left(at);
    }
    // A long name from elsewhere is shortened so that the copy and its side files still fit.
    root = capped(root, maxNameCharacters, maxNameBytes);
    const QString folder = folderOf(path);
    QString candidate = joined(folder, withExtension(root + ending, extension));
    // Numbering starts at 2 because the name without a number is the first copy. The loop ends
    // when `exists` says no.
    for (long n = 2; exists(candidate); ++n)
        candidate =
            joined(folder,
                   withExtension(root + ending + QLatin1Char(' ') + QString::number(n), extension));
    return candidate;
}

QString length(double seconds)
{
    const double rounded = std::round(seconds);
    // Negative values and NaN fail the comparison and show as "0:00".
    const long long total = rounded > 0 ? static_cast<long long>(rounded) : 0;
    const long long h = total / 3600;
    const long long m = total / 60 % 60;
    const long long s = total % 60;
    // Rounding comes before the split, so 59.6 seconds show as "1:00" and never as "0:60". From an
    // hour on the minutes get two digits: 3661 gives "1:01:01".
    if (total >= 3600)
        return QString::asprintf("%lld:%02lld:%02lld", h, m, s);
    return QString::asprintf("%lld:%02lld", total / 60, s);
}

QString size(std::int64_t bytes)
{
    const std::int64_t value = std::max<std::int64_t>(bytes, 0);
    // Larger units get more decimals: none below a million bytes, one below a thousand million,
    // two from there on. So 1,500,000 shows one decimal and 2,350,000,000 shows two.
    const int decimals = value < 1000 * 1000 ? 0 : value < 1000LL * 1000 * 1000 ? 1 : 2;
    return L10n::locale().formattedDataSize(value, decimals, QLocale::DataSizeSIFormat);
}

bool hasSideFiles(const QString& path)
{
    // Goes by the extension alone, whatever its case: "A.GIF" has none, while a name without an
    // extension counts as having them.
    return extensionOf(fileNameOf(path)).toLower() != QLatin1String("gif");
}

} // namespace zevrin::Library
