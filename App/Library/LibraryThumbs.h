#pragma once
// The preview picture, running time and picture size of each recording card, loaded in the
// background at most two files at a time and kept as long as the window lives.
//
// A file is known by its key: path, date and size. A file replaced by another gets a new key
// and a fresh load; the old entry stays. Every finished load is kept, also one that found no
// picture, so a damaged file is read once and its card shows what little there is.
//
// Asking never loads: `info` answers from the cache or queues the file (once) and answers
// nothing. The grid asks while it paints, so painting never waits for a file. Loads wait in
// the order they were asked for; two run at once, each as a task off the main thread that
// touches none of the fields and hands its result back through the main thread.
//
// Pictures are at most 640 by 400 pixels: a thousand cards keep about a gigabyte at most, and
// in practice far less (cards are 16:10 and the grab is scaled to fit).
//
// Main thread only (the loads run elsewhere and touch nothing here).

#include "Library/Library.h"

#include <QImage>
#include <QObject>
#include <QSizeF>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace zevrin {

class LibraryThumbs : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxRunning = 2;
    static constexpr int maxPictureWidth = 640;
    static constexpr int maxPictureHeight = 400;

    struct Info
    {
        QImage image; // null when none could be made
        double seconds = 0;
        QSizeF size; // pixels; empty when it cannot be read
    };

    // One load, run off the main thread.
    using Loader = std::function<Info(const QString& path, bool isGif)>;
    // Starts work off the main thread; tests collect it and run it when they choose.
    using Starter = std::function<void(std::function<void()> work)>;

    explicit LibraryThumbs(QObject* parent = nullptr);
    LibraryThumbs(Loader loader, Starter starter, QObject* parent = nullptr);

    // The facts of `item`, or nothing yet (the first ask queues a load).
    std::optional<Info> info(const Library::Item& item);

    // Called on the main thread after each finished load.
    std::function<void()> onLoad;

    static QString key(const Library::Item& item);
    static Info gifInfo(const QString& path);
    static Info videoInfo(const QString& path);
    // gifInfo or videoInfo.
    static Info load(const QString& path, bool isGif);
    // Starts work on the global pool.
    static void startOnPool(std::function<void()> work);

    std::size_t runningCount() const { return running_.size(); }
    std::size_t waitingCount() const { return waiting_.size(); }
    std::size_t doneCount() const { return done_.size(); }

private:
    struct Waiting
    {
        QString key;
        QString path;
        bool isGif = false;
    };
    void startNext();

    Loader loader_;
    Starter starter_;
    std::map<QString, Info> done_;
    std::set<QString> running_;
    std::deque<Waiting> waiting_;
};

} // namespace zevrin
