/*
 * Shows one small tip window for whichever widget is hovered. hoverBegan() notes the widget and
 * schedules a showing; when the time comes the conditions are checked again, the text is split
 * into title, keys and detail, and the view's resulting size decides where the window goes.
 * hoverEnded() hides it and opens a short warm period in which the next tip needs no delay, while
 * dismiss() also ends that period.
 */
#include "Foundation/Panels/HoverTip.h"

#include "Foundation/Controls/KeyCaps.h"
#include "Foundation/Panels/BrandPanels.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace zevrin {

namespace {

// The spaces belong to the separator, so a dash inside a word does not split the text.
const QString detailSeparator = QStringLiteral(" \u2013 ");
// An exclusive bound: chords of length 1 to 8 are shown as keys.
constexpr int maxKeyLength = 9;

// Upper-casing can lengthen the text, as "ß" becomes "SS", so the first character is replaced and
// not overwritten in place.
QString capitalizedFirst(QString text)
{
    if (!text.isEmpty())
        text.replace(0, 1, text.left(1).toUpper());
    return text;
}

} // namespace

// "Undo (Ctrl+Z) – takes back a step" gives the title "Undo", the detail "Takes back a step" and
// "Ctrl+Z" as the candidate key. Text with neither separator nor closing bracket becomes the title
// unchanged.
HoverTipText HoverTipText::parse(const QString& text)
{
    HoverTipText out;
    QString head = text;
    // The first separator splits; later ones stay in the detail.
    const qsizetype split = text.indexOf(detailSeparator);
    if (split >= 0) {
        head = text.left(split);
        out.detail = capitalizedFirst(text.mid(split + detailSeparator.size()));
    }
    // The last opening bracket counts, and only when the head ends with a closing one, so earlier
    // brackets stay in the title.
    const qsizetype open = head.lastIndexOf(QLatin1Char('('));
    if (head.endsWith(QLatin1Char(')')) && open >= 0) {
        // Drops both brackets: "Undo (Ctrl+Z)" has 13 characters with the bracket at 5, so 13 - 5
        // - 2 = 6 are taken.
        const QString inside = head.mid(open + 1, head.size() - open - 2);
        for (const QString& part : inside.split(QStringLiteral(", "))) {
            const QString key = part.trimmed();
            const int length = KeyCaps::chordLength(key);
            if (length > 0 && length < maxKeyLength)
                out.keys << KeyCaps::linuxKeyName(key);
        }
        out.title = head.left(open).trimmed();
    } else {
        out.title = head;
    }
    return out;
}

HoverTipView::HoverTipView(QWidget* parent)
    : BrandView(parent), titleFont_(systemFont(12.5, QFont::DemiBold)), detailFont_(systemFont(12))
{
    resize(100, 30);
}

// Resizes the view to its content, so it must run before the tip is placed. A title 60 by 16 alone
// gives 80 by 34. Keys 40 wide raise the row to 22 and the view to 128 by 40; they start at 78 and
// end at 118, 10 points from the edge.
void HoverTipView::set(const QString& text)
{
    const HoverTipText parsed = HoverTipText::parse(text);
    title_ = parsed.title;
    detail_ = parsed.detail;
    keys_ = parsed.keys;
    delete capsView_;
    capsView_ = nullptr;
    if (!keys_.isEmpty()) {
        capsView_ = new KeyCaps(keys_, this);
        // A child added to a parent that is already visible stays hidden until it is shown.
        capsView_->show();
    }

    const QSizeF titleSize = BrandText{title_, titleFont_, {}}.size();
    const double tw = std::ceil(titleSize.width());
    double content = tw;
    if (capsView_)
        content += capsView_->sizeHint().width() + 8;
    double detailBlock = 0;
    if (!detail_.isEmpty()) {
        const WrappedText wrapped(detail_, detailFont_, maxDetailWidth, 0, 0, 200);
        content = std::max(content, std::min(std::ceil(wrapped.size().width()), maxDetailWidth));
        // The 3 points are the gap under the title row; paintEvent draws the detail at 9 + row +
        // 3, hence its titleRowH_ + 12.
        detailBlock = std::ceil(wrapped.size().height()) + 3;
    }
    titleRowH_ = std::ceil(titleSize.height());
    if (capsView_)
        titleRowH_ = std::max(titleRowH_, 22.0);
    resize(int(std::ceil(content + 20)), int(std::ceil(detailBlock + titleRowH_ + 18)));
    if (capsView_)
        capsView_->setGeometry(
            QRectF(tw + 18, 9 + (titleRowH_ - 22) / 2, capsView_->sizeHint().width(), 22).toRect());
    update();
}

void HoverTipView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    BrandPaint::drawCard(painter, rect(), 9, resolve(Brand::paper), resolve(Brand::edge));
    const BrandText title{title_, titleFont_, resolve(Brand::ink)};
    title.draw(painter, {10, 9 + (titleRowH_ - title.size().height()) / 2});
    if (!detail_.isEmpty()) {
        // Wraps to the final inner width, which exceeds maxDetailWidth when the title and keys are
        // wider than that.
        const WrappedText wrapped(detail_, detailFont_, width() - 20.0, 0, 0, 200);
        wrapped.draw(painter, {10, titleRowH_ + 12}, resolve(Brand::mute));
    }
}

HoverTip& HoverTip::shared()
{
    // Never destroyed: its window must not outlive the application object at exit.
    static HoverTip* tip = new HoverTip(Clock::system());
    return *tip;
}

HoverTip::HoverTip(Clock& clock, QObject* parent) : QObject(parent), clock_(clock)
{
    // The window has no parent, so the destructor deletes it; the view goes with it as its child.
    panel_ = new QWidget;
    BrandPanels::makeNotice(panel_, level, BrandPanels::Input::passesClicks);
    panel_->resize(100, 30);
    view_ = new HoverTipView(panel_);
}

HoverTip::~HoverTip()
{
    cancelPending();
    delete panel_.data();
}

bool HoverTip::isShowing() const
{
    return panel_ && panel_->isVisible();
}

// Does nothing when no showing is scheduled, so callers need not check.
void HoverTip::cancelPending()
{
    if (pending_) {
        clock_.cancel(*pending_);
        pending_.reset();
    }
}

// A new hover replaces a scheduled one, so at most one showing is waiting.
void HoverTip::hoverBegan(QWidget* view, const QString& text)
{
    cancelPending();
    owner_ = view;
    // Within the warm period after a visible tip the delay is 0, so moving along a toolbar shows
    // tip after tip without a wait.
    const double delay = clock_.now() < warmUntil_ ? 0 : delaySeconds;
    QPointer<QWidget> target(view);
    pending_ = clock_.after(delay, this, [this, target, text] {
        // The scheduled call has been used up; leaving its handle would make a later
        // cancelPending() cancel something that already ran.
        pending_.reset();
        // The widget may have been destroyed, or another one hovered, during the delay.
        if (!target || target != owner_)
            return;
        QWidget* window = target->window();
        if (window == nullptr || !window->isVisible())
            return;
        // A window shown over an open menu closes it.
        if (QApplication::activePopupWidget() != nullptr)
            return;
        showFor(text, target);
    });
}

// When the pointer goes from A to B and B's start arrives before A's end, B is the owner by then
// and A's late end must not hide B's tip.
void HoverTip::hoverEnded(QWidget* view)
{
    if (view == nullptr || view != owner_)
        return;
    cancelPending();
    owner_ = nullptr;
    // Read before hiding: a hover that ended before its tip appeared opens no warm period.
    if (isShowing())
        warmUntil_ = clock_.now() + warmSeconds;
    panel_->hide();
}

void HoverTip::dismiss()
{
    cancelPending();
    owner_ = nullptr;
    // Earlier than the clock's times, so the next hover waits the full delay.
    warmUntil_ = -1e300;
    if (panel_)
        panel_->hide();
}

// A window more than 40 wider than high counts as a horizontal bar. With its top at 500, a tip 80
// by 30 and an anchor centred at x = 200, the tip goes to x = 160 and y = 500 - 8 - 30 = 462.
// Other windows get the tip at their side, level with the anchor.
QRectF HoverTip::place(QSizeF size, const QRectF& anchor, const QRectF& window,
                       const QRectF& screenArea)
{
    const double w = size.width();
    const double h = size.height();
    double x = 0;
    double y = 0;
    if (window.width() > window.height() + 40) {
        // A horizontal toolbar: above it, or below when the screen has no room above.
        x = anchor.center().x() - w / 2;
        y = window.top() - 8 - h;
        if (y < screenArea.top())
            y = window.bottom() + 8;
    } else {
        const double roomLeft = window.left() - screenArea.left();
        const double roomRight = screenArea.right() - window.right();
        // The roomier side wins, and the left one when both are equal.
        x = roomLeft >= roomRight ? window.left() - w - 8 : window.right() + 8;
        y = anchor.center().y() - h / 2;
    }
    // 4 points inside the screen area; when the tip does not fit, the right and top bounds win.
    x = std::min(screenArea.right() - w - 4, std::max(x, screenArea.left() + 4));
    y = std::max(screenArea.top() + 4, std::min(y, screenArea.bottom() - h - 4));
    return {x, y, w, h};
}

// Takes the first screen the window touches, even if more of it lies on another. The match uses
// the whole screen, the result only the area free of desktop panels. Without any screen the
// window's own frame serves as the bounds.
QRectF HoverTip::screenAreaFor(const QRectF& window)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (QRectF(screen->geometry()).intersects(window))
            return screen->availableGeometry();
    if (QScreen* primary = QGuiApplication::primaryScreen())
        return primary->availableGeometry();
    return window;
}

void HoverTip::showFor(const QString& text, QWidget* view)
{
    QWidget* window = view->window();
    if (window == nullptr)
        return;
    // The text comes first because place() needs the size it produces.
    view_->set(text);
    view_->move(0, 0);
    const QRectF anchor(QPointF(view->mapToGlobal(QPoint(0, 0))), QSizeF(view->size()));
    const QRectF frame(window->frameGeometry());
    const QRectF tip = place(QSizeF(view_->size()), anchor, frame, screenAreaFor(frame));
    // Rounds outwards, so fractional coordinates never make the window smaller than the view.
    panel_->setGeometry(tip.toAlignedRect());
    BrandPanels::present(panel_);
}

} // namespace zevrin
