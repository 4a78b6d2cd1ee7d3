#pragma once
// The view texts are typed in on a canvas: plain text only (pasted styling is dropped), no
// background, a thin translucent border with rounded corners, and the text inset 4 points
// across and 2 down from the frame, so that the typed text sits exactly where the item it
// becomes will be drawn. It never wraps or scrolls: the text tool resizes it to its content.
// Esc is handed to onCancel; every other key is the text view's own (Return is a line break).
//
// Main thread only.

#include "Core/Geometry/Geometry.h"
#include "Core/Geometry/RGBA.h"

#include <QBasicTimer>
#include <QTextEdit>

#include <functional>

namespace zevrin {

class TextEditor final : public QTextEdit
{
public:
    // The border: white 0.5 at alpha 0.67, one point wide, corner radius 3.
    static constexpr int borderGray = 128;
    static constexpr int borderAlpha = 171;

    explicit TextEditor(QWidget* canvas);

    // Esc was pressed.
    std::function<void()> onCancel;

    // Text and insertion point in this colour (black when it has no valid components).
    void setInkColor(const RGBA& color);
    // Puts the frame at a canvas point with a size, both in points.
    void place(Point origin, Size size);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void applyStyle(const QColor& text);
    // The insertion point is painted here, in the ink's colour: the toolkit's own inverts what
    // lies beneath, which on the transparent canvas comes out white whatever the colour.
    QRect caretArea() const;
    void restartBlink();

    QColor ink_ = Qt::black;
    QBasicTimer blink_;
    bool caretOn_ = true;
};

} // namespace zevrin
