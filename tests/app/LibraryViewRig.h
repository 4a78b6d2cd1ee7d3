#pragma once
// A Recordings view over a temporary recordings folder and side-file folders, with the
// desktop's open and reveal, the beep, the toast and the clock replaced by ones the test reads
// and drives.

#include "Foundation/Panels/Toast.h"
#include "Library/LibraryView.h"
#include "Platform/Runtime/Clock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace zevrin::test {

struct LibraryViewRig
{
    QTemporaryDir root;
    QString videos = root.filePath("Videos/Zevrin");
    QString events = root.filePath("data/Zevrin/rec-events");
    QString clean = root.filePath("data/Zevrin/rec-clean");
    ManualClock clock;
    Toast toast{clock};
    QStringList opened;
    QStringList revealed;
    QStringList edited;
    int beeps = 0;
    std::unique_ptr<LibraryView> view;

    LibraryViewRig()
    {
        QDir().mkpath(videos);
        QDir().mkpath(events);
        QDir().mkpath(clean);
    }

    LibraryEnvironment environment()
    {
        LibraryEnvironment env;
        env.actions.open = [this](const QString& p) { opened.append(p); };
        env.actions.reveal = [this](const QString& p) { revealed.append(p); };
        env.files = RecordingFiles(RecordingSideFiles{QFile::encodeName(events).toStdString(),
                                                      QFile::encodeName(clean).toStdString()});
        env.clock = &clock;
        env.toast = &toast;
        env.beep = [this] { ++beeps; };
        return env;
    }

    LibraryView& open(int width = 960, int height = 660)
    {
        view = std::make_unique<LibraryView>(videos, environment());
        view->resize(width, height);
        view->onEdit = [this](const QString& p) { edited.append(p); };
        return *view;
    }

    QString video(const QString& name) const { return videos + "/" + name; }

    // A file with the given modification time (now when invalid).
    static void write(const QString& path, const QByteArray& bytes = "movie",
                      const QDateTime& modified = {})
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(bytes);
        // Written out first: the buffered bytes would otherwise reach the file when it closes,
        // after the time was set, and the write would make the file new again.
        file.flush();
        if (modified.isValid())
            file.setFileTime(modified, QFileDevice::FileModificationTime);
    }
};

} // namespace zevrin::test
