#include "Overlay/TextEditor.h"

#include "Overlay/TextItem.h"
#include "Overlay/TextTool.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTimerEvent>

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
    // No background through the style sheet and the palette below. Not by the translucent
    // background attribute, which is a top-level window's: on a child it keeps the style from
    // drawing the frame.
    viewport()->setAutoFillBackground(false);
    // The border is drawn inside the frame, so the text starts the inset from the frame's edge.
    const int marginX = static_cast<int>(TextTool::insetX) - borderWidth;
    const int marginY = static_cast<int>(TextTool::insetY) - borderWidth;
    setViewportMargins(marginX, marginY, marginX, marginY);
    document()->setDocumentMargin(0);
    setMaximumSize(static_cast<int>(TextTool::maximumExtent),
                   static_cast<int>(TextTool::maximumExtent));
    applyStyle(Qt::black);
    setCursorWidth(0);
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] { restartBlink(); });
    restartBlink();
}

QRect TextEditor::caretArea() const
{
    QRect r = cursorRect();
    r.setWidth(1);
    return r;
}

void TextEditor::restartBlink()
{
    // Solid while the user types or moves it, blinking at the desktop's rate otherwise.
    viewport()->update(caretArea());
    caretOn_ = true;
    const int half = QGuiApplication::styleHints()->cursorFlashTime() / 2;
    if (half > 0)
        blink_.start(half, this);
    else
        blink_.stop();
}

void TextEditor::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != blink_.timerId()) {
        QTextEdit::timerEvent(event);
        return;
    }
    caretOn_ = !caretOn_;
    viewport()->update(caretArea());
}

void TextEditor::paintEvent(QPaintEvent* event)
{
    QTextEdit::paintEvent(event);
    if (!caretOn_ || !hasFocus())
        return;
    QPainter painter(viewport());
    painter.fillRect(caretArea(), ink_);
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
    ink_ = c;
    applyStyle(c);
    viewport()->update(caretArea());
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
