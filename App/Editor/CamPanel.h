#pragma once
// The editor's camera popover: whether the webcam bubble shows, whether it stays where it was
// while recording or is placed freely, its shape and its size. Every change goes through one
// path that keeps the look in range, brings the controls in line and reports it with a flag
// that says whether the size slider is still held; the editor records one undo step per
// gesture. A shape or a size turns a bubble that follows the recording into a freely placed one
// through `customize`, which the editor sets so the bubble stays where it is on the picture.
//
// No shape is marked while the bubble follows the recording: the recorded shape may change
// during the video. The shape row is only dimmed while the camera is hidden and still takes
// picks.
//
// Main thread only.

#include "Core/Recording/CameraLook.h"
#include "Editor/PanelParts.h"
#include "Foundation/Controls/BrandControls.h"

#include <QRectF>

#include <functional>
#include <optional>

namespace zevrin {

class BrandSlider;
class BrandSwitch;

// The four shape tiles, each a glyph of the shape over its name.
class CamShapeRow : public BrandView
{
    Q_OBJECT
public:
    static constexpr double gap = 8;

    explicit CamShapeRow(QWidget* parent = nullptr);

    std::optional<CamShape> selected;
    std::function<void(CamShape)> onPick;

    QRectF tileRect(CamShape shape) const;
    // The tile under a point; none between tiles.
    std::optional<CamShape> shapeAt(QPointF point) const;
    // The tile's name as shown: "Circle", "Square", "Wide", "Tall".
    static QString name(CamShape shape);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

class CameraPanel : public BrandView
{
    Q_OBJECT
public:
    static constexpr double panelWidth = 360;

    explicit CameraPanel(CameraLook look, QWidget* parent = nullptr);

    CameraLook look;
    std::function<void(const CameraLook&, bool dragging)> onChange;
    PanelGesture gesture;
    std::function<CameraLook(const CameraLook&)> customize;

    // Brings every control in line with `look`; reports nothing.
    void sync();

    BrandSwitch& showSwitch() { return *showSwitch_; }
    BrandSwitch& keepSwitch() { return *keepSwitch_; }
    CamShapeRow& shapes() { return *shapes_; }
    BrandSlider& sizeSlider() { return *sizeSlider_; }
    // The alpha of the keep switch's, the shape's and the size's labels.
    double dependentAlpha() const { return dependentAlpha_; }
    // The extra height of the wrapped subtitle and note.
    double subExtra() const { return subExtra_; }
    double noteExtra() const { return noteExtra_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void change(CameraLook next, bool drag);
    CameraLook base() const;

    BrandSwitch* showSwitch_;
    BrandSwitch* keepSwitch_;
    CamShapeRow* shapes_;
    BrandSlider* sizeSlider_;
    double subExtra_ = 0;
    double noteExtra_ = 0;
    double dependentAlpha_ = 1;
};

} // namespace zevrin
