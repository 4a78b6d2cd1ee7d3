#include "Export/CamFrames.h"

#include "Export/CamArt.h"
#include "Platform/Graphics/ImageOps.h"
#include "Platform/Media/TrackDecoder.h"

#include <algorithm>

namespace zevrin {

std::shared_ptr<CamFrames> CamFrames::open(const MediaInfo& movie)
{
    const MediaTrack* video = movie.firstVideo();
    if (!video || video->streamIndex < 0)
        return nullptr;
    return std::shared_ptr<CamFrames>(new CamFrames(*video));
}

CamFrames::CamFrames(MediaTrack track) : track_(std::move(track)) {}

CamFrames::~CamFrames() = default;

QImage CamFrames::image(double t)
{
    MutexLock hold(lock_);
    if (closed_)
        return {};
    const bool wentBack = current_ && t < current_->t - allowance;
    // Past the movie's end the last frame stays the answer: nothing is left to jump to.
    const bool jumped = current_ && t > current_->t + jumpAhead && !atEnd_;
    const bool beforeStart = !current_ && t < startedAt_;
    if (!reader_ || wentBack || jumped || beforeStart)
        restart(t);
    readUpTo(t);
    return current_ ? current_->image : QImage();
}

void CamFrames::restart(double t)
{
    current_.reset();
    next_.reset();
    atEnd_ = false;
    const double start = std::max(0.0, t - leadIn);
    try {
        // A new decoder each time: the old one may already have handed out the frame on screen
        // at the start (it skips a seek that stays inside the group of pictures it decodes).
        // Starts are rare, so opening the file again costs little.
        reader_.reset();
        reader_ = std::make_unique<TrackDecoder>(track_.path, track_.streamIndex);
        // The frame on screen at the start, so that a slow camera's frame that began a little
        // earlier is still the answer; its followers come from next().
        const AVFrame* first = reader_->frameAt(start, 0, 0);
        startedAt_ = start;
        ++starts_;
        if (first) {
            QImage picture = reader_->image(first, {}, track_.rotationDegrees);
            if (!picture.isNull())
                next_ = Frame{reader_->secondsOf(first), std::move(picture)};
        }
    } catch (const MediaReadError&) {
        // Nothing is read until the next request tries again.
        reader_.reset();
        next_.reset();
    }
}

void CamFrames::readUpTo(double t)
{
    while (reader_) {
        if (!next_) {
            try {
                const AVFrame* frame = reader_->next();
                if (!frame) {
                    atEnd_ = true;
                    return;
                }
                QImage picture = reader_->image(frame, {}, track_.rotationDegrees);
                if (picture.isNull())
                    return;
                next_ = Frame{reader_->secondsOf(frame), std::move(picture)};
            } catch (const MediaReadError&) {
                reader_.reset();
                return;
            }
        }
        if (next_->t > t + allowance)
            return;
        current_ = std::move(next_);
        next_.reset();
    }
}

void CamFrames::close()
{
    MutexLock hold(lock_);
    closed_ = true;
    reader_.reset();
    current_.reset();
    next_.reset();
}

double CamFrames::startedAt() const
{
    MutexLock hold(lock_);
    return startedAt_;
}

int CamFrames::starts() const
{
    MutexLock hold(lock_);
    return starts_;
}

CamDraw::CamDraw(std::shared_ptr<CamFrames> frames, std::optional<CameraTrack> track,
                 CameraLook look, std::vector<std::pair<double, double>> hidden)
    : frames_(std::move(frames)), track_(std::move(track)), look_(look), hidden_(std::move(hidden))
{
}

QImage CamDraw::draw(QImage frame, double t) const
{
    for (const auto& [from, to] : hidden_)
        if (t >= from && t <= to)
            return frame;
    const double w = frame.width();
    const double h = frame.height();
    const std::optional<CameraLook::Bubble> r = look_.rect(t, track_, w, h);
    if (!r || !frames_)
        return frame;
    const QImage camera = frames_->image(t);
    if (camera.isNull())
        return frame;
    const double unit = track_ ? CameraLook::unit(*track_, w, h) : 1.0;
    if (frame.format() != ImageOps::format)
        frame = ImageOps::prepared(frame);
    CamArt::bubble(camera, frame, Rect{r->x, r->y, r->w, r->h}, r->radius, unit);
    return frame;
}

} // namespace zevrin
