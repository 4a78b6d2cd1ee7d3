#pragma once
// The transparent overlay over the editor's picture while a blur span is selected: it shows the
// span's boxes, lets the user pick, move and resize them by their corners, and draws a new box
// when the user drags on an empty part of the picture. While playback is paused it also paints
// the still frame with the hidden areas already covered.
//
// All geometry is relative to the picture: the rectangle of the video's aspect fitted into the
// bounds and centred; boxes are fractions of it from its top-left corner. The view never changes
// the boxes itself; it reports gestures through the callbacks, and the editor writes the result
// back. Setting the fields does not repaint: the owner calls update(). A corner of any box wins
// over the body of a box on top of it, and every move is measured from the press.
//
// Main thread only.

#include "Core/Edit/TimedPiece.h"
#include "Foundation/Controls/BrandControls.h"

#include <QImage>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace zevrin {

class BlurBoxesView : public BrandView
{
    Q_OBJECT
public:
    // The paused frame and, for each cover style, the whole frame with that cover applied.
    struct Still
    {
        double time = 0;
        QImage raw;
        std::map<BlurSegment::Style, QImage> covers;
    };

    static constexpr double cornerReach = 9;
    static constexpr double newBoxDistance = 6;

    explicit BlurBoxesView(QWidget* parent = nullptr);

    std::vector<BlurBox> boxes;
    std::optional<int> selected;
    double aspect = 16.0 / 9.0;
    std::optional<Still> still;
    // For each blur span covering the still's time: its style and its boxes.
    std::vector<std::pair<BlurSegment::Style, std::vector<BlurBox>>> hiddenNow;

    std::function<void(std::optional<int>)> onSelect;
    std::function<void()> onBegin;
    std::function<void(int, BlurBox)> onChange;
    std::function<void()> onFinish;
    // Returns the new box's index, or nothing when no box was added.
    std::function<std::optional<int>(BlurBox)> onAdd;

    QRectF picture() const;
    QRectF boxRect(const BlurBox& box) const;
    // The box spanned by two view points, clamped to the picture and at least the smallest size.
    BlurBox box(QPointF from, QPointF to) const;
    Qt::CursorShape cursorAt(QPointF p) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Move
    {
        int index;
        BlurBox box;
        QPointF start;
    };
    struct Corner
    {
        int index;
        QPointF anchor;
    };
    struct Pending
    {
        QPointF point;
    };
    using Grab = std::variant<Move, Corner, Pending>;

    // Valid indices, the selected box first, then the others topmost first.
    std::vector<int> pickOrder() const;

    std::optional<Grab> grab_;
};

} // namespace zevrin
