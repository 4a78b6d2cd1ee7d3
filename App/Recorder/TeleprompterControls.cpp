/*
 * Paints the teleprompter's small widgets and turns pointer, wheel and assistive input into calls
 * on callbacks their owner sets. A button's mouse release and its accessibility action both end in
 * press(), which alone decides whether the action runs. The grip remembers the pointer and window
 * frame at the press and works out every later frame from that pair. The text view asks its owner
 * about each wheel movement and scrolls only if the owner declines.
 */
#include "Recorder/TeleprompterControls.h"

#include "Platform/Graphics/ScreenSpace.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace zevrin::TeleprompterControls {

namespace {

// Presents the custom-painted button to assistive technology as a real button with one press
// action. The cast in doAction holds because the constructor takes only a RoundButton.
class PrompterButtonAccessible : public QAccessibleWidget
{
public:
    explicit PrompterButtonAccessible(RoundButton* button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        // Counts as handled whether or not the button was enabled.
        if (name == pressAction())
            static_cast<RoundButton*>(widget())->press();
    }
};

// Qt asks the factory about other kinds of object too; null leaves those to the remaining
// factories.
QAccessibleInterface* prompterButtonFactory(const QString&, QObject* object)
{
    if (auto* button = qobject_cast<RoundButton*>(object))
        return new PrompterButtonAccessible(button);
    return nullptr;
}

// Called from the button's constructor, so the factory is registered before the first button can
// be asked about, and only once for the process.
void installPrompterAccessibility()
{
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(prompterButtonFactory); });
}

// Replaces the colour's alpha rather than scaling it. The colour is a copy, so the caller's is
// untouched.
QColor prompterAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

// --- HoverView ---------------------------------------------------------------------------------

void HoverView::enterEvent(QEnterEvent* event)
{
    hovered = true;
    update();
    BrandView::enterEvent(event);
}

void HoverView::leaveEvent(QEvent* event)
{
    hovered = false;
    update();
    BrandView::leaveEvent(event);
}

// --- RoundButton --------------------------------------------------------------------------------

RoundButton::RoundButton(QWidget* parent) : HoverView(parent)
{
    installPrompterAccessibility();
    // Clicking a button therefore leaves the keyboard focus where it was, for example in the
    // script.
    setFocusPolicy(Qt::NoFocus);
}

// The constructor is private, so buttons are made here or in withLetter(), on the heap and owned
// by the parent.
RoundButton* RoundButton::withSymbol(const QString& symbol, Emphasis emphasis, QWidget* parent)
{
    auto* button = new RoundButton(parent);
    button->symbol = symbol;
    button->primary = emphasis == Emphasis::primary;
    return button;
}

RoundButton* RoundButton::withLetter(const QString& letter, LetterSize size, QWidget* parent)
{
    auto* button = new RoundButton(parent);
    button->letter = letter;
    button->small = size == LetterSize::small;
    return button;
}

void RoundButton::setTip(const QString& tip)
{
    setToolTip(tip);
    setAccessibleName(tip);
}

// isEnabled is the button's own field, not QWidget's enabled state. Clearing it doesn't stop Qt
// from delivering clicks; this test is what keeps the action from running.
void RoundButton::press()
{
    if (isEnabled && action)
        action();
}

void RoundButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    // Half the height gives a circle when the widget is square and a pill when it is wider.
    const double radius = bounds.height() / 2;
    const bool lit = hovered && isEnabled;
    QColor glyph;
    if (primary) {
        BrandPaint::fillRounded(painter, bounds, radius, resolve(lit ? Brand::hover : Brand::ink));
        glyph = resolve(Brand::paper);
    } else {
        if (lit)
            BrandPaint::fillRounded(painter, bounds, radius, resolve(Brand::soft2));
        glyph = resolve(Brand::ink);
    }
    // Only the glyph fades when disabled; the primary button keeps its full fill.
    glyph = prompterAlpha(glyph, isEnabled ? 1.0 : disabledAlpha);

    if (letter) {
        const BrandText text{*letter, systemFont(small ? 11 : 15, QFont::DemiBold), glyph};
        const QSizeF size = text.size();
        // Steps back half the text's size from the centre: for text of 8 x 18 in a 28 x 28 button,
        // drawing starts at (10, 5).
        text.draw(painter, bounds.center() - QPointF(size.width() / 2, size.height() / 2));
    } else if (symbol) {
        BrandPaint::drawSymbol(painter, *symbol, bounds.center(), 12, QFont::DemiBold, glyph);
    }
}

void RoundButton::mousePressEvent(QMouseEvent* event)
{
    // Taken, so the press neither reaches the card nor starts moving the window.
    event->accept();
}

void RoundButton::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // Qt sends the release to the widget that took the press, even when the pointer has left it,
    // so sliding off before letting go cancels the press.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        press();
}

// --- ResizeGrip ---------------------------------------------------------------------------------

ResizeGrip::ResizeGrip(QWidget* parent) : HoverView(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::SizeFDiagCursor);
}

Rect ResizeGrip::resized(const Rect& startFrame, Point startMouse, Point mouse, Size minimum)
{
    // Global y grows upward: dragging down makes the window taller.
    const double width = std::max(startFrame.width() + (mouse.x - startMouse.x), minimum.width);
    const double height = std::max(startFrame.height() - (mouse.y - startMouse.y), minimum.height);
    // The top edge is held by deriving y from it. From {{100, 300}, {680, 260}}, a drag 50 right
    // and 50 down gives 730 x 310 with y = 560 - 310 = 250. A drag 100 up asks for 160, is held at
    // a minimum of 190, and y becomes 370.
    return {startFrame.minX(), startFrame.maxY() - height, width, height};
}

void ResizeGrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(resolve(hovered ? Brand::ink : Brand::mute), 1.3);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const double maxX = width();
    const double maxY = height();
    // Three parallel strokes, each longer than the last: in a 20 x 20 grip the shortest runs from
    // (11, 15) to (15, 11).
    for (const double k : {4.0, 8.0, 12.0})
        painter.drawLine(QPointF(maxX - 5 - k, maxY - 5), QPointF(maxX - 5, maxY - 5 - k));
}

void ResizeGrip::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    const ScreenSpace space = ScreenSpace::current();
    // Global positions are needed because the grip travels with the corner it drags. Measuring
    // from the start rather than from the last move means a pointer that overshoots the minimum
    // size must come back to that point before the window grows again.
    start_ = Start{space.fromQt(event->globalPosition()), space.fromQt(window()->geometry())};
}

void ResizeGrip::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!start_)
        return;
    const ScreenSpace space = ScreenSpace::current();
    const QSize minimum = window()->minimumSize();
    const Rect frame = resized(start_->frame, start_->mouse, space.fromQt(event->globalPosition()),
                               Size{double(minimum.width()), double(minimum.height())});
    // The owner's function can do more than move the window; the teleprompter's also leads to the
    // frame being stored.
    if (setFrame)
        setFrame(frame);
    else
        window()->setGeometry(space.toQt(frame).toRect());
}

void ResizeGrip::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    start_.reset();
}

// --- FadeView -----------------------------------------------------------------------------------

FadeView::FadeView(QWidget* parent) : BrandView(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

double FadeView::bandHeight(double height)
{
    // The band grows with the view until 212.5 points: a height of 100 gives 16, a height of 260
    // gives 34.
    return std::min(0.16 * height, 34.0);
}

int FadeView::markerY() const
{
    // std::lround rounds halves away from zero.
    return int(std::lround(reading * height() + lineMid));
}

void FadeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double w = width();
    const double h = height();
    const double band = bandHeight(h);
    const QColor paper = resolve(Brand::paper);
    // The same colour with no opacity, so only the opacity changes along the band.
    const QColor clear = prompterAlpha(paper, 0);

    QLinearGradient top(0, 0, 0, band);
    top.setColorAt(0, paper);
    top.setColorAt(1, clear);
    painter.fillRect(QRectF(0, 0, w, band), top);

    // Gradient points are in the widget's coordinates, so this one starts at h - band, with the
    // stops reversed to become solid at the lower edge.
    QLinearGradient bottom(0, h - band, 0, h);
    bottom.setColorAt(0, clear);
    bottom.setColorAt(1, paper);
    painter.fillRect(QRectF(0, h - band, w, band), bottom);

    painter.setRenderHint(QPainter::Antialiasing);
    // The tip of a triangle pointing right, 7 points wide and 12 tall. With the default fields and
    // a height of 100 it sits at 0.3 * 100 + 18 = 48.
    const double y = markerY();
    QPainterPath marker;
    marker.moveTo(8, y - 6);
    marker.lineTo(15, y);
    marker.lineTo(8, y + 6);
    marker.closeSubpath();
    painter.fillPath(marker, resolve(Brand::ink));
}

// --- WheelScrollView ----------------------------------------------------------------------------

WheelScrollView::WheelScrollView(QWidget* parent) : QTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    // Hides the bars only; the content still scrolls by wheel or from code.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
}

double WheelScrollView::verticalDelta(const QWheelEvent& event)
{
    // Pixel deltas are used whenever the device reports them. The test covers both axes, so a
    // purely sideways movement gives 0 and does not fall through to the angle. By angle, half a
    // notch towards the user, -60, gives -6.
    if (!event.pixelDelta().isNull())
        return event.pixelDelta().y();
    // One notch of a wheel is 120 eighths of a degree and scrolls one line.
    return event.angleDelta().y() / 120.0 * wheelLinePoints;
}

void WheelScrollView::wheelEvent(QWheelEvent* event)
{
    // Accepting ends the event here, so it doesn't travel on to the parent. With no handler, or
    // one that returns false, the text view scrolls as usual.
    if (onWheel && onWheel(verticalDelta(*event))) {
        event->accept();
        return;
    }
    QTextEdit::wheelEvent(event);
}

} // namespace zevrin::TeleprompterControls
