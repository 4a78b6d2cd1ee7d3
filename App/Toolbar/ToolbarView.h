#pragma once
// The toolbar's content: the pinned item buttons, the colour swatches, the size slider and the
// drag handle, laid out vertically or horizontally. It acts on drawing only through the overlay
// manager, and on what it does not own (recording, phone pen, Settings) through the callbacks
// the application sets at launch.
//
// Main thread only.

#include <QWidget>

#include <functional>

namespace zevrin {

class OverlayManager;

class ToolbarView : public QWidget
{
    Q_OBJECT
public:
    ToolbarView(OverlayManager& overlay, std::function<void()> onExit, QWidget* parent = nullptr);
    ~ToolbarView() override;

    // Set by the application at launch; an unset callback makes its item do nothing.
    std::function<void()> onRecord;
    std::function<void()> onPhone;
    std::function<void()> onSettings;
    // Queries for the recording and phone-pen buttons' state; unset reads false.
    std::function<bool()> recording;
    std::function<bool()> phoneActive;
    // Called after the orientation changed and the view was laid out again.
    std::function<void()> onLayoutChange;

    bool horizontal() const { return horizontal_; }

    // Re-reads the overlay's state into the controls.
    void refresh();
    // Re-reads every visible text in the current language.
    void relabel();
    // Sizes the panel around the toolbar, keeping its top-left corner.
    void relayout();

private:
    OverlayManager& overlay_;
    std::function<void()> onExit_;
    bool horizontal_ = false;
};

} // namespace zevrin
