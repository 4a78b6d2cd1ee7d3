/*
 * Applies the computed layout to the editor's widgets and handles the timeline's zoom, scrolling,
 * split bar and full-screen switch. `relayout` gathers sizes and visibility, asks `EditorLayout`
 * for frames and places the widgets, so visibility has to be settled before it runs. Zoom and
 * scroll input passes through `setTimeWindow`, which stores the window on the view and lets
 * `timeWindowChanged` hand it to the ruler, strip, rows and scroller. The stored extra is kept
 * apart from the one in effect, which depends on the window's height and the shown rows. `wire`
 * connects the controls to these same methods.
 */
#include "Editor/EditorPlacement.h"

#include "Editor/BlurBoxesView.h"
#include "Editor/ControlAlpha.h"
#include "Editor/CropOverlay.h"
#include "Editor/EditorLabel.h"
#include "Editor/EditorPreferences.h"
#include "Editor/EditorTools.h"
#include "Editor/RoundButton.h"
#include "Editor/SplitBar.h"
#include "Editor/TimeRuler.h"
#include "Editor/TimelineScroller.h"
#include "Editor/TrimStrip.h"
#include "Editor/TrimView.h"
#include "Editor/VideoBox.h"
#include "Editor/ZoomTrackView.h"
#include "Foundation/Controls/BrandSlider.h"
#include "Foundation/Controls/ChipGroup.h"
#include "Foundation/Controls/LogoMark.h"
#include "Foundation/Controls/PillButton.h"
#include "Foundation/Localization/L10n.h"
#include "Platform/Settings/UserDefaults.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QNativeGestureEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace zevrin {

namespace {

// Uses the font `EditorLayout` expects its title widths in, 13 semibold. A different font here
// would make the buttons too narrow or too wide for their titles.
double titleWidth(const PillButton* button)
{
    return QFontMetricsF(systemFont(13, QFont::DemiBold)).horizontalAdvance(button->title());
}

// Rounds position and size separately to whole pixels: the badge at y 44.18 and 29.64 high lands
// at 44 with a height of 30.
void place(QWidget* view, const QRectF& frame)
{
    view->setGeometry(qRound(frame.x()), qRound(frame.y()), qRound(frame.width()),
                      qRound(frame.height()));
}

} // namespace

EditorPlacement::EditorPlacement(TrimView& view, EditorChrome& ui) : view_(view), ui_(ui)
{
    timelineExtra_ = view.env_.settings->get(EditorPreferences::Keys::timelineExtra);
    // Only a value that is not a finite number is replaced. The range is not checked here, because
    // it depends on the rows and the height; `extraNow` bounds it at each layout.
    if (!std::isfinite(timelineExtra_))
        timelineExtra_ = 0;
}

// The caption row also shows while captions are being made, before the first one exists.
EditorLayout::Rows EditorPlacement::rows() const
{
    const EditState& edit = view_.state_;
    return {!edit.zoom.empty(), !edit.blur.empty(), !edit.captions.empty() || view_.listening()};
}

// The extra in effect, which can differ from the stored one: a small window limits it without
// changing what is stored, so the taller timeline returns when the window grows.
double EditorPlacement::extraNow() const
{
    return EditorLayout::extraNow(timelineExtra_, EditorLayout::shownRows(rows()),
                                  double(view_.height()));
}

void EditorPlacement::relayout()
{
    EditorLayout::Input input;
    input.width = view_.width();
    input.height = view_.height();
    input.rows = rows();
    input.timelineExtra = timelineExtra_;
    input.fullScreen = view_.fullScreen_;
    input.saveTitleWidth = titleWidth(ui_.saveButton_);
    // The list alternates caps and label, so it is walked in twos. Testing `i + 1` leaves out a
    // last entry without a partner and copes with an empty list.
    for (size_t i = 0; i + 1 < ui_.keyRow_.size(); i += 2)
        input.keys.push_back({QSizeF(ui_.keyRow_[i]->size()), QSizeF(ui_.keyRow_[i + 1]->size())});
    const EditorLayout::Frames f = EditorLayout::layout(input);
    place(ui_.badge_, f.badge);
    place(ui_.titleLabel_, f.title);
    place(ui_.nameLabel_, f.name);
    place(ui_.saveButton_, f.save);
    place(ui_.cancelButton_, f.cancel);
    place(ui_.progress_, f.progress);
    place(ui_.video_, f.video);
    place(ui_.playButton_, f.play);
    place(ui_.timeLabel_, f.time);
    place(ui_.fullButton_, f.full);
    place(ui_.keptLabel_, f.kept);
    // `rect()` starts at 0, 0, so the overlays cover the picture in its own coordinates, not the
    // window's.
    for (QWidget* overlay : std::initializer_list<QWidget*>{ui_.boxes_, ui_.cropView_})
        overlay->setGeometry(ui_.video_->rect());
    // The full-screen layout leaves the remaining frames empty, so the other widgets are hidden
    // instead of placed.
    if (view_.fullScreen_) {
        hideChrome();
        view_.update();
        return;
    }
    place(ui_.zoomOutButton_, f.zoomOut);
    place(ui_.zoomSlider_, f.zoomSlider);
    place(ui_.zoomInButton_, f.zoomIn);
    place(ui_.splitBar_, f.splitBar);
    place(ui_.tools_, f.tools);
    place(ui_.strip_, f.strip);
    place(ui_.ruler_, f.ruler);
    place(ui_.videoTrackLabel_, f.videoLabel);
    // Both arrays follow the order of `EditorLayout::Rows`: zoom, blur, captions. A different
    // order would put a row in another's frame.
    ZoomTrackView* rows[] = {ui_.zoomView_, ui_.blurView_, ui_.captionView_};
    QWidget* labels[] = {ui_.zoomTrackLabel_, ui_.blurTrackLabel_, ui_.captionTrackLabel_};
    for (size_t i = 0; i < 3; ++i) {
        rows[i]->setVisible(f.rowShown[i]);
        labels[i]->setVisible(f.rowShown[i]);
        if (f.rowShown[i]) {
            place(rows[i], f.rows[i]);
            place(labels[i], f.rowLabels[i]);
        }
    }
    place(ui_.scroller_, f.scroller);
    view_.inspectorY_ = f.inspectorY;
    layoutInspector(view_.inspectorY_);
    // Undoes the pairing above: pair `i` is entries 2i and 2i + 1. The widgets are only moved,
    // since their own sizes were the layout's input.
    for (size_t i = 0; i < f.keyCaps.size(); ++i) {
        QWidget* caps = ui_.keyRow_[2 * i];
        QWidget* label = ui_.keyRow_[2 * i + 1];
        caps->move(f.keyCaps[i].topLeft().toPoint());
        label->move(f.keyLabels[i].topLeft().toPoint());
        caps->setVisible(f.keyShown[i]);
        label->setVisible(f.keyShown[i]);
    }
    view_.update();
}

// Lays out the inspector for the controls shown at this moment: which chip row, which buttons, and
// whether the caption field is open. Their visibility must be set before the call, as it is read
// through `isHidden`, which also answers correctly before the window is on screen.
void EditorPlacement::layoutInspector(double y)
{
    EditorLayout::InspectorInput input;
    input.width = view_.width();
    input.y = y;
    input.captionField = !ui_.captionFieldBox_->isHidden();
    auto* title = static_cast<EditorLabel*>(ui_.inspectorTitle_);
    auto* detail = static_cast<EditorLabel*>(ui_.inspectorDetail_);
    input.titleWidth = title->textWidth();
    input.detailWidth = detail->textWidth();
    // The first chip row that is not hidden is the one placed; the scale chips stand in when
    // neither of the others shows.
    ChipGroup* chips = !ui_.speedChips_->isHidden()   ? ui_.speedChips_
                       : !ui_.styleChips_->isHidden() ? ui_.styleChips_
                                                      : ui_.scaleChips_;
    input.chipsWidth = chips->rects().empty() ? 0 : chips->rects().back().right();
    // Must keep the fixed order of `InspectorInput::buttons`, because input and frames are matched
    // by index alone. The caption menu button is in this list for the normal row and is passed
    // separately below for caption mode.
    PillButton* order[] = {ui_.deleteButton_,      ui_.addBoxButton_,      ui_.deleteBoxButton_,
                           ui_.deleteBlurButton_,  ui_.autoButton_,        ui_.addButton_,
                           ui_.clearButton_,       ui_.captionMenuButton_, ui_.cutClipButton_,
                           ui_.restoreClipButton_, ui_.joinClipButton_,    ui_.hideCamButton_,
                           ui_.showCamButton_};
    for (size_t i = 0; i < input.buttons.size(); ++i)
        input.buttons[i] = {titleWidth(order[i]), !order[i]->isHidden()};
    input.deleteCaption = {titleWidth(ui_.deleteCaptionButton_), true};
    input.captionMenu = {titleWidth(ui_.captionMenuButton_), true};
    const EditorLayout::InspectorFrames f = EditorLayout::layoutInspector(input);
    place(ui_.inspectorTitle_, f.title);
    place(ui_.inspectorDetail_, f.detail);
    // Set in both directions on each pass, so a detail that fits again goes back to one line.
    detail->setWrap(f.detailWraps ? EditorLabel::Wrap::words : EditorLabel::Wrap::none);
    if (!input.captionField) {
        place(chips, f.chips);
        for (size_t i = 0; i < input.buttons.size(); ++i)
            if (input.buttons[i].visible)
                place(order[i], f.buttons[i]);
        return;
    }
    place(ui_.captionFieldBox_, f.fieldBox);
    place(ui_.captionField_, f.field);
    place(ui_.deleteCaptionButton_, f.deleteCaption);
    place(ui_.captionMenuButton_, f.captionMenu);
    view_.update();
}

// Hides the view's direct child widgets except those the full-screen layout places. It runs on
// each layout in full screen, so a control shown in the meantime is hidden again.
// `toggleFullScreen` records the earlier visibility beforehand, which is what makes this
// reversible.
void EditorPlacement::hideChrome()
{
    const std::initializer_list<QWidget*> keep{ui_.video_, ui_.playButton_, ui_.timeLabel_,
                                               ui_.keptLabel_, ui_.fullButton_};
    for (QObject* child : view_.children()) {
        auto* view = qobject_cast<QWidget*>(child);
        if (view && std::find(keep.begin(), keep.end(), view) == keep.end())
            view->hide();
    }
}

void EditorPlacement::setTimelineExtra(double extra, bool save)
{
    // Clamped for the rows shown now: with three rows, 200 becomes 134 and −100 becomes −90.
    // Without a file the value still takes effect but is not stored.
    timelineExtra_ = EditorLayout::clampExtra(extra, EditorLayout::shownRows(rows()));
    if (save && !view_.file().isEmpty())
        view_.env_.settings->set(EditorPreferences::Keys::timelineExtra, timelineExtra_);
    relayout();
}

// Zooms about `around` if given, else about the playhead if it is in the shown window, else about
// the window's middle. With 10 to 20 seconds shown and the playhead at 25, the centre is 15.
void EditorPlacement::setTimelineZoom(double zoom, std::optional<double> around)
{
    TimeWindow& window = view_.timeWindow_;
    if (window.duration <= 0)
        return;
    double centre = 0;
    if (around) {
        centre = *around;
    } else {
        const double t = view_.preview_.now();
        centre = t >= window.start && t <= window.end() ? t : window.start + window.length / 2;
    }
    // Changed on a copy, so that `setTimeWindow` can compare it with the current window; changing
    // the original would make the two equal and skip the update.
    TimeWindow changed = window;
    changed.setZoom(zoom, centre);
    setTimeWindow(changed);
}

void EditorPlacement::setTimeWindow(const TimeWindow& window)
{
    if (window == view_.timeWindow_)
        return;
    view_.timeWindow_ = window;
    timeWindowChanged();
}

// Each view holds its own copy of the window, so all of them are handed the new one here. Code
// that changes the view's window directly has to call this afterwards.
void EditorPlacement::timeWindowChanged()
{
    const TimeWindow& window = view_.timeWindow_;
    ui_.ruler_->shown = window;
    ui_.strip_->shown = window;
    ui_.zoomView_->shown = window;
    ui_.blurView_->shown = window;
    ui_.captionView_->shown = window;
    for (QWidget* view : std::initializer_list<QWidget*>{ui_.ruler_, ui_.strip_, ui_.zoomView_,
                                                         ui_.blurView_, ui_.captionView_})
        view->update();
    const double most = window.videoMaxZoom();
    // The slider is logarithmic, so equal steps multiply the zoom equally. With a maximum of 16,
    // zoom 4 sits at 0.5, and the slider's callback turns 0.5 back into 4. A maximum of 1 or less
    // gives 0, which avoids dividing by the logarithm of 1.
    ui_.zoomSlider_->setValue(most > 1 ? std::log(window.zoom()) / std::log(most) : 0);
    ui_.zoomOutButton_->enabled = !window.isWhole();
    // The small margin keeps a rounding error at the maximum from leaving the button enabled.
    ui_.zoomInButton_->enabled = window.zoom() < most - 1e-6;
    setControlOn(ui_.zoomOutButton_, ui_.zoomOutButton_->enabled);
    setControlOn(ui_.zoomInButton_, ui_.zoomInButton_->enabled);
    ui_.zoomOutButton_->update();
    ui_.zoomInButton_->update();
    const bool hideScroller = window.isWhole() || view_.fullScreen_;
    if (ui_.scroller_->isHidden() != hideScroller)
        ui_.scroller_->setHidden(hideScroller);
    ui_.scroller_->shown = window;
    ui_.scroller_->update();
}

// Answers whether the key was used. A window of zero length counts as zoom 1, so one step in gives
// 1.5 and one step out gives 2/3.
bool EditorPlacement::zoomKey(const QString& characters)
{
    const TimeWindow& window = view_.timeWindow_;
    if (view_.exporting() || window.duration <= 0)
        return false;
    const double length = window.length;
    if (characters == QStringLiteral("=") || characters == QStringLiteral("+")) {
        setTimelineZoom(length > 0 ? window.zoom() * 1.5 : 1.5, std::nullopt);
        return true;
    }
    if (characters == QStringLiteral("-")) {
        setTimelineZoom(length > 0 ? window.zoom() / 1.5 : 2.0 / 3.0, std::nullopt);
        return true;
    }
    if (characters == QStringLiteral("0")) {
        setTimeWindow(TimeWindow(window.duration));
        return true;
    }
    return false;
}

// Looks only at the height: from the ruler's top to 4 points below the lowest shown part, at any
// x, so the track labels beside the rows count too.
bool EditorPlacement::overTimeline(QPointF at) const
{
    if (view_.fullScreen_)
        return false;
    double bottom = -1;
    for (const QWidget* view : std::initializer_list<const QWidget*>{
             ui_.strip_, ui_.zoomView_, ui_.blurView_, ui_.captionView_, ui_.scroller_})
        if (!view->isHidden())
            bottom = std::max(bottom, double(view->geometry().bottom() + 1));
    // `QRect::bottom()` is the last pixel row inside the rectangle, hence the added 1 here and
    // above.
    if (bottom < 0)
        bottom = ui_.strip_->geometry().bottom() + 1;
    return at.y() >= ui_.ruler_->geometry().top() && at.y() <= bottom + 4;
}

// Maps x along the ruler to a time. With the ruler at 120 and 958 wide, showing 10 to 20 seconds,
// x 599 is halfway and gives 15. The result is held within the video, not within the shown window,
// so an x beside the ruler can give a time that is not shown. Both callers first turn away a
// duration of zero or less, which the clamp needs.
double EditorPlacement::timeAt(double x) const
{
    const TimeWindow& window = view_.timeWindow_;
    const QRect ruler = ui_.ruler_->geometry();
    const double t = ruler.width() > 0
                         ? window.start + (x - ruler.left()) / ruler.width() * window.length
                         : window.start;
    return std::clamp(t, 0.0, window.duration);
}

bool EditorPlacement::wheel(QWheelEvent* event)
{
    const TimeWindow& window = view_.timeWindow_;
    if (!overTimeline(event->position()) || window.duration <= 0)
        return false;
    // Trackpads give pixels, wheels give eighths of a degree: 120 per notch, about one line.
    const QPoint pixels = event->pixelDelta();
    const bool precise = !pixels.isNull();
    const QPointF raw = precise ? QPointF(pixels) : QPointF(event->angleDelta()) / 120.0;
    // The stronger axis wins, so vertical and horizontal scrolling both work. One wheel notch
    // becomes 1 and then 12, to be on a scale with trackpad pixels.
    double delta = std::abs(raw.x()) > std::abs(raw.y()) ? raw.x() : raw.y();
    if (!precise)
        delta *= 12;
    event->accept();
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        // The exponential makes steps up and down cancel out: a notch multiplies the zoom by about
        // 1.06, and one back divides by the same.
        setTimelineZoom(std::exp(delta / 200) * window.zoom(), timeAt(event->position().x()));
        return true;
    }
    // With the whole video shown there is nothing to pan, but the event still counts as handled.
    if (window.isWhole())
        return true;
    TimeWindow panned = window;
    const double width = std::max(double(ui_.ruler_->width()), 1.0);
    // Moving by the ruler's width moves by one window length. One notch up on a 958-point ruler
    // showing 10 seconds goes back about 0.125 seconds. The inner maximum keeps the upper bound
    // from falling below 0.
    panned.start = std::clamp(window.start - window.length * delta / width, 0.0,
                              std::max(window.duration - window.length, 0.0));
    setTimeWindow(panned);
    return true;
}

// The gesture reports a relative change, so 0.1 multiplies the present zoom by 1.1, about the time
// under the fingers.
bool EditorPlacement::pinch(const QNativeGestureEvent* gesture)
{
    if (gesture->gestureType() != Qt::ZoomNativeGesture || !overTimeline(gesture->position()) ||
        view_.timeWindow_.duration <= 0)
        return false;
    setTimelineZoom((gesture->value() + 1) * view_.timeWindow_.zoom(),
                    timeAt(gesture->position().x()));
    return true;
}

void EditorPlacement::toggleFullScreen()
{
    if (view_.fullScreen_) {
        view_.fullScreen_ = false;
    } else {
        // Cropping and the popovers end before visibility is recorded, so what they had on screen
        // is not brought back later.
        view_.endCrop();
        for (EditorPopover p : {EditorPopover::style, EditorPopover::camera, EditorPopover::music})
            view_.popovers_.close(p);
        hiddenBefore_.clear();
        // Only the views of the layout: the popovers and menus are windows of their own, gone
        // (closed and deleted) before full screen ends.
        for (QObject* child : view_.children())
            if (auto* view = qobject_cast<QWidget*>(child); view && !view->isWindow())
                hiddenBefore_[view] = view->isHidden();
        view_.fullScreen_ = true;
    }
    ui_.fullButton_->glyph = view_.fullScreen_
                                 ? QStringLiteral("arrow.down.right.and.arrow.up.left")
                                 : QStringLiteral("arrow.up.left.and.arrow.down.right");
    ui_.fullButton_->setToolTip(view_.fullScreen_
                                    ? L10n::text(QStringLiteral("Leave full screen (F, Esc)"))
                                    : L10n::text(QStringLiteral("Full screen (F)")));
    ui_.fullButton_->update();
    if (!view_.fullScreen_) {
        // The order matters: `fullScreen_` is already false, so `timeWindowChanged` can show the
        // scroller again. It and `updateInspector` run after the recorded visibility is restored,
        // because the window or the edit may have changed in full screen, and `relayout` then
        // settles the rows.
        for (const auto& [view, hidden] : hiddenBefore_)
            view->setHidden(hidden);
        timeWindowChanged();
        view_.updateInspector();
    }
    // Runs before `relayout`, so a size the callback gives the view at once is the one laid out.
    if (view_.onFullScreen)
        view_.onFullScreen(view_.fullScreen_);
    relayout();
    view_.setFocus();
}

void EditorPlacement::wire()
{
    // Each callback runs only while the view, and so this object, lives.
    QPointer<TrimView> self(&view_);
    ui_.zoomSlider_->setRange({0, 1});
    ui_.zoomSlider_->setToolTip(EditorInspector::text("Zoom the timeline"));
    // The inverse of the logarithm in `timeWindowChanged`: 0 gives zoom 1 and 1 gives the maximum.
    ui_.zoomSlider_->onChange = [self, this](double value, bool) {
        if (self)
            setTimelineZoom(std::pow(self->timeWindow_.videoMaxZoom(), value), std::nullopt);
    };
    ui_.zoomOutButton_->glyph = QStringLiteral("minus.magnifyingglass");
    ui_.zoomOutButton_->setToolTip(EditorInspector::text("Zoom the timeline out (Ctrl+−)"));
    ui_.zoomOutButton_->action = [self, this] {
        if (self)
            setTimelineZoom(self->timeWindow_.zoom() / 1.5, std::nullopt);
    };
    ui_.zoomInButton_->glyph = QStringLiteral("plus.magnifyingglass");
    ui_.zoomInButton_->setToolTip(EditorInspector::text("Zoom the timeline in (Ctrl++)"));
    ui_.zoomInButton_->action = [self, this] {
        if (self)
            setTimelineZoom(self->timeWindow_.zoom() * 1.5, std::nullopt);
    };
    ui_.scroller_->onScroll = [self, this](double start) {
        if (!self)
            return;
        TimeWindow scrolled = self->timeWindow_;
        scrolled.scrollTo(start);
        setTimeWindow(scrolled);
    };
    ui_.scroller_->hide();
    // The time label's frame runs from 82 to 322 and so overlaps the zoom button at 250 and the
    // slider at 282. Raising the controls puts them on top, where they receive the mouse.
    ui_.zoomSlider_->raise();
    ui_.zoomOutButton_->raise();
    ui_.zoomInButton_->raise();
    ui_.scroller_->raise();
    ui_.splitBar_->setToolTip(EditorInspector::text(
        "Drag down for a bigger picture, up for a taller timeline. Double-click to reset."));
    // Starts from the extra in effect, not the stored one. If the window's height is limiting a
    // larger stored value, the bar would otherwise not move until the difference had been dragged
    // away.
    ui_.splitBar_->onBegin = [self, this] {
        if (self)
            dragExtra_ = extraNow();
    };
    ui_.splitBar_->onDrag = [self, this](double dy) {
        if (!self)
            return;
        // `dy` counts from the start of the drag and grows downwards, so dragging down makes the
        // timeline smaller: from 40, a `dy` of 30 leaves 10. Nothing is stored until the drag
        // ends.
        timelineExtra_ = EditorLayout::clampExtra(dragExtra_ - dy, EditorLayout::shownRows(rows()));
        relayout();
    };
    ui_.splitBar_->onEnd = [self, this] {
        // Stores the settled value, so a drag that stops at −80 with three rows is kept as −90,
        // the collapsed position on screen.
        if (self)
            setTimelineExtra(extraNow(), true);
    };
    ui_.splitBar_->onReset = [self, this] {
        if (self)
            setTimelineExtra(0, true);
    };
}

} // namespace zevrin
