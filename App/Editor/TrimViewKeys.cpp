// Keys, the scroll wheel and the pinch of the editor's root view. Ctrl stands where other
// systems use Command, Alt where they use Option. The timeline keys (Ctrl with + = - 0) come
// first, so they work while a save is preparing or a GIF is written; the view claims its Ctrl
// keys ahead of any shortcut of the window.

#include "Editor/TrimView.h"

#include "Editor/TimeRuler.h"
#include "Editor/TimelineScroller.h"
#include "Editor/TrimStrip.h"
#include "Editor/ZoomTrackView.h"
#include "Platform/Media/PreviewPlayer.h"

#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace zevrin {

namespace {

// The character of a key without its modifiers, lower-cased: what the timeline keys look at.
QString plainCharacter(const QKeyEvent* event)
{
    const int key = event->key();
    if (key >= 0x20 && key < 0x7f)
        return QString(QChar(key)).toLower();
    return {};
}

bool commandHeld(const QKeyEvent* event)
{
    return event->modifiers() & Qt::ControlModifier;
}

} // namespace

bool TrimView::timelineKey(const QString& characters)
{
    if (exporting() || timeWindow_.duration <= 0)
        return false;
    const double length = timeWindow_.length;
    const double zoom = timeWindow_.zoom();
    if (characters == QStringLiteral("=") || characters == QStringLiteral("+")) {
        placement_.setTimelineZoom(length > 0 ? zoom * 1.5 : 1.5, std::nullopt);
        return true;
    }
    if (characters == QStringLiteral("-")) {
        placement_.setTimelineZoom(length > 0 ? zoom / 1.5 : 2.0 / 3.0, std::nullopt);
        return true;
    }
    if (characters == QStringLiteral("0")) {
        const TimeWindow whole(timeWindow_.duration);
        if (whole.start != timeWindow_.start || whole.length != timeWindow_.length) {
            timeWindow_ = whole;
            timeWindowChanged();
        }
        return true;
    }
    return false;
}

void TrimView::escape()
{
    if (fullScreen_) {
        toggleFullScreen();
        return;
    }
    if (!doc_.deselect())
        closeIfAllowed();
}

void TrimView::closeIfAllowed()
{
    QPointer<TrimView> self(this);
    askToClose([self](bool yes) {
        if (self && yes && self->onClose)
            self->onClose();
    });
}

void TrimView::pauseThenSeek(double t)
{
    preview_.pause();
    preview_.seek(t);
}

void TrimView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (commandHeld(event) && timelineKey(plainCharacter(event)))
        return;
    if (saveRunning()) {
        if (key == Qt::Key_Escape)
            closeIfAllowed();
        return;
    }
    if (commandHeld(event)) {
        const QString character = plainCharacter(event);
        if (character == QStringLiteral("z"))
            undoMove(event->modifiers() & Qt::ShiftModifier);
        else
            BrandView::keyPressEvent(event);
        return;
    }
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (cropping_ && (key == Qt::Key_Escape || enter)) {
        endCrop();
        return;
    }
    if (key == Qt::Key_Escape) {
        for (Popover p : {Popover::style, Popover::camera, Popover::music, Popover::exportOptions})
            if (shownPopover(p)) {
                popovers_.close(p);
                return;
            }
    }
    const double playhead = preview_.now();
    switch (key) {
    case Qt::Key_S:
        splitClip(playhead);
        break;
    case Qt::Key_Z:
        addZoom(playhead);
        break;
    case Qt::Key_C:
        showCaptionMenu(nullptr, true);
        break;
    case Qt::Key_B:
        addBlur(playhead);
        break;
    case Qt::Key_1:
    case Qt::Key_2:
    case Qt::Key_3:
    case Qt::Key_4:
    case Qt::Key_5:
        if (selection_.blur || selection_.caption || selection_.clip)
            beep();
        else
            setScale(PieceTrack<ZoomSegment>::scales()[size_t(key - Qt::Key_1)]);
        break;
    case Qt::Key_I:
        remember();
        moveHandle(playhead, std::nullopt, true);
        break;
    case Qt::Key_O:
        remember();
        moveHandle(std::nullopt, playhead, true);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        save();
        break;
    case Qt::Key_Space:
        togglePlay();
        break;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        deleteSelected();
        break;
    case Qt::Key_Escape:
        escape();
        break;
    case Qt::Key_F:
        toggleFullScreen();
        break;
    case Qt::Key_Home:
        pauseThenSeek(state_.range.start);
        break;
    case Qt::Key_End:
        pauseThenSeek(state_.range.end);
        break;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const double step = event->modifiers() & Qt::ShiftModifier ? 1 : 1 / rec_.fps;
        pauseThenSeek(playhead + (key == Qt::Key_Left ? -step : step));
        break;
    }
    default:
        BrandView::keyPressEvent(event);
    }
}

bool TrimView::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (commandHeld(key)) {
            const QString character = plainCharacter(key);
            if (character == QStringLiteral("z") || character == QStringLiteral("=") ||
                character == QStringLiteral("+") || character == QStringLiteral("-") ||
                character == QStringLiteral("0")) {
                event->accept();
                return true;
            }
        }
    }
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture && overTimeline(gesture->position()) &&
            timeWindow_.duration > 0) {
            placement_.setTimelineZoom((gesture->value() + 1) * timeWindow_.zoom(),
                                       timelineAnchor(gesture->position().x()));
            return true;
        }
    }
    return BrandView::event(event);
}

bool TrimView::overTimeline(QPointF at) const
{
    if (fullScreen_)
        return false;
    double bottom = -1;
    for (const QWidget* view : std::initializer_list<const QWidget*>{strip_, zoomView_, blurView_,
                                                                     captionView_, scroller_})
        if (!view->isHidden())
            bottom = std::max(bottom, double(view->geometry().bottom() + 1));
    if (bottom < 0)
        bottom = strip_->geometry().bottom() + 1;
    return at.y() >= ruler_->geometry().top() && at.y() <= bottom + 4;
}

double TrimView::timelineAnchor(double x) const
{
    const QRect ruler = ruler_->geometry();
    const double t = ruler.width() > 0 ? timeWindow_.start +
                                             (x - ruler.left()) / ruler.width() * timeWindow_.length
                                       : timeWindow_.start;
    return std::clamp(t, 0.0, timeWindow_.duration);
}

void TrimView::wheelEvent(QWheelEvent* event)
{
    if (!overTimeline(event->position()) || timeWindow_.duration <= 0) {
        BrandView::wheelEvent(event);
        return;
    }
    // Trackpads give pixels, wheels give eighths of a degree: 120 per notch, about one line.
    const QPoint pixels = event->pixelDelta();
    const bool precise = !pixels.isNull();
    const QPointF raw = precise ? QPointF(pixels) : QPointF(event->angleDelta()) / 120.0;
    double delta = std::abs(raw.x()) > std::abs(raw.y()) ? raw.x() : raw.y();
    if (!precise)
        delta *= 12;
    event->accept();
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        placement_.setTimelineZoom(std::exp(delta / 200) * timeWindow_.zoom(),
                                   timelineAnchor(event->position().x()));
        return;
    }
    if (timeWindow_.isWhole())
        return;
    const TimeWindow old = timeWindow_;
    const double width = std::max(double(ruler_->width()), 1.0);
    const double start = timeWindow_.start - timeWindow_.length * delta / width;
    timeWindow_.start =
        std::clamp(start, 0.0, std::max(timeWindow_.duration - timeWindow_.length, 0.0));
    if (!(old == timeWindow_))
        timeWindowChanged();
}

} // namespace zevrin
