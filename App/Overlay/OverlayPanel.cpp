#include "Overlay/OverlayPanel.h"

#include "Overlay/InkCanvasView.h"
#include "Platform/Runtime/Log.h"
#include "Platform/X11/CompositorWatch.h"
#include "Platform/X11/FloatingWindow.h"
#include "Platform/X11/KeyboardFocus.h"
#include "Platform/X11/RecordedWindows.h"
#include "Platform/X11/WindowLevels.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <array>
#include <cstdlib>
#include <optional>
#include <utility>

namespace zevrin {

namespace {

bool transparencyWorks()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    const bool compositing = KeyboardFocus::compositorRunning();
    static bool told = false;
    if (!compositing && !told) {
        told = true;
        Log::error("no compositing manager runs: the overlay shows only its painted ink");
    }
    return compositing;
}

// The keyboard lent to the overlay. One for all panels: while drawing, the focus moves from
// panel to panel with the pointer, and must still go back to the window that had it before.
// Never destroyed: giving the keyboard back needs the display connection, which is gone by the
// time statics are destroyed.
KeyboardFocus::Loan& overlayLoan()
{
    static auto* loan = new KeyboardFocus::Loan;
    return *loan;
}

bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

OverlayPanel::OverlayPanel(const QRect& frame)
    : QWidget(nullptr), shapedToInk_(!transparencyWorks())
{
    if (onX11()) {
        // A compositing manager can start or stop at any time (a session's compositor is
        // switched off for a game, or crashes).
        connect(&CompositorWatch::shared(), &CompositorWatch::changed, this,
                [this] { setShapedToInk(!KeyboardFocus::compositorRunning()); });
    }
    FloatingWindow::make(this, WindowLevels::status);
    // The ink must show in the application's own recordings.
    RecordedWindows::setWindowIdentifier(this, RecordedWindows::identifier);
    RecordedWindows::setSharingType(this, SharingType::readOnly);
    setGeometry(frame);
    FloatingWindow::setInputRegion(this, QRegion());
    if (shapedToInk_)
        FloatingWindow::setVisibleShape(this, QRegion());
}

OverlayPanel::~OverlayPanel()
{
    holdPointer(false);
}

bool OverlayPanel::shouldHoldPointer() const
{
    return shapedToInk_ && canvas_ && !ignoresMouse_ && isVisible() &&
           geometry().contains(QCursor::pos());
}

void OverlayPanel::holdPointer(bool hold)
{
    if (hold == holdsPointer_)
        return;
    holdsPointer_ = hold;
    if (canvas_ && hold)
        canvas_->grabMouse();
    else if (canvas_)
        canvas_->releaseMouse();
}

void OverlayPanel::setCanvas(InkCanvasView* canvas)
{
    canvas_ = canvas;
    if (canvas_) {
        canvas_->installEventFilter(this);
        canvas_->setParent(this);
        canvas_->setGeometry(rect());
    }
}

QWidget* OverlayPanel::floatingWindowAbove(QPoint global) const
{
    const auto order = WindowLevels::shared().stackingOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        QWidget* window = *it;
        if (window == this || !window->isVisible() ||
            WindowLevels::shared().level(window).value_or(0) <= WindowLevels::status)
            continue;
        if (window->geometry().contains(global))
            return window;
    }
    return nullptr;
}

namespace {

// The mouse event a pointer event stands for: a tablet's pen acts on our controls as the mouse
// does; none for other events.
std::optional<QEvent::Type> mouseTypeOf(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        return type;
    case QEvent::TabletPress:
        return QEvent::MouseButtonPress;
    case QEvent::TabletMove:
        return QEvent::MouseMove;
    case QEvent::TabletRelease:
        return QEvent::MouseButtonRelease;
    default:
        return std::nullopt;
    }
}

void sendAsMouse(QWidget* target, QEvent::Type type, const QSinglePointEvent& pointer)
{
    QMouseEvent mouse(type, target->mapFromGlobal(pointer.globalPosition()),
                      pointer.globalPosition(), pointer.button(), pointer.buttons(),
                      pointer.modifiers());
    QCoreApplication::sendEvent(target, &mouse);
}

} // namespace

bool OverlayPanel::passPointerOn(QEvent* event, QPoint global)
{
    OverlayPanel* next = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* panel = qobject_cast<OverlayPanel*>(window);
        if (panel && panel != this && panel->canvas_ && !panel->ignoresMouse_ &&
            panel->shapedToInk_ && panel->isVisible() && panel->geometry().contains(global)) {
            next = panel;
            break;
        }
    }
    if (!next)
        return false;
    holdPointer(false);
    next->holdPointer(true);
    // A pen hovering over the other display only moves on; a press there starts its ink.
    if (event->type() != QEvent::TabletMove) {
        sendAsMouse(next->canvas_, *mouseTypeOf(event->type()),
                    *static_cast<QSinglePointEvent*>(event));
    }
    event->accept();
    return true;
}

bool OverlayPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == canvas_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        // Hidden ink leaves nothing to show: the shape must not keep its outline.
        inkChanged();
        return QWidget::eventFilter(watched, event);
    }
    // While the panel holds the pointer, the toolkit hands it every click, also those meant
    // for our windows floating above it (the edit bar, the colour panel): they go on to them,
    // as mouse clicks also when a tablet's pen made them.
    const std::optional<QEvent::Type> type = mouseTypeOf(event->type());
    if (watched != canvas_ || !holdsPointer_ || !type)
        return QWidget::eventFilter(watched, event);
    const auto& pointer = *static_cast<QSinglePointEvent*>(event);
    const QPoint global = pointer.globalPosition().toPoint();
    // Between strokes the pointer may move on to another display: its panel takes over, so
    // that what is drawn there lands on its canvas.
    if ((*type == QEvent::MouseMove || *type == QEvent::MouseButtonPress) && !forwardTarget_) {
        const bool betweenStrokes = *type == QEvent::MouseButtonPress
                                        ? pointer.buttons() == pointer.button()
                                        : pointer.buttons() == Qt::NoButton;
        if (betweenStrokes && !geometry().contains(global) && passPointerOn(event, global))
            return true;
    }
    // A press on a window above goes there with everything up to its release; moves without
    // a press go to whatever window lies under the pointer, for its hover.
    QWidget* target = forwardTarget_;
    if (*type == QEvent::MouseButtonPress || *type == QEvent::MouseButtonDblClick ||
        (!target && *type == QEvent::MouseMove && pointer.buttons() == Qt::NoButton)) {
        QWidget* window = floatingWindowAbove(global);
        QWidget* child = window ? window->childAt(window->mapFromGlobal(global)) : nullptr;
        target = child ? child : window;
        if (*type == QEvent::MouseButtonPress)
            forwardTarget_ = target;
    }
    if (*type == QEvent::MouseButtonRelease)
        forwardTarget_ = nullptr;
    if (!target)
        return QWidget::eventFilter(watched, event);
    sendAsMouse(target, *type, pointer);
    // Taken: a pen's event must not come back as a mouse event made from it.
    event->accept();
    return true;
}

void OverlayPanel::setIgnoresMouseEvents(bool ignores)
{
    if (ignoresMouse_ == ignores)
        return;
    ignoresMouse_ = ignores;
    // Changed in place: re-creating the window with other input flags would flicker.
    if (ignores)
        FloatingWindow::setInputRegion(this, QRegion());
    else
        FloatingWindow::resetInputRegion(this);
    if (!shapedToInk_ || !canvas_)
        return;
    // Cut down to its ink, the panel's input shape is too; while drawing, the panel under the
    // pointer holds it instead.
    holdPointer(shouldHoldPointer());
}

void OverlayPanel::setBackground(QColor color)
{
    if (background_ == color)
        return;
    background_ = color;
    update();
}

QColor OverlayPanel::drawModeBackground()
{
    return QColor(0, 0, 0, 1);
}

void OverlayPanel::orderFront()
{
    if (!isVisible())
        show();
    WindowLevels::shared().raise(this);
}

void OverlayPanel::orderOut()
{
    hide();
}

void OverlayPanel::makeKey()
{
    if (!onX11()) {
        activateWindow();
        return;
    }
    if (isKey())
        return;
    // Set on the server with its current time, not through the toolkit's activation, which
    // stamps the request with the last event it saw: after the user moved to another program
    // that stamp is older than the focus change there, and the server ignores the request.
    overlayLoan().passTo(this);
}

bool OverlayPanel::isKey() const
{
    if (!onX11())
        return isActiveWindow();
    const std::uint32_t id = windowNumber();
    return id != 0 && KeyboardFocus::current() == id;
}

void OverlayPanel::resignKey()
{
    if (!onX11())
        return;
    // The loan asks the server who has the keyboard now, so this also holds when draw mode
    // went on and off before the toolkit heard of the focus change, and it leaves the keyboard
    // alone when the user already moved on to another program.
    overlayLoan().giveBack();
}

std::uint32_t OverlayPanel::windowNumber() const
{
    return static_cast<std::uint32_t>(internalWinId());
}

void OverlayPanel::setShapedToInk(bool shaped)
{
    if (shapedToInk_ == shaped)
        return;
    shapedToInk_ = shaped;
    if (shaped) {
        inkShape_ = QRegion();
        FloatingWindow::setVisibleShape(this, inkShape_);
        inkChanged();
        holdPointer(shouldHoldPointer());
    } else {
        FloatingWindow::resetVisibleShape(this);
        holdPointer(false);
    }
    if (canvas_)
        canvas_->update();
}

void OverlayPanel::flattenInk(QImage& image, int originY)
{
    // Without a compositing manager the window shows its colour values as they are: a pixel
    // painted at alpha a shows its premultiplied colour, the ink blended over black. So every
    // pixel becomes either fully shown or fully cut away:
    //  - at least half opaque: shown in its own colour (un-premultiplied), so anti-aliased
    //    edges keep the ink's colour instead of darkening;
    //  - the even body of translucent ink (a highlighter, whose neighbours all carry about the
    //    same alpha): shown on every other row, a screen door that leaves what lies beneath
    //    readable through the odd rows, and that follows the windows beneath live;
    //  - everything else (faint edges, the draw-mode background): cut away.
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage source = image.copy();
    constexpr std::array<std::pair<int, int>, 4> neighbours{{{-1, 0}, {1, 0}, {0, -1}, {0, 1}}};
    const int w = image.width();
    const int h = image.height();
    auto alphaAt = [&source, w, h](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return -1;
        return qAlpha(reinterpret_cast<const QRgb*>(source.constScanLine(y))[x]);
    };
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        const bool screenRow = ((originY + y) & 1) == 0;
        for (int x = 0; x < w; ++x) {
            const QRgb p = in[x];
            const int a = qAlpha(p);
            bool shown = a >= halfOpaque;
            if (!shown && a >= faintestBody && screenRow) {
                shown = true;
                for (const auto& [dx, dy] : neighbours) {
                    const int n = alphaAt(x + dx, y + dy);
                    // Off the image counts as alike: the caller renders a margin around
                    // what it shows, so only the image's own border lacks neighbours.
                    if (n >= 0 && std::abs(n - a) > bodyAlphaSpread) {
                        shown = false;
                        break;
                    }
                }
            }
            out[x] = shown ? (qUnpremultiply(p) | 0xFF000000U) : 0U;
        }
    }
}

namespace {

// The exact pixels of a flattened painting that show; empty when none do.
QRegion shownPixels(const QImage& flattened)
{
    const QRegion region = FloatingWindow::paintedRegion(flattened, 1);
    // An empty painting comes back as the one pixel that stands in for no shape.
    if (region.rectCount() == 1 && region.boundingRect() == QRect(0, 0, 1, 1) &&
        qAlpha(flattened.pixel(0, 0)) == 0)
        return QRegion();
    return region;
}

} // namespace

QRegion OverlayPanel::reshapedInk(const QRegion& before, const QRegion& dirty, QSize size,
                                  const Renderer& render)
{
    const QRect bounds(QPoint(0, 0), size);
    // Many small rectangles cost more, each painted and flattened with its margin, than the
    // one around them.
    constexpr int mostRects = 8;
    const QRegion areas = dirty.rectCount() > mostRects ? QRegion(dirty.boundingRect()) : dirty;
    QRegion shape = before & bounds;
    for (const QRect& changed : areas) {
        // A pixel's flattened value depends on its neighbours: those around a change may
        // change too, and they in turn are judged by theirs.
        const QRect affected = changed.adjusted(-1, -1, 1, 1) & bounds;
        if (affected.isEmpty())
            continue;
        const QRect painted = affected.adjusted(-1, -1, 1, 1) & bounds;
        QImage layer(painted.size(), QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        if (render) {
            QPainter painter(&layer);
            painter.translate(-painted.topLeft());
            render(painter, painted);
        }
        flattenInk(layer, painted.y());
        const QRect inLayer = affected.translated(-painted.topLeft());
        shape -= affected;
        shape += shownPixels(layer.copy(inLayer)).translated(affected.topLeft());
    }
    return shape;
}

void OverlayPanel::inkChanged()
{
    inkChanged(QRegion(rect()));
}

void OverlayPanel::inkChanged(const QRegion& dirty)
{
    if (!shapedToInk_)
        return;
    shapeDirty_ += dirty;
    if (shapeUpdatePending_)
        return;
    shapeUpdatePending_ = true;
    QTimer::singleShot(0, this, [this] {
        shapeUpdatePending_ = false;
        reshapeToInk();
    });
}

void OverlayPanel::showPendingInk()
{
    // The toolkit paints a window's changed areas when its posted update request comes round.
    QCoreApplication::sendPostedEvents(this, QEvent::UpdateRequest);
    reshapeToInk();
}

void OverlayPanel::reshapeToInk()
{
    const QRegion dirty = std::exchange(shapeDirty_, QRegion());
    if (!canvas_ || !shapedToInk_ || dirty.isEmpty())
        return;
    Renderer render;
    if (!canvas_->isHidden()) {
        render = [this](QPainter& painter, const QRect& area) {
            canvas_->draw(painter, Rect(area.x(), area.y(), area.width(), area.height()));
            // The text being typed is the editor's own painting, a child of the canvas, not
            // the canvas's: the shape must take it in, or the text, its caret and frame (and
            // an item being edited, which the canvas leaves to the editor) would not show.
            for (QWidget* child : canvas_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                const QRect frame = child->geometry();
                if (child->isHidden() || !frame.intersects(area))
                    continue;
                child->render(&painter, frame.topLeft(),
                              QRegion(area.intersected(frame).translated(-frame.topLeft())),
                              QWidget::DrawChildren);
            }
        };
    }
    const QRegion shape = reshapedInk(inkShape_, dirty, size(), render);
    if (shape == inkShape_)
        return;
    inkShape_ = shape;
    // Set on the X window, not as the toolkit's mask, which would clip the canvas's painting
    // to the old shape: a stroke drawn where nothing showed yet would never be painted.
    FloatingWindow::setVisibleShape(this, inkShape_);
}

void OverlayPanel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(event->rect(), background_);
}

void OverlayPanel::resizeEvent(QResizeEvent*)
{
    if (canvas_)
        canvas_->setGeometry(rect());
    inkChanged();
}

} // namespace zevrin
