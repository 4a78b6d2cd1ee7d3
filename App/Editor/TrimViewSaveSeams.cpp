// Stand-ins for what the save uses of neighbouring work: the webcam drawer, the burnt-in
// captions, the sleep inhibitor and the full savable test.

#include "Editor/TrimView.h"

namespace zevrin {

std::shared_ptr<const FrameLayer> TrimView::camDrawForSave()
{
    return nullptr;
}

std::shared_ptr<const CaptionSource> TrimView::captionBurnForSave()
{
    return nullptr;
}

void TrimView::syncSaveActivity() {}

bool TrimView::canSave() const
{
    if (state_.range.duration < 1 || state_.range.length() < TrimRange::minLength)
        return false;
    const QSize base = baseSize();
    return !state_.range.isWhole() || !state_.zoom.empty() || !state_.blur.empty() ||
           !state_.captions.empty() || state_.clips.isEdited() || lookActive() ||
           !state_.crop.isWhole() || exportOptions().changes(base.width(), base.height());
}

} // namespace zevrin
