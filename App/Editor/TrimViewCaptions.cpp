// The editor's side of captions from speech: the caption controller's surroundings, the captions
// it heard placed in one undo step, and the busy look while a job runs.

#include "Editor/TrimView.h"

#include "Editor/EditorInspector.h"
#include "Editor/ProgressRow.h"
#include "Editor/SoftFieldBox.h"
#include "Editor/ZoomTrackView.h"

#include <QLineEdit>

namespace zevrin {

// Joins the caption controller to the editor: hands it the services it works with, puts the
// captions it heard into the document and shows how far it is. Typing in the caption field is a
// path of its own, where `captionTyped` opens an undo step, `captionEditEnded` closes it and
// `captionEditing_` tells whether one is open.
CaptionController::Environment TrimView::captionEnvironment() const
{
    return {env_.transcriber, env_.settings, env_.toast, env_.ask};
}

CaptionController::Hooks TrimView::captionHooks()
{
    // The last hook answers with the count read back from the document once it has taken the
    // captions.
    return {bound<&TrimView::captionBusy, bool, const QString&>(),
            bound<&TrimView::showProgress, double>(), [this](std::vector<Caption> captions) {
                doc_.setCaptions(captions);
                return state_.captions.size();
            }};
}

void TrimView::wireCaptions()
{
    onMakeCaptions = bound<&TrimView::makeCaptions, const QString&>();
    QPointer<TrimView> self(this);
    onStopCaptions = [self] {
        if (self)
            self->captionController_.stop();
    };
    captionController_.wire();
}

void TrimView::makeCaptions(const QString& language)
{
    if (file_.isEmpty() || exporting())
        return;
    captionController_.make(file_, language);
}

void TrimView::captionTyped(const QString& text)
{
    if (!selection_.caption || *selection_.caption >= state_.captions.size())
        return;
    // Only the first keystroke remembers the edit, before the words change, so one undo takes back
    // the whole typing.
    if (!captionEditing_) {
        captionEditing_ = true;
        captionFieldBox_->setFocused(true);
        doc_.remember();
    }
    doc_.setCaptionText(text.toStdString());
}

void TrimView::captionEditEnded()
{
    // An end without any typing has no undo step to close and leaves the focus where it is.
    if (!captionEditing_)
        return;
    captionEditing_ = false;
    doc_.setCaptionText(captionField_->text().toStdString());
    captionFieldBox_->setFocused(false);
    doc_.dropEmptyUndo();
    // The editor's keys work again once the typing is done.
    setFocus(Qt::OtherFocusReason);
}

void TrimView::captionBusy(bool busy, const QString& text)
{
    ProgressRow* row = progressRow();
    row->label = busy ? text : QString();
    row->setVisible(busy);
    row->value = 0;
    row->update();
    captionView_->emptyHint =
        busy ? text
             : EditorInspector::text("Double-click here to make captions from your voice (C)");
    captionView_->update();
    refreshSaveButton();
    // A running job shows the caption row even without captions, so its start and end can change
    // the layout.
    updateTracks();
}

} // namespace zevrin
