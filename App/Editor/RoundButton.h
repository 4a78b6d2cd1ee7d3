#pragma once
// The editor's small circular button. With a symbol name (`glyph`) it is a light disc with a dark
// symbol (timeline zoom, full screen); without one it is the dark play/pause disc whose symbol
// follows `playing`. The owner dims a disabled button itself (window opacity or a parent's); the
// button draws the same either way and only stops taking presses.
//
// Main thread only.

#include "Foundation/Controls/BrandControls.h"

#include <functional>
#include <optional>

namespace zevrin {

class RoundButton : public BrandView
{
    Q_OBJECT
public:
    explicit RoundButton(QWidget* parent = nullptr);

    // Run on a press that is released inside the button.
    std::function<void()> action;
    // Play/pause face only: true shows the pause symbol.
    bool playing = false;
    // The symbol face's symbol name; none selects the play/pause face.
    std::optional<QString> glyph;
    // False ignores presses. Kept apart from QWidget's enabled state, which would also grey the
    // tool tip and drop the release of a press already under way.
    bool enabled = true;

    bool isPressed() const { return pressed_; }

    // The symbol drawn now and where its centre sits: the play symbol sits 1.5 points right of
    // the disc's centre so that the triangle looks centred.
    QString symbol() const;
    QPointF symbolCentre() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};

} // namespace zevrin
