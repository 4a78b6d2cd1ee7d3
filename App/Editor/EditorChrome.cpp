/*
 * Creates the editor window's widgets, fixes which lies above which, and later switches them
 * between looks. build has to run once before anything else here, since showInspector and
 * lockForSave use the pointers it fills without checking them. After that, showInspector applies a
 * finished description of the selection, and lockForSave turns the editing controls off and on
 * around a save. Both write the opacity of the speed chips, so the later call wins: unlocking sets
 * it to 1, and the faded row of a cut-out clip returns with the next showInspector.
 */
#include "Editor/EditorChrome.h"

#include "Editor/BlurBoxesView.h"
#include "Editor/CamOverlay.h"
#include "Editor/CaptionOverlay.h"
#include "Editor/ControlAlpha.h"
#include "Editor/CropOverlay.h"
#include "Editor/EditorInspector.h"
#include "Editor/EditorLabel.h"
#include "Editor/EditorTools.h"
#include "Editor/ProgressRow.h"
#include "Editor/RoundButton.h"
#include "Editor/SplitBar.h"
#include "Editor/TimeRuler.h"
#include "Editor/TimelineScroller.h"
#include "Editor/TrimStrip.h"
#include "Editor/VideoBox.h"
#include "Editor/ZoomTrackView.h"
#include "Foundation/Controls/BrandSlider.h"
#include "Foundation/Controls/ChipGroup.h"
#include "Foundation/Controls/KeyCaps.h"
#include "Foundation/Controls/LogoMark.h"
#include "Foundation/Controls/PillButton.h"

#include <QLineEdit>

#include <filesystem>

namespace zevrin {

namespace {

// The title is a lookup key as well as the English wording, so changing it here also changes which
// translation is found.
PillButton* chromePill(const char* title, QWidget* parent,
                       PillButton::Style style = PillButton::Style::secondary)
{
    return new PillButton(EditorInspector::text(title), style, {}, parent);
}

} // namespace

// Each call makes a full new set of children and appends to keyRow_, so a second call on the same
// view would leave the first set behind as children that no pointer names.
void EditorChrome::build(BrandView& view, const QString& file)
{
    tools_ = new EditorTools(&view);
    zoomSlider_ = new BrandSlider(&view);
    zoomOutButton_ = new RoundButton(&view);
    zoomInButton_ = new RoundButton(&view);
    scroller_ = new TimelineScroller(&view);
    splitBar_ = new SplitBar(&view);
    cropView_ = new CropOverlay(&view);
    hideCamButton_ = chromePill("Hide camera", &view);
    showCamButton_ = chromePill("Show camera", &view);
    badge_ = new LogoMark(&view);
    video_ = new VideoBox(&view);
    playButton_ = new RoundButton(&view);
    ruler_ = new TimeRuler(&view);
    strip_ = new TrimStrip(&view);
    zoomView_ = new ZoomTrackView(&view);
    blurView_ = new ZoomTrackView(&view);
    boxes_ = new BlurBoxesView(&view);
    styleChips_ =
        new ChipGroup({EditorInspector::text("Blur"), EditorInspector::text("Pixelate")}, 0, &view);
    addBoxButton_ = chromePill("Add box", &view);
    deleteBoxButton_ = chromePill("Delete box", &view);
    deleteBlurButton_ = chromePill("Delete blur", &view);
    // The chips follow the order of clipSpeeds, which lets showInspector pass the index found by
    // describeClip straight to setSelected.
    speedChips_ = new ChipGroup(EditorInspector::speedLabels(), 0, &view);
    cutClipButton_ = chromePill("Cut out", &view);
    restoreClipButton_ = chromePill("Put back", &view);
    joinClipButton_ = chromePill("Remove split", &view);
    captionView_ = new ZoomTrackView(&view);
    captionFieldBox_ = new SoftFieldBox(&view);
    // The field is a child of its box, not of the view. Showing, hiding or raising the box
    // therefore carries the field along, which is why only the box appears in the layer list and
    // in showInspector.
    captionField_ = new QLineEdit(captionFieldBox_);
    deleteCaptionButton_ = chromePill("Delete caption", &view);
    captionMenuButton_ = chromePill("Captions…", &view);
    scaleChips_ = new ChipGroup(EditorInspector::scaleLabels(), 2, &view);
    autoButton_ = chromePill("Auto zoom on clicks", &view);
    addButton_ = chromePill("Add zoom", &view);
    deleteButton_ = chromePill("Delete zoom", &view);
    clearButton_ = chromePill("Remove all", &view);
    fullButton_ = new RoundButton(&view);
    saveButton_ = chromePill("Save video", &view, PillButton::Style::primary);
    cancelButton_ = chromePill("Cancel", &view);
    // The labels and the progress row must exist before the list below is made: it copies the
    // pointer values, and raise() on one that is still null would crash.
    buildLabels(view, file);
    // Later views lie above earlier ones: restack in the order of the editor's layers.
    const std::vector<QWidget*> order{badge_,
                                      titleLabel_,
                                      nameLabel_,
                                      video_,
                                      playButton_,
                                      timeLabel_,
                                      keptLabel_,
                                      ruler_,
                                      strip_,
                                      zoomView_,
                                      videoTrackLabel_,
                                      zoomTrackLabel_,
                                      cancelButton_,
                                      saveButton_,
                                      progress_,
                                      inspectorTitle_,
                                      inspectorDetail_,
                                      scaleChips_,
                                      autoButton_,
                                      addButton_,
                                      deleteButton_,
                                      clearButton_,
                                      blurView_,
                                      blurTrackLabel_,
                                      styleChips_,
                                      addBoxButton_,
                                      deleteBoxButton_,
                                      deleteBlurButton_,
                                      captionView_,
                                      captionTrackLabel_,
                                      captionFieldBox_,
                                      deleteCaptionButton_,
                                      captionMenuButton_,
                                      speedChips_,
                                      cutClipButton_,
                                      restoreClipButton_,
                                      joinClipButton_};
    // raise() puts a widget above all its siblings, so the last one raised ends on top: badge_
    // goes up first and finishes lowest of the list, joinClipButton_ highest. Children missing
    // from the list, such as tools_, scroller_ and fullButton_, stay beneath all of these in the
    // order they were made.
    for (QWidget* layer : order)
        layer->raise();
    camOverlay_ = new CamOverlay(video_);
    captionOverlay_ = new CaptionOverlay(video_);
    // The overlays lie on the picture, in this order.
    boxes_->setParent(video_);
    // A reparented widget joins the end of its new parent's children, so the crop frame lands
    // above the blur boxes, and both above the camera and caption overlays made just before.
    cropView_->setParent(video_);
    // Without an explicit hide, a child widget appears together with its parent. These three stay
    // off until something shows them.
    cropView_->hide();
    boxes_->hide();
    progress_->hide();
    captionField_->setFrame(false);
    captionField_->setFont(systemFont(13));
    captionField_->setPlaceholderText(EditorInspector::text("Type the caption"));
    // The letters in these hints repeat those in buildKeyRow, C for captions and B for blur, so a
    // changed shortcut needs both texts changed.
    captionView_->emptyHint =
        EditorInspector::text("Double-click here to make captions from your voice (C)");
    captionView_->truncates = true;
    zoomView_->emptyHint = EditorInspector::text("Double-click here to add a zoom");
    blurView_->emptyHint = EditorInspector::text("Double-click here to hide something (B)");
    // The key row is made after the restacking, so its widgets lie above the other children of the
    // view.
    buildKeyRow(view);
}

// The members are plain QWidget pointers, so label settings go through a local EditorLabel pointer
// before it is stored.
void EditorChrome::buildLabels(BrandView& view, const QString& file)
{
    auto* title = new EditorLabel(systemFont(17, QFont::DemiBold), Brand::ink, &view);
    title->setText(QStringLiteral("Zevrin "));
    title->setSecondRun(EditorInspector::text("Editor"), systemFont(17), Brand::ink2);
    titleLabel_ = title;
    auto* name = new EditorLabel(systemFont(12.5), Brand::mute, &view);
    // Only the last path component is shown: /videos/demo.mp4 reads demo.mp4. Eliding in the
    // middle keeps both the start of a long name and its extension visible.
    name->setText(QString::fromStdString(std::filesystem::path(file.toStdString()).filename()));
    name->setElideMode(Qt::ElideMiddle);
    nameLabel_ = name;
    // Digits of equal width keep the time from shifting sideways as it counts.
    timeLabel_ = new EditorLabel(monospacedDigitFont(13, QFont::Medium), Brand::ink, &view);
    auto* kept = new EditorLabel(monospacedDigitFont(13, QFont::Medium), Brand::ink2, &view);
    kept->setAlignment(Qt::AlignRight);
    keptLabel_ = kept;
    auto rowLabel = [&view](const char* text) {
        auto* label = new EditorLabel(systemFont(12, QFont::DemiBold), Brand::ink2, &view);
        label->setText(EditorInspector::text(text));
        return label;
    };
    videoTrackLabel_ = rowLabel("Video");
    zoomTrackLabel_ = rowLabel("Zoom");
    blurTrackLabel_ = rowLabel("Blur");
    captionTrackLabel_ = rowLabel("Captions");
    // showInspector casts inspectorTitle_ and inspectorDetail_ back to EditorLabel, and
    // lockForSave casts progress_ to ProgressRow, both unchecked. Making any of them another type
    // here would break those casts.
    inspectorTitle_ = new EditorLabel(systemFont(13, QFont::DemiBold), Brand::ink, &view);
    auto* detail = new EditorLabel(monospacedDigitFont(12, QFont::Normal), Brand::mute, &view);
    detail->setAlignment(Qt::AlignRight);
    inspectorDetail_ = detail;
    progress_ = new ProgressRow(&view);
}

void EditorChrome::buildKeyRow(BrandView& view)
{
    struct Pair
    {
        QStringList keys;
        const char* text;
    };
    const Pair pairs[] = {
        {{QStringLiteral("Space")}, "play"},
        {{QStringLiteral("I")}, "start"},
        {{QStringLiteral("O")}, "end"},
        {{QStringLiteral("←"), QStringLiteral("→")}, "frame"},
        {{QStringLiteral("S")}, "split"},
        {{QStringLiteral("Z")}, "add zoom"},
        {{QStringLiteral("B")}, "add blur"},
        {{QStringLiteral("C")}, "captions"},
        {{QStringLiteral("F")}, "full screen"},
        {{QStringLiteral("⌫")}, "delete"},
        {{QStringLiteral("1–5")}, "zoom level"},
        {{QStringLiteral("⌘Z")}, "undo"},
    };
    for (const Pair& pair : pairs) {
        auto* caps = new KeyCaps(pair.keys, &view);
        // Sizes are set by hand here and positions are not, so whoever lays out the row only has
        // to move the widgets.
        caps->resize(caps->sizeHint());
        auto* label = new EditorLabel(systemFont(12), Brand::mute, &view);
        label->setText(EditorInspector::text(pair.text));
        // The cast drops the fraction of the width and the 4 extra pixels make up for it: 37.8
        // becomes 41, so the last letter is not clipped.
        label->resize(int(label->textWidth()) + 4, 16);
        // Caps go in before their label, so pair k sits at entries 2k and 2k + 1; the twelve pairs
        // give 24 entries.
        keyRow_.push_back(caps);
        keyRow_.push_back(label);
    }
}

void EditorChrome::showInspector(const EditorInspector::View& view)
{
    const EditorInspector::Controls& shown = view.shown;
    // Every control listed is set both ways on each call, so those of the previous selection
    // disappear without a separate reset. A new inspector control needs a row here, or it keeps
    // its last visibility.
    const std::pair<QWidget*, bool> visibility[] = {
        {captionFieldBox_, shown.captionField},
        {deleteCaptionButton_, shown.captionField},
        {captionMenuButton_, shown.captionMenu},
        {speedChips_, shown.speedChips},
        {cutClipButton_, shown.cutClip},
        {restoreClipButton_, shown.restoreClip},
        {joinClipButton_, shown.joinClip},
        {hideCamButton_, shown.hideCam},
        {showCamButton_, shown.showCam},
        {scaleChips_, shown.scaleChips},
        {styleChips_, shown.styleChips},
        {addBoxButton_, shown.addBox},
        {deleteBoxButton_, shown.deleteBox},
        {deleteBlurButton_, shown.deleteBlur},
        {deleteButton_, shown.deleteZoom},
        {autoButton_, shown.autoZoom},
        {addButton_, shown.addZoom},
        {clearButton_, shown.clearZooms},
    };
    for (const auto& [widget, visible] : visibility)
        widget->setVisible(visible);
    // An empty chip value leaves the row's selection alone. describe fills the value whenever it
    // shows the row, so an outdated selection stays hidden.
    if (view.speedChip)
        speedChips_->setSelected(*view.speedChip);
    setControlAlpha(speedChips_, view.speedChipsFaded ? 0.4 : 1);
    if (view.styleChip)
        styleChips_->setSelected(*view.styleChip);
    if (view.scaleChip)
        scaleChips_->setSelected(*view.scaleChip);
    // Only describeOverview works out autoEnabled. In the other modes the button is hidden and
    // keeps its state.
    if (view.mode == EditorInspector::Mode::zoomOverview)
        setControlOn(autoButton_, view.autoEnabled);
    static_cast<EditorLabel*>(inspectorTitle_)->setText(view.title);
    static_cast<EditorLabel*>(inspectorDetail_)->setText(view.detail);
}

// Takes on as true when a save starts and false when it ends; clicks matters only for the
// automatic zoom button. cancelButton_ is in none of the lists, so this call leaves it as it is.
void EditorChrome::lockForSave(bool on, bool clicks)
{
    constexpr double savingAlpha = 0.4;
    auto* row = static_cast<ProgressRow*>(progress_);
    row->setVisible(on);
    // The value is reset on both calls, so a new save does not open with the progress of the last
    // one.
    row->value = 0;
    row->update();
    // Only locking touches the save button; unlocking leaves its state unchanged.
    if (on)
        setControlOn(saveButton_, false, savingAlpha);
    // Disabled widgets get no mouse or key input from Qt, so neither a drag on the tracks nor
    // typing in the caption field can alter the edit during a save.
    for (QWidget* view : std::initializer_list<QWidget*>{strip_, zoomView_, blurView_, captionView_,
                                                         boxes_, captionField_})
        view->setEnabled(!on);
    setControlOn(playButton_, !on, savingAlpha);
    setControlOn(tools_, !on, 0.45);
    tools_->update();
    for (QWidget* chips : std::initializer_list<QWidget*>{speedChips_, styleChips_, scaleChips_})
        setControlAlpha(chips, on ? savingAlpha : 1);
    for (QWidget* button : std::initializer_list<QWidget*>{
             addButton_, deleteButton_, clearButton_, addBoxButton_, deleteBoxButton_,
             deleteBlurButton_, deleteCaptionButton_, captionMenuButton_, cutClipButton_,
             restoreClipButton_, joinClipButton_, hideCamButton_, showCamButton_})
        setControlOn(button, !on, savingAlpha);
    // Two conditions must hold: with a save running the button is off whatever clicks says, and
    // after it the button stays off if clicks is false.
    setControlOn(autoButton_, !on && clicks, savingAlpha);
}

} // namespace zevrin
