/*
 * Carries the graphics-context drawing model over to a QPainter. Added paths gather in device
 * coordinates until a stroke, fill or clip takes them all, maps them back through the transform
 * then in force and hands them to the painter. Pen and fill attributes wait in `state_` until they
 * are used, while opacity, blending, transform and clip go straight to the painter. A saved
 * graphics state is therefore split between `saved_` and the painter's own stack, and the two must
 * grow and shrink together. The gathered path belongs to neither, so it survives a save or
 * restore.
 */
#include "Platform/Graphics/QPainterDrawingContext.h"

#include <algorithm>

namespace zevrin {

namespace {

Qt::PenCapStyle penCap(LineCap cap)
{
    switch (cap) {
    case LineCap::butt:
        return Qt::FlatCap;
    case LineCap::round:
        return Qt::RoundCap;
    case LineCap::square:
        return Qt::SquareCap;
    }
    return Qt::FlatCap;
}

Qt::PenJoinStyle penJoin(LineJoin join)
{
    switch (join) {
    case LineJoin::miter:
        return Qt::MiterJoin;
    case LineJoin::round:
        return Qt::RoundJoin;
    case LineJoin::bevel:
        return Qt::BevelJoin;
    }
    return Qt::MiterJoin;
}

// QTransform works on row vectors, so x' = a·x + c·y + tx and y' = b·x + d·y + ty. With a = d = 2,
// b = c = 0, tx = 10 and ty = 5, the point (2, 3) lands on (14, 11).
QTransform toQTransform(const AffineTransform& t)
{
    return QTransform(t.a, t.b, t.c, t.d, t.tx, t.ty);
}

// The graphics-context miter limit is the ratio of the miter's length to the line width; Qt
// measures from the join point, which is half of that.
constexpr double defaultMiterLimit = 10.0 / 2.0;

} // namespace

QPainterDrawingContext::QPainterDrawingContext(QPainter& painter) : painter_(painter)
{
    // Saved before the hints and modes below change, so that the destructor's last restore also
    // undoes those.
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing, true);
    painter_.setOpacity(1.0);
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

QPainterDrawingContext::~QPainterDrawingContext()
{
    // One restore for each save still open, then the constructor's own: two unmatched saves make
    // three restores. The painter must still be alive here.
    for (std::size_t i = 0; i < saved_.size(); ++i)
        painter_.restore();
    painter_.restore();
}

void QPainterDrawingContext::saveGState()
{
    saved_.push_back(state_);
    painter_.save();
}

void QPainterDrawingContext::restoreGState()
{
    // An unbalanced restore is a caller's mistake; it must not pop the state the painter
    // had before this context existed.
    if (saved_.empty())
        return;
    state_ = saved_.back();
    saved_.pop_back();
    painter_.restore();
}

void QPainterDrawingContext::setLineWidth(double width)
{
    state_.lineWidth = std::max(0.0, width);
}

void QPainterDrawingContext::setLineCap(LineCap cap)
{
    state_.cap = cap;
}

void QPainterDrawingContext::setLineJoin(LineJoin join)
{
    state_.join = join;
}

void QPainterDrawingContext::setStrokeColor(const RGBA& color)
{
    state_.strokeColor = toQColor(color);
}

void QPainterDrawingContext::setFillColor(const RGBA& color)
{
    state_.fillColor = toQColor(color);
}

// Replaces the previous opacity rather than multiplying it. It applies on top of the colour's own
// alpha, so 0.5 here with a fill alpha of 0.5 draws at 0.25.
void QPainterDrawingContext::setAlpha(double alpha)
{
    painter_.setOpacity(std::clamp(alpha, 0.0, 1.0));
}

void QPainterDrawingContext::setBlendMode(BlendMode mode)
{
    painter_.setCompositionMode(compositionMode(mode));
}

void QPainterDrawingContext::concatenate(const AffineTransform& t)
{
    // combine=true makes the new matrix t × current, i.e. t applies first to user points.
    painter_.setWorldTransform(toQTransform(t), true);
}

// Mapping at once fixes the path's place. A point (0, 0) added under a translation of 10 is kept
// as 10; if the translation grows to 15 before the fill, it maps back to -5 and is still drawn at
// 10.
void QPainterDrawingContext::addPath(const Path& path)
{
    devicePath_.addPath(painter_.worldTransform().map(toQPainterPath(path)));
}

std::optional<QPainterPath> QPainterDrawingContext::takePathInUserSpace(FillRule rule)
{
    QPainterPath device;
    // The swap empties the current path before the transform is tested, so a path that cannot be
    // mapped back is dropped too and does not turn up in the next operation.
    std::swap(device, devicePath_);
    bool invertible = false;
    const QTransform toUser = painter_.worldTransform().inverted(&invertible);
    if (!invertible)
        return std::nullopt;
    QPainterPath user = toUser.map(device);
    user.setFillRule(rule == FillRule::evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    return user;
}

void QPainterDrawingContext::strokePath()
{
    const auto path = takePathInUserSpace(FillRule::winding);
    if (!path || path->isEmpty())
        return;
    // The pen is applied in user space, so a width of 2 under a scale of 3 covers 6 device pixels.
    QPen pen(QBrush(state_.strokeColor), state_.lineWidth, Qt::SolidLine, penCap(state_.cap),
             penJoin(state_.join));
    pen.setMiterLimit(defaultMiterLimit);
    painter_.strokePath(*path, pen);
}

void QPainterDrawingContext::fillPath(FillRule rule)
{
    const auto path = takePathInUserSpace(rule);
    if (!path || path->isEmpty())
        return;
    painter_.fillPath(*path, state_.fillColor);
}

void QPainterDrawingContext::clip(FillRule rule)
{
    const auto path = takePathInUserSpace(rule);
    // Clipping to nothing (an empty path or a degenerate transform) leaves nothing drawable.
    painter_.setClipPath(path ? *path : QPainterPath(),
                         painter_.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

QColor QPainterDrawingContext::toQColor(const RGBA& color)
{
    // Clamped before narrowing, because `fromRgbF` gives an invalid colour for an alpha outside 0
    // to 1.
    auto channel = [](double v) { return static_cast<float>(std::clamp(v, 0.0, 1.0)); };
    return QColor::fromRgbF(channel(color.r), channel(color.g), channel(color.b), channel(color.a));
}

QPainterPath QPainterDrawingContext::toQPainterPath(const Path& path)
{
    QPainterPath out;
    for (const auto& e : path.elements()) {
        const auto p = [&](int i) { return QPointF(e.points[i].x, e.points[i].y); };
        switch (e.type) {
        case Path::ElementType::moveTo:
            out.moveTo(p(0));
            break;
        case Path::ElementType::lineTo:
            out.lineTo(p(0));
            break;
        case Path::ElementType::quadCurveTo:
            out.quadTo(p(0), p(1));
            break;
        case Path::ElementType::curveTo:
            out.cubicTo(p(0), p(1), p(2));
            break;
        case Path::ElementType::closeSubpath:
            out.closeSubpath();
            break;
        }
    }
    return out;
}

QPainter::CompositionMode QPainterDrawingContext::compositionMode(BlendMode mode)
{
    switch (mode) {
    case BlendMode::normal:
        return QPainter::CompositionMode_SourceOver;
    case BlendMode::multiply:
        return QPainter::CompositionMode_Multiply;
    case BlendMode::screen:
        return QPainter::CompositionMode_Screen;
    case BlendMode::darken:
        return QPainter::CompositionMode_Darken;
    case BlendMode::lighten:
        return QPainter::CompositionMode_Lighten;
    case BlendMode::clear:
        return QPainter::CompositionMode_Clear;
    case BlendMode::copy:
        return QPainter::CompositionMode_Source;
    case BlendMode::sourceAtop:
        return QPainter::CompositionMode_SourceAtop;
    case BlendMode::destinationOut:
        return QPainter::CompositionMode_DestinationOut;
    }
    return QPainter::CompositionMode_SourceOver;
}

} // namespace zevrin
