/*
 * Places a floating bar of colours and Delete beside the selected ink and passes its clicks on to
 * the overlay. Nothing about the selection is stored: update(), deletion and the colour picker
 * look up the selected canvas afresh, so a vanished selection simply ends their path. Canvas boxes
 * count y downwards while placement is computed with y upwards, so update() and pickColor()
 * convert through ScreenSpace before and after. Swatch colours go straight to the overlay, those
 * from the shared colour panel through colorPicked().
 */
#include "Overlay/EditBar.h"

#include "Foundation/Panels/ColorPanel.h"
#include "Foundation/Preferences.h"
#include "Overlay/CanvasToolSet.h"
#include "Overlay/EditBarView.h"
#include "Overlay/InkCanvasView.h"
#include "Overlay/OverlayManager.h"
#include "Platform/Graphics/ScreenSpace.h"
#include "Platform/Runtime/NotificationCenter.h"
#include "Platform/X11/FloatingWindow.h"
#include "Platform/X11/RecordedWindows.h"
#include "Platform/X11/WindowLevels.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace zevrin {

namespace {

constexpr double barGap = 10;
constexpr double edgeMargin = 4;

SharingType sharingFor(const OverlayManager& overlay)
{
    return Preferences::hideToolbarInRecordings(overlay.services().settings)
               ? SharingType::none
               : SharingType::readOnly;
}

// The visible frame (bottom-left points) of a window's screen, of the primary screen when the
// window has none; nothing without screens.
std::optional<Rect> visibleFrameOf(const QWidget* window)
{
    const QScreen* screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return ScreenSpace::visibleFrame(screen);
}

} // namespace

EditBar::EditBar(OverlayManager& overlay) : overlay_(overlay)
{
    panel_ = std::make_unique<QWidget>();
    panel_->setObjectName(QStringLiteral("EditBar"));
    FloatingWindow::make(panel_.get(), level);
    // Clicks act at once and the keyboard stays where the user types.
    panel_->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    panel_->setFocusPolicy(Qt::NoFocus);
    panel_->resize(int(EditBarView::barWidth), int(EditBarView::h));
    FloatingWindow::followPaintedShape(panel_.get());
    view_ = new EditBarView(panel_.get());
    view_->setGeometry(panel_->rect());

    QPointer<EditBar> self(this);
    view_->onColor = [self](const RGBA& color) {
        if (self)
            self->overlay_.setColor(color);
    };
    view_->onCustom = [self] {
        if (self)
            self->pickColor();
    };
    view_->onDelete = [self] {
        if (self)
            self->deleteSelection();
    };

    NotificationCenter& center = overlay_.services().notifications;
    center.observe(OverlayManager::overlayChanged, this, [self](const Notification&) {
        if (self)
            self->update();
    });
    center.observe(OverlayManager::selectionMoving, this, [self](const Notification&) {
        if (self)
            self->hide();
    });
}

// Defined here, where QWidget is a complete type, because the unique_ptr has to be able to delete
// the panel.
EditBar::~EditBar() = default;

InkCanvasView* EditBar::selectedCanvas() const
{
    for (const auto& [number, entry] : overlay_.entries()) {
        if (entry.canvas && entry.canvas->hasSelection())
            return entry.canvas;
    }
    return nullptr;
}

void EditBar::hide()
{
    panel_->hide();
}

Point EditBar::placement(const Rect& box, const Rect& windowFrame, const Rect& visible,
                         double width)
{
    // The box counts y down from the window's top, so its maxY is the lower edge: with a frame top
    // of 1080 and a box from 1000 to 1050, bottomEdge is 30 and topEdge is 80.
    const double bottomEdge = windowFrame.maxY() - box.maxY();
    const double topEdge = windowFrame.maxY() - box.minY();
    const double centre = windowFrame.minX() + box.midX();
    double y = bottomEdge - barGap - EditBarView::h;
    // With those numbers and a visible minY of 0, y = 30 - 10 - 40 = -20 is below 4, so the bar
    // goes above at 80 + 10 = 90. The min keeps it under the visible top when the selection is
    // nearly as tall as the screen.
    if (y < visible.minY() + edgeMargin)
        y = std::min(topEdge + barGap, visible.maxY() - EditBarView::h - edgeMargin);
    double x = centre - width / 2;
    // The left limit is applied last, so it wins when the visible frame is too narrow for the bar
    // and both margins.
    x = std::max(visible.minX() + edgeMargin, std::min(visible.maxX() - width - edgeMargin, x));
    return {x, y};
}

Point EditBar::colorPanelOrigin(const Rect& bar, Size panel, const Rect& visible)
{
    Point origin = ColorPanel::originBeside(bar, panel, visible);
    // Beside the edit bar the panel also keeps its left edge on the screen.
    origin.x = std::max(origin.x, visible.minX());
    return origin;
}

void EditBar::update()
{
    if (!overlay_.drawMode()) {
        hide();
        return;
    }
    InkCanvasView* canvas = selectedCanvas();
    QWidget* window = canvas ? canvas->window() : nullptr;
    if (!window) {
        hide();
        return;
    }
    const Rect box = canvas->tools().select.selectionBox();
    if (box.isNull()) {
        hide();
        return;
    }
    const ScreenSpace space = ScreenSpace::current();
    const Rect frame = space.fromQt(QRectF(window->geometry()));
    const Rect visible = visibleFrameOf(window).value_or(frame);
    const Point origin = placement(box, frame, visible, EditBarView::barWidth);

    view_->current = canvas->tools().select.selectionColor();
    // Read again at each update, so a changed recording setting takes effect the next time the bar
    // is placed.
    RecordedWindows::setSharingType(panel_.get(), sharingFor(overlay_));
    const QRectF qt = space.toQt(Rect(origin.x, origin.y, EditBarView::barWidth, EditBarView::h));
    panel_->setGeometry(qt.toRect());
    if (!panel_->isVisible())
        panel_->show();
    WindowLevels::shared().raise(panel_.get());
    view_->update();
}

void EditBar::deleteSelection()
{
    if (InkCanvasView* canvas = selectedCanvas())
        canvas->tools().select.deleteSelection();
    update();
}

void EditBar::pickColor()
{
    ColorPanel& colorPanel = ColorPanel::shared();
    colorPanel.setLevel(colorPanelLevel);
    // Mixed colours and a missing selection both leave the pen colour as the panel's starting
    // colour.
    RGBA start = overlay_.penColor();
    if (InkCanvasView* canvas = selectedCanvas()) {
        if (const std::optional<RGBA> single = canvas->tools().select.selectionColor())
            start = *single;
    }
    colorPanel.setColor(start);
    // The colour panel is shared and can keep this action after the bar is destroyed; the QPointer
    // then reads null and the pick is ignored.
    QPointer<EditBar> self(this);
    colorPanel.setAction([self](const RGBA& color) {
        if (self)
            self->colorPicked(color);
    });
    colorPanel.setHiddenFromCaptures(sharingFor(overlay_) == SharingType::none);

    const ScreenSpace space = ScreenSpace::current();
    const Rect bar = space.fromQt(QRectF(panel_->geometry()));
    const Rect visible = visibleFrameOf(panel_.get()).value_or(Rect());
    const QSize size = colorPanel.size();
    const Point origin =
        colorPanelOrigin(bar, Size{double(size.width()), double(size.height())}, visible);
    const QRectF qt = space.toQt(Rect(origin.x, origin.y, size.width(), size.height()));
    colorPanel.moveTo(qt.topLeft().toPoint());
    colorPanel.showInFront();
}

void EditBar::colorPicked(const RGBA& color)
{
    // The colour panel can stay open after the selection is gone; such a pick is dropped here,
    // before it reaches the overlay's colour.
    if (!selectedCanvas())
        return;
    // Alpha is forced to 1, so a translucent pick still gives an opaque colour.
    overlay_.setColor(RGBA(color.r, color.g, color.b, 1));
}

} // namespace zevrin
