/*
 * Turns recording files into preview facts in the background and answers lookups from memory. A
 * lookup in `info` misses into `ask`, which queues the file; `startNext` picks from the queue,
 * runs the loader through the starter and hands the result to the main thread, where the facts are
 * stored, `keep` caches the picture and the next load starts. A key moves from `waiting_` to
 * `running_` to `done_`, while `pictures_` and `recent_` describe the same set of pictures and
 * must change together with `pictureBytes_`.
 */
#include "Library/LibraryThumbs.h"

#include "Platform/Media/FrameGrabber.h"
#include "Platform/Media/GifReader.h"
#include "Platform/Media/MediaProbe.h"
#include "Platform/Media/TrackDecoder.h"
#include "Platform/Runtime/Dispatch.h"

#include <QFile>
#include <QPointer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace zevrin {

namespace {

// Opening a pipe or a device for reading could wait for ever; only regular files are read.
bool isRegularFile(const QString& path)
{
    struct stat info
    {
    };
    // `stat` follows links, so a link to a regular file passes; a path that cannot be examined
    // counts as not regular.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

LibraryThumbs::LibraryThumbs(QObject* parent) : LibraryThumbs(load, {}, parent) {}

LibraryThumbs::LibraryThumbs(Loader loader, Starter starter, QObject* parent, qint64 budgetBytes)
    : QObject(parent), loader_(std::move(loader)), starter_(std::move(starter)),
      budgetBytes_(budgetBytes)
{
    // The default starter uses `queue_`, which is already built here because members are
    // initialised before the constructor body runs.
    if (!starter_)
        starter_ = [this](std::function<void()> work) { queue_.async(std::move(work)); };
}

// The date enters the key as seconds in shortest fixed notation, so 1500 ms gives "1.5". Whole
// seconds get a ".0": a 10-byte file dated 2000 ms becomes "path|2.0|10".
QString LibraryThumbs::key(const Library::Item& item)
{
    const double seconds = static_cast<double>(item.date.toMSecsSinceEpoch()) / 1000.0;
    std::array<char, 64> text{};
    const auto [end, error] =
        std::to_chars(text.data(), text.data() + text.size(), seconds, std::chars_format::fixed);
    std::string number(text.data(), error == std::errc() ? end : text.data());
    if (number.find('.') == std::string::npos)
        number += ".0";
    return item.path + QLatin1Char('|') + QString::fromStdString(number) + QLatin1Char('|') +
           QString::number(item.bytes);
}

std::optional<LibraryThumbs::Info> LibraryThumbs::info(const Library::Item& item)
{
    const QString k = key(item);
    const auto found = done_.find(k);
    if (found == done_.end()) {
        ask(k, item);
        return std::nullopt;
    }
    Info info = found->second.info;
    if (const auto picture = pictures_.find(k); picture != pictures_.end()) {
        // `splice` moves the list node itself, so the iterator stored in `place` stays valid.
        // Stamping the pass shields the picture from eviction until a newer pass begins.
        recent_.splice(recent_.begin(), recent_, picture->second.place);
        picture->second.pass = pass_;
        info.image = picture->second.image;
    } else if (found->second.hadPicture) {
        // Only a picture that was dropped is loaded again. A load that found none left
        // `hadPicture` false, so its file is not queued on each paint.
        ask(k, item);
    }
    return info;
}

void LibraryThumbs::ask(const QString& key, const Library::Item& item)
{
    if (running_.count(key) != 0)
        return;
    for (auto w = waiting_.begin(); w != waiting_.end(); ++w)
        if (w->key == key) {
            // Asked again in a newer pass: it now waits in that pass's order.
            if (w->pass != pass_) {
                waiting_.erase(w);
                break;
            }
            return;
        }
    waiting_.push_back(Waiting{key, item.path, item.isGif(), pass_});
    while (waiting_.size() > maxWaiting) {
        // The first of the oldest round of asking goes.
        auto oldest = waiting_.begin();
        for (auto w = waiting_.begin(); w != waiting_.end(); ++w)
            if (w->pass < oldest->pass)
                oldest = w;
        waiting_.erase(oldest);
    }
    startNext();
}

void LibraryThumbs::startNext()
{
    while (!waiting_.empty() && running_.size() < static_cast<std::size_t>(maxRunning)) {
        // The first asked of the newest round of asking.
        auto chosen = waiting_.begin();
        for (auto w = waiting_.begin(); w != waiting_.end(); ++w)
            if (w->pass > chosen->pass)
                chosen = w;
        Waiting next = std::move(*chosen);
        waiting_.erase(chosen);
        running_.insert(next.key);
        // The task takes copies of the loader and the request because it must not read the fields
        // from another thread. The shared result carries the image across without tying it to this
        // object's lifetime.
        starter_([self = QPointer(this), loader = loader_, next] {
            auto result = std::make_shared<Info>();
            try {
                *result = loader(next.path, next.isGif);
            } catch (...) {
                // Whatever went wrong, the card shows no picture rather than asking again.
            }
            Dispatch::main(self, [self, key = next.key, result] {
                if (!self)
                    return;
                // The picture is taken out before the facts are stored; a copy left in `done_`
                // would hold its pixels outside the byte budget.
                QImage image = std::move(result->image);
                result->image = QImage();
                self->done_[key] = Facts{*result, !image.isNull()};
                self->keep(key, std::move(image));
                self->running_.erase(key);
                if (self->onLoad)
                    self->onLoad();
                // `onLoad` may have destroyed this object, hence the second check before a freed
                // slot is filled.
                if (self)
                    self->startNext();
            });
        });
    }
}

void LibraryThumbs::keep(const QString& key, QImage image)
{
    // An earlier picture under this key leaves first, or its bytes would be counted twice and its
    // key listed twice.
    if (const auto old = pictures_.find(key); old != pictures_.end()) {
        pictureBytes_ -= old->second.image.sizeInBytes();
        recent_.erase(old->second.place);
        pictures_.erase(old);
    }
    if (image.isNull())
        return;
    pictureBytes_ += image.sizeInBytes();
    recent_.push_front(key);
    pictures_[key] = Picture{std::move(image), recent_.begin(), pass_};
    while (pictureBytes_ > budgetBytes_ && recent_.size() > 1) {
        const auto last = pictures_.find(recent_.back());
        // Lookups move a picture to the front and stamp it, so passes never rise towards the back.
        // If the last picture belongs to the current pass, the others do too and nothing can go.
        if (last->second.pass == pass_)
            break;
        pictureBytes_ -= last->second.image.sizeInBytes();
        pictures_.erase(last);
        recent_.pop_back();
    }
}

LibraryThumbs::Info LibraryThumbs::gifInfo(const QString& path)
{
    const GifReader::Facts facts = GifReader::read(path, QSize(maxPictureWidth, maxPictureHeight));
    Info info;
    info.seconds = facts.seconds;
    info.image = facts.first;
    if (!facts.first.isNull())
        info.size = QSizeF(facts.size);
    return info;
}

LibraryThumbs::Info LibraryThumbs::videoInfo(const QString& path)
{
    Info info;
    if (!isRegularFile(path))
        return info;
    const MediaProbe::Result probed = MediaProbe::read(path);
    if (!probed.info)
        return info;
    const double duration = probed.info->duration;
    // An endless or undefined duration is stored as 0, which also makes the picture come from the
    // start.
    info.seconds = std::isfinite(duration) ? duration : 0;
    const MediaTrack* track = probed.info->firstVideo();
    if (track == nullptr)
        return info;
    info.size = QSizeF(track->naturalSize.width, track->naturalSize.height);
    // A tenth of the way in, but at most one second: 4 s gives 0.4, 30 s gives 1.
    const double at =
        std::isfinite(info.seconds) && info.seconds > 0 ? std::min(info.seconds * 0.1, 1.0) : 0;
    FrameGrabber::Options options;
    // Any key frame before the time will do, or a frame up to a second after it: no exact
    // seek, which would decode a whole group of pictures per card.
    options.toleranceBefore = std::numeric_limits<double>::infinity();
    options.toleranceAfter = 1;
    options.maximumSize = QSize(maxPictureWidth, maxPictureHeight);
    // Time and size are set before decoding, so a read error here costs only the picture. Other
    // exceptions reach the task in `startNext`, which then keeps empty facts.
    try {
        TrackDecoder decoder(path, track->streamIndex);
        info.image = FrameGrabber::grab(decoder, *track, at, options).image;
    } catch (const MediaReadError&) {
        // No picture; the time and size stand.
    }
    return info;
}

LibraryThumbs::Info LibraryThumbs::load(const QString& path, bool isGif)
{
    return isGif ? gifInfo(path) : videoInfo(path);
}

} // namespace zevrin
