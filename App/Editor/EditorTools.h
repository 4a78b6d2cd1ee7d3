#pragma once
// The row of capsule buttons between the editor's picture and its timeline, one per editing
// tool. A click reports the tool; the owner runs its command or opens its menu or popover and
// anchors it at the button's rectangle (`rect`). Tools can be left out of the row and marked
// active (drawn filled).
//
// Layout: every button gets its natural width (label + 53 points) when they all fit, else all
// get the same share of the row. The look group (style, camera, music) is set apart by 17 more
// points and, when Style is shown after an editing tool, a thin separator line.
//
// Main thread only.

#include "Foundation/Controls/BrandControls.h"

#include <array>
#include <functional>
#include <optional>
#include <set>

namespace zevrin {

class EditorTools : public BrandView
{
    Q_OBJECT
public:
    enum class Tool { cut, zoom, blur, crop, speed, captions, style, camera, music };
    static constexpr std::array<Tool, 9> allTools{Tool::cut,   Tool::zoom,   Tool::blur,
                                                  Tool::crop,  Tool::speed,  Tool::captions,
                                                  Tool::style, Tool::camera, Tool::music};
    static constexpr double gap = 8;
    static constexpr double groupGap = 17;

    explicit EditorTools(QWidget* parent = nullptr);

    std::function<void(Tool)> onTool;
    std::set<Tool> leftOut;
    std::set<Tool> active;
    // False stops hover and clicks; the row draws the same (the owner dims it).
    bool enabled = true;

    // The label, the tool tip and the symbol name of a tool.
    static QString name(Tool tool);
    static QString help(Tool tool);
    static QString symbol(Tool tool);
    // The font labels are measured in.
    static const QFont& font();
    // The drawn label's point size: from 12.5 down in steps of 0.5 to 10 until the label and
    // its symbol fit the button; and whether the symbol is drawn beside it.
    struct LabelFit
    {
        double sizePoints = 12.5;
        bool withSymbol = true;
    };
    static LabelFit fit(Tool tool, double buttonWidth);

    // The button of a tool, or nothing when the tool is left out.
    std::optional<QRectF> rect(Tool tool) const;
    std::optional<Tool> tool(QPointF at) const;

    std::optional<Tool> hover() const { return hover_; }
    std::optional<Tool> pressed() const { return pressed_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    static bool inLookGroup(Tool tool);
    void setHover(std::optional<Tool> tool);

    std::optional<Tool> hover_;
    std::optional<Tool> pressed_;
};

} // namespace zevrin
