/*
 * Carries out the file work for a recording and its side files, turning Qt paths into native bytes
 * for the system calls. Renaming and duplicating share one course: pair each existing side file
 * with its new path, handle the recording, whose exception ends the call, then handle the side
 * files one by one with system errors swallowed. Trashing returns a map from old to new place, and
 * that map is what putting back needs to reverse it.
 */
#include "Library/RecordingFiles.h"

#include "Core/Recording/TemporaryNames.h"
#include "Library/Library.h"
#include "Platform/FileSystem/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace zevrin {

namespace {

// Gives the bytes the file system calls expect; `qtPath` is the way back, and the two must be used
// as a pair for a name to survive the round trip.
std::string nativePath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QString qtPath(const std::filesystem::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

[[noreturn]] void failWith(int error, const QString& what)
{
    throw std::system_error(error, std::generic_category(), what.toStdString());
}

// Copies the bytes of `from` into the open file `to`: in the kernel where it can, else through
// a buffer.
void copyBytes(int from, int to, const QString& source)
{
    // The first refusal listed below switches to the buffer for the rest of the file. Both ways
    // move the descriptors' own positions, so the buffer loop goes on where the kernel stopped.
    bool kernel = true;
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = -1;
        if (kernel) {
            // Each call asks for at most 1 GiB and may copy less, so a file of 2.5 GiB takes at
            // least three calls, and one more that returns 0.
            n = ::copy_file_range(from, nullptr, to, nullptr, std::size_t{1} << 30, 0);
            if (n < 0 &&
                (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                kernel = false;
                continue;
            }
        } else {
            n = ::read(from, buffer, sizeof buffer);
            if (n > 0) {
                // A write may take only part of the buffer: if 40000 of 65536 bytes go out, the
                // next round starts at `buffer + 40000` with 25536 left.
                for (ssize_t done = 0; done < n;) {
                    const ssize_t w =
                        ::write(to, buffer + done, static_cast<std::size_t>(n - done));
                    if (w < 0 && errno == EINTR)
                        continue;
                    if (w < 0)
                        failWith(errno, QStringLiteral("copy of ") + source);
                    done += w;
                }
            }
        }
        // Zero means the end of the source in both modes; an empty file ends here at once.
        if (n == 0)
            return;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failWith(errno, QStringLiteral("copy of ") + source);
    }
}

// A whole copy of `from` at `to`, which must be free.
void copyFile(const QString& from, const QString& to)
{
    // `O_NONBLOCK` keeps the open from hanging on a pipe that has no writer. The type is then
    // checked on the open descriptor, so the file that was checked is the one that gets copied.
    const UniqueFd source = UniqueFd::open(nativePath(from), O_RDONLY | O_NONBLOCK);
    struct stat info
    {
    };
    if (::fstat(source.get(), &info) != 0)
        failWith(errno, from);
    if (!S_ISREG(info.st_mode))
        failWith(EINVAL, from);
    // The mask drops the file type and keeps the permission, set-id and sticky bits: mode 0100644
    // is passed on as 0644. If copying throws, `commit` is not reached.
    AtomicFile copy(nativePath(to), Replace::never, info.st_mode & 07777);
    copyBytes(source.get(), copy.fd(), from);
    copy.commit();
}

// Side files are best effort: one whose new name is taken, or that cannot be reached, stays
// where it is.
void eachSideFile(const std::vector<std::pair<QString, QString>>& pairs,
                  void (*step)(const QString&, const QString&))
{
    // The catch sits inside the loop, so one failure does not keep the next pair from its turn.
    // Exceptions other than `std::system_error` still leave the function.
    for (const auto& [from, to] : pairs) {
        try {
            step(from, to);
        } catch (const std::system_error&) {
        }
    }
}

} // namespace

RecordingFiles::RecordingFiles() : folders_(RecordingSideFiles::standard()) {}

QStringList RecordingFiles::sideFiles(const QString& video) const
{
    const std::filesystem::path v = nativePath(video);
    const std::string name = v.filename().string();
    return {
        qtPath(folders_.cleanFolder / RecordingSideFiles::cleanName(v)),
        qtPath(folders_.cleanFolder / RecordingSideFiles::camName(v)),
        qtPath(folders_.eventsFolder / PointerTrack::logName(name)),
        qtPath(folders_.eventsFolder / CameraTrack::logName(name)),
        qtPath(folders_.eventsFolder / RecEvents::logName(name)),
        qtPath(std::filesystem::path(v).replace_extension("srt")),
    };
}

QStringList RecordingFiles::companions(const QString& video) const
{
    if (!Library::hasSideFiles(video))
        return {};
    QStringList out;
    for (const QString& side : sideFiles(video))
        if (exists(side))
            out.append(side);
    return out;
}

bool RecordingFiles::nameTaken(const QString& path) const
{
    // The library does the judging and gets the disk through three functions. Hidden and system
    // entries are listed too, since Qt leaves out dangling links without `QDir::System`.
    return Library::nameTaken(
        path, exists, [this](const QString& p) { return sideFiles(p); },
        [](const QString& folder) {
            return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                              QDir::NoDotAndDotDot,
                                          QDir::NoSort);
        });
}

bool RecordingFiles::exists(const QString& path)
{
    struct stat info
    {
    };
    // `lstat` looks at the link itself. Any failure, including a folder that may not be searched,
    // counts as absent.
    return ::lstat(nativePath(path).c_str(), &info) == 0;
}

bool RecordingFiles::sameFile(const QString& a, const QString& b)
{
    struct stat x
    {
    };
    struct stat y
    {
    };
    // `stat` follows links, so a link and its target are the same file. Inode numbers are unique
    // only within one file system, hence the device check; a path that cannot be reached makes the
    // answer false.
    return ::stat(nativePath(a).c_str(), &x) == 0 && ::stat(nativePath(b).c_str(), &y) == 0 &&
           x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

void RecordingFiles::move(const QString& from, const QString& to)
{
    // Taken for "Take.mov" to "take.mov", but not for two identical paths, which go to the plain
    // move below. The temporary name lies in the source's own folder.
    if (from != to && from.toLower() == to.toLower()) {
        const QFileInfo source(from);
        const QString temporary =
            source.path() + QLatin1Char('/') +
            QString::fromStdString(TemporaryNames::renaming(source.fileName().toStdString()));
        moveIntoPlace(nativePath(from), nativePath(temporary), Replace::never);
        try {
            moveIntoPlace(nativePath(temporary), nativePath(to), Replace::never);
        } catch (...) {
            // The way back is tried once, and its own failure is swallowed so that the caller gets
            // the error of the second step.
            try {
                moveIntoPlace(nativePath(temporary), nativePath(from), Replace::never);
            } catch (...) {
                // The launch sweep puts it back.
            }
            throw;
        }
        return;
    }
    moveIntoPlace(nativePath(from), nativePath(to), Replace::never);
}

std::vector<std::pair<QString, QString>> RecordingFiles::sideNames(const QString& video,
                                                                   const QString& target) const
{
    const QFileInfo v(video);
    const QFileInfo t(target);
    const QString oldBase = Library::Item{video, {}, 0}.name();
    const QString newBase = Library::Item{target, {}, 0}.name();
    std::vector<std::pair<QString, QString>> pairs;
    for (const QString& side : companions(video)) {
        const QFileInfo c(side);
        const QString name = c.fileName();
        QString newName;
        // A side file named just like the recording takes the target's whole file name; others
        // swap only the base. From "Take.mov" to "Talk.mov", a clean copy "Take.mov" becomes
        // "Talk.mov", and "Take.pointer.json" keeps its tail ".pointer.json" behind the new base.
        // The folder stays the side file's own.
        if (name.startsWith(v.fileName()))
            newName = t.fileName() + name.mid(v.fileName().size());
        else
            newName = newBase + name.mid(oldBase.size());
        pairs.emplace_back(side, c.path() + QLatin1Char('/') + newName);
    }
    return pairs;
}

void RecordingFiles::rename(const QString& video, const QString& target) const
{
    const auto pairs = sideNames(video, target);
    // Once this has succeeded it stands: a side file that fails afterwards does not undo the
    // recording's new name.
    move(video, target);
    eachSideFile(pairs, move);
}

void RecordingFiles::duplicate(const QString& video, const QString& copy) const
{
    const auto pairs = sideNames(video, copy);
    copyFile(video, copy);
    eachSideFile(pairs, copyFile);
}

TrashMap RecordingFiles::toTrash(const QStringList& paths)
{
    // The home trash lives in the data folder; without that folder Qt would take a trash path
    // relative to the working folder and fill it with "files" and "info".
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !QDir().mkpath(data))
        return {};
    TrashMap moved;
    for (const QString& path : paths) {
        QString inTrash;
        if (QFile::moveToTrash(path, &inTrash))
            moved.insert(path, inTrash);
    }
    return moved;
}

void RecordingFiles::putBack(const TrashMap& moved)
{
    for (auto it = moved.begin(); it != moved.end(); ++it) {
        // An occupied former place leaves both the trashed file and its note in the trash.
        if (exists(it.key()))
            continue;
        try {
            moveIntoPlace(nativePath(it.value()), nativePath(it.key()), Replace::never);
        } catch (const std::system_error&) {
            continue;
        }
        // The trash keeps a note per file in "info" beside "files"; without it the file
        // manager would list a file that is no longer there.
        const QFileInfo trashed(it.value());
        QDir files = trashed.dir();
        // `cdUp` turns "Trash/files" into "Trash", so for "Trash/files/Take.mov" the note removed
        // is "Trash/info/Take.mov.trashinfo". With any other parent folder name no note is
        // touched.
        if (files.dirName() == QLatin1String("files") && files.cdUp())
            QFile::remove(files.filePath(QStringLiteral("info/") + trashed.fileName() +
                                         QStringLiteral(".trashinfo")));
    }
}

} // namespace zevrin
