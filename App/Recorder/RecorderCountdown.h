#pragma once
// The 3-2-1 before a recording starts: a dark disc with the number in the middle of the area
// about to be recorded. It ticks once a second on the injected clock and calls back after the
// third tick. Clicks pass through it to the windows beneath.
//
// Main thread only.

#include "Core/Geometry/Geometry.h"
#include "Foundation/Controls/BrandControls.h"
#include "Platform/Runtime/Clock.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace zevrin {

class WindowLevels;

// The disc with the number; its own colours, the same in light and dark.
class CountView : public BrandView
{
    Q_OBJECT
public:
    static constexpr int side = 132;

    explicit CountView(QWidget* parent = nullptr);

    int number() const { return number_; }
    void setNumber(int number);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int number_ = 3;
};

class RecorderCountdown : public QObject
{
    Q_OBJECT
public:
    // `clock` must outlive the countdown.
    RecorderCountdown(Clock& clock, WindowLevels& levels, QObject* parent = nullptr);
    ~RecorderCountdown() override;

    // Shows the disc centred on `area` (bottom-left global points) and calls `done` about three
    // seconds later, after the count has run out and the disc is gone. Call it only while no
    // countdown shows.
    void run(const Rect& area, std::function<void()> done);
    // Stops the count and removes the disc at once; `done` is not called. Harmless when nothing
    // shows.
    void cancel();

    // The disc's frame for an area, in bottom-left global points.
    static Rect frameFor(const Rect& area);

    QWidget* panel() const { return panel_.get(); }
    CountView* view() const { return view_; }

private:
    void tick();
    void dropPanel();

    Clock& clock_;
    WindowLevels& levels_;
    std::unique_ptr<QWidget> panel_;
    CountView* view_ = nullptr;
    std::optional<Clock::Handle> timer_;
    int count_ = 0;
    std::function<void()> done_;
};

} // namespace zevrin
