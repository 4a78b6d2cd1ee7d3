/*
 * Draws a small notice card and runs its life on screen. `show` fills the view, places and
 * presents the panel, then starts a fade-in and a hide timer; the timer or a click leads to
 * `hide`, which fades to zero and then hides the panel. Both fades share the one `fade_` slot and
 * are stepped by clock ticks, so a new fade replaces a running one together with its finishing
 * callback. The view only lays out, paints and reports presses through `onClick`.
 */
#include "Foundation/Panels/Toast.h"

#include "Foundation/Controls/TextAudit.h"
#include "Foundation/Localization/L10n.h"
#include "Foundation/Panels/BrandPanels.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace zevrin {

namespace {

constexpr double frameSeconds = 1.0 / 60.0;

} // namespace

ToastView::ToastView(QWidget* parent)
    : BrandView(parent), titleFont_(systemFont(13, QFont::DemiBold)), detailFont_(systemFont(12))
{
    resize(300, 56);
}

void ToastView::set(const QString& title, const std::optional<QString>& detail,
                    const QString& symbol)
{
    title_ = title;
    detail_ = detail;
    symbol_ = symbol;

    const BrandText titleText{title_, titleFont_, {}};
    const QSizeF titleSize = titleText.size();
    // `c` is the width of the text column: the wider of title and unwrapped detail, at most 380. A
    // longer title is elided when painted, a longer detail wraps to two lines.
    double c = std::min(std::ceil(titleSize.width()), maxTextWidth);
    double detailHeight = 0;
    if (detail_) {
        const double single = BrandText{*detail_, detailFont_, {}}.size().width();
        c = std::max(c, std::min(std::ceil(single), maxTextWidth));
        detailText_ = WrappedText(*detail_, detailFont_, maxTextWidth, 0, 2, 100);
        detailHeight = std::ceil(detailText_.size().height());
    } else {
        detailText_ = WrappedText();
    }
    const double titleHeight = std::ceil(titleSize.height());
    const double block = titleHeight + (detailHeight > 0 ? 2 + detailHeight : 0);
    // The 72 is 54 left of the text (14 margin, 28 badge, 12 gap) and 18 right of it. A 16 high
    // title alone gives max(16, 28) + 24 = 52; with a 30 high detail the block is 16 + 2 + 30 = 48
    // and the card 72.
    size_ = QSizeF(c + 72, std::max(block, 28.0) + 24);
    resize(int(std::ceil(size_.width())), int(std::ceil(size_.height())));

    badgeFrame_ = QRectF(14, (size_.height() - badgeSide) / 2, badgeSide, badgeSide);
    const double top = (size_.height() - block) / 2;
    titleFrame_ = QRectF(54, top, c + 4, titleHeight);
    detailFrame_ = QRectF(54, top + titleHeight + 2, c + 4, detailHeight);
    update();
}

void ToastView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    BrandPaint::drawCard(painter, QRectF(QPointF(0, 0), size_), 14, resolve(Brand::paper),
                         resolve(Brand::edge));

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(resolve(Brand::ink));
    painter.drawEllipse(badgeFrame_);
    painter.restore();
    BrandPaint::drawSymbol(painter, symbol_, badgeFrame_.center(), 12, QFont::DemiBold,
                           resolve(Brand::paper));

    BrandText{title_, titleFont_, resolve(Brand::ink)}.drawElided(painter, titleFrame_.topLeft(),
                                                                  titleFrame_.width());
    if (detail_)
        detailText_.draw(painter, detailFrame_.topLeft(), resolve(Brand::mute));
}

void ToastView::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press keeps it from travelling on to the parent panel.
    event->accept();
    if (onClick)
        onClick();
}

Toast& Toast::shared()
{
    // Never destroyed: its window must not outlive the application object at exit.
    static Toast* toast = new Toast(Clock::system());
    return *toast;
}

Toast::Toast(Clock& clock, QObject* parent) : QObject(parent), clock_(clock)
{
    panel_ = new QWidget;
    BrandPanels::makeNotice(panel_, level, BrandPanels::Input::takesClicks);
    panel_->resize(300, 56);
    view_ = new ToastView(panel_);
    // The view's callback holds a guarded pointer, so a press arriving after the Toast is gone
    // does nothing.
    QPointer<Toast> self(this);
    view_->onClick = [self] {
        if (!self)
            return;
        if (self->onClick_) {
            // The action may show another toast; it must not be hidden right after.
            auto action = self->onClick_;
            // `action` is a copy because the action may call `show`, which replaces `onClick_`
            // while the function is still running.
            self->hide();
            action();
            return;
        }
        self->hide();
    };
}

Toast::~Toast()
{
    // The panel has no parent, so it is deleted here, and the view goes with it as its child. The
    // guarded pointer is null if the panel was already destroyed.
    delete panel_.data();
}

bool Toast::isShowing() const
{
    return panel_ && panel_->isVisible();
}

double Toast::opacity() const
{
    return panel_ ? panel_->windowOpacity() : 0;
}

QRectF Toast::frameOn(QSizeF size, const QRectF& visibleArea, double lift)
{
    // On an area of 1920 by 1040 at the origin, a 300 by 56 toast with no lift gets x = 960 - 150
    // = 810 and y = 1040 - 72 - 56 = 912.
    const double x = visibleArea.center().x() - size.width() / 2;
    const double bottom = visibleArea.bottom() - bottomMargin - lift;
    return {x, bottom - size.height(), size.width(), size.height()};
}

QScreen* Toast::chooseScreen(QScreen* given, QPoint pointer)
{
    if (given != nullptr)
        return given;
    const auto screens = QGuiApplication::screens();
    for (QScreen* screen : screens)
        if (screen->geometry().contains(pointer))
            return screen;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        return primary;
    return screens.isEmpty() ? nullptr : screens.first();
}

void Toast::show(const QString& title, const std::optional<QString>& detail, const QString& symbol,
                 double seconds, QScreen* screen, double lift, std::function<void()> onClick)
{
    onClick_ = std::move(onClick);
    view_->set(title, detail, symbol);
    QScreen* target = chooseScreen(screen, pointerPosition ? pointerPosition() : QCursor::pos());
    if (target == nullptr)
        return;

    const QRectF frame = frameOn(view_->toastSize(), QRectF(target->availableGeometry()), lift);
    // Rounds outwards to whole pixels: a 299 wide toast centred at 960 spans 810.5 to 1109.5, and
    // the panel takes 810 to 1110.
    panel_->setGeometry(frame.toAlignedRect());
    view_->move(0, 0);
    if (hideWork_) {
        clock_.cancel(*hideWork_);
        hideWork_.reset();
    }
    // A hidden panel starts transparent so that it doesn't flash before the fade; a visible one
    // keeps its opacity and fades on from there.
    if (!panel_->isVisible())
        panel_->setWindowOpacity(0);
    // Also when already showing: the sharing type follows the setting at every show.
    BrandPanels::present(panel_);
    fadeTo(1, fadeInSeconds, {});
    // The time counts from this call, so it includes the fade-in. The handle is dropped before
    // `hide`, which would otherwise cancel a timer that has already fired.
    hideWork_ = clock_.after(seconds, this, [this] {
        hideWork_.reset();
        hide();
    });
}

void Toast::hide()
{
    if (hideWork_) {
        clock_.cancel(*hideWork_);
        hideWork_.reset();
    }
    if (!panel_ || !panel_->isVisible())
        return;
    fadeTo(0, fadeOutSeconds, [this] {
        // A toast shown again during the fade is above 0 and stays.
        if (panel_ && panel_->windowOpacity() == 0.0)
            panel_->hide();
    });
}

void Toast::fadeTo(double target, double seconds, std::function<void()> done)
{
    // Without this the old chain of ticks would go on beside the new one. Starting at the current
    // opacity avoids a jump: a notice shown again at 0.4 rises from 0.4 to 1.
    if (fade_)
        clock_.cancel(fade_->tick);
    fade_ = Fade{opacity(), target, clock_.now(), seconds, std::move(done), 0};
    fade_->tick = clock_.after(frameSeconds, this, [this] { fadeStep(); });
}

void Toast::fadeStep()
{
    if (!fade_)
        return;
    // Progress comes from the clock, not from counting ticks, so late ticks skip steps and don't
    // lengthen the fade. 0.05 seconds into a 0.15 second fade-in from 0, the opacity is a third.
    const double t = std::clamp((clock_.now() - fade_->start) / fade_->seconds, 0.0, 1.0);
    // The last step uses the exact target, as the callback of `hide` compares the opacity with
    // 0.0.
    const double alpha = t >= 1 ? fade_->to : fade_->from + (fade_->to - fade_->from) * t;
    if (panel_)
        panel_->setWindowOpacity(alpha);
    if (t < 1) {
        fade_->tick = clock_.after(frameSeconds, this, [this] { fadeStep(); });
        return;
    }
    // Moved out and the slot emptied first, so that the callback may start another fade without it
    // being wiped here.
    auto done = std::move(fade_->done);
    fade_.reset();
    if (done)
        done();
}

namespace {

// A short notice, one with a file name under it, and the longest texts the app shows.
const bool toastLabelsRegistered =
    LabelSurfaces::add(QStringLiteral("toast"), [](const AppServices&) {
        auto view = std::make_shared<ToastView>();
        ToastView& toast = *view;
        // The notices share one view, each refilling it when called. They hold a plain reference;
        // the shared pointer passed in the surface keeps the view alive.
        auto notice = [&toast](const char* title, std::optional<QString> detail) {
            return [&toast, title, detail] {
                toast.set(L10n::text(QString::fromUtf8(title)), detail,
                          QStringLiteral("checkmark"));
                return static_cast<QWidget*>(&toast);
            };
        };
        return LabelSurface{
            view,
            {{"copied", notice("Copied", std::nullopt)},
             {"saved", notice("Screenshot saved", QStringLiteral("Screenshot 2026-12-16.png"))},
             {"screen recording",
              notice("Allow Screen Recording for Zevrin",
                     L10n::text(QStringLiteral("Screenshots, text grab and recording need it.")))},
             {"open at login", notice("Couldn't change Open at login",
                                      QStringLiteral("~/.config/autostart/zevrin.desktop: ") +
                                          QStringLiteral("Permission denied. ").repeated(8))}}};
    });

} // namespace

} // namespace zevrin
