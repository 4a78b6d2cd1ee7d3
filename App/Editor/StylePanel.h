#pragma once
// The editor's "Style" popover: the backdrop behind a framed video, the room around it, its
// rounded corners and shadow, the click rings and pointer highlight drawn from the recorded
// events and, for a recording with a separately recorded pointer, the pointer's size and
// smoothing. Every edit goes through one path that clamps the look, brings the controls in line
// and reports it with a flag saying whether a slider is still held, so the editor records one
// undo step per gesture.
//
// Controls that do nothing for this look or recording (the frame's controls without a backdrop,
// the event-drawn marks without recorded events) are disabled and faded but keep showing the
// stored values.
//
// Main thread only.

#include "Core/Edit/VideoLook.h"
#include "Editor/PanelParts.h"
#include "Foundation/Controls/BrandControls.h"

#include <QRectF>

#include <array>
#include <functional>
#include <optional>

namespace zevrin {

class BrandSlider;
class BrandSwitch;

// One swatch per backdrop, the chosen one ringed.
class LookSwatchRow : public BrandView
{
    Q_OBJECT
public:
    static constexpr double d = 26;

    explicit LookSwatchRow(QWidget* parent = nullptr);

    VideoLook::Background selected = VideoLook::Background::none;
    std::function<void(VideoLook::Background)> onPick;

    QRectF swatchRect(size_t index) const;
    // The first swatch whose square grown by 3 points holds the point.
    std::optional<VideoLook::Background> backgroundAt(QPointF point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

class StylePanel : public BrandView
{
    Q_OBJECT
public:
    static constexpr double panelWidth = 360;
    static constexpr double pointerSection = 112;

    StylePanel(VideoLook look, bool hasEvents, bool hasPointer, QWidget* parent = nullptr);

    VideoLook look;
    std::function<void(const VideoLook&, bool dragging)> onChange;
    PanelGesture gesture;

    // Brings every control in line with `look`; reports nothing.
    void sync();

    bool hasEvents() const { return hasEvents_; }
    bool hasPointer() const { return hasPointer_; }
    LookSwatchRow& swatches() { return *swatches_; }
    BrandSlider& padSlider() { return *padSlider_; }
    BrandSlider& cornerSlider() { return *cornerSlider_; }
    // The shadow, click-ring and pointer-highlight switches.
    BrandSwitch& rowSwitch(size_t row) { return *rows_[row]; }
    // Null without a pointer track.
    BrandSlider* pointerSlider() { return pointerSlider_; }
    BrandSwitch* smoothSwitch() { return smoothSwitch_; }
    QString note() const;
    QString pointerValue() const;
    // Alphas the labels are drawn with: room and corners, and each switch row.
    double frameLabelAlpha() const { return frameLabelAlpha_; }
    double rowLabelAlpha(size_t row) const { return rowAlpha_[row]; }
    double subExtra() const { return subExtra_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void change(VideoLook next, bool drag);
    void layoutParts();

    bool hasEvents_;
    bool hasPointer_;
    double subExtra_ = 0;
    LookSwatchRow* swatches_;
    BrandSlider* padSlider_;
    BrandSlider* cornerSlider_;
    std::array<BrandSwitch*, 3> rows_{};
    BrandSlider* pointerSlider_ = nullptr;
    BrandSwitch* smoothSwitch_ = nullptr;
    double frameLabelAlpha_ = 1;
    std::array<double, 3> rowAlpha_{1, 1, 1};
};

} // namespace zevrin
