#pragma once
// A recording together with its side files, moved, copied and trashed as one.
//
// The side files of "B.ext", in this order: the copy without the pointer "B.mov" and the
// webcam movie "B.cam.mov" in the clean-copy folder; the pointer track, the camera track and
// the event log ("B.pointer.json", "B.camera.json", "B.json") in the event-log folder; the
// captions "B.srt" beside the recording. A GIF has none.
//
// Every move goes through the one no-replace move of the file layer, so nothing a user owns is
// ever overwritten: a rename onto a name that appeared meanwhile fails for the recording and is
// skipped for a side file. A change of letter case passes through the hidden name
// ".renaming-" + UUID + "-" + old name (the launch sweep puts such a file back), because a
// case-insensitive disk cannot do it in one step. Copies are written under a hidden name and
// moved into place whole, so a full disk never leaves half a copy under the new name.
//
// The recording itself decides: its failure is thrown (std::system_error) and nothing else
// happens; side files are best effort.
//
// Main thread (synchronous file calls).

#include "Editor/RecordingSideFiles.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

namespace zevrin {

// Former path → path in the trash, for what was moved.
using TrashMap = QMap<QString, QString>;

class RecordingFiles
{
public:
    // The user's folders.
    RecordingFiles();
    explicit RecordingFiles(RecordingSideFiles folders) : folders_(std::move(folders)) {}

    // The six side-file paths of `video`, whether they exist or not.
    QStringList sideFiles(const QString& video) const;
    // Those side files that exist; none for a GIF.
    QStringList companions(const QString& video) const;
    // Whether a new recording at `path` would clash with anything (see `Library::nameTaken`).
    bool nameTaken(const QString& path) const;

    void rename(const QString& video, const QString& target) const;
    void duplicate(const QString& video, const QString& copy) const;

    // Moves the files to the desktop's trash; what could not be moved is missing from the map.
    // Tests replace it.
    std::function<TrashMap(const QStringList& paths)> trash = toTrash;
    // Moves every trashed file whose former place is free back there and removes its entry in
    // the trash's list; failures are skipped.
    static void putBack(const TrashMap& moved);

    // A file or a link (even a dangling one) at `path`: what a no-replace move would refuse.
    static bool exists(const QString& path);
    static bool sameFile(const QString& a, const QString& b);
    // Moves one file without replacing anything (see the top of this file).
    static void move(const QString& from, const QString& to);

    static TrashMap toTrash(const QStringList& paths);

    const RecordingSideFiles& folders() const { return folders_; }

private:
    // (side file, its new path) for each companion of `video`, renamed after `target`.
    std::vector<std::pair<QString, QString>> sideNames(const QString& video,
                                                       const QString& target) const;

    RecordingSideFiles folders_;
};

} // namespace zevrin
