#include "Overlay/OverlayPanel.h"

#include "Overlay/InkCanvasView.h"
#include "Platform/Runtime/Log.h"
#include "Platform/X11/FloatingWindow.h"
#include "Platform/X11/KeyboardFocus.h"
#include "Platform/X11/RecordedWindows.h"
#include "Platform/X11/WindowLevels.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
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

// Who had the keyboard before the overlay took it. One for all panels: while drawing, the
// focus moves from panel to panel with the pointer, and must still go back to that window.
std::uint32_t& lentFrom()
{
    static std::uint32_t window = 0;
    return window;
}

bool isOwnWindow(std::uint32_t window)
{
    const auto own = RecordedWindows::ownWindowIds();
    return std::find(own.begin(), own.end(), window) != own.end();
}

} // namespace

OverlayPanel::OverlayPanel(const QRect& frame)
    : QWidget(nullptr), shapedToInk_(!transparencyWorks())
{
    FloatingWindow::make(this, WindowLevels::status);
    // The ink must show in the application's own recordings.
    RecordedWindows::setWindowIdentifier(this, RecordedWindows::identifier);
    RecordedWindows::setSharingType(this, SharingType::readOnly);
    setGeometry(frame);
    FloatingWindow::setInputRegion(this, QRegion());
    if (shapedToInk_)
        setMask(inkRegion(QImage()));
}

OverlayPanel::~OverlayPanel()
{
    if (canvas_)
        canvas_->releaseMouse();
}

void OverlayPanel::setCanvas(InkCanvasView* canvas)
{
    canvas_ = canvas;
    if (canvas_) {
        canvas_->setParent(this);
        canvas_->setGeometry(rect());
    }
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
    // Cut down to its ink, the panel's input shape is too; while drawing it holds the pointer
    // instead.
    if (ignores)
        canvas_->releaseMouse();
    else if (isVisible())
        canvas_->grabMouse();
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
    if (isKey())
        return;
    const std::uint32_t focused = KeyboardFocus::current();
    if (focused != 0 && !isOwnWindow(focused))
        lentFrom() = focused;
    activateWindow();
}

bool OverlayPanel::isKey() const
{
    return isActiveWindow();
}

void OverlayPanel::resignKey()
{
    if (!isKey())
        return;
    const std::uint32_t previous = std::exchange(lentFrom(), 0);
    if (previous != 0 && KeyboardFocus::giveTo(previous))
        return;
    // Nobody to give it back to: unmapping drops the focus.
    orderOut();
    orderFront();
}

std::uint32_t OverlayPanel::windowNumber() const
{
    return static_cast<std::uint32_t>(internalWinId());
}

QRegion OverlayPanel::inkRegion(const QImage& painted)
{
    // Every pixel with any ink at all, also the faint edges of anti-aliased strokes.
    return FloatingWindow::paintedRegion(painted, 1);
}

void OverlayPanel::inkChanged()
{
    if (!shapedToInk_ || shapeUpdatePending_)
        return;
    shapeUpdatePending_ = true;
    QTimer::singleShot(0, this, [this] {
        shapeUpdatePending_ = false;
        if (!canvas_)
            return;
        QImage painted(size(), QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::transparent);
        {
            QPainter painter(&painted);
            canvas_->draw(painter, Rect(0, 0, width(), height()));
        }
        const QRegion region = inkRegion(painted);
        const QRegion before = mask();
        if (region == before)
            return;
        setMask(region);
        // Painting is clipped to the mask in force: what was painted outside the old mask
        // (a lens, a stroke's new end) is painted again now that the mask lets it through.
        const QRegion uncovered = region - before;
        if (!uncovered.isEmpty())
            canvas_->update(uncovered);
    });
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
