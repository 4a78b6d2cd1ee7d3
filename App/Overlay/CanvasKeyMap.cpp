/*
 * Turns a key press on a canvas into a call on the overlay manager or the select tool. keyDown()
 * first settles the case of draw mode being off, then tries chord() for editing keys and modifier
 * combinations, and last character() for plain single characters. The result tells the caller
 * whether the key was used up or should go on to the parent.
 */
#include "Overlay/CanvasKeyMap.h"

#include "Foundation/Brand.h"
#include "Overlay/CanvasToolSet.h"
#include "Overlay/InkCanvasView.h"
#include "Overlay/OverlayManager.h"

#include <QKeyEvent>

namespace zevrin {

Qt::KeyboardModifiers CanvasKeyMap::countedModifiers(Qt::KeyboardModifiers modifiers)
{
    // Dropping the keypad flag lets a digit on the keypad count as a plain key, so keypad 3 picks
    // a pen colour too.
    return modifiers &
           (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

// Knows lower-case letters only; keyDown() lowers the character before it gets here.
std::optional<Tool> CanvasKeyMap::toolForCharacter(QChar c)
{
    switch (c.unicode()) {
    case u'p':
        return Tool::pen;
    case u'h':
        return Tool::highlighter;
    case u'e':
        return Tool::eraser;
    case u'x':
        return Tool::strokeEraser;
    case u'v':
        return Tool::select;
    case u'l':
        return Tool::line;
    case u'a':
        return Tool::arrow;
    case u'r':
        return Tool::rectangle;
    case u'o':
        return Tool::ellipse;
    case u't':
        return Tool::text;
    case u'k':
        return Tool::laser;
    case u'f':
        return Tool::spotlight;
    case u'm':
        return Tool::magnifier;
    case u'n':
        return Tool::step;
    default:
        return std::nullopt;
    }
}

CanvasKeyMap::Result CanvasKeyMap::keyDown(InkCanvasView& canvas, const QKeyEvent& event)
{
    OverlayManager& overlay = canvas.overlay();
    const Qt::KeyboardModifiers modifiers = countedModifiers(event.modifiers());
    const int key = event.key();
    // Reports handled even when nothing was done, which is what keeps keys from travelling on to
    // the parent.
    if (!overlay.drawMode()) {
        if (key == Qt::Key_Escape && modifiers == Qt::NoModifier && overlay.board() != Board::none)
            overlay.closeBoard();
        return Result::handled;
    }
    if (chord(canvas, key, modifiers) == Result::handled)
        return Result::handled;
    // Shift counts as a modifier, so Shift+P stops here, while Caps Lock does not: its "P" is
    // lowered below and selects the pen. Keys that give no text, or more than one UTF-16 unit, are
    // passed on.
    if (modifiers != Qt::NoModifier || event.text().size() != 1)
        return Result::passedOn;
    return character(canvas, event.text().front().toLower());
}

CanvasKeyMap::Result CanvasKeyMap::chord(InkCanvasView& canvas, int key,
                                         Qt::KeyboardModifiers modifiers)
{
    OverlayManager& overlay = canvas.overlay();
    if (modifiers == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            if (canvas.hasSelection())
                canvas.tools().select.deleteSelection();
            else
                overlay.clear();
            return Result::handled;
        case Qt::Key_Escape:
            if (overlay.tool() == Tool::textGrab)
                overlay.cancelTextGrab();
            else
                overlay.setDrawMode(false);
            return Result::handled;
        default:
            return Result::passedOn;
        }
    }
    if (modifiers == Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_A:
            overlay.selectAll();
            return Result::handled;
        case Qt::Key_Z:
            overlay.undo();
            return Result::handled;
        case Qt::Key_Y:
            overlay.redo();
            return Result::handled;
        default:
            return Result::passedOn;
        }
    }
    // An exact match on both modifiers, so adding Alt or Super to the combination passes the key
    // on.
    if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier) && key == Qt::Key_Z) {
        overlay.redo();
        return Result::handled;
    }
    return Result::passedOn;
}

CanvasKeyMap::Result CanvasKeyMap::character(InkCanvasView& canvas, QChar c)
{
    OverlayManager& overlay = canvas.overlay();
    // Tools get the first claim on a character; the letters in the switch below work only because
    // toolForCharacter() returns none for them.
    if (const std::optional<Tool> tool = toolForCharacter(c)) {
        overlay.setTool(*tool);
        return Result::handled;
    }
    switch (c.unicode()) {
    case u'b':
        overlay.cycleBoard();
        return Result::handled;
    case u'g':
        overlay.cycleBoardPattern();
        return Result::handled;
    case u'i':
        overlay.toggleFadeInk();
        return Result::handled;
    case u'[':
    case u'-':
        overlay.setSize(overlay.penSize() - 1);
        return Result::handled;
    case u']':
    case u'=':
        overlay.setSize(overlay.penSize() + 1);
        return Result::handled;
    default:
        break;
    }
    // Maps '1' to index 0 and '8' to index 7. The at() call checks the index, so the palette needs
    // at least eight entries.
    if (c >= u'1' && c <= u'8') {
        const auto index = static_cast<std::size_t>(c.unicode() - u'1');
        overlay.setColor(Brand::penPalette.at(index).color);
        return Result::handled;
    }
    return Result::passedOn;
}

} // namespace zevrin
