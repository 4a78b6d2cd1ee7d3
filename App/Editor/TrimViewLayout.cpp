// Placing the editor's views from the geometry of EditorLayout, the timeline's height and zoom,
// and the editor's own full-screen layout.

#include "Editor/TrimView.h"

#include "Editor/EditorPreferences.h"

#include "Editor/BlurBoxesView.h"
#include "Editor/CropOverlay.h"
#include "Editor/EditorLabel.h"
#include "Editor/EditorLayout.h"
#include "Editor/EditorTools.h"
#include "Editor/RoundButton.h"
#include "Editor/SplitBar.h"
#include "Editor/TimeRuler.h"
#include "Editor/TimelineScroller.h"
#include "Editor/TrimStrip.h"
#include "Editor/VideoBox.h"
#include "Editor/ZoomTrackView.h"
#include "Foundation/Controls/BrandSlider.h"
#include "Foundation/Controls/ChipGroup.h"
#include "Foundation/Controls/LogoMark.h"
#include "Foundation/Controls/PillButton.h"
#include "Foundation/Localization/L10n.h"
#include "Platform/Media/PreviewPlayer.h"
#include "Platform/Settings/UserDefaults.h"

#include <QFontMetricsF>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

namespace zevrin {

namespace {

// Puts the child views where EditorLayout says: this code gathers sizes, shown rows and title
// widths, and applies the frames that come back. `relayout` does the whole view and then the
// inspector; in full screen it stops after the picture's views and hides the rest. The timeline's
// height and zoom are kept in `timelineExtra_` and `timeWindow_`, and a change of either refreshes
// the views that depend on it. `toggleFullScreen` notes which views were hidden on the way in and
// uses those notes on the way out, before it lays out again.
double titleWidth(const PillButton* button)
{
    return QFontMetricsF(systemFont(13, QFont::DemiBold)).horizontalAdvance(button->title());
}

void place(QWidget* view, const QRectF& frame)
{
    // Widgets take whole pixels, so each number is rounded by itself: x 10.4 and width 20.6 become
    // 10 and 21.
    view->setGeometry(qRound(frame.x()), qRound(frame.y()), qRound(frame.width()),
                      qRound(frame.height()));
}

} // namespace

EditorLayout::Rows TrimView::trackShown() const
{
    // The order is zoom, blur, captions and must match the row and label arrays in `relayout`. The
    // caption row also shows during a caption job, when there may be no captions yet, so that its
    // hint can be read.
    return {!state_.zoom.empty(), !state_.blur.empty(), !state_.captions.empty() || listening()};
}

double TrimView::extraNow() const
{
    return EditorLayout::extraNow(timelineExtra_, EditorLayout::shownRows(trackShown()),
                                  double(height()));
}

void TrimView::resizeEvent(QResizeEvent* event)
{
    BrandView::resizeEvent(event);
    relayout();
}

void TrimView::relayout()
{
    EditorLayout::Input input;
    input.width = width();
    input.height = height();
    input.rows = trackShown();
    input.timelineExtra = timelineExtra_;
    input.fullScreen = fullScreen_;
    input.saveTitleWidth = titleWidth(saveButton_);
    // `keyRow_` alternates key caps and their labels, so pair i sits at 2i and 2i + 1: eight
    // widgets make four pairs. The condition leaves out a last widget without a partner.
    for (size_t i = 0; i + 1 < keyRow_.size(); i += 2)
        input.keys.push_back({QSizeF(keyRow_[i]->size()), QSizeF(keyRow_[i + 1]->size())});
    const EditorLayout::Frames f = EditorLayout::layout(input);
    place(badge_, f.badge);
    place(titleLabel_, f.title);
    place(nameLabel_, f.name);
    place(saveButton_, f.save);
    place(cancelButton_, f.cancel);
    place(progress_, f.progress);
    place(video_, f.video);
    place(playButton_, f.play);
    place(timeLabel_, f.time);
    place(fullButton_, f.full);
    place(keptLabel_, f.kept);
    // `rect()` starts at (0, 0), so the overlays cover the box counted from their parent's corner
    // and not from the editor's.
    for (QWidget* overlay : std::initializer_list<QWidget*>{boxes_, cropView_})
        overlay->setGeometry(video_->rect());
    // The views that stay in full screen have their frames by now. Going on would show track rows
    // and key caps again through the `setVisible` calls below.
    if (fullScreen_) {
        hideChrome();
        update();
        return;
    }
    place(zoomOutButton_, f.zoomOut);
    place(zoomSlider_, f.zoomSlider);
    place(zoomInButton_, f.zoomIn);
    place(splitBar_, f.splitBar);
    place(tools_, f.tools);
    place(strip_, f.strip);
    place(ruler_, f.ruler);
    place(videoTrackLabel_, f.videoLabel);
    ZoomTrackView* rows[] = {zoomView_, blurView_, captionView_};
    QWidget* labels[] = {zoomTrackLabel_, blurTrackLabel_, captionTrackLabel_};
    for (size_t i = 0; i < 3; ++i) {
        // A row is placed only while it is shown; a hidden one keeps its old geometry until it
        // comes back.
        rows[i]->setVisible(f.rowShown[i]);
        labels[i]->setVisible(f.rowShown[i]);
        if (f.rowShown[i]) {
            place(rows[i], f.rows[i]);
            place(labels[i], f.rowLabels[i]);
        }
    }
    place(scroller_, f.scroller);
    inspectorY_ = f.inspectorY;
    layoutInspector(inspectorY_);
    for (size_t i = 0; i < f.keyCaps.size(); ++i) {
        QWidget* caps = keyRow_[2 * i];
        QWidget* label = keyRow_[2 * i + 1];
        caps->move(f.keyCaps[i].topLeft().toPoint());
        label->move(f.keyLabels[i].topLeft().toPoint());
        caps->setVisible(f.keyShown[i]);
        label->setVisible(f.keyShown[i]);
    }
    update();
}

void TrimView::layoutInspector(double y)
{
    EditorLayout::InspectorInput input;
    input.width = width();
    input.y = y;
    // `isHidden` tells whether the widget itself was hidden. `isVisible` would be false for all of
    // them until the window is shown, and a layout made before that would come out wrong.
    input.captionField = !captionFieldBox_->isHidden();
    auto* title = static_cast<EditorLabel*>(inspectorTitle_);
    auto* detail = static_cast<EditorLabel*>(inspectorDetail_);
    input.titleWidth = title->textWidth();
    input.detailWidth = detail->textWidth();
    // One chip group is laid out at a time: speed comes before style, and scale is taken when both
    // are hidden.
    ChipGroup* chips = !speedChips_->isHidden()   ? speedChips_
                       : !styleChips_->isHidden() ? styleChips_
                                                  : scaleChips_;
    // The right edge of the last chip is the width of the group; without chips it counts as 0.
    input.chipsWidth = chips->rects().empty() ? 0 : chips->rects().back().right();
    // Widths go in and frames come back by index, so this order must be the one EditorLayout uses
    // for its buttons. A button added or moved on one side only would take the frame of another.
    PillButton* order[] = {deleteButton_,  addBoxButton_,      deleteBoxButton_, deleteBlurButton_,
                           autoButton_,    addButton_,         clearButton_,     captionMenuButton_,
                           cutClipButton_, restoreClipButton_, joinClipButton_,  hideCamButton_,
                           showCamButton_};
    for (size_t i = 0; i < input.buttons.size(); ++i)
        input.buttons[i] = {titleWidth(order[i]), !order[i]->isHidden()};
    input.deleteCaption = {titleWidth(deleteCaptionButton_), true};
    input.captionMenu = {titleWidth(captionMenuButton_), true};
    const EditorLayout::InspectorFrames f = EditorLayout::layoutInspector(input);
    place(inspectorTitle_, f.title);
    place(inspectorDetail_, f.detail);
    detail->setWrap(f.detailWraps ? EditorLabel::Wrap::words : EditorLabel::Wrap::none);
    // The inspector has two arrangements. Without the caption field it holds chips and the visible
    // buttons; with it, only the field, the delete button and the caption menu are placed.
    if (!input.captionField) {
        place(chips, f.chips);
        for (size_t i = 0; i < input.buttons.size(); ++i)
            if (input.buttons[i].visible)
                place(order[i], f.buttons[i]);
        return;
    }
    place(captionFieldBox_, f.fieldBox);
    place(captionField_, f.field);
    place(deleteCaptionButton_, f.deleteCaption);
    place(captionMenuButton_, f.captionMenu);
    update();
}

void TrimView::hideChrome()
{
    const std::initializer_list<QWidget*> keep{video_, playButton_, timeLabel_, keptLabel_,
                                               fullButton_};
    for (QObject* child : children()) {
        auto* view = qobject_cast<QWidget*>(child);
        // Only direct children are hidden, so what lies inside the video box keeps its own state.
        // Children that aren't widgets give null and are skipped.
        if (view && std::find(keep.begin(), keep.end(), view) == keep.end())
            view->hide();
    }
}

void TrimView::setTimelineExtra(double extra, bool save)
{
    // The limit depends on how many rows are shown, so the same wish can give another height once
    // a row appears. With `save` false, or with no file open, the layout changes but the setting
    // doesn't.
    timelineExtra_ = EditorLayout::clampExtra(extra, EditorLayout::shownRows(trackShown()));
    if (save && !file_.isEmpty())
        env_.settings->set(EditorPreferences::Keys::timelineExtra, timelineExtra_);
    relayout();
}

void TrimView::setTimelineZoom(double zoom, std::optional<double> around)
{
    if (timeWindow_.duration <= 0)
        return;
    double centre = 0;
    if (around) {
        centre = *around;
    } else {
        const double t = now();
        // Without a given time the zoom holds on to the playhead if it is in view, else to the
        // middle: for a window from 10 to 30 and the playhead at 45, the centre is 20.
        centre = t >= timeWindow_.start && t <= timeWindow_.end()
                     ? t
                     : timeWindow_.start + timeWindow_.length / 2;
    }
    TimeWindow changed = timeWindow_;
    changed.setZoom(zoom, centre);
    // A zoom that leaves the window as it was, as one already at its limit would, refreshes
    // nothing.
    if (changed == timeWindow_)
        return;
    timeWindow_ = changed;
    timeWindowChanged();
}

void TrimView::toggleFullScreen()
{
    if (fullScreen_) {
        fullScreen_ = false;
    } else {
        // Crop mode and the panels end before the hidden states are noted, so the notes describe
        // the plain editor that leaving full screen brings back.
        endCrop();
        for (Popover p : {Popover::style, Popover::camera, Popover::music})
            closePopover(p);
        hiddenBefore_.clear();
        // Only the views of the layout: the popovers and menus are windows of their own, gone
        // (closed and deleted) before full screen ends.
        for (QObject* child : children())
            if (auto* view = qobject_cast<QWidget*>(child); view && !view->isWindow())
                hiddenBefore_[view] = view->isHidden();
        fullScreen_ = true;
    }
    fullButton_->glyph = fullScreen_ ? QStringLiteral("arrow.down.right.and.arrow.up.left")
                                     : QStringLiteral("arrow.up.left.and.arrow.down.right");
    fullButton_->setToolTip(fullScreen_ ? L10n::text(QStringLiteral("Leave full screen (F, Esc)"))
                                        : L10n::text(QStringLiteral("Full screen (F)")));
    fullButton_->update();
    if (!fullScreen_) {
        // The old states come back first; `updateInspector` then shows what suits the present
        // selection, which may have changed meanwhile, and `relayout` places the result.
        for (const auto& [view, hidden] : hiddenBefore_)
            view->setHidden(hidden);
        timeWindowChanged();
        updateInspector();
    }
    // Called once `fullScreen_` has its new value, so a resize caused by the handler is already
    // laid out for the new mode. The layout after it covers the case where the size stays the
    // same.
    if (onFullScreen)
        onFullScreen(fullScreen_);
    relayout();
    setFocus();
}

} // namespace zevrin
