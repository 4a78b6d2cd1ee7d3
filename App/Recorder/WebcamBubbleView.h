#pragma once
// The webcam bubble's two windows: the bubble itself (the camera picture cut to the bubble's
// shape, with a white ring, dragged with the mouse and resized with the wheel or its context
// menu) and the round resize handle at its lower right corner. They paint and pass the user's
// gestures to their WebcamBubble, which decides where they go.
//
// Main thread only.

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <optional>

namespace zevrin {

class WebcamBubble;
class WindowLevels;

class WebcamBubbleView final : public QWidget
{
public:
    // Floats at the bubble's level in `levels`.
    WebcamBubbleView(WebcamBubble& owner, WindowLevels& levels);

    void setPicture(QImage picture);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    WebcamBubble& owner_;
    QImage picture_;
    // Where in the window the mouse took hold, while it drags.
    std::optional<QPoint> grab_;
};

class WebcamHandleView final : public QWidget
{
public:
    // Floats at the handle's level in `levels`, above the bubble.
    WebcamHandleView(WebcamBubble& owner, WindowLevels& levels);

    // The mouse holds the handle.
    bool dragging = false;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    WebcamBubble& owner_;
};

} // namespace zevrin
