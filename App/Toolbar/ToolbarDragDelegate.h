#pragma once
// How an item button hands its drag-to-pin gesture and its right-click menu to the toolbar
// view, the one implementer. Buttons hold the delegate weakly (QPointer on the view).

class QMouseEvent;

namespace zevrin {

class ToolButton;

class ToolbarDragDelegate
{
public:
    virtual ~ToolbarDragDelegate() = default;
    // The pointer moved past the drag threshold since the press.
    virtual void dragBegan(ToolButton* button) = 0;
    // Every further drag event of that drag.
    virtual void dragMoved(ToolButton* button) = 0;
    // The mouse went up after a drag.
    virtual void dragEnded(ToolButton* button) = 0;
    // The right button went down on the button.
    virtual void contextMenu(ToolButton* button, QMouseEvent* event) = 0;
};

} // namespace zevrin
