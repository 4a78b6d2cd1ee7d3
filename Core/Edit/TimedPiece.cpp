/*
 * Brings blur boxes into the picture and maps blur styles to their saved words and back.
 * Normalising a span clamps its boxes only; start, end and style pass through unchanged.
 */
#include "Core/Edit/TimedPiece.h"

namespace zevrin {

BlurBox BlurBox::clamped() const
{
    // Written so that a side that is not a number becomes the smallest size or position 0.
    const double cw = std::min(1.0, std::max(minSize, w));
    const double ch = std::min(1.0, std::max(minSize, h));
    // The upper limit uses the clamped size: x 0.9 with w 0.3 becomes 0.7, so the box ends at the
    // edge.
    return {std::min(1 - cw, std::max(0.0, x)), std::min(1 - ch, std::max(0.0, y)), cw, ch};
}

BlurSegment BlurSegment::normalized() const
{
    BlurSegment out = *this;
    for (BlurBox& box : out.boxes) {
        box = box.clamped();
    }
    return out;
}

std::string_view rawValue(BlurSegment::Style style)
{
    switch (style) {
    case BlurSegment::Style::blur:
        return "blur";
    case BlurSegment::Style::pixelate:
        return "pixelate";
    }
    return "blur";
}

std::optional<BlurSegment::Style> blurStyleFromRawValue(std::string_view text)
{
    for (BlurSegment::Style style : BlurSegment::allStyles) {
        if (rawValue(style) == text) {
            return style;
        }
    }
    return std::nullopt;
}

} // namespace zevrin
