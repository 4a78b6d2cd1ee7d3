#pragma once
// The children of one editor window: every control, label, track row and overlay the root view
// shows, made in one place and in the order of the editor's layers (a later view lies above an
// earlier one). The root view and its delegates reach the children through these pointers; Qt's
// parent tree owns the widgets, so the struct owns nothing and only names them. It also gives the
// children the looks that follow from a description alone: the inspector's, and the locked look
// while a save runs.
//
// The names have the member style because the view's own files use them as members (the view
// derives from this struct).
//
// Main thread only.

#include "Editor/EditorInspector.h"
#include "Editor/SoftFieldBox.h"

#include <QString>

#include <vector>

class QLineEdit;
class QWidget;

namespace zevrin {

class BlurBoxesView;
class BrandSlider;
class BrandView;
class CamOverlay;
class CaptionOverlay;
class ChipGroup;
class CropOverlay;
class EditorTools;
class LogoMark;
class PillButton;
class RoundButton;
class SplitBar;
class TimeRuler;
class TimelineScroller;
class TrimStrip;
class VideoBox;
class ZoomTrackView;

struct EditorChrome
{
    // Makes every child of `view`, stacked in layer order; `file` names the recording in the
    // header. Nothing is wired yet.
    void build(BrandView& view, const QString& file);
    // Shows the inspector's controls and texts as `view` describes them.
    void showInspector(const EditorInspector::View& view);
    // While a save runs the edit's controls take no clicks and are dimmed, and the progress row
    // shows; after it, each control is back on, automatic zoom only with clicks to zoom on.
    void lockForSave(bool on, bool clicks);

    EditorTools* tools_ = nullptr;
    BrandSlider* zoomSlider_ = nullptr;
    RoundButton* zoomOutButton_ = nullptr;
    RoundButton* zoomInButton_ = nullptr;
    TimelineScroller* scroller_ = nullptr;
    SplitBar* splitBar_ = nullptr;
    CropOverlay* cropView_ = nullptr;
    PillButton* hideCamButton_ = nullptr;
    PillButton* showCamButton_ = nullptr;
    LogoMark* badge_ = nullptr;
    QWidget* titleLabel_ = nullptr;
    QWidget* nameLabel_ = nullptr;
    VideoBox* video_ = nullptr;
    RoundButton* playButton_ = nullptr;
    QWidget* timeLabel_ = nullptr;
    QWidget* keptLabel_ = nullptr;
    TimeRuler* ruler_ = nullptr;
    TrimStrip* strip_ = nullptr;
    ZoomTrackView* zoomView_ = nullptr;
    ZoomTrackView* blurView_ = nullptr;
    ZoomTrackView* captionView_ = nullptr;
    QWidget* videoTrackLabel_ = nullptr;
    QWidget* zoomTrackLabel_ = nullptr;
    QWidget* blurTrackLabel_ = nullptr;
    QWidget* captionTrackLabel_ = nullptr;
    BlurBoxesView* boxes_ = nullptr;
    ChipGroup* styleChips_ = nullptr;
    PillButton* addBoxButton_ = nullptr;
    PillButton* deleteBoxButton_ = nullptr;
    PillButton* deleteBlurButton_ = nullptr;
    ChipGroup* speedChips_ = nullptr;
    PillButton* cutClipButton_ = nullptr;
    PillButton* restoreClipButton_ = nullptr;
    PillButton* joinClipButton_ = nullptr;
    SoftFieldBox* captionFieldBox_ = nullptr;
    QLineEdit* captionField_ = nullptr;
    PillButton* deleteCaptionButton_ = nullptr;
    PillButton* captionMenuButton_ = nullptr;
    PillButton* saveButton_ = nullptr;
    PillButton* cancelButton_ = nullptr;
    QWidget* progress_ = nullptr;
    QWidget* inspectorTitle_ = nullptr;
    QWidget* inspectorDetail_ = nullptr;
    ChipGroup* scaleChips_ = nullptr;
    PillButton* autoButton_ = nullptr;
    PillButton* addButton_ = nullptr;
    PillButton* deleteButton_ = nullptr;
    PillButton* clearButton_ = nullptr;
    RoundButton* fullButton_ = nullptr;
    std::vector<QWidget*> keyRow_; // caps and label, in pairs
    // On the picture, under the blur boxes and the crop frame.
    CamOverlay* camOverlay_ = nullptr;
    CaptionOverlay* captionOverlay_ = nullptr;

private:
    void buildLabels(BrandView& view, const QString& file);
    void buildKeyRow(BrandView& view);
};

} // namespace zevrin
