#pragma once
// Texts: a click on empty canvas opens the text editor there; a press on an existing text
// either opens it for editing (a click) or moves it (a drag past a few points, one undo step).
// Numbered steps are never moved or edited as texts.
//
// The editor is a frameless plain-text view on the canvas, at most one per canvas. It grows to
// the right and downwards with what is typed; Return makes a line break and Esc closes it.
// Closing (commitText) turns the trimmed text into an item with one undo step: a new text
// becomes a new item, a changed item takes the new text and colour, an item whose text was
// erased is removed, and blank input never makes an item. The item being edited stays on the
// canvas but is not painted while the editor shows it.

#include "Overlay/CanvasTool.h"
#include "Overlay/DrawingItem.h"

#include "Overlay/TextEditor.h"

#include <QPointer>

namespace zevrin {

class TextTool final : public CanvasTool
{
public:
    // A drag shorter than this is a click that opens the text for editing.
    static constexpr double moveThreshold = 3;

    using CanvasTool::CanvasTool;
    ~TextTool() override;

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
    // Resizes the editor to its content; the top-left corner stays.
    void fitEditor();
    // Esc in the editor: commits, and leaves draw mode when nothing was typed.
    void cancelEditing();

    // The open editor, for tests; none when closed.
    TextEditor* editor() const { return editor_.data(); }
    const RGBA& editorColor() const { return editorColor_; }

    // The editor's text starts this far inside its frame.
    static constexpr double insetX = 4;
    static constexpr double insetY = 2;
    static constexpr double minimumWidth = 30;
    // The largest editor and the area its text is laid out in.
    static constexpr double maximumExtent = 10000;

private:
    void recordChange(const TextItemPtr& item, const QString& oldText, const RGBA& oldColor,
                      const QString& newText, const RGBA& newColor);
    void recordRemoval(const TextItemPtr& item);

    QPointer<TextEditor> editor_;
    TextItemPtr editing_;
    RGBA editorColor_{0, 0, 0, 1};
    // The open editor's frame origin, kept exact (the widget sits on whole pixels) and its
    // text's font size.
    Point editorOrigin_;
    double editorFontSize_ = 16;
};

} // namespace zevrin
