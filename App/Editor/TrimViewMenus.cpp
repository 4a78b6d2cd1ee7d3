// The editor's menus (a clip's, the speed tool's, the captions') and the four panel popovers
// with what their callbacks do to the edit.
//
// A popover is a frameless window of its own over the editor. The transient ones are popups, so
// a click anywhere else closes them, and the launcher's own click closes them without opening
// them again: the launcher toggles.

#include "Editor/TrimView.h"

#include "Editor/EditorPreferences.h"
#include "Editor/ZoomTrackView.h"
#include "Foundation/Controls/PillButton.h"
#include "Foundation/Localization/L10n.h"
#include "Foundation/SystemFont.h"
#include "Platform/Media/PreviewPlayer.h"
#include "Platform/Settings/UserDefaults.h"
#include "Platform/Speech/Transcriber.h"

#include <QCursor>
#include <QFrame>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace zevrin {

namespace {

// Builds the editor's menus fresh for each opening and carries the panels' changes into the edit.
// A menu action that alters the edit calls remember() first, writes state_ and then calls the
// matching changed method, so undo has the earlier state and the views follow. togglePanel either
// closes a panel that is showing or has it made and passes it to showPopover, which wraps it in
// its own window and keeps that window in popovers_. Changes from the look, webcam and music
// panels come back through gestureStep, which folds a whole drag into one undo step.
QString filled(const char* key, const QString& value)
{
    // The lookup uses the key with its %@ still in place, so one translation serves every value
    // and may put the value anywhere in the sentence.
    return L10n::text(QString::fromUtf8(key)).replace(QStringLiteral("%@"), value);
}

// The window a panel is shown in; tells its owner when it shows and when it closes.
class PanelPopover : public QFrame
{
public:
    // The owner becomes the Qt parent, so the popover cannot outlive the editor view. Without
    // `transient` it is a tool window, which a click elsewhere leaves open.
    PanelPopover(QWidget* panel, QWidget* owner, bool transient, std::function<void()> changed)
        : QFrame(owner, (transient ? Qt::Popup : Qt::Tool) | Qt::FramelessWindowHint),
          changed_(std::move(changed))
    {
        // Closing deletes the window and the panel in it, so the next opening needs a newly made
        // panel.
        setAttribute(Qt::WA_DeleteOnClose);
        // A click on the launcher closes the popup and is not handed on to open it again.
        setAttribute(Qt::WA_NoMouseReplay);
        setFrameShape(QFrame::StyledPanel);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // The layout makes the panel a child of this window, which from then on owns it.
        layout->addWidget(panel);
    }

protected:
    // The owner's callback asks `isVisible`, which is already true when this event arrives.
    void showEvent(QShowEvent* event) override
    {
        QFrame::showEvent(event);
        if (changed_)
            changed_();
    }
    void hideEvent(QHideEvent* event) override
    {
        QFrame::hideEvent(event);
        // The owner asks `isVisible`, which is already false here.
        if (changed_)
            changed_();
    }

private:
    std::function<void()> changed_;
};

} // namespace

// --- Menus ---------------------------------------------------------------------------------------

QMenu* TrimView::shownMenu() const
{
    return menu_;
}

QMenu* TrimView::newMenu()
{
    // At most one of these menus is open: the previous one closes before the new one takes its
    // place in menu_.
    if (menu_)
        menu_->close();
    auto* menu = new QMenu(this);
    // A closed menu deletes itself. Its check marks and labels therefore never need refreshing, as
    // each opening builds them from the current state.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu_ = menu;
    return menu;
}

void TrimView::addSpeedItems(QMenu* menu, size_t clip)
{
    for (double v : EditorInspector::clipSpeeds) {
        QAction* item = menu->addAction(
            filled("Play at %@", QString::fromStdString(PieceTrack<ZoomSegment>::label(v))), this,
            [this, clip, v] {
                // The index was captured when the menu was built, so it is checked again against
                // the clips there are at the click.
                if (clip >= state_.clips.count())
                    return;
                remember();
                state_.clips.setSpeed(clip, v);
                clipsChanged();
                // Picking the speed the clip already has changes nothing, and the undo step taken
                // above must not stay behind for it.
                dropEmptyUndo();
            });
        item->setCheckable(true);
        // Comparing doubles exactly works here, because a speed chosen from this menu is stored as
        // the very value in the list.
        item->setChecked(clip < state_.clips.count() && state_.clips.speeds()[clip] == v);
    }
}

void TrimView::addCutItem(QMenu* menu, size_t clip)
{
    // A clip that is cut out is one whose speed is 0; it stays in the list, which is why it can be
    // put back.
    const bool cut = clip < state_.clips.count() && state_.clips.speeds()[clip] == 0;
    menu->addAction(L10n::text(cut ? QStringLiteral("Put back") : QStringLiteral("Cut out")), this,
                    [this, clip, cut] {
                        if (clip >= state_.clips.count())
                            return;
                        remember();
                        // Putting back sets normal speed, not the earlier one: a clip that ran at
                        // 2 goes to 0 when cut and to 1 when put back.
                        state_.clips.setSpeed(clip, cut ? 1 : 0);
                        clipsChanged();
                    });
}

void TrimView::popUnderTool(QMenu* menu, EditorTools::Tool tool)
{
    // A tool that is left out of the bar has no rectangle, and the menu then hangs under the bar
    // as a whole. The `QWidget::` is needed because EditorTools has a `rect` of its own that takes
    // a tool.
    const QRectF r = tools_->rect(tool).value_or(QRectF(tools_->QWidget::rect()));
    menu->popup(tools_->mapToGlobal(QPointF(r.left(), r.bottom() + 6)).toPoint());
}

void TrimView::showClipMenu(QMouseEvent* event, double t)
{
    if (exporting())
        return;
    QMenu* menu = newMenu();
    // Splits at the time that was clicked, which need not be where the playhead is.
    menu->addAction(L10n::text(QStringLiteral("Split here")), this, [this, t] { splitClip(t); });
    // An unsplit video has nothing to cut out or join, so the split is then the only item.
    if (state_.clips.count() >= 2) {
        const size_t c = state_.clips.clip(t);
        setClipSelected(c);
        menu->addSeparator();
        addCutItem(menu, c);
        addSpeedItems(menu, c);
        menu->addSeparator();
        menu->addAction(L10n::text(QStringLiteral("Remove split")), this, [this] { joinClip(); });
    }
    // Without a mouse event the menu opens at the pointer.
    menu->popup(event ? event->globalPosition().toPoint() : QCursor::pos());
}

void TrimView::showSpeedMenu()
{
    const bool split = state_.clips.count() >= 2;
    // Unlike the clip menu, this one acts on the clip under the playhead. Unsplit, index 0 stands
    // for the whole video.
    const size_t c = split ? state_.clips.clip(now()) : 0;
    if (split)
        setClipSelected(c);
    QMenu* menu = newMenu();
    if (!split) {
        // A disabled item serves as a line of explanation inside the menu.
        menu->addAction(L10n::text(QStringLiteral(
                            "For the whole video. Split first (S) to change one part.")))
            ->setEnabled(false);
        menu->addSeparator();
    }
    addSpeedItems(menu, c);
    if (split) {
        menu->addSeparator();
        addCutItem(menu, c);
    }
    popUnderTool(menu, EditorTools::Tool::speed);
}

std::optional<QString> TrimView::preferredCaptionLanguage() const
{
    std::vector<Transcriber::Language> offered;
    for (const CaptionLanguage& l : captionLanguages)
        offered.push_back({l.id, l.name});
    // A language that was never chosen stays empty here, so the choice is left to the offered list
    // and the system locale.
    const std::optional<std::string> saved =
        env_.settings->find(EditorPreferences::Keys::captionLanguage);
    return Transcriber::preferred(
        offered, saved ? std::optional<QString>(QString::fromStdString(*saved)) : std::nullopt,
        EditorPreferences::captionLocale(QLocale::system()));
}

void TrimView::showCaptionMenu(QMouseEvent* event, bool fromTools)
{
    if (exporting() || file_.isEmpty()) {
        beep();
        return;
    }
    const QString id = preferredCaptionLanguage().value_or(QString());
    QString name = id;
    // Ids are compared by locale name, so two spellings of one language match: "en-US" and "en_US"
    // both give "en_US".
    for (const CaptionLanguage& l : captionLanguages)
        if (QLocale(l.id).name() == QLocale(id).name())
            name = l.name;
    // No offered language matched, so the name still equals the id and a readable one is looked
    // up.
    if (name == id)
        name = Transcriber::displayName(id);

    QMenu* menu = newMenu();
    // While captions are being made, the menu offers to stop that job instead of starting another.
    if (listening()) {
        menu->addAction(L10n::text(QStringLiteral("Stop making captions")), this, [this] {
            if (onStopCaptions)
                onStopCaptions();
        });
    } else {
        const char* make = state_.captions.empty() ? "Make captions in %@"
                                                   : "Make captions again in %@ (replaces these)";
        menu->addAction(filled(make, name), this, [this, id] {
            if (onMakeCaptions)
                onMakeCaptions(id);
        });
    }
    QMenu* languages = menu->addMenu(filled("Language: %@", name));
    languages->setEnabled(!captionLanguages.empty());
    for (const CaptionLanguage& l : captionLanguages) {
        QAction* item = languages->addAction(l.name, this, [this, choice = l.id] {
            // Choosing a language only stores it. The captions stay as they are, and the next
            // opening of the menu reads the choice through preferredCaptionLanguage.
            env_.settings->set(EditorPreferences::Keys::captionLanguage, choice.toStdString());
        });
        item->setCheckable(true);
        item->setChecked(QLocale(l.id).name() == QLocale(id).name());
    }
    menu->addSeparator();
    QAction* burn =
        menu->addAction(L10n::text(QStringLiteral("Show captions in the video")), this, [this] {
            // This is a setting and not part of the edit, so it takes no undo step. The value is
            // read at the click, then reversed.
            EditorPreferences::setBurnCaptions(!EditorPreferences::burnCaptions(*env_.settings),
                                               *env_.settings);
            updatePreview(true);
        });
    burn->setCheckable(true);
    burn->setChecked(EditorPreferences::burnCaptions(*env_.settings));
    if (!state_.captions.empty()) {
        menu->addAction(L10n::text(QStringLiteral("Remove all captions")), this, [this] {
            remember();
            // An empty track over the full length replaces the captions, and the selection is
            // cleared afterwards because its caption is gone.
            state_.captions = PieceTrack<Caption>(state_.range.duration);
            captionsChanged();
            setCaptionSelected(std::nullopt);
        });
    }
    menu->addSeparator();
    menu->addAction(L10n::text(QStringLiteral(
                        "Made on this computer by the built-in speech engine. An .srt file is "
                        "saved too.")))
        ->setEnabled(false);

    // A click with a position wins over the anchors below.
    if (event) {
        menu->popup(event->globalPosition().toPoint());
        return;
    }
    auto* captionMenuButton = static_cast<QWidget*>(captionMenuButton_);
    // With neither the caption row nor its button on screen, the tool bar is the place left to
    // hang the menu from.
    if (fromTools || (captionView_->isHidden() && captionMenuButton->isHidden())) {
        popUnderTool(menu, EditorTools::Tool::captions);
        return;
    }
    QWidget* anchor =
        (selection_.caption || !state_.captions.empty()) ? captionMenuButton : captionView_;
    // The test above has ruled out both being hidden, so when the button is hidden the row can
    // stand in for it.
    if (anchor->isHidden())
        anchor = captionView_;
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height() + 4)));
}

// --- Popovers ------------------------------------------------------------------------------------

QWidget* TrimView::shownPopover(Popover which) const
{
    // A closed popover keeps its map entry, and deletion may come later than the hiding, so both
    // null and visibility are tested.
    const auto it = popovers_.find(which);
    return it != popovers_.end() && it->second && it->second->isVisible() ? it->second.data()
                                                                          : nullptr;
}

void TrimView::closePopover(Popover which)
{
    if (QWidget* popover = shownPopover(which))
        popover->close();
}

void TrimView::popoverShownOrClosed()
{
    updateTracks();
}

void TrimView::showPopover(Popover which, QWidget* panel, EditorTools::Tool tool, bool transient)
{
    // The popover is a child of the view and can hide while the view is being destroyed. The
    // guarded pointer is null by then and the callback does nothing.
    QPointer<TrimView> self(this);
    const bool tellsShown = which != Popover::exportOptions;
    auto* popover = new PanelPopover(panel, this, transient, [self, tellsShown] {
        if (self && tellsShown)
            self->popoverShownOrClosed();
    });
    // A panel that has set its own size keeps it; the size hint steps in when either side is zero.
    // The export panel's height depends on its translated texts and is worked out instead.
    QSizeF size = panel->size();
    if (which == Popover::exportOptions)
        size = exportPopoverSize();
    else if (size.isEmpty())
        size = panel->sizeHint();
    popover->resize(size.toSize());
    QPointF at;
    if (which == Popover::exportOptions) {
        // Below the Save button.
        const QRectF button = QRectF(static_cast<QWidget*>(saveButton_)->rect());
        // Centred on the button: for a button 100 wide and a panel 380 wide, the left edge is 50 -
        // 190 = -140 in the button's coordinates.
        at = static_cast<QWidget*>(saveButton_)
                 ->mapToGlobal(QPointF(button.center().x() - size.width() / 2, button.bottom()));
    } else {
        // Above the tool's button.
        const QRectF r = tools_->rect(tool).value_or(QRectF(tools_->QWidget::rect()));
        at = tools_->mapToGlobal(
            QPointF(r.center().x() - size.width() / 2, r.top() - size.height()));
    }
    popover->move(at.toPoint());
    // Stored before it is shown, because showing runs the callback at once and shownPopover must
    // already find this window.
    popovers_[which] = popover;
    popover->show();
}

QSizeF TrimView::exportPopoverSize() const
{
    const double h1 =
        textHeight(L10n::text(QStringLiteral("Saved next to the recording.")), 12, 336);
    const double h2 =
        textHeight(L10n::text(QStringLiteral(
                       "HEVC: about half the size, same quality. Plays on Macs, "
                       "iPhones and video sites; some Windows PCs need an extra codec.")),
                   11.5, 286);
    // The base height holds while the first text is at most 16 high and the second at most 46;
    // only the excess is added. Heights of 32 and 69 give 396 + 16 + 23 = 435.
    return {380, 396 + std::max(h1 - 16, 0.0) + std::max(h2 - 46, 0.0)};
}

void TrimView::showStyle()
{
    if (!exporting())
        togglePanel(Popover::style, &TrimView::makeStylePanel, EditorTools::Tool::style);
}

void TrimView::showCamera()
{
    // Without a webcam file there is nothing to set, so the panel does not open.
    if (!exporting() && camFile_)
        togglePanel(Popover::camera, &TrimView::makeCameraPanel, EditorTools::Tool::camera);
}

void TrimView::showMusic()
{
    if (!exporting())
        togglePanel(Popover::music, &TrimView::makeMusicPanel, EditorTools::Tool::music);
}

void TrimView::showExport()
{
    if (saveRunning())
        return;
    if (listening()) {
        beep();
        return;
    }
    // The tool passed here does not affect the placing, since showPopover puts the export options
    // below the Save button.
    togglePanel(Popover::exportOptions, &TrimView::makeExportPanel, EditorTools::Tool::style);
}

void TrimView::togglePanel(Popover which, QWidget* (TrimView::*make)(), EditorTools::Tool tool)
{
    if (shownPopover(which)) {
        closePopover(which);
        return;
    }
    // A make method may return null, and then nothing opens.
    if (QWidget* panel = (this->*make)())
        showPopover(which, panel, tool, true);
}

// --- What the panels change ----------------------------------------------------------------------

void TrimView::gestureStep(bool& flag, bool dragging, const std::function<void()>& change)
{
    // The flag tells whether a drag is under way. Steps with dragging true, true, false call
    // remember() once, at the first; a single change with dragging false calls it too, as the flag
    // is still down.
    if (!flag)
        remember();
    flag = dragging;
    change();
    // Checked only when the gesture ends: a drag that returns to its starting value leaves no undo
    // step.
    if (!dragging)
        dropEmptyUndo();
}

void TrimView::changeLook(const VideoLook& look, bool dragging)
{
    // Capturing `look` by reference is fine because gestureStep runs the change before it returns.
    gestureStep(lookDragging_, dragging, [this, &look] {
        if (!(state_.look == look)) {
            state_.look = look;
            lookChanged();
        }
    });
}

void TrimView::changeCamLook(const CameraLook& look, bool dragging)
{
    gestureStep(camDragging_, dragging, [this, &look] {
        if (!(state_.camLook == look)) {
            state_.camLook = look;
            camChanged();
        }
    });
}

void TrimView::changeMusic(const MusicLook& look, bool dragging)
{
    gestureStep(musicDragging_, dragging, [this, &look] {
        if (!(state_.music == look)) {
            // The old choice is copied before it is overwritten, since musicChanged hands it to
            // the music controller.
            const MusicLook old = state_.music;
            state_.music = look;
            musicChanged(old);
        }
    });
}

void TrimView::changeExport(const ExportOptions& options)
{
    setExportOptions(options);
}

CameraLook TrimView::customizeCam(const CameraLook& look) const
{
    // A look that is already custom is kept. Otherwise the custom one is derived from the webcam
    // track at the playhead, so the result depends on the current time.
    if (look.custom)
        return look;
    const QSize base = baseSize();
    return look.customized(now(), camTrack_, base.width(), base.height());
}

} // namespace zevrin
