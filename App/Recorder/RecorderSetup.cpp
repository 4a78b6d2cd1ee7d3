/*
 * Lets the user choose with the mouse what to record, on a dimmed panel per screen, and ties that
 * choice to the setup card. A panel turns Qt events into global bottom-left points and hands the
 * result to the overlay, which holds the choice; the panels read it back when they paint, so a
 * change has to end in redraw() to appear on all screens. Picks made on a panel reach the card
 * through onChange, while picks made in the card come in through its events and raise no onChange,
 * so the two do not answer each other.
 */
#include "Recorder/RecorderSetup.h"

#include "Core/Recording/RecordingMath.h"
#include "Foundation/Controls/BrandControls.h"
#include "Foundation/Localization/L10n.h"
#include "Foundation/SystemFont.h"
#include "Platform/Graphics/ScreenSpace.h"
#include "Platform/X11/FloatingWindow.h"
#include "Platform/X11/KeyboardFocus.h"
#include "Platform/X11/RecordedWindows.h"
#include "Platform/X11/ScreenGrabber.h"
#include "Platform/X11/WindowLevels.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <cmath>

namespace zevrin {

namespace {

constexpr int setupLevel = 28;

const QString dot = QStringLiteral("●  ");
const QString separator = QStringLiteral("  ·  ");

std::vector<Rect> screenFrames()
{
    std::vector<Rect> frames;
    for (QScreen* screen : QGuiApplication::screens())
        frames.push_back(ScreenSpace::frame(screen));
    return frames;
}

// Null when the point lies on no screen, as in the gap beside a shorter monitor; callers bring
// their own fallback.
QScreen* firstScreenContaining(Point p)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        if (ScreenSpace::frame(screen).contains(p))
            return screen;
    }
    return nullptr;
}

// Without a compositing manager a translucent dim shows black, which would hide the screen the
// user is choosing from. The panel then shows a still of the screen as it was when the setup
// opened (our own windows left out) and dims that instead; the clear hole shows the same still
// undimmed. Off X11 (tests) there is nothing to grab and the panels paint as with a compositor.
QImage stillOf(QScreen* screen, ScreenGrabber& grabber)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") ||
        KeyboardFocus::compositorRunning())
        return {};
    const QRect g = screen->geometry();
    const double ratio = screen->devicePixelRatio();
    // Only the size is scaled: a 1920 × 1080 screen at ratio 1.25 asks for 2400 × 1350 pixels. Qt
    // leaves a screen's origin in native pixels.
    const QRect pixels(g.topLeft(), QSize(int(std::lround(g.width() * ratio)),
                                          int(std::lround(g.height() * ratio))));
    GrabResult grab = grabber.grabScreenWithout(pixels, RecordedWindows::ownWindowIds());
    // A failed grab gives a null image, which sends the SetupView constructor to its painted-shape
    // fallback.
    return grab.ok() ? grab.image : QImage();
}

Point globalPoint(QMouseEvent* event)
{
    return ScreenSpace::current().fromQt(event->globalPosition());
}

// Handles 1 and 5 resize vertically, 3 and 7 horizontally. The other handles get the crosshair,
// the same cursor as outside the area.
Qt::CursorShape handleCursor(int handle)
{
    switch (handle) {
    case 1:
    case 5:
        return Qt::SizeVerCursor;
    case 3:
    case 7:
        return Qt::SizeHorCursor;
    default:
        return Qt::CrossCursor;
    }
}

} // namespace

// MARK: - SetupView

SetupView::SetupView(SetupOverlay& owner, QScreen* screen, QImage still)
    : owner_(&owner), screen_(screen), still_(std::move(still))
{
    FloatingWindow::make(this, setupLevel);
    // Without tracking, Qt reports moves only while a button is held, and neither the hover
    // outline nor the cursor would follow the pointer.
    setMouseTracking(true);
    if (screen != nullptr)
        setGeometry(screen->geometry());
    // When neither transparency nor a still is to be had, the panel shows only what it paints
    // (outline, handles, labels) and the screen stays visible around them.
    if (still_.isNull() && QGuiApplication::platformName() == QLatin1String("xcb") &&
        !KeyboardFocus::compositorRunning())
        FloatingWindow::followPaintedShape(this, 1);
}

Rect SetupView::displayFrame() const
{
    return screen_ ? ScreenSpace::frame(screen_) : Rect();
}

// Global y grows upwards and widget y downwards, so the rectangle's top edge is measured from the
// screen's top. On a screen spanning y 0 to 1080, a rectangle at y 100 with height 200 has its top
// at 300 and lands at view y 780. Parts on other screens come out negative or beyond the widget,
// and paintEvent clips them.
QRectF SetupView::toView(const Rect& r) const
{
    const Rect f = displayFrame();
    return {r.minX() - f.minX(), f.maxY() - r.maxY(), r.width(), r.height()};
}

void SetupView::updateCursor(Point p)
{
    if (!owner_)
        return;
    Qt::CursorShape shape = Qt::PointingHandCursor;
    switch (owner_->kind()) {
    case SetupOverlay::Kind::screen:
        shape = owner_->screen() == screen_ ? Qt::ArrowCursor : Qt::PointingHandCursor;
        break;
    case SetupOverlay::Kind::window:
        break;
    case SetupOverlay::Kind::region:
        // A running move wins over the handles, so the closed hand stays even when the pointer
        // passes over one. Handles are tested before the inside because their hit areas can
        // overlap it.
        if (drag_ && drag_->kind == SetupDrag::Kind::move)
            shape = Qt::ClosedHandCursor;
        else if (const auto h = SetupDrag::handleAt(owner_->region(), p))
            shape = handleCursor(*h);
        else
            shape = owner_->region().contains(p) ? Qt::OpenHandCursor : Qt::CrossCursor;
        break;
    }
    setCursor(shape);
}

void SetupView::pointerMoved(Point p)
{
    if (!owner_)
        return;
    updateCursor(p);
    if (owner_->kind() == SetupOverlay::Kind::window)
        owner_->setHover(owner_->windowAt(p));
}

void SetupView::pressed(Point p)
{
    if (!owner_)
        return;
    switch (owner_->kind()) {
    case SetupOverlay::Kind::screen:
        owner_->pickScreen(screen_);
        break;
    case SetupOverlay::Kind::window:
        if (const auto w = owner_->windowAt(p))
            owner_->pickWindow(*w);
        break;
    case SetupOverlay::Kind::region:
        // A press only starts the gesture; the overlay's region stays as it was until dragged() or
        // released() stores a new one.
        drag_ = SetupDrag::press(owner_->region(), p);
        updateCursor(p);
        break;
    }
}

void SetupView::dragged(Point p)
{
    if (!owner_ || !drag_)
        return;
    // Qt keeps sending moves to the panel where the button went down, even when the pointer is
    // over another monitor. The area is therefore bounded by the screen now under the pointer, and
    // by this panel's own screen when the pointer is between screens.
    QScreen* under = firstScreenContaining(p);
    const Rect bounds = under ? ScreenSpace::frame(under) : displayFrame();
    owner_->setRegion(drag_->dragged(p, bounds));
    // setRegion() only stores the value; this repaints the panels and reports the new area through
    // onArea.
    owner_->redraw();
}

void SetupView::released(Point p)
{
    if (!owner_ || !drag_)
        return;
    // The gesture is copied out and cleared first, so dragging() is already false when the
    // callbacks below run.
    const SetupDrag drag = *drag_;
    drag_.reset();
    // A local copy, because closing the setup from a callback detaches this view and sets owner_
    // to null. The view itself still exists then, since SetupOverlay::close() deletes it later.
    SetupOverlay* owner = owner_;
    owner->setRegion(drag.released(p, owner->region(), displayFrame()));
    owner->redraw();
    if (owner->onChange)
        owner->onChange();
    // The callback may have closed the setup.
    if (owner_)
        updateCursor(p);
}

void SetupView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::RightButton) {
        if (owner_ && owner_->onCancel)
            owner_->onCancel();
        return;
    }
    if (event->button() == Qt::LeftButton)
        pressed(globalPoint(event));
}

void SetupView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (event->buttons() & Qt::LeftButton)
        dragged(globalPoint(event));
    else
        pointerMoved(globalPoint(event));
}

void SetupView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        released(globalPoint(event));
}

// `top` gives the pill's horizontal centre and its upper edge. The pill is then pushed back to at
// least 8 points inside the panel: text 200 wide makes a pill 228 wide, and centred at x 50 it
// would start at -64, so it starts at 8. In a panel too small for the pill the left and top
// margins win, because max is applied last.
void SetupView::drawPill(QPainter& painter, const QString& text, QPointF top) const
{
    const BrandText line{text, systemFont(12.5, QFont::DemiBold), Qt::white};
    const QSizeF size = line.size();
    const double w = size.width() + 28;
    const double h = size.height() + 12;
    const double x = std::max(8.0, std::min(top.x() - size.width() / 2 - 14, width() - w - 8));
    const double y = std::max(8.0, std::min(top.y(), height() - h - 8));
    const QRectF pill(x, y, w, h);
    BrandPaint::fillRounded(painter, pill, h / 2, QColor::fromRgbF(0.04f, 0.04f, 0.04f, 0.9f));
    line.draw(painter, QPointF(pill.left() + 14, pill.top() + 6));
}

void SetupView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    // The still has device pixels and is drawn into the logical bounds, so on a scaled screen it
    // still covers the panel exactly.
    if (!still_.isNull())
        painter.drawImage(bounds, still_);
    if (!owner_)
        return;
    const SetupOverlay& o = *owner_;

    std::optional<QRectF> hole;
    if (const auto area = o.area()) {
        // An area wholly on another screen leaves nothing after the clipping, so this panel has no
        // hole and is dimmed all over.
        const QRectF h = toView(*area).intersected(bounds);
        if (!h.isEmpty())
            hole = h;
    }

    QPainterPath dim;
    // With the odd-even rule a point inside both rectangles counts as outside the path, which
    // leaves the hole undimmed.
    dim.setFillRule(Qt::OddEvenFill);
    dim.addRect(bounds);
    if (hole)
        dim.addRect(*hole);
    painter.fillPath(dim, QColor::fromRgbF(0, 0, 0, float(dimAlpha)));

    // The dashed outline marks a candidate only; the window already picked gets the solid outline
    // below instead.
    if (o.kind() == SetupOverlay::Kind::window && o.hover() &&
        (!o.window() || o.window()->id != o.hover()->id)) {
        const QRectF frame = toView(o.hover()->frame).intersected(bounds);
        if (!frame.isEmpty()) {
            QPen pen(QColor::fromRgbF(1, 1, 1, 0.6f), 2);
            pen.setDashPattern({3, 2}); // 6 on and 4 off at width 2
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // A pen is centred on its line, so insetting by half its width keeps the stroke within
            // the window's frame.
            painter.drawRect(frame.adjusted(1, 1, -1, -1));
        }
    }

    if (hole) {
        const QRectF outline = hole->adjusted(-1, -1, 1, 1);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.5f), 5));
        painter.drawRect(outline);
        painter.setPen(QPen(Qt::white, 3));
        painter.drawRect(outline);
        if (o.kind() == SetupOverlay::Kind::region) {
            // The unclipped region is used here, unlike the hole, so the handles sit on the area's
            // real edges and not where this panel cuts it off.
            const QRectF region = toView(o.region());
            const Rect r(region.x(), region.y(), region.width(), region.height());
            const double radius = handleDiameter / 2;
            for (const Point& p : SetupDrag::handles(r)) {
                const QRectF circle(p.x - radius, p.y - radius, handleDiameter, handleDiameter);
                painter.setPen(Qt::NoPen);
                painter.setBrush(Qt::white);
                painter.drawEllipse(circle);
                painter.setBrush(Qt::NoBrush);
                painter.setPen(QPen(QColor::fromRgbF(0.04f, 0.04f, 0.04f), 1.5));
                painter.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75));
            }
        }
        drawPill(painter, o.label(), QPointF(hole->center().x(), hole->top() + 14));
    } else if (o.kind() == SetupOverlay::Kind::window) {
        // There is no hole on this panel, so either no window is picked or it lies on another
        // screen. The hint goes to the panel under the pointer and to the one on the setup's
        // screen.
        const bool pointerHere =
            displayFrame().contains(ScreenSpace::current().fromQt(QPointF(QCursor::pos())));
        if (pointerHere || o.screen() == screen_)
            drawPill(
                painter,
                L10n::text(QStringLiteral("Click the window to record, or pick it in the list")),
                QPointF(bounds.center().x(), 60));
    }
    if (o.kind() == SetupOverlay::Kind::screen && o.screen() != screen_)
        drawPill(painter, L10n::text(QStringLiteral("Click to record this screen instead")),
                 QPointF(bounds.center().x(), bounds.center().y() - 20));
}

// MARK: - SetupOverlay

Rect SetupOverlay::defaultArea(const Rect& v)
{
    if (v.isNull())
        return Rect::null(); // no screen: no area, rather than one at infinity
    // Going 0.3 of the size to each side of the centre gives 60 %: a 1920 × 1080 area at the
    // origin yields 1152 × 648 at (384, 216).
    return Rect(v.midX() - 0.3 * v.width(), v.midY() - 0.3 * v.height(), 0.6 * v.width(),
                0.6 * v.height())
        .integral();
}

SetupOverlay::SetupOverlay(Kind kind, QScreen* screen, std::optional<Rect> region,
                           std::vector<PickableWindow> windows, WindowLevels& levels,
                           ScreenGrabber& grabber)
    : kind_(kind), screen_(screen), windows_(std::move(windows)), levels_(levels), grabber_(grabber)
{
    bool remembered = false;
    if (region) {
        // One screen has to hold the whole region. A region left over from a monitor that is gone,
        // or one that spans two screens, falls back to the default area.
        for (const Rect& frame : screenFrames())
            remembered = remembered || frame.contains(*region);
    }
    region_ = remembered ? *region : defaultArea(ScreenSpace::visibleFrame(screen));
}

SetupOverlay::~SetupOverlay()
{
    close();
}

void SetupOverlay::show()
{
    close();
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Stills first, while none of our panels is up to be in them.
    std::vector<QImage> stills;
    for (QScreen* screen : screens)
        stills.push_back(stillOf(screen, grabber_));
    for (qsizetype i = 0; i < screens.size(); ++i) {
        auto* view = new SetupView(*this, screens[i], std::move(stills[std::size_t(i)]));
        // Set before show(), so the panel is not on screen even briefly without it.
        RecordedWindows::setSharingType(view, SharingType::none);
        view->show();
        levels_.raise(view);
        panels_.emplace_back(view);
    }
    // Besides painting, this reports the first area through onArea. lastArea_ survives close(), so
    // showing the same overlay again with an unchanged area reports nothing.
    redraw();
}

void SetupOverlay::close()
{
    // Deleted later: the close may come from one of the panels' own mouse handlers.
    for (const QPointer<SetupView>& view : panels_) {
        if (!view)
            continue;
        // Detached before it is hidden: until the event loop deletes the view, late mouse or paint
        // events find no owner and do nothing with the choice.
        view->detach();
        view->hide();
        view->deleteLater();
    }
    panels_.clear();
}

std::vector<SetupView*> SetupOverlay::panels() const
{
    std::vector<SetupView*> out;
    for (const QPointer<SetupView>& view : panels_) {
        if (view)
            out.push_back(view);
    }
    return out;
}

void SetupOverlay::setKind(Kind kind)
{
    // The picked window and the region are kept while another kind is active, so switching back
    // brings the earlier choice with it.
    kind_ = kind;
    if (kind == Kind::window && listWindows)
        windows_ = listWindows();
    redraw();
}

void SetupOverlay::setWindow(std::optional<PickableWindow> window)
{
    window_ = std::move(window);
    redraw();
}

std::optional<Rect> SetupOverlay::area() const
{
    switch (kind_) {
    case Kind::screen:
        return screen_ ? std::optional(ScreenSpace::frame(screen_)) : std::nullopt;
    case Kind::window:
        return window_ ? std::optional(window_->frame) : std::nullopt;
    case Kind::region:
        return region_;
    }
    return std::nullopt;
}

std::optional<RecordingTarget> SetupOverlay::target() const
{
    switch (kind_) {
    case Kind::screen:
        return RecordingTarget::wholeScreen(screen_);
    case Kind::window:
        if (!window_)
            return std::nullopt;
        return window_->target(screen_);
    case Kind::region: {
        // An area is recorded from one screen, the one holding its centre, and cropped to it. With
        // a 1920 wide screen at x 0, an area from x 1700 to 2100 has its centre at 1900 and is
        // recorded as 1700 to 1920, 220 points wide. area() still returns the uncropped region for
        // the outline.
        QScreen* display = firstScreenContaining(region_.center());
        if (display == nullptr)
            display = screen_;
        const Rect frame = display ? ScreenSpace::frame(display) : region_;
        return RecordingTarget::area(display, region_.intersection(frame).integral());
    }
    }
    return std::nullopt;
}

QString SetupOverlay::label() const
{
    QString name;
    switch (kind_) {
    case Kind::screen:
        name = L10n::text(QStringLiteral("This screen"));
        break;
    case Kind::window:
        name = window_ ? window_->owner : QString();
        break;
    case Kind::region:
        name = L10n::text(QStringLiteral("This area"));
        break;
    }
    QString size;
    // The size comes from target() and not from the outline, so for an area reaching over a screen
    // edge the label shows what is really recorded. Without a target the label ends after the
    // separator.
    if (const auto t = target()) {
        const Size points = t->kind == RecordingTarget::Kind::screen
                                ? (t->screen ? ScreenSpace::frame(t->screen).size : Size{})
                                : t->frame.size;
        const double scale = t->screen ? t->screen->devicePixelRatio() : 1.0;
        const Size pixels = RecordingMath::videoSize(points, scale);
        size = QString::number(std::llround(pixels.width)) + QStringLiteral(" × ") +
               QString::number(std::llround(pixels.height));
    }
    return dot + name + separator + size;
}

void SetupOverlay::redraw()
{
    for (SetupView* view : panels())
        view->update();
    const std::optional<Rect> now = area();
    // The outer optional is empty until something was reported, so the first call reports even
    // when there is no area.
    if (lastArea_ && *lastArea_ == now)
        return;
    // Stored before the callback, so a callback that leads back here with the same area stops at
    // the check above.
    lastArea_ = now;
    if (onArea)
        onArea(now);
}

void SetupOverlay::pickScreen(QScreen* screen)
{
    // A click on the screen already chosen raises no onChange.
    if (screen == screen_)
        return;
    screen_ = screen;
    redraw();
    if (onChange)
        onChange();
}

void SetupOverlay::pickWindow(const PickableWindow& window)
{
    setWindow(window);
    if (onChange)
        onChange();
}

void SetupOverlay::setHover(std::optional<PickableWindow> window)
{
    const auto idOf = [](const std::optional<PickableWindow>& w) {
        return w ? std::optional(w->id) : std::nullopt;
    };
    // Comparing ids keeps pointer moves within one window from repainting every panel. Two empty
    // values also count as equal, so moving over bare desktop costs nothing.
    if (idOf(window) == idOf(hover_))
        return;
    hover_ = std::move(window);
    redraw();
}

std::optional<PickableWindow> SetupOverlay::windowAt(Point p) const
{
    // The first match wins where windows overlap, so the order of the list decides which one a
    // click picks.
    for (const PickableWindow& w : windows_) {
        if (w.frame.contains(p))
            return w;
    }
    return std::nullopt;
}

// MARK: - RecorderSetup

RecorderSetup::RecorderSetup(ChooserDevices& devices, UserDefaults& settings, WindowLevels& levels,
                             ScreenGrabber& grabber)
    : chooser_(devices, settings, levels), levels_(levels), grabber_(grabber)
{
}

RecorderSetup::~RecorderSetup()
{
    close();
}

void RecorderSetup::show(QScreen* screen, RecorderChoice choice, Extras extras)
{
    // Closing first also stores the open overlay's area in lastRegion_, which the new overlay is
    // given below.
    close();
    std::vector<PickableWindow> windows =
        listWindows ? listWindows() : std::vector<PickableWindow>{};
    overlay_ = std::make_unique<SetupOverlay>(choice.kind, screen, lastRegion_, windows, levels_,
                                              grabber_);
    overlay_->listWindows = listWindows;
    SetupOverlay* overlay = overlay_.get();
    overlay->onChange = [this] {
        // Only a window pick has to show in the card; a chosen screen or area is read from the
        // overlay when Start is pressed.
        if (overlay_ && overlay_->kind() == SetupOverlay::Kind::window)
            chooser_.setWindow(overlay_->window());
    };
    // Wrapped and not copied, so the handler looked up is the one set at the time of the click.
    overlay->onCancel = [this] {
        if (onCancel)
            onCancel();
    };
    // Set before show(), whose final redraw() already reports the first area.
    overlay->onArea = extras.area;
    overlay->show();

    RecorderChooser::Events events;
    events.kind = [this](RecorderChoice::Kind kind) {
        if (!overlay_)
            return;
        // setKind() comes first, as it may read the window list anew; then the card is given the
        // overlay's pick, which may be none.
        overlay_->setKind(kind);
        if (kind == RecorderChoice::Kind::window)
            chooser_.setWindow(overlay_->window());
    };
    events.window = [this](const PickableWindow& window) {
        if (overlay_)
            overlay_->setWindow(window);
    };
    events.webcam = std::move(extras.webcam);
    events.microphone = std::move(extras.microphone);
    events.shape = std::move(extras.shape);
    events.camera = std::move(extras.camera);
    events.prompter = std::move(extras.prompter);
    events.start = [this](RecorderChoice chosen) {
        // The target is taken at the moment of Start, so it reflects the last drag or pick.
        const std::optional<RecordingTarget> target = overlay_ ? overlay_->target() : std::nullopt;
        if (!target) {
            QApplication::beep();
            return;
        }
        if (onStart)
            onStart(*target, chosen);
    };
    events.cancel = [this] {
        if (onCancel)
            onCancel();
    };
    chooser_.show(screen, choice, std::move(windows), std::move(events));
}

void RecorderSetup::close()
{
    if (overlay_) {
        // Read before the overlay is destroyed, and whatever the kind was, so an area survives a
        // recording of a screen or window.
        lastRegion_ = overlay_->region();
        overlay_->close();
        // The overlay goes before the card, so a kind, window or start event during the card's
        // closing would find no overlay to act on.
        overlay_.reset();
    }
    chooser_.close();
}

} // namespace zevrin
