/*
 * Runs the tour as a loop over three floating windows: opening a step fills the card and runs the
 * step's own action, and a repeating clock callback then asks the toolbar where its parts are and
 * moves the windows there. Button clicks on the card and new pins on the toolbar come in through
 * callbacks set in the constructor. The frames are worked out in bottom-left coordinates and
 * turned into Qt's just before they are applied. Work that arrives late checks that the tour is
 * still open, so closing clears that flag before anything else.
 */
#include "Toolbar/Tour.h"

#include "Foundation/Brand.h"
#include "Foundation/Controls/BrandControls.h"
#include "Foundation/Controls/TextAudit.h"
#include "Foundation/Localization/L10n.h"
#include "Foundation/Preferences.h"
#include "Platform/Graphics/ScreenSpace.h"
#include "Platform/X11/FloatingWindow.h"
#include "Platform/X11/RecordedWindows.h"
#include "Platform/X11/WindowLevels.h"
#include "Toolbar/DrawerController.h"
#include "Toolbar/ToolButton.h"
#include "Toolbar/ToolbarController.h"
#include "Toolbar/ToolbarPlacement.h"
#include "Toolbar/ToolbarView.h"
#include "Toolbar/TourBubbleView.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace zevrin {

namespace {

// Every tour window starts off screen and small; the tour moves and sizes it before it shows.
constexpr QRect offScreen(-10000, -10000, 10, 10);

// Sets up the flags shared by the three windows. None of them takes focus, so typing stays with
// the window that had it; a window that takes no clicks is made transparent to input both for the
// window system and within Qt.
void makePanel(QWidget* panel, bool takesClicks)
{
    FloatingWindow::make(panel, Tour::level);
    panel->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    panel->setFocusPolicy(Qt::NoFocus);
    if (!takesClicks) {
        panel->setWindowFlag(Qt::WindowTransparentForInput);
        panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    panel->setGeometry(offScreen);
    if (!takesClicks)
        FloatingWindow::setInputRegion(panel, QRegion());
    FloatingWindow::followPaintedShape(panel);
}

// Window opacity is the X server's (shown by a compositor); other platforms only warn, so the
// value is kept by the tour and handed on where it means something.
void applyOpacity(QWidget* panel, double opacity)
{
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        panel->setWindowOpacity(opacity);
}

// Shows a hidden window before raising it; one that is already visible is only raised.
void orderFront(QWidget* panel)
{
    if (!panel->isVisible())
        panel->show();
    WindowLevels::shared().raise(panel);
}

// The highlight ring: a black ring with a soft shadow and a white ring inside it, drawn just
// outside the target (the window is the target grown by 5 points). Its pulse is the window's
// opacity, which needs a compositor; without one the ring stays steady, cut to its strokes.
class RingView : public QWidget
{
public:
    RingView() : QWidget(nullptr) { makePanel(this, false); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The outer ring fills the window less a point, 2 points wide, corner radius 14;
        // the inner one starts 2 points further in, 2.5 wide, radius 12.
        const QRectF outer = QRectF(rect()).adjusted(1, 1, -1, -1);
        const QRectF inner = outer.adjusted(2, 2, -2, -2);
        // The shadow (black, 45 %, 5 points soft) shows inside the rings, over the target's
        // edge; a few fading outlines stand in for the blur and stay below the shape's
        // threshold, so without a compositor they are left out rather than drawn black.
        painter.setBrush(Qt::NoBrush);
        // The outlines lie 3, 4, 5 and 6 points inside the inner ring's rectangle, with alpha 57,
        // 43, 29 and 14 out of 255.
        for (int k = 0; k < 4; ++k) {
            const double inset = 2.5 + 0.5 + k;
            const QRectF r = inner.adjusted(inset, inset, -inset, -inset);
            // A tiny target leaves no room for an outline, and the later ones are smaller still,
            // so the loop can stop.
            if (r.width() <= 0 || r.height() <= 0)
                break;
            const int alpha = int(std::lround(255 * 0.45 * (4 - k) / 8.0));
            const double radius = std::max(0.0, 12 - inset);
            painter.setPen(QPen(QColor(0, 0, 0, alpha), 1));
            painter.drawRoundedRect(r, radius, radius);
        }
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so each path is pulled in by half the pen's width and its
        // radius shrinks by the same amount: 14 becomes 13 for the 2-point ring and 12 becomes
        // 10.75 for the 2.5-point one.
        painter.setPen(QPen(Qt::black, 2));
        painter.drawRoundedRect(outer.adjusted(1, 1, -1, -1), 13, 13);
        painter.setPen(QPen(Qt::white, 2.5));
        painter.drawRoundedRect(inner.adjusted(1.25, 1.25, -1.25, -1.25), 10.75, 10.75);
    }
};

// The demonstration: a picture of the drawer's first tool, with a pointing hand over its lower
// right, 64 by 64 points.
class GhostView : public QWidget
{
public:
    GhostView() : QWidget(nullptr)
    {
        makePanel(this, false);
        resize(int(Tour::ghostSide), int(Tour::ghostSide));
    }

    QImage image;
    // Where the picture sits; before the first one, 40 points square on the left.
    QRectF pictureFrame{0, 2, 40, 40};

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (!image.isNull()) {
            painter.save();
            painter.setOpacity(0.9);
            QPainterPath clip;
            clip.addRoundedRect(pictureFrame, 8, 8);
            painter.setClipPath(clip);
            // Scaled in proportion to fit the frame, centred.
            const QSizeF natural = QSizeF(image.size()) / image.devicePixelRatio();
            const QSizeF fitted = natural.scaled(pictureFrame.size(), Qt::KeepAspectRatio);
            const QRectF target(
                pictureFrame.center() - QPointF(fitted.width(), fitted.height()) / 2, fitted);
            painter.drawImage(target, image);
            painter.restore();
        }
        // The hand over the picture's lower right, white with a small dark shadow below it.
        const QPointF centre(22 + 15, Tour::ghostSide - 15);
        BrandPaint::drawSymbol(painter, QStringLiteral("hand.point.up.left.fill"),
                               centre + QPointF(0, 1), 24, QFont::Normal, QColor(0, 0, 0, 150));
        BrandPaint::drawSymbol(painter, QStringLiteral("hand.point.up.left.fill"), centre, 24,
                               QFont::Normal, Qt::white);
    }
};

// The cast relies on the tour's `ghost_` being created as a GhostView in the constructor and never
// replaced.
GhostView* ghostView(QWidget* ghost)
{
    return static_cast<GhostView*>(ghost);
}

// "STEP %d OF %d" with its numbers, in the order they appear.
QString fillNumbers(QString format, std::initializer_list<int> numbers)
{
    // Each number replaces the first "%d" still left, so 3 and 8 give "STEP 3 OF 8". Numbers
    // beyond the last placeholder are dropped, and a placeholder without a number stays in the
    // text.
    for (int n : numbers) {
        const qsizetype at = format.indexOf(QStringLiteral("%d"));
        if (at < 0)
            break;
        format.replace(at, 2, L10n::number(n, 0));
    }
    return format;
}

Rect fromQt(const QRect& r)
{
    return ScreenSpace::current().fromQt(QRectF(r));
}

// Whole points, the size kept: a frame that moves never grows by a rounding.
QRect toQt(const Rect& r)
{
    // Width and height are rounded on their own, not as the distance between rounded edges, which
    // could differ by a point from one position to the next.
    const QRectF q = ScreenSpace::current().toQt(r);
    return QRect(int(std::lround(q.x())), int(std::lround(q.y())), int(std::lround(q.width())),
                 int(std::lround(q.height())));
}

// Every step's card with the arrow on either side, and the drag step's card after a pin.
const bool tourLabelsRegistered =
    LabelSurfaces::add(QStringLiteral("tour"), [](const AppServices& services) {
        // Members are destroyed in reverse order, so the tour goes before the toolbar it points
        // at.
        struct Running
        {
            std::shared_ptr<ToolbarController::Headless> bar;
            std::unique_ptr<Tour> tour;
        };
        auto running = std::make_shared<Running>();
        running->bar = ToolbarController::headless(services);
        running->tour = std::make_unique<Tour>(
            running->bar->controller->view(), [] {}, services);
        Tour& tour = *running->tour;
        // The shots hold the tour by plain reference; it stays valid because the surface keeps
        // `running`.
        auto step = [&tour](int index, bool arrowOnLeft, bool success) {
            return [&tour, index, arrowOnLeft, success] {
                if (!tour.isOpen())
                    tour.start();
                // The tour is only walked forwards, so the shots have to be taken in rising order,
                // the order in which they are added below.
                while (tour.index() < index)
                    tour.card().nextButton()->press();
                TourBubbleView& card = tour.card();
                // The arrow and the success state are set after the step has opened, because
                // opening a step clears the success state.
                card.arrowOnLeft = arrowOnLeft;
                card.showingSuccess = success;
                card.relayout();
                tour.bubble()->resize(card.size());
                return tour.bubble();
            };
        };
        LabelSurface surface{running, {}};
        const int count = int(tour.steps().size());
        for (int i = 0; i < count; ++i) {
            surface.shots.push_back({QStringLiteral("step %1").arg(i + 1), step(i, true, false)});
            surface.shots.push_back(
                {QStringLiteral("step %1, arrow on the right").arg(i + 1), step(i, false, false)});
            if (tour.steps()[std::size_t(i)].dragDemo)
                surface.shots.push_back(
                    {QStringLiteral("step %1 after a pin").arg(i + 1), step(i, true, true)});
        }
        return surface;
    });

} // namespace

// --- The steps -----------------------------------------------------------------------------------

std::vector<Tour::Step> Tour::makeSteps(ToolbarView& bar)
{
    // The step actions are stored for as long as the tour lives and may outlast the toolbar, so
    // they hold it weakly and do nothing once it is gone.
    QPointer<ToolbarView> view(&bar);
    auto closeDrawer = [view] {
        if (view && view->drawer().isShowing())
            view->drawer().hide();
    };
    auto t = [](const char* key) { return L10n::text(QString::fromUtf8(key)); };
    // A step's keys are tried from the left: "Pick a tool" points at "tools" and falls back to
    // "draw" when that part has no rectangle.
    return {
        {{QStringLiteral("handle")},
         t("Welcome to Zevrin"),
         t("This is your toolbar. It floats over every app.\nDrag the logo at the top to move it "
           "anywhere."),
         [view, closeDrawer] {
             // The first step needs the toolbar in full, so a collapsed one is opened.
             closeDrawer();
             if (view && view->collapsed())
                 view->setCollapsed(false);
         },
         false},
        {{QStringLiteral("draw")},
         t("Draw on your screen"),
         t("Click here, or press Ctrl + Alt + D, to draw on top of anything.\nPress Esc to get "
           "your normal mouse back."),
         {},
         false},
        {{QStringLiteral("tools"), QStringLiteral("draw")},
         t("Pick a tool"),
         t("Pen, highlighter, shapes, text, laser and more.\nHover over a button to see its "
           "keyboard key."),
         {},
         false},
        {{QStringLiteral("colors")},
         t("Colours and size"),
         t("Choose a colour, then set the size below it.\nWhile drawing, keys 1–8 switch "
           "colours."),
         {},
         false},
        {{QStringLiteral("drawer")},
         t("More tools – make the toolbar yours"),
         t("Every other tool waits here. Drag one onto the toolbar to keep it in front – try it "
           "now!\n(Or right-click a tool → Keep on the toolbar.)"),
         [view] {
             // The demonstration starts from the drawer's first item, so the drawer has to be
             // open. The steps that follow close it again.
             if (view)
                 view->openDrawer();
         },
         true},
        {{QStringLiteral("record"), QStringLiteral("toolbar")},
         t("Record the screen"),
         t("Click here, or press Ctrl + Alt + R, to record your screen with your drawings – with "
           "your voice, sound and camera if you like. Then trim it and share it."),
         closeDrawer,
         false},
        {{QStringLiteral("copytext"), QStringLiteral("drawer")},
         t("Copy text from anything"),
         t("Press Ctrl + Alt + O and drag a box around text in a video, a scanned PDF or a "
           "picture. It's copied, ready to paste."),
         closeDrawer,
         false},
        {{QStringLiteral("settings")},
         t("Everything else is here"),
         t("Settings, language, keyboard shortcuts and feedback are all behind this "
           "button.\nYou can replay this tour from here too."),
         {},
         false},
    };
}

// --- Lifecycle -----------------------------------------------------------------------------------

Tour::Tour(ToolbarView& bar, std::function<void()> onDone, AppServices services)
    : bar_(&bar), onDone_(std::move(onDone)), services_(services), steps_(makeSteps(bar))
{
    demoStart_ = services_.clock.now();
    pulseStart_ = demoStart_;

    bubble_ = std::make_unique<QWidget>();
    makePanel(bubble_.get(), true);
    // The card is a child of the bubble, which owns it; `card_` is only a pointer for access.
    card_ = new TourBubbleView(bubble_.get());
    ring_ = std::make_unique<RingView>();
    ghost_ = std::make_unique<GhostView>();

    QPointer<Tour> self(this);
    card_->onSkip = [self] {
        if (self)
            self->close();
    };
    card_->onBack = [self] {
        if (self)
            self->go(self->index_ - 1);
    };
    card_->onNext = [self] {
        if (self)
            self->go(self->index_ + 1);
    };
    // `onPinned` is a single callback, so this replaces one set earlier. It is cleared when the
    // tour closes.
    bar.onPinned = [self](const QString&) {
        if (self)
            self->pinned();
    };
}

// Destroying an open tour cancels the follower and lets go of the toolbar's callback, but calls
// neither `onDone_` nor `onFinish`.
Tour::~Tour()
{
    if (follow_)
        services_.clock.cancel(*follow_);
    if (isOpen_ && bar_)
        bar_->onPinned = nullptr;
}

void Tour::start()
{
    if (isOpen_)
        return;
    // Set before the first step opens, because placing the windows does nothing while the tour
    // counts as closed.
    isOpen_ = true;
    pulseStart_ = services_.clock.now();
    go(0);
    scheduleFollow();
}

// Each callback fires once and books the next, so the chain ends as soon as the tour is closed.
void Tour::scheduleFollow()
{
    follow_ = services_.clock.after(followSeconds, this, [this] {
        // This booking has fired, so its handle is dropped first; otherwise closing could try to
        // cancel a callback that has already run.
        follow_.reset();
        if (!isOpen_)
            return;
        place();
        scheduleFollow();
    });
}

void Tour::close()
{
    if (!isOpen_)
        return;
    // Cleared first, so a second call to `close` made while this one runs returns at once and
    // `onDone_` is not called twice.
    isOpen_ = false;
    if (follow_) {
        services_.clock.cancel(*follow_);
        follow_.reset();
    }
    if (bar_)
        bar_->onPinned = nullptr;
    bubble_->hide();
    ring_->hide();
    ghost_->hide();
    if (bar_ && bar_->drawer().isShowing())
        bar_->drawer().hide();
    // Comes last, when the windows are hidden and the toolbar is released, because the owner may
    // let go of the tour here.
    if (onDone_)
        onDone_();
}

// --- Steps ---------------------------------------------------------------------------------------

void Tour::go(int i)
{
    const int count = int(steps_.size());
    if (i >= count) {
        // Closing may let the owner drop the tour: keep what is still needed.
        const auto finish = onFinish;
        close();
        if (finish)
            finish();
        return;
    }
    // Going back from the first step is ignored.
    if (i < 0)
        return;
    index_ = i;
    const Step& step = steps_[std::size_t(i)];
    // The action may open or close the drawer or expand the toolbar, so it runs before the windows
    // are placed for this step.
    if (step.enter)
        step.enter();
    // Coming back to the drag step therefore plays the demonstration again, even after an earlier
    // pin.
    pinnedDuringDemo_ = false;

    const QString counter =
        fillNumbers(L10n::text(QStringLiteral("STEP %d OF %d")), {i + 1, count});
    const QString next = i == count - 1 ? L10n::text(QStringLiteral("Start drawing"))
                                        : L10n::text(QStringLiteral("Next"));
    card_->showingSuccess = false;
    card_->set(counter, step.title, step.body, i != 0, next);
    // The window has to follow the card, whose size may change with its texts.
    bubble_->resize(card_->size());
    FloatingWindow::reshape(bubble_.get());

    // Starts the demonstration's cycle afresh, so the ghost begins with its rest on the drawer.
    demoStart_ = services_.clock.now();

    const SharingType sharing = Preferences::hideToolbarInRecordings(services_.settings)
                                    ? SharingType::none
                                    : SharingType::readOnly;
    for (QWidget* panel : {bubble_.get(), ring_.get(), ghost_.get()})
        RecordedWindows::setSharingType(panel, sharing);

    // When the tour first opens, both windows are still off screen; they come into view once
    // `place` has moved them.
    if (!bubble_->isVisible()) {
        orderFront(bubble_.get());
        orderFront(ring_.get());
    }
    if (!step.dragDemo)
        orderOutGhost();

    // An extra placement shortly after the step's action, besides the follower's regular ones. If
    // the tour closes within these 0.05 seconds, `place` returns without doing anything.
    services_.clock.after(placeDelaySeconds, this, [this] { place(); });
}

// Pins made during any other step are ignored. Reordering items that are already pinned never gets
// here, because the toolbar reports new pins only.
void Tour::pinned()
{
    if (!isOpen_ || index_ < 0 || index_ >= int(steps_.size()) ||
        !steps_[std::size_t(index_)].dragDemo)
        return;
    pinnedDuringDemo_ = true;
    card_->showingSuccess = true;
    // The success state changes the card's layout, so the window's size and shape are brought up
    // to date straight after it.
    card_->relayout();
    bubble_->resize(card_->size());
    FloatingWindow::reshape(bubble_.get());
    orderOutGhost();
}

void Tour::orderOutGhost()
{
    ghost_->hide();
}

// --- Following -----------------------------------------------------------------------------------

std::optional<QRect> Tour::rect(const QString& key) const
{
    return bar_ ? bar_->tourRect(key) : std::nullopt;
}

std::optional<QRect> Tour::target() const
{
    // The first key with a rectangle wins, and the whole toolbar stands in when none has one.
    // `index_` must be a valid step, which `place` checks before calling.
    for (const QString& key : steps_[std::size_t(index_)].keys)
        if (auto r = rect(key))
            return r;
    return rect(QStringLiteral("toolbar"));
}

// Here y grows upwards. On a visible area of 1920 by 1080, a toolbar from x 1850 to 1910 with a
// target from y 700 to 740 has more room on its left: a card of 300 by 160 gets x 1850 - 300 - 10
// = 1540. Its top is 720 + 30 = 750, so its origin is at y 590, and the arrow sits 750 - 720 - 9 =
// 21 points below the top.
Tour::Placement Tour::cardPlacement(const Rect& target, const std::optional<Rect>& toolbar,
                                    bool dragDemo, const Rect& visible, Size size)
{
    // In the drag step the card must leave both the drawer and the toolbar clear, so it is set
    // beside the two taken together.
    Rect anchor = toolbar ? *toolbar : target;
    if (dragDemo)
        anchor = anchor.unionWith(target);
    const double left = anchor.minX() - visible.minX();
    const double right = visible.maxX() - anchor.maxX();
    const double y0 = target.maxY() - std::min(60.0, target.height()) / 2;
    const double w = size.width;
    const double h = size.height;
    double top = y0 + 30;
    top = std::max(top, visible.minY() + h + 8);
    top = std::min(top, visible.maxY() - 8);
    // A screen shorter than the card: its bottom edge wins.
    top = std::max(top, visible.minY() + h + 8);

    Placement out;
    double x = 0;
    // With equal room on both sides the card goes to the right.
    if (left > right) {
        x = anchor.minX() - w - 10;
        out.arrowOnLeft = false;
    } else {
        x = anchor.maxX() + 10;
        out.arrowOnLeft = true;
    }
    // The left edge is limited last, so a card wider than the visible area starts at its left edge
    // and runs over on the right.
    x = std::max(visible.minX(), std::min(visible.maxX() - w, x));
    out.origin = Point{x, top - h};
    // Measured down from the card's top and kept off its corners. If the target's middle is at
    // 1060 and the top was held at 1072, the sum gives 3 and the arrow stays at 10.
    out.arrowY = std::max(10.0, std::min(h - 30, top - y0 - 9));
    return out;
}

// Runs on each tick of the follower, so frames, opacity and arrow are compared with their last
// values and applied only when they differ.
void Tour::place()
{
    if (!isOpen_ || index_ < 0 || index_ >= int(steps_.size()))
        return;
    const Step& step = steps_[std::size_t(index_)];
    std::optional<QRect> found;
    // The drag step passes over its own keys: it rings the open drawer, or the drawer's button
    // while there is no "drawerBox" rectangle, and has no fallback to the whole toolbar.
    if (step.dragDemo) {
        found = rect(QStringLiteral("drawerBox"));
        if (!found)
            found = rect(QStringLiteral("drawer"));
    } else {
        found = target();
    }
    if (!found) {
        // Nothing of the toolbar is on screen: the card stays where it was, but a ghost left
        // gliding towards a toolbar that is gone would point at nothing.
        ring_->hide();
        orderOutGhost();
        return;
    }

    // The ring, re-framed only when the target moved.
    const QRect ringFrame =
        found->adjusted(-int(ringMargin), -int(ringMargin), int(ringMargin), int(ringMargin));
    if (ring_->geometry() != ringFrame)
        ring_->setGeometry(ringFrame);
    if (!ring_->isVisible())
        orderFront(ring_.get());
    const double pulse = pulseOpacity(services_.clock.now() - pulseStart_);
    // Changes of up to a hundredth are skipped to save calls to the window system. The last
    // applied value is kept, so small changes add up until they count.
    if (std::abs(ringOpacity_ - pulse) > 0.01) {
        ringOpacity_ = pulse;
        applyOpacity(ring_.get(), pulse);
    }

    const Rect t = fromQt(*found);
    // Without any screen to go by, the target's own rectangle serves as the visible area.
    Rect visible = t;
    std::optional<ToolbarPlacement::Screen> screen;
    const auto screens = ToolbarPlacement::currentScreens();
    for (const auto& s : screens)
        if (s.frame.intersects(t)) {
            screen = s;
            break;
        }
    if (!screen && !screens.empty())
        screen = screens.front();
    if (screen)
        visible = screen->visible;

    std::optional<Rect> toolbar;
    if (auto r = rect(QStringLiteral("toolbar")))
        toolbar = fromQt(*r);
    const QSize cardSize = card_->size();
    const Placement p = cardPlacement(t, toolbar, step.dragDemo, visible,
                                      Size{double(cardSize.width()), double(cardSize.height())});
    const QRect frame =
        toQt(Rect(p.origin, Size{double(cardSize.width()), double(cardSize.height())}));
    if (bubble_->geometry() != frame)
        bubble_->setGeometry(frame);
    // Half a point of tolerance keeps rounding from laying the card out again on each tick. The
    // window is reshaped afterwards because the arrow is part of the outline.
    if (p.arrowOnLeft != card_->arrowOnLeft || std::abs(p.arrowY - card_->arrowY) > 0.5) {
        card_->arrowOnLeft = p.arrowOnLeft;
        card_->arrowY = p.arrowY;
        card_->relayout();
        FloatingWindow::reshape(bubble_.get());
    }

    // Once an item has been pinned, the ghost stays hidden until the step is opened again.
    if (step.dragDemo && !pinnedDuringDemo_)
        demo();
}

// --- The demonstration ---------------------------------------------------------------------------

double Tour::demoProgress(double phase)
{
    if (phase < demoRestSeconds)
        return 0;
    if (phase >= demoRestSeconds + demoGlideSeconds)
        return 1;
    // The glide speeds up over its first half and slows down over its second. At 0.825 seconds a
    // quarter of it has passed and progress is 0.125; at 1.15 seconds it is 0.5, and at 1.475
    // seconds 0.875.
    const double u = (phase - demoRestSeconds) / demoGlideSeconds;
    if (u < 0.5)
        return 2 * u * u;
    return 1 - (2 - 2 * u) * (2 - 2 * u) / 2;
}

// The alpha changes in one jump just after 2.25 seconds, not gradually.
double Tour::demoAlpha(double phase)
{
    return phase <= demoFadeFromSeconds ? 1.0 : demoFadedAlpha;
}

double Tour::pulseOpacity(double seconds)
{
    // Down in one pulse, back up in the next: a triangle of period twice the pulse.
    const double cycle = std::fmod(std::max(0.0, seconds), 2 * pulseSeconds);
    // At 0.45 seconds and again at 1.35 the ring is halfway down, which gives 1 - 0.55 × 0.5 =
    // 0.725. A negative time counts as the start, with full opacity.
    const double down = cycle <= pulseSeconds ? cycle / pulseSeconds : 2 - cycle / pulseSeconds;
    return 1 - (1 - pulseLowOpacity) * down;
}

QRectF Tour::ghostPictureFrame() const
{
    return ghostView(ghost_.get())->pictureFrame;
}

void Tour::demo()
{
    const std::optional<QRect> source = rect(QStringLiteral("drawerItem"));
    std::optional<QRect> destination = rect(QStringLiteral("tools"));
    if (!destination)
        destination = rect(QStringLiteral("draw"));
    ToolButton* button = bar_ ? bar_->firstDrawerButton() : nullptr;
    // Both ends of the path and a button to picture are needed; if one is missing, the ghost is
    // hidden until a later tick finds them all.
    if (!source || !destination || !button) {
        orderOutGhost();
        return;
    }
    GhostView* view = ghostView(ghost_.get());
    if (view->image.isNull() || ghostItem_ != button->itemID) {
        // The button as it looks now; made again only when the first item changes.
        view->image = button->grab().toImage();
        ghostItem_ = button->itemID;
        view->update();
    }
    const Rect s = fromQt(*source);
    const Rect d = fromQt(*destination);
    // The picture hangs from the top of the ghost, at the source's size.
    const QRectF picture(0, 0, s.width(), s.height());
    if (view->pictureFrame != picture || ghostItem_ != button->itemID) {
        view->pictureFrame = picture;
        view->update();
    }

    const double phase = std::fmod(services_.clock.now() - demoStart_, demoCycleSeconds);
    const double g = demoProgress(phase);
    // These are top-left corners with y growing upwards, so `maxY` is the upper edge. A 40-point
    // source at x 100 with its top at 500, and a destination from x 300 to 400 with its top at
    // 700, give a path from (100, 500) to (330, 694); halfway, the corner is at (215, 597).
    const Point start{s.minX(), s.maxY()};
    const Point end{d.midX() - s.width() / 2, d.maxY() - 6};
    const Point topLeft{start.x + (end.x - start.x) * g, start.y + (end.y - start.y) * g};
    // A rectangle's origin is its bottom-left corner, so the ghost's height is taken off the top
    // edge.
    const QRect frame = toQt(Rect(topLeft.x, topLeft.y - ghostSide, ghostSide, ghostSide));
    if (ghost_->geometry() != frame)
        ghost_->setGeometry(frame);
    const double alpha = demoAlpha(phase);
    // An exact comparison is enough, because `demoAlpha` returns one of two constants.
    if (alpha != ghostAlpha_) {
        ghostAlpha_ = alpha;
        applyOpacity(ghost_.get(), alpha);
    }
    // Shown only after its frame is set, so it does not flash up where it was last hidden.
    if (!ghost_->isVisible())
        orderFront(ghost_.get());
}

} // namespace zevrin
