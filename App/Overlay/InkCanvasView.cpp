#include "Overlay/InkCanvasView.h"

#include "Foundation/Preferences.h"
#include "Overlay/OverlayManager.h"
#include "Platform/Runtime/Log.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zevrin {

namespace {

QRect dirtyArea(const Rect& r)
{
    if (r.isNull() || r.isEmpty())
        return QRect();
    const Rect i = r.integral();
    return QRect(static_cast<int>(i.minX()), static_cast<int>(i.minY()),
                 static_cast<int>(i.width()), static_cast<int>(i.height()));
}

template <class T>
bool containsItem(const std::vector<std::shared_ptr<T>>& list, const std::shared_ptr<T>& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

InkCanvasView::InkCanvasView(const QRect& frame, OverlayManager& overlay, QWidget* parent)
    : QWidget(parent), overlay_(overlay)
{
    setGeometry(frame);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TabletTracking);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

InkCanvasView::~InkCanvasView() = default;

void InkCanvasView::markDirty(const Rect& r)
{
    const QRect area = dirtyArea(r);
    if (!area.isEmpty())
        update(area);
}

void InkCanvasView::markAllDirty()
{
    update();
}

bool InkCanvasView::isDragging() const
{
    return active_ || eraseBefore_ || strokeEraseBefore_ || movingText_ || grabStart_ ||
           selectDrag_;
}

// --- Content ---

void InkCanvasView::add(const InkStrokePtr& stroke)
{
    if (InkCanvasView* home = overlay_.home(stroke); home && home != this) {
        home->add(stroke);
        return;
    }
    if (containsItem(strokes, stroke))
        return;
    strokes.push_back(stroke);
    markDirty(stroke->renderBounds());
}

void InkCanvasView::remove(const InkStrokePtr& stroke)
{
    if (containsItem(strokes, stroke)) {
        std::erase(strokes, stroke);
        markDirty(stroke->renderBounds());
        return;
    }
    if (InkCanvasView* home = overlay_.home(stroke); home && home != this) {
        home->remove(stroke);
        return;
    }
    markDirty(stroke->renderBounds());
}

// --- Tool and ring ---

void InkCanvasView::toolChanged()
{
    const Tool tool = overlay_.tool();
    refreshRing();
    if (!(tool == Tool::laser && overlay_.drawMode()))
        stopLaser();
    if (tool != Tool::select)
        clearSelection();
    if (tool != Tool::magnifier) {
        lensImage_.reset();
        lensPoint_.reset();
    }
    markAllDirty();
    if (tool != Tool::textGrab && (grabStart_ || grabRect_)) {
        grabStart_.reset();
        grabRect_.reset();
        markAllDirty();
    }
}

void InkCanvasView::refreshRing()
{
    moveRing(localPoint(overlay_.pointerLocation()));
}

std::optional<BrushRing::Look> InkCanvasView::ringLook() const
{
    const double size = overlay_.penSize();
    const RGBA pen = overlay_.penColor();
    const RGBA dot(pen.r, pen.g, pen.b, 1);
    switch (overlay_.tool()) {
    case Tool::pen:
        return BrushRing::Look{BrushRing::Shape::round, std::max(8.0, size), dot};
    case Tool::highlighter:
        return BrushRing::Look{BrushRing::Shape::roundedSquare, ToolRules::highlighterWidth(size),
                               dot};
    case Tool::eraser:
        return BrushRing::Look{BrushRing::Shape::round, ToolRules::eraserDiameter(size),
                               std::nullopt};
    default:
        return std::nullopt;
    }
}

void InkCanvasView::moveRing(std::optional<Point> point)
{
    const std::optional<BrushRing::Look> look = ringLook();
    if (point && overlay_.drawMode() && !editor_ && window() && look) {
        hover_ = point;
        const QPointF global = mapToGlobal(QPointF(point->x, point->y));
        BrushRing::shared().show(global, *look, window());
        return;
    }
    if (!hover_)
        return;
    hover_.reset();
    BrushRing::shared().hide();
}

std::optional<Point> InkCanvasView::localPoint(QPointF global) const
{
    const QWidget* panel = window();
    if (!panel)
        return std::nullopt;
    const QRect frame = panel->geometry();
    const Rect area(frame.x(), frame.y(), frame.width(), frame.height());
    if (!area.contains(Point{global.x(), global.y()}))
        return std::nullopt;
    const QPointF local = global - QPointF(frame.topLeft()) - QPointF(pos());
    return Point{local.x(), local.y()};
}

// --- Finishing ---

double InkCanvasView::restTime(double now) const
{
    return SmartShapes::restDuration(moveSamples_, now, 0.15, 5);
}

void InkCanvasView::finishActive()
{
    const double now = overlay_.now();
    if (active_) {
        Log::debugLazy([&] {
            std::vector<Point> locations;
            for (const InkPoint& p : active_->points())
                locations.push_back(p.location);
            const auto shape = SmartShapes::recognize(locations, active_->width);
            char rested[32];
            std::snprintf(rested, sizeof rested, "%.2f", restTime(now));
            return "stroke done, " + std::to_string(active_->points().size()) + " points, rested " +
                   rested + " s, shape " + std::to_string(shape ? shape->size() : 0);
        });
    }
    if (strokeEraseBefore_) {
        auto before = std::move(*strokeEraseBefore_);
        strokeEraseBefore_.reset();
        recordErase(std::move(before));
    }
    if (eraseBefore_) {
        auto before = std::move(*eraseBefore_);
        eraseBefore_.reset();
        lastErase_.reset();
        recordErase(std::move(before));
    }
    if (!active_)
        return;
    InkStrokePtr s = std::move(active_);
    active_.reset();

    if (shapeStart_) {
        shapeStart_.reset();
        const Rect bounds = s->pointBounds();
        // A click with a shape tool makes nothing.
        if (bounds.width() < 3 && bounds.height() < 3) {
            markDirty(s->renderBounds());
            return;
        }
    } else if (s->kind == StrokeKind::pen) {
        if (Preferences::smartShapes() && restTime(now) >= SmartShapes::restTime) {
            std::vector<Point> locations;
            for (const InkPoint& p : s->points())
                locations.push_back(p.location);
            if (auto clean = SmartShapes::recognize(locations, s->width)) {
                auto replacement =
                    std::make_shared<InkStroke>(s->color, s->width, StrokeKind::pen, false);
                replacement->isPolyline = true;
                std::vector<InkPoint> points;
                for (Point p : *clean)
                    points.emplace_back(p, 0.5);
                replacement->setPoints(std::move(points));
                markDirty(s->renderBounds().unionWith(replacement->renderBounds()));
                Log::debug("smart shape: " + std::to_string(clean->size()) + " points");
                s = std::move(replacement);
            }
        }
    } else if (s->kind == StrokeKind::highlighter) {
        if (Preferences::smartHighlighter() && overlay_.board() == OverlayManager::Board::none) {
            std::vector<Point> locations;
            for (const InkPoint& p : s->points())
                locations.push_back(p.location);
            if (auto lines = SmartHighlight::lines(locations, s->width)) {
                smartHighlight(s, *lines);
                return;
            }
        }
    }
    handOver(std::move(s));
}

void InkCanvasView::handOver(InkStrokePtr stroke)
{
    strokes.push_back(stroke);
    overlay_.didAdd(stroke, this);
}

} // namespace zevrin
