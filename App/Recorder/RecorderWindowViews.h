#pragma once
// The recorder's real floating windows behind the controller's view interface: the 3-2-1 disc,
// the control bar and the saved card, each made once and reused for every recording.
//
// Main thread only.

#include "Recorder/RecorderControlBar.h"
#include "Recorder/RecorderCountdown.h"
#include "Recorder/RecorderSavedCard.h"
#include "Recorder/RecorderViews.h"

namespace zevrin {

class Clock;
class Toast;
class WindowLevels;

class RecorderWindowViews final : public RecorderViews
{
public:
    // `clock`, `toast` and `levels` must outlive the views.
    RecorderWindowViews(Clock& clock, Toast& toast, WindowLevels& levels);

    void countdownRun(Rect over, std::function<void()> done) override;
    void countdownCancel() override;
    void barShow(Rect near, QScreen* on) override;
    void barUpdate(double seconds, bool paused) override;
    void barBusy() override;
    void barClose() override;
    void savedShow(const QString& file, QScreen* on) override;
    double savedHeight(const QString& file) const override;

private:
    RecorderCountdown countdown_;
    RecorderControlBar bar_;
    RecorderSavedCard card_;
};

} // namespace zevrin
