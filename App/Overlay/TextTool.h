#pragma once
// Texts: a click on empty canvas opens the text editor there; a press on an existing text
// either opens it for editing (a click) or moves it (a drag past a few points, one undo step).
// Numbered steps are never moved or edited as texts. Typing texts arrives with the text editor;
// its entry points are the seams below.

#include "Overlay/CanvasTool.h"
#include "Overlay/DrawingItem.h"

#include <QPointer>
#include <QTextEdit>

namespace zevrin {

class TextTool final : public CanvasTool
{
public:
    // A drag shorter than this is a click that opens the text for editing.
    static constexpr double moveThreshold = 3;

    using CanvasTool::CanvasTool;

    std::unique_ptr<CanvasDrag> press(const CanvasPointerEvent& event) override;
    Qt::CursorShape cursor(Point at) const override;

    // The editable text at a canvas point, topmost first; none over empty canvas.
    TextItemPtr textAt(Point at) const;
    // Moves a text by `to - from` (the undo and redo of a text move).
    void shift(const TextItemPtr& item, Point from, Point to);

    // Text editing: the existing item being typed (none for a new text or no editor).
    const TextItemPtr& editing() const { return editing_; }
    bool isEditingText() const { return !editor_.isNull(); }
    void startEditing(std::optional<Point> point, const TextItemPtr& item);
    // Ends the open editor, turning its text into an item.
    void commitText();
    // The open editor's text takes this colour (the pen colour changed while typing).
    void setEditorColor(const RGBA& color);

private:
    QPointer<QTextEdit> editor_;
    TextItemPtr editing_;
    RGBA editorColor_{0, 0, 0, 1};
};

} // namespace zevrin
