/*
 * Opens the editor's panels in small windows and carries what the user changes in them to the
 * document. A launcher goes through `toggle`, which closes the window already on screen or makes a
 * fresh panel and passes it to `show`, where it is framed, placed against its button and entered
 * in `popovers_`. Look and music changes come back through `gestureStep`, which brackets them for
 * undo, while the save options go to the view. The windows delete themselves when closed, so the
 * map holds guarded pointers, and the callbacks check one to the view before they act.
 */
#include "Editor/EditorPopovers.h"

#include "Editor/ExportPanel.h"
#include "Editor/MusicPanel.h"
#include "Editor/MusicStore.h"
#include "Editor/TrimView.h"
#include "Foundation/Controls/PillButton.h"
#include "Foundation/Localization/L10n.h"
#include "Foundation/SystemFont.h"
#include "Platform/Media/VideoEncoder.h"

#include <QFrame>
#include <QVBoxLayout>

#include <algorithm>

namespace zevrin {

namespace {

// The window a panel is shown in; tells its owner when it shows and when it closes.
class PanelPopover : public QFrame
{
public:
    // A transient window is a Qt popup, which closes on a click outside it; the other kind is a
    // tool window, which stays until something closes it. The layout makes the panel a child of
    // this frame, so the two are deleted together.
    PanelPopover(QWidget* panel, QWidget* owner, bool transient, std::function<void()> changed)
        : QFrame(owner, (transient ? Qt::Popup : Qt::Tool) | Qt::FramelessWindowHint),
          changed_(std::move(changed))
    {
        // Deletion is deferred to the event loop, so a panel's callback may close its own window
        // and still run to its end.
        setAttribute(Qt::WA_DeleteOnClose);
        // A click on the launcher closes the popup and is not handed on to open it again.
        setAttribute(Qt::WA_NoMouseReplay);
        setFrameShape(QFrame::StyledPanel);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(panel);
    }

protected:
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

QWidget* EditorPopovers::shown(Popover which) const
{
    // Three cases answer null: never opened, already deleted (the guarded pointer is null), and
    // closed but still waiting for its deletion, which only `isVisible` tells apart.
    const auto it = popovers_.find(which);
    return it != popovers_.end() && it->second && it->second->isVisible() ? it->second.data()
                                                                          : nullptr;
}

void EditorPopovers::close(Popover which)
{
    if (QWidget* popover = shown(which))
        popover->close();
}

void EditorPopovers::show(Popover which, QWidget* panel, EditorTools::Tool tool, bool transient)
{
    QPointer<TrimView> self(&view_);
    const bool tellsShown = which != Popover::exportOptions;
    auto* popover = new PanelPopover(panel, &view_, transient, [self, tellsShown] {
        if (self && tellsShown)
            self->updateTracks();
    });
    // The save options are measured from their texts; another panel keeps the size it came with,
    // and its size hint serves only when that size is empty.
    QSizeF size = panel->size();
    if (which == Popover::exportOptions)
        size = exportSize();
    else if (size.isEmpty())
        size = panel->sizeHint();
    popover->resize(size.toSize());
    QPointF at;
    if (which == Popover::exportOptions) {
        // Below the Save button.
        auto* save = static_cast<QWidget*>(ui_.saveButton_);
        const QRectF button = QRectF(save->rect());
        // Centred under the button: with a button 80 wide and a popover 380 wide, x is 40 - 190 =
        // -150 in the button's coordinates.
        at = save->mapToGlobal(QPointF(button.center().x() - size.width() / 2, button.bottom()));
    } else {
        // Above the tool's button.
        EditorTools* tools = ui_.tools_;
        // When the row has no rectangle for the tool, the whole row is the anchor. The top less
        // the popover's height puts its lower edge on the anchor's upper edge.
        const QRectF r = tools->rect(tool).value_or(QRectF(tools->QWidget::rect()));
        at =
            tools->mapToGlobal(QPointF(r.center().x() - size.width() / 2, r.top() - size.height()));
    }
    popover->move(at.toPoint());
    // Entered before it is shown, because `showEvent` runs inside `show()` and the refresh it sets
    // off can then find the popover through `shown`.
    popovers_[which] = popover;
    popover->show();
}

QSizeF EditorPopovers::exportSize()
{
    const double h1 =
        textHeight(L10n::text(QStringLiteral("Saved next to the recording.")), 12, 336);
    const double h2 =
        textHeight(L10n::text(QStringLiteral(
                       "HEVC: about half the size, same quality. Plays on Macs, "
                       "iPhones and video sites; some Windows PCs need an extra codec.")),
                   11.5, 286);
    // The base height already allows 16 for the first text and 46 for the second, so only the
    // excess of a longer translation is added. Heights of 32 and 60 give 396 + 16 + 14 = 426;
    // shorter texts leave 396.
    return {380, 396 + std::max(h1 - 16, 0.0) + std::max(h2 - 46, 0.0)};
}

void EditorPopovers::showStyle()
{
    if (!view_.exporting())
        toggle(
            Popover::style, [this] { return view_.camera_.makeStylePanel(); },
            EditorTools::Tool::style);
}

void EditorPopovers::showCamera()
{
    if (!view_.exporting() && view_.rec_.camFile)
        toggle(
            Popover::camera, [this] { return view_.camera_.makeCameraPanel(); },
            EditorTools::Tool::camera);
}

void EditorPopovers::showMusic()
{
    if (!view_.exporting())
        toggle(
            Popover::music, [this] { return makeMusicPanel(); }, EditorTools::Tool::music);
}

void EditorPopovers::showExport()
{
    if (view_.saveRunning())
        return;
    // Checked after a running save, which returns without a sound.
    if (view_.listening()) {
        view_.beep();
        return;
    }
    // The tool only fills the parameter here: `show` anchors the save options to the Save button
    // and does not look at it.
    toggle(
        Popover::exportOptions, [this] { return makeExportPanel(); }, EditorTools::Tool::style);
}

QWidget* EditorPopovers::makeMusicPanel()
{
    // Made without a parent; the popover's layout takes ownership in `show`.
    auto* panel = new MusicPanel(view_.state_.music);
    QPointer<TrimView> self(&view_);
    panel->onChange = [self, this](const MusicLook& look, bool dragging) {
        if (self)
            changeMusic(look, dragging);
    };
    panel->onPickFile = [self, this] {
        if (!self)
            return;
        // The popover goes before the picker opens, and the panel with it, so the picker's
        // callback holds only the guarded view and neither the panel nor this object.
        close(Popover::music);
        MusicStore::pick([self](std::optional<QString> file) {
            if (self && file)
                self->doc_.chooseMusic(file->toStdString());
        });
    };
    return panel;
}

QWidget* EditorPopovers::makeExportPanel()
{
    auto* panel =
        new ExportPanel(view_.saveController_.options(), view_.baseSize(),
                        view_.doc_.outputLength(), videoEncoderAvailable(VideoCodec::hevc));
    QPointer<TrimView> self(&view_);
    panel->onChange = [self](const ExportOptions& options) {
        if (self)
            self->setExportOptions(options);
    };
    // Guarded as well, since the panel can be gone by the time its callback touches it.
    QPointer<ExportPanel> shown(panel);
    panel->onSave = [self, shown] {
        // Closes the panel's window only when it is not the editor's own, so a panel placed inside
        // the editor would not close the editor. The save starts after that.
        if (shown && shown->window() != (self ? self->window() : nullptr))
            shown->window()->close();
        if (self)
            self->save();
    };
    return panel;
}

void EditorPopovers::toggle(Popover which, const std::function<QWidget*()>& make,
                            EditorTools::Tool tool)
{
    if (shown(which)) {
        close(which);
        return;
    }
    // A maker may answer null, and then nothing opens.
    if (QWidget* panel = make())
        show(which, panel, tool, true);
}

void EditorPopovers::gestureStep(bool& flag, bool dragging, const std::function<void()>& change)
{
    // The flag is true between the first and last change of a drag. Calls with dragging true,
    // true, false remember the edit once, apply three changes and check for an empty step once. A
    // single change outside a drag does all three in one call.
    if (!flag)
        view_.doc_.remember();
    flag = dragging;
    change();
    if (!dragging)
        view_.doc_.dropEmptyUndo();
}

void EditorPopovers::changeLook(const VideoLook& look, bool dragging)
{
    // Capturing the look by reference is fine because `gestureStep` runs the change before it
    // returns. Each kind of look has its own flag, so one drag does not pass for the continuation
    // of another.
    gestureStep(lookDragging_, dragging, [this, &look] { view_.doc_.setLook(look); });
}

void EditorPopovers::changeCamLook(const CameraLook& look, bool dragging)
{
    gestureStep(camDragging_, dragging, [this, &look] { view_.doc_.setCamLook(look); });
}

void EditorPopovers::changeMusic(const MusicLook& look, bool dragging)
{
    gestureStep(musicDragging_, dragging, [this, &look] { view_.doc_.setMusic(look); });
}

} // namespace zevrin
