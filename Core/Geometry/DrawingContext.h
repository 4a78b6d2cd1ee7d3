#pragma once
// The drawing surface that the core renderers draw through. The application implements it over
// QPainter; tests use a recording fake. Like the original graphics context it keeps a current
// path that stroke, fill and clip consume, and a stack of saved states.

#include "Core/Geometry/Geometry.h"
#include "Core/Geometry/Path.h"
#include "Core/Geometry/RGBA.h"

namespace zevrin {

enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };
enum class FillRule { winding, evenOdd };
enum class BlendMode {
    normal,
    multiply,
    screen,
    darken,
    lighten,
    clear,
    copy,
    sourceAtop,
    destinationOut
};

class DrawingContext
{
public:
    virtual ~DrawingContext() = default;

    virtual void saveGState() = 0;
    virtual void restoreGState() = 0;

    virtual void setLineWidth(double width) = 0;
    virtual void setLineCap(LineCap cap) = 0;
    virtual void setLineJoin(LineJoin join) = 0;
    virtual void setStrokeColor(const RGBA& color) = 0;
    virtual void setFillColor(const RGBA& color) = 0;
    // Multiplies every later drawing's opacity, like the graphics state's alpha.
    virtual void setAlpha(double alpha) = 0;
    virtual void setBlendMode(BlendMode mode) = 0;
    // Prepends a transform to the current transformation matrix.
    virtual void concatenate(const AffineTransform& t) = 0;

    // Appends to the current path.
    virtual void addPath(const Path& path) = 0;
    // Stroke, fill and clip consume the current path.
    virtual void strokePath() = 0;
    virtual void fillPath(FillRule rule = FillRule::winding) = 0;
    virtual void clip(FillRule rule = FillRule::winding) = 0;

    // Conveniences with the same meaning as building the path and filling or stroking it.
    void fillRect(const Rect& r);
    void fillEllipse(const Rect& r);
    void strokeEllipse(const Rect& r);
    void strokeLine(Point from, Point to);
    void translateBy(double dx, double dy) { concatenate(AffineTransform::translation(dx, dy)); }
    void scaleBy(double sx, double sy) { concatenate(AffineTransform::scale(sx, sy)); }
};

// Draws nothing; for measuring and for benchmarks of the renderers' own cost.
class NullDrawingContext : public DrawingContext
{
public:
    void saveGState() override {}
    void restoreGState() override {}
    void setLineWidth(double) override {}
    void setLineCap(LineCap) override {}
    void setLineJoin(LineJoin) override {}
    void setStrokeColor(const RGBA&) override {}
    void setFillColor(const RGBA&) override {}
    void setAlpha(double) override {}
    void setBlendMode(BlendMode) override {}
    void concatenate(const AffineTransform&) override {}
    void addPath(const Path&) override {}
    void strokePath() override {}
    void fillPath(FillRule) override {}
    void clip(FillRule) override {}
};

} // namespace zevrin
