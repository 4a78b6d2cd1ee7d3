/*
 * Draws the recording bar, passes its clicks on and manages its panel. RecorderControlBar builds a
 * panel with a new BarView for each showing, pushes time, pause and busy state down into it, and
 * takes both apart on close. A click goes the other way: from a BarButton through the view's busy
 * check to the view's callback, and from there to the bar's callback of the same name. The blink
 * is a chain of calls on the injected clock, so it has to be stopped before the panel is given up.
 */
#include "Recorder/RecorderControlBar.h"

#include "Core/Recording/RecordingMath.h"
#include "Foundation/Localization/L10n.h"
#include "Platform/Graphics/ScreenSpace.h"
#include "Platform/X11/FloatingWindow.h"
#include "Recorder/RecorderWindows.h"

#include <QAccessibleWidget>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace zevrin {

namespace {

// The part a blink repaints. The dot spans x 16 to 26, so a strip 40 wide covers it without
// redrawing the buttons, which begin at 108.
const QRect dotRegion(0, 0, 40, BarView::barHeight);

QString pauseHelp(bool paused)
{
    return L10n::text(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
}

// A button to assistive technology, whose press runs the same path as a click (and so does
// nothing while the bar is busy).
class BarButtonAccessible : public QAccessibleWidget
{
public:
    explicit BarButtonAccessible(BarButton* button) : QAccessibleWidget(button, QAccessible::Button)
    {
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction())
            static_cast<BarButton*>(widget())->press();
    }
};

// Qt offers the factory objects of other classes too; null for those leaves them to Qt's other
// factories.
QAccessibleInterface* barButtonAccessible(const QString&, QObject* object)
{
    if (auto* button = qobject_cast<BarButton*>(object))
        return new BarButtonAccessible(button);
    return nullptr;
}

} // namespace

BarButton::BarButton(QString symbol, const QString& help, Style style, QWidget* parent)
    : BrandView(parent), symbol_(std::move(symbol)), style_(style)
{
    setHelp(help);
    setCursor(Qt::PointingHandCursor);
    // The factory serves the whole process, so the first button installs it and later ones skip
    // it.
    static std::once_flag accessible;
    std::call_once(accessible, [] { QAccessible::installFactory(barButtonAccessible); });
}

void BarButton::setSymbol(QString symbol)
{
    symbol_ = std::move(symbol);
    update();
}

void BarButton::setHelp(const QString& help)
{
    setToolTip(help);
    setAccessibleName(help);
}

// Mouse release and the accessibility action meet here, so a rule added to the action holds for
// both. A button without an action does nothing.
void BarButton::press()
{
    if (action)
        action();
}

void BarButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF shape(rect());
    // Half the height rounds the ends fully: a 32 by 32 button becomes a circle, the 44 by 32 one
    // a capsule.
    const double radius = shape.height() / 2;
    QColor symbolColor;
    if (primary()) {
        BrandPaint::fillRounded(painter, shape, radius,
                                resolve(hovered_ ? Brand::hover : Brand::ink));
        symbolColor = resolve(Brand::paper);
    } else {
        if (hovered_)
            BrandPaint::fillRounded(painter, shape, radius, resolve(Brand::soft2));
        symbolColor = resolve(Brand::ink);
    }
    BrandPaint::drawSymbol(painter, symbol_, shape.center(), 13, QFont::DemiBold, symbolColor);
}

void BarButton::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    BrandView::enterEvent(event);
}

void BarButton::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    BrandView::leaveEvent(event);
}

void BarButton::mousePressEvent(QMouseEvent* event)
{
    // Taken here, so a drag that starts on a button never moves the bar.
    event->accept();
    // Pressing another button while the left one is held clears the flag, so that click is
    // dropped.
    pressed_ = event->button() == Qt::LeftButton;
}

void BarButton::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !pressed_)
        return;
    pressed_ = false;
    // Qt sends the release to the widget that took the press, wherever the pointer is by then, so
    // sliding off before letting go cancels the click.
    if (rect().contains(event->position().toPoint()))
        press();
}

BarView::BarView(Clock& clock, QWidget* parent) : BrandView(parent), clock_(clock)
{
    resize(barWidth, barHeight);
    // The frames fill the right of the bar: 108 to 140, 144 to 188 and 192 to 224, with gaps of 4
    // and a margin of 8 before 232. A height of 32 leaves 6 above and below within 44.
    pauseButton_ = makeButton("pause.fill", "Pause", BarButton::Style::plain, &BarView::onPause,
                              {108, 6, 32, 32});
    stopButton_ = makeButton("stop.fill", "Stop and save (Ctrl+Alt+R)", BarButton::Style::primary,
                             &BarView::onStop, {144, 6, 44, 32});
    trashButton_ = makeButton("trash", "Discard this recording", BarButton::Style::plain,
                              &BarView::onDiscard, {192, 6, 32, 32});
    scheduleBlink();
}

BarView::~BarView()
{
    // Covers a view destroyed without the bar's close. After a close the handle is already empty,
    // so the clock is not touched again.
    stopBlinking();
}

void BarView::stopBlinking()
{
    if (blinkTimer_)
        clock_.cancel(*blinkTimer_);
    blinkTimer_.reset();
}

BarButton* BarView::makeButton(const char* symbol, const char* help, BarButton::Style style,
                               std::function<void()> BarView::*callback, QRect frame)
{
    auto* button =
        new BarButton(QString::fromUtf8(symbol), L10n::text(QString::fromUtf8(help)), style, this);
    // The button is the view's child: it never outlives the view it calls.
    button->action = [this, callback] {
        // Both tests run at the click, not when the button is built, so a later change of busy or
        // of the callback takes effect at once.
        if (!busy && this->*callback)
            (this->*callback)();
    };
    button->setGeometry(frame);
    return button;
}

void BarView::scheduleBlink()
{
    // Each call flips the phase and books the next, replacing the spent handle so that
    // stopBlinking always has the pending one. The phase also flips while recording, but the dot
    // is then drawn in either phase, so only a paused bar needs a repaint.
    blinkTimer_ = clock_.after(blinkSeconds, this, [this] {
        blink_ = !blink_;
        if (paused_)
            update(dotRegion);
        scheduleBlink();
    });
}

void BarView::setAlphaValue(double alpha)
{
    alphaValue_ = alpha;
    if (alpha >= 1) {
        // Qt deletes the effect it had installed, so a later dimming finds none and makes a new
        // one.
        setGraphicsEffect(nullptr);
        return;
    }
    // The effect draws the view and its buttons together, so overlapping parts do not add up.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    if (effect == nullptr) {
        effect = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(effect);
    }
    effect->setOpacity(alpha);
}

void BarView::setTime(const QString& time)
{
    if (time == time_)
        return;
    time_ = time;
    update();
}

void BarView::setPaused(bool paused)
{
    if (paused == paused_)
        return;
    paused_ = paused;
    update();
    // The symbol shows what a click will do next, not the present state: play while paused, pause
    // while running.
    pauseButton_->setSymbol(paused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill"));
    pauseButton_->setHelp(pauseHelp(paused));
}

void BarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF bounds(rect());
    BrandPaint::drawCard(painter, bounds, (bounds.height() - 1) / 2, resolve(Brand::paper),
                         resolve(Brand::edge));

    if (!paused_ || blink_) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(resolve(paused_ ? Brand::mute : Brand::bad));
        painter.drawEllipse(QRectF(16, bounds.center().y() - 5, 10, 10));
        painter.restore();
    }

    const BrandText text{time_, systemFont(14, QFont::DemiBold), resolve(Brand::ink)};
    text.draw(painter, {34, bounds.center().y() - text.size().height() / 2});
}

void BarView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // Keeps both starting points, so every move is reckoned from the press and no error adds up
    // along the drag.
    if (event->button() == Qt::LeftButton)
        dragStart_ = {event->globalPosition().toPoint(), window()->pos()};
}

void BarView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    // A move without the left button held forgets the start, so the bar cannot jump by an old
    // distance.
    if (!dragStart_ || !(event->buttons() & Qt::LeftButton)) {
        dragStart_.reset();
        return;
    }
    // With the window at (400, 280), a pointer going from (500, 300) to (520, 290) puts it at
    // (420, 270).
    window()->move(dragStart_->second + event->globalPosition().toPoint() - dragStart_->first);
}

RecorderControlBar::RecorderControlBar(Clock& clock, WindowLevels& levels, QObject* parent)
    : QObject(parent), clock_(clock), levels_(levels)
{
}

RecorderControlBar::~RecorderControlBar()
{
    close();
}

Rect RecorderControlBar::frameFor(const Rect& area, const Rect& visibleFrame)
{
    const double width = BarView::barWidth;
    const double height = BarView::barHeight;
    // Y grows upwards here. With the visible top at 1050, an area ending at 600 puts the bar at
    // 610; one ending at 1000 would put its top at 1054, past 1044, so it goes to 994 inside the
    // area.
    double y = area.maxY() + 10;
    if (y + height > visibleFrame.maxY() - 6)
        y = visibleFrame.maxY() - height - 12;
    double x = std::max(visibleFrame.minX() + 8, area.midX() - width / 2);
    // Applied after the left limit, so in a frame too narrow for both margins the right one wins.
    x = std::min(visibleFrame.maxX() - width - 8, x);
    return {x, y, width, height};
}

void RecorderControlBar::show(const Rect& area, QScreen* screen)
{
    // A second show replaces the bar instead of leaving two on screen.
    close();
    screen = RecorderWindows::screenOrPrimary(screen);
    if (screen == nullptr)
        return;
    panel_ = RecorderWindows::makePanel(BrandPanels::Input::takesClicks);
    view_ = new BarView(clock_, panel_.get());
    // The view's buttons call the bar's callbacks as they are when pressed.
    QPointer<RecorderControlBar> self(this);
    // Guarded by a QPointer because the panel, and the buttons in it, can outlast the bar until
    // the event loop deletes them.
    auto forward = [self](std::function<void()> RecorderControlBar::*callback) {
        return [self, callback] {
            if (self && self.data()->*callback)
                (self.data()->*callback)();
        };
    };
    view_->onPause = forward(&RecorderControlBar::onPause);
    view_->onStop = forward(&RecorderControlBar::onStop);
    view_->onDiscard = forward(&RecorderControlBar::onDiscard);
    const Rect frame = frameFor(area, ScreenSpace::visibleFrame(screen));
    RecorderWindows::present(panel_.get(), frame, levels_);
}

void RecorderControlBar::update(double seconds, bool paused)
{
    if (view_ == nullptr)
        return;
    view_->setTime(QString::fromStdString(RecordingMath::clock(seconds)));
    view_->setPaused(paused);
}

void RecorderControlBar::markBusy()
{
    if (view_ == nullptr)
        return;
    view_->busy = true;
    view_->setAlphaValue(BarView::busyAlpha);
    // Without a compositor the window is cut to its pixels of at least half alpha; dimmed, those
    // pixels count from half of that, so the bar keeps its outline.
    FloatingWindow::followPaintedShape(
        panel_.get(), int(std::lround(FloatingWindow::paintedShapeAlpha * BarView::busyAlpha)));
}

void RecorderControlBar::close()
{
    if (view_ != nullptr)
        view_->stopBlinking();
    // The panel owns the view, so this plain pointer is cleared before the panel goes; from here
    // update and markBusy do nothing.
    view_ = nullptr;
    RecorderWindows::dispose(panel_);
}

} // namespace zevrin
