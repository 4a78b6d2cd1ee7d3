#pragma once
// The preview picture, running time and picture size of each recording card, loaded in the
// background at most two files at a time.
//
// A file is known by its key: path, date and size. A file replaced by another gets a new key
// and a fresh load; the old entry stays. The facts of every finished load are kept for as long
// as the window lives, also of one that found no picture, so a damaged file is read once and
// its card shows what little there is.
//
// Pictures are another matter: each is up to 640 by 400 pixels, about a megabyte, so keeping
// all of them made a folder of a thousand recordings hold a gigabyte once scrolled through.
// They live in a cache bounded in bytes that lets the picture asked for longest ago go first;
// the bound holds far more cards than a window shows at once, so what is on screen and a
// margin around it stay. A picture asked for in the latest pass never goes, so a window that
// shows more cards than the bound holds goes over it rather than loading the same cards for
// ever. A card whose picture went is loaded again when it is asked for again (its time and
// size still show meanwhile).
//
// Asking never loads: `info` answers from the cache or queues the file (once) and answers
// nothing. The grid asks while it paints, so painting never waits for a file. What it asks for
// in its latest pass (`newPass`: the cards on screen, then those just around them) is loaded
// before anything asked earlier, in the order asked; a fast scroll leaves a trail of requests
// for cards long gone, so the queue keeps only the newest `maxWaiting` and drops the oldest:
// the cards the person stops at fill first. Two loads run at once, each as a task off the main
// thread that touches none of the fields and hands its result back through the main thread.
// The tasks run on a queue of this object's own: a window closed during a load waits for it
// and drops nothing else, so no file is read for a window that is gone.
//
// Main thread only (the loads run elsewhere and touch nothing here).

#include "Library/Library.h"
#include "Platform/Runtime/Dispatch.h"

#include <QImage>
#include <QObject>
#include <QSizeF>

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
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
    // About a hundred full-size pictures: several screens of cards on a large window.
    static constexpr qint64 pictureBudgetBytes = 96LL * 1024 * 1024;
    // Requests beyond this many are cards scrolled past long ago.
    static constexpr std::size_t maxWaiting = 64;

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
    // Without a starter, the loads run on the object's own queue.
    explicit LibraryThumbs(Loader loader, Starter starter = {}, QObject* parent = nullptr,
                           qint64 budgetBytes = pictureBudgetBytes);

    // The facts of `item`, or nothing yet (the first ask queues a load). The facts come
    // without a picture while a picture that left the cache is loaded again.
    std::optional<Info> info(const Library::Item& item);
    // Starts a new round of asking: what is asked from now on comes before anything asked
    // earlier that still waits.
    void newPass() { ++pass_; }

    // Called on the main thread after each finished load.
    std::function<void()> onLoad;

    static QString key(const Library::Item& item);
    static Info gifInfo(const QString& path);
    static Info videoInfo(const QString& path);
    // gifInfo or videoInfo.
    static Info load(const QString& path, bool isGif);

    std::size_t runningCount() const { return running_.size(); }
    std::size_t waitingCount() const { return waiting_.size(); }
    std::size_t doneCount() const { return done_.size(); }
    std::size_t pictureCount() const { return pictures_.size(); }
    // How many full-size pictures the bound holds: the grid asks for no more cards around the
    // screen than that, so what it asks for in one pass fits.
    std::size_t room() const
    {
        return static_cast<std::size_t>(budgetBytes_ / (maxPictureWidth * maxPictureHeight * 4));
    }
    qint64 pictureBytes() const { return pictureBytes_; }

private:
    struct Waiting
    {
        QString key;
        QString path;
        bool isGif = false;
        std::uint64_t pass = 0;
    };
    struct Facts
    {
        Info info; // without its picture, which lives in pictures_
        bool hadPicture = false;
    };
    struct Picture
    {
        QImage image;
        std::list<QString>::iterator place; // in recent_
        std::uint64_t pass = 0;             // the last pass that asked for it
    };
    void ask(const QString& key, const Library::Item& item);
    void startNext();
    void keep(const QString& key, QImage image);

    Loader loader_;
    Starter starter_;
    qint64 budgetBytes_;
    std::map<QString, Facts> done_;
    std::set<QString> running_;
    std::deque<Waiting> waiting_;
    std::uint64_t pass_ = 0;
    // The pictures, and their keys from the one asked for last to the one asked for first.
    std::map<QString, Picture> pictures_;
    std::list<QString> recent_;
    qint64 pictureBytes_ = 0;
    // Last, so that the loads are over before anything else goes.
    Dispatch::WorkQueue queue_{maxRunning};
};

} // namespace zevrin
