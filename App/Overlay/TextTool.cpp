/*
 * Opens a text editor over the canvas, commits what was typed as an item and drags existing texts.
 * A press goes through textAt to either startEditing or a TextMoveDrag, whose release comes back
 * to startEditing when the pointer hardly moved. The open editor is described by editor_, editing_
 * and the origin, colour and size beside them, so startEditing commits the previous editor before
 * it sets them. Undo steps recorded here hold the item and a WeakToolContext, never the tool.
 */
#include "Overlay/TextTool.h"

#include "Foundation/SystemFont.h"
#include "Overlay/OverlayPanel.h"
#include "Overlay/TextItem.h"

#include <QFontMetricsF>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zevrin {

namespace {

class TextMoveDrag final : public CanvasDrag
{
public:
    // from_ reads the member item_, since the parameter has been moved from by then; item_ must
    // therefore stay declared before from_.
    TextMoveDrag(TextTool& tool, ToolContext& canvas, TextItemPtr item, Point start)
        : tool_(tool), canvas_(canvas), item_(std::move(item)), start_(start), from_(item_->origin)
    {
    }

    void drag(const CanvasPointerEvent& event) override
    {
        // Measured from the press, not from the last event, so rounding cannot add up. An offset
        // of (2, 2) is about 2.83 long and still a click; (3, 0) moves.
        const Point d = event.location - start_;
        if (!moved_ && std::hypot(d.x, d.y) < TextTool::moveThreshold)
            return;
        // Stays set for the rest of the drag, so a text dragged back to its start is not opened as
        // a click.
        moved_ = true;
        canvas_.markDirty(item_->hitBounds());
        item_->origin = from_ + d;
        canvas_.markDirty(item_->hitBounds());
    }

    void release(const CanvasPointerEvent&) override
    {
        if (finished_)
            return;
        const bool click = !moved_;
        // Closes the drag before the editor opens; a later finish or release then finds finished_
        // set and does nothing.
        finish();
        if (click)
            tool_.startEditing(std::nullopt, item_);
        canvas_.updateCursor();
    }

    // Without a release a moved text stays where it was dragged; a click opens nothing.
    void finish() override
    {
        if (finished_)
            return;
        finished_ = true;
        if (!moved_)
            return;
        // The origin already changed during the drag; this only reports the whole way as one move.
        canvas_.didMove(item_, from_, item_->origin);
    }

private:
    TextTool& tool_;
    ToolContext& canvas_;
    TextItemPtr item_;
    Point start_;
    Point from_;
    bool moved_ = false;
    bool finished_ = false;
};

} // namespace

TextItemPtr TextTool::textAt(Point at) const
{
    const auto& texts = canvas().content().texts();
    // Backwards, because later texts lie on top. The item being edited is skipped: its editor
    // stands in for it.
    for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
        if ((*it)->isEditable() && *it != editing_ && (*it)->hitBounds().contains(at))
            return *it;
    }
    return nullptr;
}

std::unique_ptr<CanvasDrag> TextTool::press(const CanvasPointerEvent& event)
{
    const Point p = event.location;
    TextItemPtr hit = textAt(p);
    if (!hit) {
        startEditing(p, nullptr);
        return nullptr;
    }
    // The hit cannot be the item this commit changes or removes, as textAt passes over editing_.
    // The other branch needs no commit of its own, since startEditing begins with one.
    commitText();
    canvas().widget().setCursor(Qt::ClosedHandCursor);
    return std::make_unique<TextMoveDrag>(*this, canvas(), std::move(hit), p);
}

Qt::CursorShape TextTool::cursor(Point at) const
{
    return textAt(at) ? Qt::OpenHandCursor : Qt::IBeamCursor;
}

// Applies the difference to the present origin instead of setting `to`: from (10, 10) to (30, 10)
// adds 20 to x wherever the item is now. The sticky engine, when there is one, is told before the
// origin changes and again after.
void TextTool::shift(const TextItemPtr& item, Point from, Point to)
{
    StickyInkServices* sticky = canvas().sticky();
    if (sticky)
        sticky->unpark({item});
    canvas().markDirty(item->hitBounds());
    item->origin = item->origin + (to - from);
    canvas().markDirty(item->hitBounds());
    if (sticky)
        sticky->placed({item});
    canvas().redrawAll();
}

// The QPointer is null if the canvas widget went first and took the editor along, so nothing is
// deleted twice. Text still being typed is dropped, not committed.
TextTool::~TextTool()
{
    // The editor is the canvas's child but talks to this tool; it goes with the tool.
    delete editor_.data();
}

void TextTool::startEditing(std::optional<Point> point, const TextItemPtr& item)
{
    commitText();
    const RGBA color = item ? item->color : state().penColor;
    const double size = item ? item->fontSize : ToolRules::fontSize(state().penSize);

    auto* editor = new TextEditor(&canvas().widget());
    editor->onCancel = [this] { cancelEditing(); };
    editor->setFont(systemFont(size, QFont::DemiBold));
    editor->document()->setDocumentMargin(0);
    editor->setInkColor(color);
    if (item) {
        editor->setPlainText(item->text);
        editing_ = item;
        canvas().markDirty(item->hitBounds());
        // The frame starts one inset up and left of the text, so the letters stay in place when
        // the editor opens.
        editorOrigin_ = item->origin - Point{insetX, insetY};
    } else {
        const Point p = point.value_or(Point{0, 0});
        // Puts the click near the first line's baseline. At size 16 a click at (100, 100) gives
        // the frame origin (96, 88), and a commit then places the item at (100, 90).
        editorOrigin_ = Point{p.x - insetX, p.y - 0.75 * size};
    }
    editor->place(editorOrigin_, Size{minimumWidth, 1.3 * size});
    // Set before the first fitEditor, which returns at once without an editor_. The signal is
    // connected after setPlainText, so filling in the old text triggers no resize.
    editor_ = editor;
    editorColor_ = color;
    editorFontSize_ = size;
    QObject::connect(editor, &QTextEdit::textChanged, editor, [this] { fitEditor(); });
    fitEditor();
    editor->show();
    canvas().refreshRing();

    if (auto* panel = qobject_cast<OverlayPanel*>(canvas().widget().window()))
        panel->makeKey();
    editor->setFocus(Qt::OtherFocusReason);
    editor->moveCursor(QTextCursor::End);
}

void TextTool::fitEditor()
{
    TextEditor* editor = editor_.data();
    if (!editor)
        return;
    QTextDocument* document = editor->document();
    const double lineHeight = QFontMetricsF(editor->font()).lineSpacing();
    const double usedWidth = document->idealWidth();
    const double usedHeight = document->size().height();
    // An ideal width of 40.2 gives 41 + 8 + 2 = 51; a nearly empty text keeps the minimum of 30.
    // The height never drops below one line plus both insets.
    const double width = std::max(minimumWidth, std::ceil(usedWidth) + 2 * insetX + 2);
    const double height = std::max(lineHeight, std::ceil(usedHeight)) + 2 * insetY;
    editor->place(editorOrigin_, Size{width, height});
}

void TextTool::cancelEditing()
{
    if (!editor_)
        return;
    // Read before the commit, which clears editor_. Erasing an existing text counts as blank too:
    // the item is removed and draw mode ends.
    const bool blank = editor_->toPlainText().trimmed().isEmpty();
    commitText();
    if (blank)
        canvas().setDrawMode(false);
}

void TextTool::commitText()
{
    if (!editor_)
        return;
    // Cleared first, so a commitText reached again from the steps below returns at once.
    QPointer<TextEditor> editor = std::exchange(editor_, nullptr);
    // Trimming takes spaces, tabs and line breaks off both ends; breaks inside stay.
    const QString text = editor->toPlainText().trimmed();
    const Point origin = editorOrigin_;
    const double size = editorFontSize_;
    const RGBA color = editorColor_;

    // Detached at once but deleted later: the commit may run inside the editor's own key
    // handler (Esc).
    editor->disconnect();
    editor->onCancel = nullptr;
    // Asked before the editor is hidden, because hiding it can move the focus. A different widget
    // that holds the focus keeps it.
    const QWidget* focus =
        canvas().widget().window() ? canvas().widget().window()->focusWidget() : nullptr;
    const bool focusToCanvas =
        !focus || focus == editor.data() || focus == canvas().widget().window();
    editor->hide();
    editor->deleteLater();
    if (focusToCanvas)
        canvas().widget().setFocus(Qt::OtherFocusReason);

    // Clearing editing_ lets the item be painted again, so its area is repainted even when nothing
    // changed. In that case no undo step is recorded.
    if (TextItemPtr item = std::exchange(editing_, nullptr)) {
        canvas().markDirty(item->hitBounds());
        if (text.isEmpty()) {
            canvas().removeText(item);
            recordRemoval(item);
        } else if (text != item->text || !(color == item->color)) {
            // Kept for the undo step before the item is overwritten.
            const QString oldText = item->text;
            const RGBA oldColor = item->color;
            item->text = text;
            item->color = color;
            canvas().markDirty(item->hitBounds());
            recordChange(item, oldText, oldColor, text, color);
        }
    } else if (!text.isEmpty()) {
        auto added = std::make_shared<TextItem>(text, origin + Point{insetX, insetY}, color, size);
        canvas().addText(added);
        canvas().didAddText(added);
    }
    canvas().refreshRing();
}

void TextTool::recordChange(const TextItemPtr& item, const QString& oldText, const RGBA& oldColor,
                            const QString& newText, const RGBA& newColor)
{
    const WeakToolContext weak(canvas());
    // Shared by undo and redo. The area is marked before and after, since the bounds follow the
    // text and a shorter one would leave remains.
    auto set = [weak, item](const QString& text, const RGBA& color) {
        ToolContext* context = weak.get();
        if (!context)
            return;
        context->markItemDirty(item, item->hitBounds());
        item->text = text;
        item->color = color;
        context->markItemDirty(item, item->hitBounds());
    };
    canvas().record([set, oldText, oldColor] { set(oldText, oldColor); },
                    [set, newText, newColor] { set(newText, newColor); });
}

void TextTool::recordRemoval(const TextItemPtr& item)
{
    const WeakToolContext weak(canvas());
    // The step keeps the item alive and puts the same object back, so older steps that refer to it
    // still work.
    canvas().record(
        [weak, item] {
            if (ToolContext* context = weak.get())
                context->addText(item);
        },
        [weak, item] {
            if (ToolContext* context = weak.get())
                context->removeText(item);
        });
}

void TextTool::setEditorColor(const RGBA& color)
{
    TextEditor* editor = editor_.data();
    if (!editor)
        return;
    // commitText compares this with the item's colour, so a new colour alone makes an undo step.
    editorColor_ = color;
    editor->setInkColor(color);
}

} // namespace zevrin
