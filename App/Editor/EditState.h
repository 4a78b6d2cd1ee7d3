#pragma once
// The whole edit of one editor window as one value: what undo records, what the close question
// compares with the state right after loading, and what the inspector describes. The selections
// live beside it (at most one of the four is set at a time).

#include "Core/Edit/Captions.h"
#include "Core/Edit/ClipList.h"
#include "Core/Edit/CropRect.h"
#include "Core/Edit/MusicLook.h"
#include "Core/Edit/PieceTrack.h"
#include "Core/Edit/TimedPiece.h"
#include "Core/Edit/TrimRange.h"
#include "Core/Edit/VideoLook.h"
#include "Core/Recording/CameraLook.h"

#include <cstddef>
#include <optional>

namespace zevrin {

struct EditState
{
    TrimRange range;
    PieceTrack<ZoomSegment> zoom{0};
    PieceTrack<BlurSegment> blur{0};
    PieceTrack<Caption> captions{0};
    ClipList clips{0};
    VideoLook look;
    CameraLook camLook;
    MusicLook music;
    CropRect crop = CropRect::whole;

    friend bool operator==(const EditState&, const EditState&) = default;
};

struct EditSelection
{
    std::optional<size_t> zoom; // `selected`
    std::optional<size_t> clip;
    std::optional<size_t> blur;
    std::optional<size_t> box; // of the selected blur span
    std::optional<size_t> caption;
};

} // namespace zevrin
