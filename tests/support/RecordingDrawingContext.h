#pragma once
// A DrawingContext that records every call, with the state in force at each stroke, fill and
// clip, so tests can check what a renderer drew without rasterising it.

#include "Core/Geometry/DrawingContext.h"

#include <string>
#include <vector>

namespace zevrin::test {

class RecordingDrawingContext : public DrawingContext
{
public:
    struct State
    {
        double lineWidth = 1;
        LineCap cap = LineCap::butt;
        LineJoin join = LineJoin::miter;
        RGBA strokeColor{0, 0, 0, 1};
        RGBA fillColor{0, 0, 0, 1};
        double alpha = 1;
        BlendMode blend = BlendMode::normal;
        AffineTransform ctm;
    };

    enum class OpKind { stroke, fill, clip };
    // One painting operation: the path it consumed (already in device space) and the state.
    struct Op
    {
        OpKind kind;
        Path path;
        State state;
        FillRule rule = FillRule::winding;
    };

    void saveGState() override;
    void restoreGState() override;
    void setLineWidth(double width) override { state_.lineWidth = width; }
    void setLineCap(LineCap cap) override { state_.cap = cap; }
    void setLineJoin(LineJoin join) override { state_.join = join; }
    void setStrokeColor(const RGBA& color) override { state_.strokeColor = color; }
    void setFillColor(const RGBA& color) override { state_.fillColor = color; }
    void setAlpha(double alpha) override { state_.alpha = alpha; }
    void setBlendMode(BlendMode mode) override { state_.blend = mode; }
    void concatenate(const AffineTransform& t) override
    {
        state_.ctm = t.concatenating(state_.ctm);
    }
    void addPath(const Path& path) override { current_.addPath(path.applying(state_.ctm)); }
    void strokePath() override;
    void fillPath(FillRule rule) override;
    void clip(FillRule rule) override;

    const std::vector<Op>& ops() const { return ops_; }
    std::vector<Op> ops(OpKind kind) const;
    const State& state() const { return state_; }
    int saveDepth() const { return static_cast<int>(stack_.size()); }
    // Calls in order, one word each ("save", "restore", "stroke", "fill", "clip").
    const std::vector<std::string>& log() const { return log_; }

private:
    State state_;
    std::vector<State> stack_;
    Path current_;
    std::vector<Op> ops_;
    std::vector<std::string> log_;
};

} // namespace zevrin::test
