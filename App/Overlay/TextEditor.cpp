#include "Overlay/TextEditor.h"

#include "Overlay/TextItem.h"
#include "Overlay/TextTool.h"

#include <QKeyEvent>
#include <QScrollBar>

#include <cmath>

namespace zevrin {

namespace {

constexpr int borderWidth = 1;

} // namespace

TextEditor::TextEditor(QWidget* canvas) : QTextEdit(canvas)
{
    setAcceptRichText(false);
    setUndoRedoEnabled(true);
    setLineWrapMode(QTextEdit::NoWrap);
    setWordWrapMode(QTextOption::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(false);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    // The border is drawn inside the frame, so the text starts the inset from the frame's edge.
    const int marginX = static_cast<int>(TextTool::insetX) - borderWidth;
    const int marginY = static_cast<int>(TextTool::insetY) - borderWidth;
    setViewportMargins(marginX, marginY, marginX, marginY);
    document()->setDocumentMargin(0);
    setMaximumSize(static_cast<int>(TextTool::maximumExtent),
                   static_cast<int>(TextTool::maximumExtent));
    applyStyle(Qt::black);
}

void TextEditor::applyStyle(const QColor& text)
{
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; color: %1; "
                                 "border: %2px solid rgba(%3, %3, %3, %4); border-radius: 3px; }")
                      .arg(text.name(QColor::HexArgb))
                      .arg(borderWidth)
                      .arg(borderGray)
                      .arg(borderAlpha));
    QPalette p = palette();
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);
}

void TextEditor::setInkColor(const RGBA& color)
{
    const QColor c = qColorFrom(color).value_or(QColor(Qt::black));
    applyStyle(c);
    // Text already typed takes the colour too: the whole text is one item in one colour.
    QTextCharFormat format;
    format.setForeground(c);
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    all.mergeCharFormat(format);
    mergeCurrentCharFormat(format);
}

void TextEditor::place(Point origin, Size size)
{
    const double extent = TextTool::maximumExtent;
    setGeometry(static_cast<int>(std::lround(origin.x)), static_cast<int>(std::lround(origin.y)),
                static_cast<int>(std::ceil(std::min(size.width, extent))),
                static_cast<int>(std::ceil(std::min(size.height, extent))));
    // Grown to its content, the view has nothing to scroll to.
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

void TextEditor::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        // A copy: the handler closes this editor and clears onCancel while it runs.
        if (const std::function<void()> cancel = onCancel)
            cancel();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

} // namespace zevrin
