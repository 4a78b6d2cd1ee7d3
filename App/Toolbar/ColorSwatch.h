#pragma once
// A colour dot of the toolbar. The custom swatch shows a colour wheel and opens the colour
// picker; once a picked colour matches no palette swatch it is the selected one and shows that
// colour in its middle. A release inside the dot's bounds runs the action; there is no press
// look.
//
// Main thread only.

#include "Core/Geometry/RGBA.h"
#include "Toolbar/ToolbarControl.h"

#include <functional>

namespace zevrin {

class ColorSwatch : public ToolbarControl
{
    Q_OBJECT
public:
    static constexpr double dotSide = 14;

    ColorSwatch(const RGBA& color, const QString& name, std::function<void()> action,
                QWidget* parent = nullptr);

    const RGBA& color() const { return color_; }
    void setColor(const RGBA& color);
    bool isCustom() const { return custom_; }
    void setCustom(bool custom);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    // The tip text and the accessibility label.
    void setName(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    RGBA color_;
    bool custom_ = false;
    bool selected_ = false;
    std::function<void()> action_;
};

} // namespace zevrin
