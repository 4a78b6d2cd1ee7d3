/*
 * Draws the number disc and runs the count that precedes a recording. run() builds a fresh panel
 * and arms a one-second timer; tick() lowers the count and arms the next timer until zero, then
 * removes the panel and calls back. cancel() shares the same removal but drops the callback first,
 * and both run() and the destructor go through it, so no timer or panel is left from an earlier
 * count.
 */
#include "Recorder/RecorderCountdown.h"

#include "Recorder/RecorderWindows.h"

#include <QPainter>

namespace zevrin {

CountView::CountView(QWidget* parent) : BrandView(parent)
{
    resize(side, side);
}

void CountView::setNumber(int number)
{
    number_ = number;
    update();
}

void CountView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // White at 0.04: a nearly black disc, slightly see-through.
    painter.setBrush(QColor::fromRgbF(0.04f, 0.04f, 0.04f, 0.86f));
    painter.drawEllipse(QRectF(rect()));

    const BrandText text{QString::number(number_), systemFont(64, QFont::DemiBold), Qt::white};
    const QSizeF size = text.size();
    // Centres the text by its measured size: 40 wide in the 132 disc starts at x = 46.
    text.draw(painter, {(width() - size.width()) / 2, (height() - size.height()) / 2});
}

RecorderCountdown::RecorderCountdown(Clock& clock, WindowLevels& levels, QObject* parent)
    : QObject(parent), clock_(clock), levels_(levels)
{
}

RecorderCountdown::~RecorderCountdown()
{
    cancel();
}

Rect RecorderCountdown::frameFor(const Rect& area)
{
    const double half = CountView::side / 2.0;
    // For an area from (0, 0) of 1000 by 800 the middle is (500, 400), and the disc starts at
    // (434, 334).
    return {area.midX() - half, area.midY() - half, CountView::side, CountView::side};
}

void RecorderCountdown::run(const Rect& area, std::function<void()> done)
{
    cancel();
    panel_ = RecorderWindows::makePanel(BrandPanels::Input::passesClicks);
    view_ = new CountView(panel_.get());
    view_->setNumber(3);
    RecorderWindows::present(panel_.get(), frameFor(area), levels_);

    // Stored after cancel() above, which clears done_.
    done_ = std::move(done);
    count_ = 3;
    timer_ = clock_.after(1.0, this, [this] { tick(); });
}

void RecorderCountdown::tick()
{
    // This timer has fired, so its handle must not reach cancel().
    timer_.reset();
    --count_;
    if (count_ != 0) {
        view_->setNumber(count_);
        timer_ = clock_.after(1.0, this, [this] { tick(); });
        return;
    }
    dropPanel();
    // The controller may start another countdown from here.
    auto done = std::move(done_);
    done_ = nullptr;
    if (done)
        done();
}

void RecorderCountdown::cancel()
{
    if (timer_) {
        clock_.cancel(*timer_);
        timer_.reset();
    }
    done_ = nullptr;
    dropPanel();
}

void RecorderCountdown::dropPanel()
{
    // The view is a child of the panel and goes with it; cleared first so that view() does not
    // return a dangling pointer.
    view_ = nullptr;
    RecorderWindows::dispose(panel_);
}

} // namespace zevrin
