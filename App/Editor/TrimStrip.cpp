/*
 * Draws the trimming strip and turns mouse gestures on it into times for its owner. Positions and
 * times are converted over content(): x() gives the place of a time for painting and for the
 * handles, while rawTime() and scrubTime() turn a pointer position back into a time. A left press
 * stores its gesture in grab_, moves read it, and the left release reports the end and clears it.
 * Painting stacks from the back: thumbnails, dimming, clips, then the frame with the playhead,
 * reading the properties as the owner last set them.
 */
#include "Editor/TrimStrip.h"

#include "Editor/PlayheadRepaint.h"

#include "Core/Edit/PieceTrack.h"
#include "Core/Edit/TimedPiece.h"
#include "Foundation/Localization/L10n.h"
#include "Platform/Graphics/Icons.h"
#include "Platform/Media/FrameGrabber.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace zevrin {

namespace {

QColor black(double alpha)
{
    return QColor::fromRgbF(0, 0, 0, float(alpha));
}

// level is a grey from 0 to 1: 0.04 gives the near-black behind the badges, 1 gives pure white.
QColor white(double level, double alpha)
{
    return QColor::fromRgbF(float(level), float(level), float(level), float(alpha));
}

// Whether [left, right) overlaps the open span of `r` horizontally.
bool outsideHorizontally(const QRectF& cell, const QRectF& r)
{
    // Both comparisons are strict, so a cell that only touches an edge is kept: with r from 14 to
    // 100, a cell ending at 14 gives false and one ending at 13.9 gives true.
    return cell.right() < r.left() || cell.left() > r.right();
}

} // namespace

TrimStrip::TrimStrip(QWidget* parent) : BrandView(parent)
{
    // Without tracking, Qt sends moves only while a button is down, and the hover cursor in
    // mouseMoveEvent would not change.
    setMouseTracking(true);
}

// Defined here because unique_ptr needs the full FrameGrabber to delete it, and the header only
// declares that class.
TrimStrip::~TrimStrip() = default;

QRectF TrimStrip::content() const
{
    return QRectF(rect()).adjusted(handleWidth, 6, -handleWidth, -6);
}

double TrimStrip::x(double t) const
{
    const QRectF r = content();
    return shown.x(t, r.left(), r.width());
}

double TrimStrip::rawTime(double px) const
{
    const QRectF r = content();
    // A strip no wider than its two margins has no time scale, so 0 is returned instead of
    // dividing by its width.
    if (!(r.width() > 0))
        return 0;
    // The result is not clamped, so a handle can be dragged past the visible window. With
    // shown.start 10, shown.length 20 and a content width of 400, a pointer 100 points in gives 10
    // + 20 × 100 / 400 = 15.
    return shown.start + shown.length * (px - r.left()) / r.width();
}

double TrimStrip::clickTime(double px) const
{
    // clamp needs an upper bound of at least 0; mousePressEvent calls this only after checking
    // that range.duration is above 0.
    return std::clamp(rawTime(px), 0.0, range.duration);
}

double TrimStrip::scrubTime(double px) const
{
    const QRectF r = content();
    return shown.time(px, r.left(), r.width());
}

QRectF TrimStrip::lineRect(double t) const
{
    // drawFrame paints the playhead from x - 2 to x + 2, which leaves 2 points on each side for
    // smoothed edges, so a step leaves no trace behind.
    return {x(t) - 4, 0, 8, double(height())};
}

std::pair<QRectF, QRectF> TrimStrip::handleRects() const
{
    const double h = height();
    return {{x(range.start) - handleWidth, 0, handleWidth, h}, {x(range.end), 0, handleWidth, h}};
}

Qt::CursorShape TrimStrip::cursorAt(QPointF p) const
{
    const auto [start, end] = handleRects();
    for (const QRectF& handle : {start, end})
        if (handle.adjusted(-cursorSlop, 0, cursorSlop, 0).contains(p))
            return Qt::SizeHorCursor;
    return Qt::ArrowCursor;
}

void TrimStrip::setPlayhead(double seconds)
{
    movePlayhead(*this, playhead_, seconds, [this](double t) { return lineRect(t); });
}

void TrimStrip::loadThumbnails(const MediaComposition& composition)
{
    const QRectF r = content();
    const QWindow* window = this->window()->windowHandle();
    const double scale = window ? window->devicePixelRatio() : 2;
    FrameGrabber::Options options;
    // Pictures are requested at 1.5 times the slot's pixel size: a content width of 1200 at scale
    // 2 asks for 1200 / 12 × 2 × 1.5 = 300 pixels.
    options.maximumSize =
        QSize(int(r.width() / thumbCount * scale * 1.5), int(r.height() * scale * 1.5));
    // Dropping the old grabber first cancels its pictures, so none lands in the new slots.
    generator_.reset();
    generator_ = std::make_unique<FrameGrabber>(composition, options);
    // Slots and times are refilled together before generate runs, since the callback finds an
    // index in thumbTimes_ and writes to the same index in thumbs_.
    thumbs_.assign(thumbCount, QImage());
    thumbTimes_.clear();
    for (int i = 0; i < thumbCount; ++i)
        thumbTimes_.push_back(std::round((i + 0.5) * range.duration / thumbCount * 600) / 600);
    // The strip is the context: a picture arriving after the strip is gone is dropped.
    generator_->generate(thumbTimes_, this, [this](const FrameGrabber::Image& image) {
        if (image.image.isNull())
            return;
        // Times are compared exactly, so a picture counts only if requestedTime is the very value
        // stored above. If two slots share a time, the first one gets the picture.
        const auto slot = std::find(thumbTimes_.begin(), thumbTimes_.end(), image.requestedTime);
        if (slot == thumbTimes_.end())
            return;
        thumbs_[size_t(slot - thumbTimes_.begin())] = image.image;
        update();
    });
}

bool TrimStrip::badge(QPainter& painter, const QString& text, const QRectF& r, bool centered) const
{
    const QFont font = systemFont(11, QFont::DemiBold);
    const double textWidth = QFontMetricsF(font).horizontalAdvance(text);
    const double pillWidth = textWidth + 12;
    // A 30-point text makes a 42-point pill and needs 48 points of room; inset by 5, it then ends
    // 1 point before the right edge.
    if (r.width() < pillWidth + 6)
        return false;
    const QRectF pill =
        centered ? QRectF(r.center().x() - pillWidth / 2, r.center().y() - 10, pillWidth, 20)
                 : QRectF(r.left() + 5, r.top() + 5, pillWidth, 20);
    BrandPaint::fillRounded(painter, pill, 10, white(0.04, 0.8));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(pill, Qt::AlignCenter, text);
    return true;
}

void TrimStrip::drawThumbnails(QPainter& painter, const QRectF& dirty) const
{
    const QRectF r = content();
    const double x0 = x(0);
    // Cells divide the whole video, not the visible window, so a shorter window widens them and
    // pushes some outside content.
    const double w = (x(range.duration) - x0) / thumbCount;
    for (size_t i = 0; i < thumbs_.size(); ++i) {
        const QImage& image = thumbs_[i];
        if (image.isNull())
            continue;
        const QRectF cell(x0 + double(i) * w, r.top(), w + 0.5, r.height());
        if (outsideHorizontally(cell, r))
            continue;
        // A wide cell repeats its picture a whole number of times. A 250 × 60 cell with a 160 × 90
        // image has a natural width of 106.7, so n is 2 and each tile is 125 wide; a cell narrower
        // than one picture still gets one tile.
        const double natural = cell.height() * image.width() / image.height();
        const double n = std::max(1.0, std::floor(cell.width() / natural));
        const double tileWidth = cell.width() / n;
        for (int j = 0; j < int(n); ++j) {
            const QRectF tile(cell.left() + j * tileWidth, cell.top(), tileWidth + 0.5,
                              cell.height());
            if (outsideHorizontally(tile, r) || !tile.intersects(dirty))
                continue;
            // The larger ratio fills the tile without distortion, and whatever sticks out on the
            // other axis is cut by the clip below.
            const double scale =
                std::max(tile.width() / image.width(), tile.height() / image.height());
            const QSizeF drawn(image.width() * scale, image.height() * scale);
            painter.save();
            // Intersecting keeps the rounded clip set in paintEvent; replacing it would let
            // pictures show in the corners.
            painter.setClipRect(tile, Qt::IntersectClip);
            painter.drawImage(QRectF(tile.center().x() - drawn.width() / 2,
                                     tile.center().y() - drawn.height() / 2, drawn.width(),
                                     drawn.height()),
                              image);
            painter.restore();
        }
    }
}

void TrimStrip::drawClips(QPainter& painter) const
{
    const QRectF r = content();
    if (clips.count() >= 2) {
        for (size_t i = 0; i < clips.count(); ++i) {
            const auto [s, e] = clips.bounds(i);
            const double speed = clips.speeds()[i];
            const QRectF c(x(s), r.top(), std::max(1.0, x(e) - x(s)), r.height());
            // A speed of 0 or less marks a cut clip, which gets hatching and its own badge and
            // skips the speed and webcam marks.
            if (speed <= 0) {
                painter.fillRect(c, black(0.6));
                painter.save();
                painter.setClipRect(c, Qt::IntersectClip);
                painter.setPen(QPen(white(1, 0.22), 1.5));
                // Each line rises one clip height to the right, so the first starts that far left
                // of the clip to cover its upper left corner. A clip from 0 to 40 that is 48 high
                // gets 11 lines, from -48 to 32.
                for (double hx = c.left() - c.height(); hx < c.right(); hx += 8)
                    painter.drawLine(QPointF(hx, c.bottom()), QPointF(hx + c.height(), c.top()));
                painter.restore();
                badge(painter, L10n::text("Cut"), c, true);
                continue;
            }
            if (speed != 1)
                badge(painter, QString::fromStdString(PieceTrack<ZoomSegment>::label(speed)), c,
                      false);
            // The circle takes the last 25 points of the clip; the 30-point minimum keeps 5 free
            // on its left.
            if (clips.camHidden()[i] && c.width() >= 30) {
                const QRectF circle(c.right() - 25, c.top() + 5, 20, 20);
                painter.setPen(Qt::NoPen);
                painter.setBrush(white(0.04, 0.8));
                painter.drawEllipse(circle);
                BrandPaint::drawSymbol(painter, "video.slash.fill", circle.center(), 10,
                                       QFont::DemiBold, Qt::white);
            }
        }
    }
    for (double point : clips.points())
        painter.fillRect(QRectF(x(point) - 1.5, r.top(), 3, r.height()), resolve(Brand::paper));
    // The index is checked because the owner sets selectedClip and clips separately, and bounds is
    // asked only for a clip that exists.
    if (selectedClip && clips.count() >= 2 && *selectedClip < clips.count()) {
        const auto [s, e] = clips.bounds(*selectedClip);
        const QRectF outline(x(s) + 1.5, r.top() + 1.5, std::max(1.0, x(e) - x(s) - 3),
                             r.height() - 3);
        // The wider dark stroke goes first and leaves a 1-point rim around the white one, so the
        // outline shows on light and dark pictures.
        BrandPaint::strokeRounded(painter, outline, 5, black(0.5), 4);
        BrandPaint::strokeRounded(painter, outline, 5, Qt::white, 2);
    }
}

void TrimStrip::drawFrame(QPainter& painter) const
{
    const double h = height();
    const auto [start, end] = handleRects();
    const double xs = x(range.start);
    const double xe = x(range.end);
    QPainterPath frame;
    // With odd-even filling the inner rectangle becomes a hole, leaving the two handles joined by
    // 3-point bars above and below.
    frame.setFillRule(Qt::OddEvenFill);
    frame.addRoundedRect(QRectF(start.left(), 0, end.right() - start.left(), h), 9, 9);
    frame.addRect(QRectF(xs, 3, std::max(0.0, xe - xs), h - 6));
    painter.fillPath(frame, resolve(Brand::ink));
    for (const QRectF& handle : {start, end})
        BrandPaint::fillRounded(painter,
                                {handle.center().x() - 1.5, handle.center().y() - 10, 3, 20}, 1.5,
                                resolve(Brand::paper));
    const double px = x(playhead_) - 1;
    BrandPaint::fillRounded(painter, {px - 1, 0, 4, h}, 2, black(0.45));
    BrandPaint::fillRounded(painter, {px, 0, 2, h}, 1, Qt::white);
}

void TrimStrip::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRect(rect());
    const QRectF r = content();
    BrandPaint::fillRounded(painter, r, 8, resolve(Brand::soft2));
    painter.save();
    QPainterPath rounded;
    rounded.addRoundedRect(r, 8, 8);
    painter.setClipPath(rounded, Qt::IntersectClip);
    drawThumbnails(painter, event->rect());
    const double xs = x(range.start);
    const double xe = x(range.end);
    painter.fillRect(QRectF(r.left(), r.top(), std::max(0.0, xs - r.left()), r.height()),
                     black(0.55));
    painter.fillRect(QRectF(xe, r.top(), std::max(0.0, r.right() - xe), r.height()), black(0.55));
    drawClips(painter);
    // The rounded clip ends here because the handles may lie in the side margins, outside content.
    painter.restore();
    if (range.duration > 0)
        drawFrame(painter);
}

void TrimStrip::mousePressEvent(QMouseEvent* event)
{
    const QPointF p = event->position();
    const bool accepting = enabled && range.duration > 0;
    if (event->button() == Qt::RightButton && accepting && onMenu) {
        event->accept();
        onMenu(event, clickTime(p.x()));
        return;
    }
    if (event->button() != Qt::LeftButton) {
        BrandView::mousePressEvent(event);
        return;
    }
    // A left press is accepted even while the strip is disabled, so Qt does not pass it on to the
    // parent widget.
    event->accept();
    if (!accepting)
        return;
    const auto [start, end] = handleRects();
    // The end handle is tested first and wins where the grab zones overlap, which happens when the
    // kept range is less than 12 points wide.
    if (end.adjusted(-grabSlop, 0, grabSlop, 0).contains(p)) {
        // With the end at 20 and a press at 20.3 the offset is -0.3, so moving the pointer to 18.3
        // reports 18.
        grab_ = EndHandle{range.end - rawTime(p.x())};
        if (onDragBegan)
            onDragBegan();
    } else if (start.adjusted(-grabSlop, 0, grabSlop, 0).contains(p)) {
        grab_ = StartHandle{range.start - rawTime(p.x())};
        if (onDragBegan)
            onDragBegan();
    } else {
        grab_ = Scrub{};
        if (onClick)
            onClick(clickTime(p.x()));
        if (onScrub)
            onScrub(scrubTime(p.x()));
    }
}

void TrimStrip::handleDrag(double pointerX, bool done)
{
    // Dereferences grab_, so callers must have checked that a gesture is held.
    if (const auto* start = std::get_if<StartHandle>(&*grab_)) {
        if (onStart)
            onStart(rawTime(pointerX) + start->offset, done);
    } else if (const auto* end = std::get_if<EndHandle>(&*grab_)) {
        if (onEnd)
            onEnd(rawTime(pointerX) + end->offset, done);
    }
}

void TrimStrip::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!grab_) {
        setCursor(cursorAt(event->position()));
        return;
    }
    if (std::holds_alternative<Scrub>(*grab_)) {
        if (onScrub)
            onScrub(scrubTime(event->position().x()));
        return;
    }
    handleDrag(event->position().x(), false);
}

void TrimStrip::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !grab_)
        return;
    if (std::holds_alternative<Scrub>(*grab_)) {
        if (onScrubEnd)
            onScrubEnd();
    } else {
        handleDrag(event->position().x(), true);
    }
    // Cleared only after the callbacks, since handleDrag still reads the offset from it. The
    // cursor is then worked out again because it was left alone during the drag.
    grab_.reset();
    setCursor(cursorAt(event->position()));
}

} // namespace zevrin
