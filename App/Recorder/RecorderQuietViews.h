#pragma once
// The recorder's windows when none are given: the countdown only waits its three seconds, and
// the bar and the saved card show nothing. Enough for a recording to run from the record
// command to the saved file.

#include "Platform/Runtime/Clock.h"
#include "Recorder/RecorderViews.h"

#include <QObject>

#include <optional>

namespace zevrin {

class RecorderQuietViews final : public RecorderViews
{
public:
    static constexpr double countdownSeconds = 3;

    explicit RecorderQuietViews(Clock& clock) : clock_(clock) {}
    ~RecorderQuietViews() override { countdownCancel(); }

    void countdownRun(Rect, std::function<void()> done) override
    {
        countdownCancel();
        countdown_ = clock_.after(countdownSeconds, &context_, [this, done = std::move(done)] {
            countdown_.reset();
            if (done)
                done();
        });
    }
    void countdownCancel() override
    {
        if (countdown_)
            clock_.cancel(*countdown_);
        countdown_.reset();
    }
    void barShow(Rect, QScreen*) override {}
    void barUpdate(double, bool) override {}
    void barBusy() override {}
    void barClose() override {}
    void savedShow(const QString&, QScreen*) override {}
    double savedHeight(const QString&) const override { return 60; }

private:
    Clock& clock_;
    QObject context_;
    std::optional<Clock::Handle> countdown_;
};

} // namespace zevrin
