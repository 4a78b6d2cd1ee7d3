#pragma once
// The "More tools" drawer: a floating panel beside the toolbar, at the toolbar's level, that
// never takes the keyboard focus. It holds every item the user has not pinned (the toolbar view
// hands it the buttons) and follows the toolbar while it shows. It has no close operation of
// its own: its owners hide the panel.
//
// Main thread only.

#include "Core/Geometry/Geometry.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QPropertyAnimation;
class QWidget;

namespace zevrin {

class DrawerView;

class DrawerController : public QObject
{
    Q_OBJECT
public:
    static constexpr int level = 26;
    static constexpr double fadeInSeconds = 0.14;

    explicit DrawerController(QObject* parent = nullptr);
    ~DrawerController() override;

    QWidget* panel() const { return panel_; }
    DrawerView& view() const { return *view_; }
    bool isShowing() const;

    // Opens beside the toolbar frame `bar` (global points, bottom-left origin): clears the
    // note, sizes the panel to its content, places it and fades it in.
    void open(const Rect& bar, bool horizontal);
    // Moves the panel beside the toolbar again.
    void place(const Rect& bar, bool horizontal);
    void hide();
    // After a language change; a showing panel keeps its top-left corner.
    void relabel();
    // The confirmation after a drag pinned an item; only while the drawer shows.
    void showPinnedNote();
    // After the items changed: the panel takes the view's size, keeping its bottom-left corner.
    void fitToContent();

    // The panel's frame in global points, bottom-left origin.
    Rect frame() const;

    std::function<void()> onReset;

private:
    void resizeKeepingTopLeft();

    QPointer<QWidget> panel_;
    DrawerView* view_ = nullptr;
    QPointer<QPropertyAnimation> fade_;
};

} // namespace zevrin
