#pragma once
// The toolbar's window: borderless and translucent, floating at level 26 above ordinary windows
// on every desktop, left out of the taskbar and the pager, and never taking the keyboard focus
// from the application the user works in. Dragging its background (or the handle) moves it;
// every move is reported through `onMoved`.
//
// Main thread only.

#include <QWidget>

#include <functional>

namespace zevrin {

class ToolbarPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int level = 26;

    ToolbarPanel();

    // Shows the panel on top of its level without activating anything.
    void orderFront();
    void orderOut();

    std::function<void()> onMoved;

protected:
    void moveEvent(QMoveEvent* event) override;
};

} // namespace zevrin
