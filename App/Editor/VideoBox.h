#pragma once
// The editor's picture: the latest frame the preview player handed over, fitted into the box
// with the video's aspect and centred on a card with rounded corners. The overlays (blur boxes,
// crop box, captions, camera bubble) are its children and fill its bounds. A click plays or
// pauses.
//
// A zoom that only enlarges the picture is shown by painting it through a transform that puts
// the zoom centre in the middle of the box, rather than by composing new frames; a scale within
// a hair of 1 is no zoom.
//
// Main thread only.

#include "Core/Edit/ZoomPlan.h"
#include "Foundation/Controls/BrandControls.h"

#include <QImage>
#include <QTransform>

#include <functional>
#include <optional>

namespace zevrin {

class VideoBox : public BrandView
{
    Q_OBJECT
public:
    static constexpr double cornerRadius = 14;

    explicit VideoBox(QWidget* parent = nullptr);

    // Width over height of the picture shown.
    double aspect = 16.0 / 9.0;
    std::function<void()> onClick;

    void setPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }
    // Frames handed over so far (tests and the open benchmark wait for the first).
    int framesShown() const { return framesShown_; }
    // Where the picture lies in the box.
    QRectF pictureRect() const;

    const std::optional<ZoomPlan::Frame>& zoom() const { return zoom_; }
    // Repaints only when the zoom changes.
    void setZoom(const std::optional<ZoomPlan::Frame>& zoom);
    // The identity without a zoom larger than `FrameRecipe::minZoom` or without a size.
    QTransform zoomTransform() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage picture_;
    int framesShown_ = 0;
    std::optional<ZoomPlan::Frame> zoom_;
};

} // namespace zevrin
