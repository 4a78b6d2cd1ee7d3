#pragma once
// DrawingContext over a QPainter. The renderers in Core are written against the original
// graphics-context model, which differs from QPainter in two ways that matter here:
//  - the current path is built in device space at the moment it is added (later transform
//    changes do not move it), while the line width of a stroke follows the transform in force
//    when the stroke is made;
//  - stroke, fill and clip consume the current path.
// Both are reproduced: added paths are kept in device coordinates and mapped back through the
// transform at the time they are used.
//
// The context borrows the painter; it does not own it. Graphics states saved through the
// context and not restored are restored when the context goes away, so the painter is handed
// back with the save depth it came with.

#include "Core/Geometry/DrawingContext.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>

#include <optional>
#include <vector>

namespace zevrin {

class QPainterDrawingContext : public DrawingContext
{
public:
    // Turns antialiasing on and resets opacity and composition to the defaults of a fresh
    // graphics state; the painter's transform and clip stay as given.
    explicit QPainterDrawingContext(QPainter& painter);
    ~QPainterDrawingContext() override;
    QPainterDrawingContext(const QPainterDrawingContext&) = delete;
    QPainterDrawingContext& operator=(const QPainterDrawingContext&) = delete;

    void saveGState() override;
    void restoreGState() override;

    void setLineWidth(double width) override;
    void setLineCap(LineCap cap) override;
    void setLineJoin(LineJoin join) override;
    void setStrokeColor(const RGBA& color) override;
    void setFillColor(const RGBA& color) override;
    void setAlpha(double alpha) override;
    void setBlendMode(BlendMode mode) override;
    void concatenate(const AffineTransform& t) override;

    void addPath(const Path& path) override;
    void strokePath() override;
    void fillPath(FillRule rule = FillRule::winding) override;
    void clip(FillRule rule = FillRule::winding) override;

    QPainter& painter() { return painter_; }

    static QColor toQColor(const RGBA& color);
    static QPainterPath toQPainterPath(const Path& path);
    static QPainter::CompositionMode compositionMode(BlendMode mode);

private:
    struct State
    {
        double lineWidth = 1;
        LineCap cap = LineCap::butt;
        LineJoin join = LineJoin::miter;
        QColor strokeColor = Qt::black;
        QColor fillColor = Qt::black;
    };

    // The current path in the transform of the moment, or nothing when the transform cannot
    // be inverted (a degenerate transform draws nothing). Clears the current path.
    std::optional<QPainterPath> takePathInUserSpace(FillRule rule);

    QPainter& painter_;
    State state_;
    std::vector<State> saved_;
    QPainterPath devicePath_;
};

} // namespace zevrin
