#pragma once
// The bar that floats just above the recorded area while a recording runs: a red dot (grey and
// blinking while paused), the elapsed time, and three buttons: pause or resume, stop and save,
// discard. It can be dragged by its background. When stopping begins the controller marks it
// busy: half transparent, and every button does nothing until the bar is closed.
//
// The buttons are drawn here rather than taken from the shared controls: they are icon-only
// capsules that must answer the first click on a panel that never becomes active.
//
// Main thread only. The blink timer runs on the injected clock for as long as the view lives.

#include "Core/Geometry/Geometry.h"
#include "Foundation/Controls/BrandControls.h"
#include "Platform/Runtime/Clock.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QScreen;

namespace zevrin {

class WindowLevels;

class BarButton : public BrandView
{
    Q_OBJECT
public:
    enum class Style { primary, plain };

    // The help text is the tooltip and the accessible name.
    BarButton(QString symbol, const QString& help, Style style, QWidget* parent = nullptr);

    const QString& symbol() const { return symbol_; }
    void setSymbol(QString symbol);
    void setHelp(const QString& help);
    bool primary() const { return style_ == Style::primary; }
    bool isHovered() const { return hovered_; }

    // Runs on a release inside the button that ends a press begun on it, and on `press`.
    std::function<void()> action;
    // The accessibility press.
    void press();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString symbol_;
    Style style_;
    bool hovered_ = false;
    bool pressed_ = false;
};

class BarView : public BrandView
{
    Q_OBJECT
public:
    static constexpr int barWidth = 232;
    static constexpr int barHeight = 44;
    static constexpr double blinkSeconds = 0.6;
    // The alpha value of a busy bar.
    static constexpr double busyAlpha = 0.5;

    // `clock` drives the blink and must outlive the view, or at least its blinking.
    explicit BarView(Clock& clock, QWidget* parent = nullptr);
    ~BarView() override;

    // Leaves the clock alone from now on: the bar calls it before handing the view's panel to
    // deleteLater, since the panel goes in a later turn of the event loop, when the bar's clock
    // may be gone.
    void stopBlinking();

    std::function<void()> onPause;
    std::function<void()> onStop;
    std::function<void()> onDiscard;

    const QString& time() const { return time_; }
    // Repaints only when the text changes.
    void setTime(const QString& time);
    bool paused() const { return paused_; }
    // Switches the dot and the pause button; the same value again changes nothing.
    void setPaused(bool paused);
    // While busy every button press is ignored.
    bool busy = false;
    // How opaque the whole bar paints, its buttons with it; 1 is fully. Painted, not left to
    // the window's opacity, which only a compositing manager shows.
    double alphaValue() const { return alphaValue_; }
    void setAlphaValue(double alpha);
    // The paused dot shows while this is true; flips every 0.6 seconds.
    bool blink() const { return blink_; }

    BarButton* pauseButton() const { return pauseButton_; }
    BarButton* stopButton() const { return stopButton_; }
    BarButton* trashButton() const { return trashButton_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    BarButton* makeButton(const char* symbol, const char* help, BarButton::Style style,
                          std::function<void()> BarView::*callback, QRect frame);
    void scheduleBlink();

    Clock& clock_;
    std::optional<Clock::Handle> blinkTimer_;
    double alphaValue_ = 1;
    QString time_ = QStringLiteral("0:00");
    bool paused_ = false;
    bool blink_ = true;
    BarButton* pauseButton_ = nullptr;
    BarButton* stopButton_ = nullptr;
    BarButton* trashButton_ = nullptr;
    // Where a drag of the background began: the pointer and the window, global.
    std::optional<std::pair<QPoint, QPoint>> dragStart_;
};

class RecorderControlBar : public QObject
{
    Q_OBJECT
public:
    // `clock` must outlive the bar.
    RecorderControlBar(Clock& clock, WindowLevels& levels, QObject* parent = nullptr);
    ~RecorderControlBar() override;

    // Pause or resume, stop and save, discard.
    std::function<void()> onPause;
    std::function<void()> onStop;
    std::function<void()> onDiscard;

    // Builds a new bar above `area` (bottom-left global points) on `screen` and shows it. The
    // primary screen stands in for a screen that is gone.
    void show(const Rect& area, QScreen* screen);
    // Shows the elapsed time ("m:ss", "h:mm:ss" from an hour on) and the paused state; nothing
    // while closed.
    void update(double seconds, bool paused);
    // Half transparent, and the buttons stop answering until the bar is closed.
    void markBusy();
    void close();

    // Where the bar goes for an area and a screen's visible frame, in bottom-left points: 10
    // points above the area, else 12 points inside the top of the visible frame, centred on the
    // area and kept 8 points inside the sides.
    static Rect frameFor(const Rect& area, const Rect& visibleFrame);

    QWidget* panel() const { return panel_.get(); }
    BarView* view() const { return view_; }

private:
    Clock& clock_;
    WindowLevels& levels_;
    std::unique_ptr<QWidget> panel_;
    BarView* view_ = nullptr;
};

} // namespace zevrin
