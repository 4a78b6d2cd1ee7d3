#pragma once
// The editor's picture: the latest frame the preview player handed over, fitted into the box
// with the video's aspect and centred on a dark ground. The overlays (blur boxes, crop box,
// captions, camera bubble) are its children and fill its bounds. A click plays or pauses.
//
// Main thread only.

#include "Foundation/Controls/BrandControls.h"

#include <QImage>

#include <functional>

namespace zevrin {

class VideoBox : public BrandView
{
    Q_OBJECT
public:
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

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage picture_;
    int framesShown_ = 0;
};

} // namespace zevrin
