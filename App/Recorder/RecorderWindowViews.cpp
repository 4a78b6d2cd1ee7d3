#include "Recorder/RecorderWindowViews.h"

namespace zevrin {

RecorderWindowViews::RecorderWindowViews(Clock& clock, Toast& toast, WindowLevels& levels)
    : countdown_(clock, levels), bar_(clock, levels), card_(clock, toast, levels)
{
    // The bar's and the card's buttons reach whatever the controller set here when they are
    // pressed, so the controller may set its callbacks after construction.
    bar_.onPause = [this] {
        if (onPause)
            onPause();
    };
    bar_.onStop = [this] {
        if (onStop)
            onStop();
    };
    bar_.onDiscard = [this] {
        if (onDiscard)
            onDiscard();
    };
    card_.onTrim = [this](const QString& file) {
        if (onTrim)
            onTrim(file);
    };
}

void RecorderWindowViews::countdownRun(Rect over, std::function<void()> done)
{
    countdown_.cancel();
    countdown_.run(over, std::move(done));
}

void RecorderWindowViews::countdownCancel()
{
    countdown_.cancel();
}

void RecorderWindowViews::barShow(Rect near, QScreen* on)
{
    bar_.show(near, on);
}

void RecorderWindowViews::barUpdate(double seconds, bool paused)
{
    bar_.update(seconds, paused);
}

void RecorderWindowViews::barBusy()
{
    bar_.markBusy();
}

void RecorderWindowViews::barClose()
{
    bar_.close();
}

void RecorderWindowViews::savedShow(const QString& file, QScreen* on)
{
    card_.show(file, on);
}

double RecorderWindowViews::savedHeight(const QString& file) const
{
    (void)file; // every card is one height, movie or GIF
    return SavedView::cardHeight;
}

} // namespace zevrin
