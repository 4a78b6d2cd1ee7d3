#pragma once
// The keys a canvas answers while it has the keyboard (the text editor, when open, has it
// instead). With draw mode off only Esc does something, closing a shown board; every other key
// is swallowed, so nothing typed reaches the canvas's window by accident. With draw mode on:
//
//   Delete, Backspace         delete the selection, else clear every display
//   Esc                       leave text grab, else leave draw mode
//   Ctrl+A                    select all
//   Ctrl+Z                    undo
//   Shift+Ctrl+Z, Ctrl+Y      redo
//   single keys, no modifier  tools (p h e x v l a r o t k f m n), boards (b g), disappearing
//                             ink (i), size ([ - ] =), pen colours (1 to 8)
//
// Only Shift, Ctrl, Alt and Super count as modifiers; a key with any other combination, and
// every key not listed (9 and 0 among them), is passed on to the parent. Letters are read from
// the keyboard layout, as Linux shortcuts are.
//
// Main thread only.

#include "Core/Ink/Tool.h"

#include <QChar>
#include <Qt>

#include <optional>

class QKeyEvent;

namespace zevrin {

class InkCanvasView;

class CanvasKeyMap
{
public:
    enum class Result { handled, passedOn };

    // Does what the key means on `canvas`; passedOn when the key is not the canvas's.
    static Result keyDown(InkCanvasView& canvas, const QKeyEvent& event);

    // The modifiers that count: Shift, Ctrl, Alt and Super (keypad and group switch are not).
    static Qt::KeyboardModifiers countedModifiers(Qt::KeyboardModifiers modifiers);
    // The tool a single character key selects; none for other characters.
    static std::optional<Tool> toolForCharacter(QChar c);

private:
    static Result chord(InkCanvasView& canvas, int key, Qt::KeyboardModifiers modifiers);
    static Result character(InkCanvasView& canvas, QChar c);
};

} // namespace zevrin
