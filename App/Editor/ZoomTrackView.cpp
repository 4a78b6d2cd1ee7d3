/*
 * Draws time spans as pills on a track and turns mouse gestures into callbacks, without changing
 * the spans itself. A press records what was grabbed in grab_, moves use that to choose the
 * callback that gets the new time, and the release clears it and reports the end. The owner has to
 * write changed spans back and ask for a repaint for a drag to become visible. Hit testing, cursor
 * and painting share rect(), so they agree on where a pill lies.
 */
#include "Editor/ZoomTrackView.h"

#include "Editor/PlayheadRepaint.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace zevrin {

namespace {

constexpr double edgeZone = 8;     // points inside a pill that grab an edge
constexpr double resizable = 20;   // narrower pills can only be moved
constexpr double hitSlopX = 3;     // a pill is hit this far outside its sides
constexpr double hitSlopY = 4;     // … and this far above and below
constexpr double gripMinimum = 84; // selected pills wider than this show grips
constexpr double labelMinimum = 34;
constexpr double truncateMinimum = 40;

} // namespace

ZoomTrackView::ZoomTrackView(QWidget* parent) : BrandView(parent)
{
    // Without tracking, moves arrive only with a button held, and the cursor could not change on
    // hover.
    setMouseTracking(true);
}

void ZoomTrackView::setPlayhead(double seconds)
{
    movePlayhead(*this, playhead_, seconds, [this](double t) { return lineRect(t); });
}

// A very short span still gets a pill 6 wide, so it can be seen and hit. This overload hides
// QWidget::rect(), which is why the painting code names the base class.
QRectF ZoomTrackView::rect(const Span& span) const
{
    const double s = duration > 0 ? x(span.start) : 0;
    const double e = duration > 0 ? x(span.end) : 0;
    return {s, 4, std::max(6.0, e - s), height() - 8.0};
}

double ZoomTrackView::clampedX(double t) const
{
    return duration > 0 ? x(std::clamp(t, 0.0, duration)) : 0;
}

QRectF ZoomTrackView::lineRect(double t) const
{
    // The strip is wider than the 1.5 line drawn in it, which leaves room for its soft edges when
    // the playhead moves.
    return {clampedX(t) - 3, 0, 6, double(height())};
}

Qt::CursorShape ZoomTrackView::cursorAt(QPointF p) const
{
    const double h = height();
    for (const Span& span : spans) {
        const QRectF r = rect(span);
        // Each edge zone is 11 wide: 3 outside the pill, as in the hit test, and 8 inside.
        if (QRectF(r.left() - 3, 0, 11, h).contains(p) ||
            QRectF(r.right() - 8, 0, 11, h).contains(p))
            return Qt::SizeHorCursor;
        if (r.adjusted(edgeZone, 0, -edgeZone, 0).contains(p))
            return Qt::OpenHandCursor;
    }
    return Qt::ArrowCursor;
}

void ZoomTrackView::press(QMouseEvent* event, int clickCount)
{
    event->accept();
    if (!enabled || !(duration > 0))
        return;
    // The parent takes the keyboard focus, so key presses after a click go to it and not to the
    // track.
    if (parentWidget())
        parentWidget()->setFocus(Qt::MouseFocusReason);
    const QPointF p = event->position();
    // The first pill hit wins, so where the margins of two neighbours overlap, the one earlier in
    // the list is taken.
    for (size_t i = 0; i < spans.size(); ++i) {
        const QRectF r = rect(spans[i]);
        if (!r.adjusted(-hitSlopX, -hitSlopY, hitSlopX, hitSlopY).contains(p))
            continue;
        // The selection is reported before the gesture begins, and both come before the grab is
        // set.
        if (onSelect)
            onSelect(i);
        if (onBegin)
            onBegin();
        // A pill from 100 to 130 is wide enough to resize: a press at 107 grabs its start, at 123
        // its end, and at 115 moves it. A pill 16 wide moves wherever it is pressed.
        if (p.x() <= r.left() + edgeZone && r.width() > resizable) {
            grab_ = StartEdge{i};
        } else if (p.x() >= r.right() - edgeZone && r.width() > resizable) {
            grab_ = EndEdge{i};
        } else {
            // The offset keeps the pill under the pointer. A span starting at 4 s and pressed at 5
            // s has offset 1, so dragging to 7 s reports a start of 6 s and not 7.
            grab_ = Move{i, time(p.x()) - spans[i].start};
            setCursor(Qt::ClosedHandCursor);
        }
        return;
    }
    // On the empty track a single press deselects and starts scrubbing, while a double click adds
    // a span at that time.
    if (clickCount < 2) {
        if (onSelect)
            onSelect(std::nullopt);
        grab_ = Scrub{};
        if (onScrub)
            onScrub(time(p.x()));
        return;
    }
    // Nothing is held after adding, so the release that follows reports neither a scrub end nor a
    // finish.
    grab_.reset();
    if (onAdd)
        onAdd(time(p.x()));
}

void ZoomTrackView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        press(event, 1);
    } else if (event->button() == Qt::RightButton && enabled && onMenu) {
        event->accept();
        onMenu(event);
    } else {
        BrandView::mousePressEvent(event);
    }
}

// Qt sends the second press of a double click here instead of to mousePressEvent(), so other
// buttons are passed on to keep quick repeated right clicks working.
void ZoomTrackView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        press(event, 2);
    else
        mousePressEvent(event);
}

void ZoomTrackView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    const double x = event->position().x();
    if (!grab_) {
        setCursor(cursorAt(event->position()));
        return;
    }
    if (const auto* move = std::get_if<Move>(&*grab_)) {
        if (onMove)
            onMove(move->index, time(x) - move->offset);
    } else if (const auto* start = std::get_if<StartEdge>(&*grab_)) {
        if (onResizeStart)
            onResizeStart(start->index, time(x));
    } else if (const auto* end = std::get_if<EndEdge>(&*grab_)) {
        if (onResizeEnd)
            onResizeEnd(end->index, time(x));
    } else if (onScrub) {
        // The pointer can leave the view during a drag, so the time is held between 0 and the
        // duration.
        onScrub(std::clamp(time(x), 0.0, duration));
    }
}

void ZoomTrackView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !grab_)
        return;
    // Read before the reset, which destroys the grab. Clearing it before the callbacks means that
    // the gesture is already over when they run.
    const bool scrubbing = std::holds_alternative<Scrub>(*grab_);
    grab_.reset();
    if (scrubbing) {
        if (onScrubEnd)
            onScrubEnd();
    } else if (onFinish) {
        // Closes the gesture opened by onBegin, also when the pill was pressed and never moved.
        onFinish();
    }
    setCursor(cursorAt(event->position()));
}

void ZoomTrackView::drawSpan(QPainter& painter, size_t index, const QRectF& r) const
{
    const Span& span = spans[index];
    // Spans that merely touch the trimmed range count as outside: with a range of 4–10 s, a span
    // of 2–4 s is drawn faint.
    const bool inRange = span.end > range.start && range.end > span.start;
    const bool isSelected = selected == index;
    painter.setOpacity(inRange ? 1 : 0.3);
    BrandPaint::fillRounded(painter, r, 7, resolve(isSelected ? Brand::ink : Brand::ink2));
    if (isSelected) {
        BrandPaint::strokeRounded(painter, r.adjusted(-2.5, -2.5, 2.5, 2.5), 9, resolve(Brand::ink),
                                  1.5);
        if (r.width() > gripMinimum) {
            QColor grip = resolve(Brand::paper);
            grip.setAlphaF(0.8f);
            BrandPaint::fillRounded(painter, {r.left() + 4, r.center().y() - 7, 2, 14}, 1, grip);
            BrandPaint::fillRounded(painter, {r.right() - 6, r.center().y() - 7, 2, 14}, 1, grip);
        }
    }
    // With text 40 wide, a pill of 54 or more shows it centred. One of 45 shows it shortened to
    // fit 29, if truncates is on, and one of 38 shows none.
    if (r.width() > labelMinimum) {
        const QFont font = systemFont(11.5, QFont::DemiBold);
        const QFontMetricsF metrics(font);
        const double textWidth = metrics.horizontalAdvance(span.label);
        painter.setFont(font);
        painter.setPen(resolve(Brand::paper));
        if (r.width() >= textWidth + 14) {
            painter.drawText(r, Qt::AlignCenter, span.label);
        } else if (truncates && r.width() > truncateMinimum) {
            const QRectF box(r.left() + 8, r.center().y() - metrics.height() / 2, r.width() - 16,
                             metrics.height());
            painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(span.label, Qt::ElideRight, box.width()));
        }
    }
    // The painter is shared by the pills and the playhead, so a faded span must not pass its
    // opacity on.
    painter.setOpacity(1);
}

void ZoomTrackView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(QWidget::rect());
    BrandPaint::fillRounded(painter, QWidget::rect(), 9, resolve(Brand::paper));
    BrandPaint::strokeRounded(painter, QWidget::rect(), 9, resolve(Brand::line), 1);
    if (spans.empty() && duration > 0) {
        painter.setFont(systemFont(12));
        painter.setPen(resolve(Brand::mute));
        painter.drawText(QWidget::rect(), Qt::AlignCenter, emptyHint);
    }
    const QRectF dirty = event->rect();
    for (size_t i = 0; i < spans.size(); ++i) {
        const QRectF r = rect(spans[i]);
        // The margin of 4 covers the selection outline, which reaches 3.25 beyond the pill;
        // without it a partial repaint could leave pieces of the outline missing.
        if (r.adjusted(-4, -4, 4, 4).intersects(dirty))
            drawSpan(painter, i, r);
    }
    // Drawn last, so the playhead lies over the pills.
    if (duration > 0) {
        QColor line = resolve(Brand::ink);
        line.setAlphaF(0.55f);
        painter.fillRect(QRectF(clampedX(playhead_) - 0.75, 0, 1.5, height()), line);
    }
}

} // namespace zevrin
