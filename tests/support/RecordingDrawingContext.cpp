/*
 * Turns painting calls into recorded operations: each stroke, fill or clip copies the path
 * gathered so far together with the current state, then empties that path so the next operation
 * starts afresh.
 */
#include "support/RecordingDrawingContext.h"

namespace zevrin::test {

void RecordingDrawingContext::saveGState()
{
    stack_.push_back(state_);
    log_.emplace_back("save");
}

void RecordingDrawingContext::restoreGState()
{
    // A restore without a matching save leaves the state alone but is still logged.
    if (!stack_.empty()) {
        state_ = stack_.back();
        stack_.pop_back();
    }
    log_.emplace_back("restore");
}

void RecordingDrawingContext::strokePath()
{
    // Stroking takes no fill rule, so winding only fills the field.
    ops_.push_back({OpKind::stroke, current_, state_, FillRule::winding});
    current_ = Path();
    log_.emplace_back("stroke");
}

void RecordingDrawingContext::fillPath(FillRule rule)
{
    ops_.push_back({OpKind::fill, current_, state_, rule});
    current_ = Path();
    log_.emplace_back("fill");
}

void RecordingDrawingContext::clip(FillRule rule)
{
    ops_.push_back({OpKind::clip, current_, state_, rule});
    current_ = Path();
    log_.emplace_back("clip");
}

std::vector<RecordingDrawingContext::Op> RecordingDrawingContext::ops(OpKind kind) const
{
    std::vector<Op> out;
    for (const Op& op : ops_)
        if (op.kind == kind)
            out.push_back(op);
    return out;
}

} // namespace zevrin::test
