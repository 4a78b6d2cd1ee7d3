#pragma once
// The live caption over the editor's picture, drawn with the same art as the burnt-in captions
// inside the rectangle the video takes in the view (the largest one of its aspect, centred), so
// it never lands in the side bars and shows where the saved video will carry it. It takes no
// clicks; they reach the picture beneath.
//
// Main thread only.

#include "Foundation/Controls/BrandControls.h"

#include <QFont>
#include <QRectF>
#include <QString>

#include <optional>

namespace zevrin {

class CaptionOverlay : public BrandView
{
    Q_OBJECT
public:
    explicit CaptionOverlay(QWidget* parent = nullptr);

    // Redraws only when the text changes; none or an empty text shows nothing.
    void setText(std::optional<QString> text);
    const std::optional<QString>& text() const { return text_; }
    // Width over height of the video; whoever changes it asks for a redraw.
    double aspect = 16.0 / 9.0;

    // Where the video lies in the view.
    QRectF pictureRect() const;
    // How many redraws the text asked for.
    int textRedraws() const { return textRedraws_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QString> text_;
    QFont base_;
    int textRedraws_ = 0;
};

} // namespace zevrin
