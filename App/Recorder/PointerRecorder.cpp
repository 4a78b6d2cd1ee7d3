/*
 * Samples the pointer on a timer and turns each reading into a live value for the frame drawing
 * and, while a movie clock is set, an entry in the recorded tracks. start() empties the tracks,
 * takes a first sample and runs the timer. setVideoTime() must come after start(), which goes
 * through stop() and so drops the clock. sample() asks the sources, lets shapeIndex() find or add
 * the cursor picture, then fills feeds and tracks. save() stops the sampling and writes the
 * pointer track, saveCamera() the bubble's places; both tracks stay in memory until the next
 * start().
 */
#include "Recorder/PointerRecorder.h"

#include "Core/Recording/RecordingSideNames.h"
#include "Core/Recording/RecordingsFolder.h"
#include "Export/RecEventLog.h"
#include "Platform/Graphics/ScreenSpace.h"
#include "Platform/Runtime/Log.h"
#include "Platform/X11/CursorPicture.h"

#include <QBuffer>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <system_error>

namespace zevrin {

namespace {

// Shortest decimal text that reads back as the same double.
std::string shortest(double value)
{
    // The shortest form of a double needs at most 24 characters, so 32 leave room to spare.
    char text[32];
    const auto [end, error] = std::to_chars(std::begin(text), std::end(text), value);
    return error == std::errc() ? std::string(text, end) : std::string("nan");
}

// Drawn when the system names no cursor: the plain arrow, hot spot at its tip.
PointerRecorder::Cursor arrowCursor()
{
    constexpr int side = 24;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(1, 1);
    arrow.lineTo(1, 18);
    arrow.lineTo(5.5, 14);
    arrow.lineTo(9, 21);
    arrow.lineTo(12, 19.5);
    arrow.lineTo(8.5, 12.5);
    arrow.lineTo(14, 12.5);
    arrow.closeSubpath();
    painter.setPen(QPen(Qt::white, 1.5));
    painter.setBrush(Qt::black);
    painter.drawPath(arrow);
    painter.end();
    return {image, side, side, 1, 1};
}

// The system picture comes in device pixels, so its size and hot spot are divided by the ratio of
// the screen under the pointer: 48 pixels at ratio 2 become 24 points. With no screen there,
// pixels count as points.
std::optional<PointerRecorder::Cursor> systemCursor()
{
    const std::optional<X11::CursorPicture> picture = X11::currentCursor();
    if (!picture)
        return std::nullopt;
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    const double ratio = screen != nullptr ? screen->devicePixelRatio() : 1.0;
    return PointerRecorder::Cursor{picture->image, picture->image.width() / ratio,
                                   picture->image.height() / ratio, picture->hot.x() / ratio,
                                   picture->hot.y() / ratio};
}

// An area that spans two screens takes the scale of the first one in Qt's list, not of the one
// that holds more of it.
std::optional<double> screenScale(Rect area)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        if (ScreenSpace::frame(screen).intersects(area))
            return screen->devicePixelRatio();
    }
    return std::nullopt;
}

std::optional<QByteArray> pngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return std::nullopt;
    return bytes;
}

// Keeps only the last part of the path, so side files are named after the movie wherever it lies:
// "/a/b/take.mov" gives "take.mov".
std::string videoName(const QString& video)
{
    return std::filesystem::path(QFile::encodeName(video).toStdString()).filename().string();
}

} // namespace

PointerRecorder::PointerRecorder(Clock& clock, Sources sources)
    : clock_(clock), sources_(std::move(sources)), videoTime_([] { return std::nullopt; })
{
    // Filling the empty sources here lets sample() and shapeIndex() call them without a test.
    if (!sources_.pointer)
        sources_.pointer = [] { return ScreenSpace::current().fromQt(QPointF(QCursor::pos())); };
    if (!sources_.cursor)
        sources_.cursor = &systemCursor;
    if (!sources_.scale)
        sources_.scale = &screenScale;
    timer_.setTimerType(Qt::PreciseTimer);
    // The interval is in whole milliseconds: 16.67 is rounded to 17.
    timer_.setInterval(static_cast<int>(std::lround(sampleSeconds * 1000)));
    // The timer belongs to the recorder, so a recorder that is gone is never sampled.
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { sample(); });
}

PointerRecorder::~PointerRecorder() = default;

std::filesystem::path PointerRecorder::eventsFolder() const
{
    if (!sources_.eventsFolder.empty())
        return sources_.eventsFolder;
    return RecordingSideNames::eventsFolder(RecordingsFolder::UserDirs::fromEnvironment());
}

bool PointerRecorder::start(Rect area)
{
    // This also resets the movie clock, so the sample taken below reaches the feeds but adds
    // nothing to the tracks.
    stop();
    area_ = area;
    const RecEvents::Area size{area.width(), area.height()};
    track_ = PointerTrack{};
    track_.area = size;
    camTrack_ = CameraTrack{};
    camTrack_.area = size;
    camera()->setPlace(std::nullopt);
    // A real key is never empty, so the first sample examines the cursor whatever time lastCheck_
    // still holds from an earlier recording.
    lastKey_.clear();
    lastShape_ = -1;
    // Must be emptied together with the track's shapes, since one index serves both lists.
    shapeImages_.clear();
    sample();
    timer_.start();
    return true;
}

void PointerRecorder::stop()
{
    timer_.stop();
    // A function that yields nothing, rather than an empty one, because sample() calls it
    // unchecked.
    videoTime_ = [] { return std::nullopt; };
}

void PointerRecorder::setVideoTime(VideoTime videoTime)
{
    videoTime_ = videoTime ? std::move(videoTime) : VideoTime([] { return std::nullopt; });
}

void PointerRecorder::sample()
{
    const Point p = sources_.pointer();
    // A negative inset widens the area by the margin on all sides.
    const bool inside = area_.insetBy(-outsideMargin, -outsideMargin).contains(p);
    const Cursor cursor = sources_.cursor().value_or(arrowCursor());
    // The key holds size and hot spot only, which is cheap to compare. Two pictures that agree in
    // both look the same here, and the timed recheck below is what tells them apart.
    const std::string key = shortest(cursor.w) + "x" + shortest(cursor.h) + "@" +
                            shortest(cursor.hotX) + "," + shortest(cursor.hotY);
    const double now = clock_.now();
    if (key != lastKey_ || now - lastCheck_ > recheckSeconds) {
        lastCheck_ = now;
        lastKey_ = key;
        lastShape_ = shapeIndex(cursor);
    }
    // The area's y runs upwards and the recorded y downwards. With minX 100 and maxY 900, a
    // pointer at (150, 880) is stored as (50, 20).
    const double x = p.x - area_.minX();
    const double y = area_.maxY() - p.y;
    // The index may still be −1 when no picture could be made yet, so it is checked before it is
    // used on either list.
    const bool known = lastShape_ >= 0 &&
                       static_cast<std::size_t>(lastShape_) < shapeImages_.size() &&
                       !shapeImages_[static_cast<std::size_t>(lastShape_)].isNull();
    if (inside && known) {
        const PointerTrack::Shape& shape = track_.shapes[static_cast<std::size_t>(lastShape_)];
        feed()->setValue(PointerFeed::Now{x, y, shapeImages_[static_cast<std::size_t>(lastShape_)],
                                          shape.w, shape.h, shape.hotX, shape.hotY});
    } else {
        feed()->setValue(std::nullopt);
    }
    // Asked once, so the pointer and the bubble of one sample carry the same time.
    const std::optional<double> t = videoTime_();
    if (t)
        track_.add(*t, x, y, inside ? lastShape_ : -1);

    const std::optional<std::pair<Rect, CamShape>> bubble =
        bubble_ ? bubble_() : std::optional<std::pair<Rect, CamShape>>();
    if (!bubble) {
        camera()->setPlace(std::nullopt);
        return;
    }
    const Rect& frame = bubble->first;
    // The bubble's top edge is its maxY, so that is measured down from the area's top, as for the
    // pointer.
    const Rect relative(frame.minX() - area_.minX(), area_.maxY() - frame.maxY(), frame.width(),
                        frame.height());
    const double shorter = std::min(frame.width(), frame.height());
    // The corner radius follows the shorter side: at 200 points a circle gets 100 and the rounded
    // shape 36. Other shapes keep a fixed 16.
    double radius = 16;
    if (bubble->second == CamShape::circle)
        radius = 0.5 * shorter;
    else if (bubble->second == CamShape::rounded)
        radius = 0.18 * shorter;
    camera()->setPlace(CameraFeed::Place{relative, radius});
    if (t) {
        camTrack_.note(CameraTrack::Place{*t, relative.minX(), relative.minY(), relative.width(),
                                          relative.height(), bubble->second});
    }
}

// Returns the index of the cursor's picture in the track, adding it if new. When no usable picture
// can be made, the last index is returned, so the previous cursor stays on show.
int PointerRecorder::shapeIndex(const Cursor& cursor)
{
    const double scale = sources_.scale(area_).value_or(2.0);
    if (cursor.w <= 0 || cursor.image.isNull())
        return lastShape_;
    // Points become pixels of the recorded screen: 24 points at scale 2 make 48 pixels. A picture
    // already of that size is not resampled.
    const QSize pixels(static_cast<int>(std::lround(cursor.w * scale)),
                       static_cast<int>(std::lround(cursor.h * scale)));
    if (pixels.isEmpty())
        return lastShape_;
    QImage image =
        cursor.image.size() == pixels
            ? cursor.image
            : cursor.image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // One fixed format before encoding, so pictures are compared and handed to the engine in the
    // same form.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const std::optional<QByteArray> png = pngBytes(image);
    if (!png)
        return lastShape_;
    const std::vector<std::uint8_t> bytes(png->begin(), png->end());
    for (std::size_t i = 0; i < track_.shapes.size(); ++i) {
        if (track_.shapes[i].png == bytes)
            return static_cast<int>(i);
    }
    track_.shapes.push_back(
        PointerTrack::Shape{bytes, cursor.w, cursor.h, cursor.hotX, cursor.hotY});
    // Pushed in step with the track's shape, which keeps index i valid in both lists.
    shapeImages_.push_back(std::move(image));
    return static_cast<int>(track_.shapes.size()) - 1;
}

bool PointerRecorder::save(const QString& video)
{
    // Sampling ends before the track is read, even when nothing turns out to be worth saving.
    stop();
    if (track_.isEmpty())
        return false;
    const std::optional<std::string> json = track_.encoded();
    if (!json) {
        Log::error("recorder: pointer path not saved: a position is not a number");
        return false;
    }
    // The call returns a failure text, so a value here means the file was not written.
    if (const auto failure = RecEventLog::writeSideFile(
            eventsFolder(), PointerTrack::logName(videoName(video)), *json, true)) {
        Log::error("recorder: pointer path not saved: " + *failure);
        return false;
    }
    Log::debug("recorder: pointer path " + std::to_string(track_.t.size()) + " samples, " +
               std::to_string(track_.shapes.size()) + " shapes");
    return true;
}

bool PointerRecorder::saveCamera(const QString& video)
{
    if (camTrack_.places.empty())
        return false;
    // Unlike save(), this neither stops the sampling nor logs a failure; the caller learns of it
    // only through the result.
    const std::optional<std::string> json = camTrack_.encoded();
    if (!json)
        return false;
    return !RecEventLog::writeSideFile(eventsFolder(), CameraTrack::logName(videoName(video)),
                                       *json, false);
}

void PointerRecorder::tidy(const std::filesystem::path& cleanFolder,
                           std::filesystem::file_time_type now)
{
    std::error_code error;
    std::filesystem::directory_iterator entries(cleanFolder, error);
    if (error)
        return;
    const auto cutOff = now - std::chrono::seconds(static_cast<long long>(keepSeconds));
    // Listed first, removed after: the folder is not changed under its own listing.
    std::vector<std::filesystem::path> old;
    for (const auto& entry : entries) {
        if (entry.path().extension() != ".mov")
            continue;
        std::error_code dateError;
        const auto date = std::filesystem::last_write_time(entry.path(), dateError);
        // A file whose date cannot be read is kept.
        if (!dateError && date < cutOff)
            old.push_back(entry.path());
    }
    for (const auto& path : old) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
}

void PointerRecorder::tidy()
{
    tidy(RecordingSideNames::cleanFolder(RecordingsFolder::UserDirs::fromEnvironment()),
         std::filesystem::file_time_type::clock::now());
}

} // namespace zevrin
