#pragma once
// The toolbar's tool and action button: an icon, optionally with a title beside it (then drawn
// as a pill), a selected look for the tool or mode that is on, and a disabled look.
//
// An item button (one with an `itemID`) also starts a drag once the pointer has moved more than
// `dragThreshold` points from where it went down; the toolbar view then pins or unpins the item
// by where it is dropped. Such a press never runs the action. A disabled item button still
// drags and still offers its right-click menu. Buttons without an item id behave as plain
// buttons: leaving the button while pressed and coming back before the release still clicks.
//
// Main thread only.

#include "Toolbar/ToolbarControl.h"

#include <QImage>
#include <QPointF>
#include <QPointer>

#include <functional>
#include <optional>

namespace zevrin {

class ToolbarDragDelegate;

class ToolButton : public ToolbarControl
{
    Q_OBJECT
public:
    static constexpr double dragThreshold = 6;
    // A titled button has the size its place on the toolbar gives it. A title too wide for it
    // first gets a smaller font, then drops the icon (the title says what the icon shows), and
    // only at the smallest font is it cut with an ellipsis.
    static constexpr double titleInset = 7;
    static constexpr double titlePoints = 12.5;
    static constexpr double titleFloorPoints = 10;
    struct TitleLayout
    {
        BrandText title;
        bool showsIcon = true;
        double groupWidth = 0; // icon, gap and title, as centred in the button
    };
    static TitleLayout layoutTitle(const QString& title, double buttonWidth);

    ToolButton(QString symbol, std::optional<QString> title, const QString& help,
               std::function<void()> action, QWidget* parent = nullptr);

    const QString& symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);
    const std::optional<QString>& title() const { return title_; }
    void setTitle(std::optional<QString> title);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Colour of the icon and title when not selected; none draws them in Brand::ink.
    void setSymbolTint(std::optional<QColor> tint);
    // The tip text and the accessibility label.
    void setHelp(const QString& help);

    QString itemID;
    // The toolbar view; `lifetime` is the object whose destruction ends the delegate.
    void setDragDelegate(ToolbarDragDelegate* delegate, QObject* lifetime);

    // Drawn at 35 % while its ghost is being dragged.
    void setDimmed(bool dimmed);
    bool isDimmed() const { return dimmed_; }

    bool isPressed() const { return pressed_; }
    bool isDragging() const { return dragging_; }

    // The button as it looks hovered, at its size, for the drag ghost.
    QImage ghostImage();

    // What a click does, also for accessibility presses (nothing while disabled).
    void press();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ToolbarDragDelegate* delegate() const;

    QString symbol_;
    std::optional<QString> title_;
    bool selected_ = false;
    bool enabled_ = true;
    std::optional<QColor> symbolTint_;
    std::function<void()> action_;
    bool pressed_ = false;
    std::optional<QPointF> downAt_;
    bool dragging_ = false;
    bool dimmed_ = false;
    ToolbarDragDelegate* delegate_ = nullptr;
    QPointer<QObject> delegateLifetime_;
};

} // namespace zevrin
