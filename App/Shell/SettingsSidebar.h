#pragma once
// The Settings window's section list: the logo and product name at the top, one rounded row
// per section (the selected one filled with `ink`, a hovered one with `soft`), and at the bottom
// the quit row and the version line. A click on a row selects its section; a click on the quit
// row asks to quit. The view repaints only when the row under the pointer changes.
//
// Main thread only.

#include "Foundation/Controls/BrandControls.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace zevrin {

class LogoMark;

class SettingsSidebar : public BrandView
{
    Q_OBJECT
public:
    static constexpr double sidebarWidth = 232;
    static constexpr int quitRow = -1;

    struct Item
    {
        QString icon;
        QString name;
    };

    explicit SettingsSidebar(QWidget* parent = nullptr);

    // One item per section; repaints.
    void setItems(std::vector<Item> items);
    const std::vector<Item>& items() const { return items_; }
    int selected() const { return selected_; }
    void setSelected(int index);

    // The row under the pointer: a section index, `quitRow`, or none.
    std::optional<int> hover() const { return hover_; }
    // How often the hovered row changed (each change is one repaint).
    int hoverChanges() const { return hoverChanges_; }

    // Section row `index`, and the quit row, in the sidebar's coordinates.
    QRectF rowRect(int index) const;
    QRectF quitRect() const;
    // The row at `point`: a section index, `quitRow`, or none.
    std::optional<int> rowAt(QPointF point) const;

    std::function<void(int)> onSelect;
    std::function<void()> onQuit;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setHover(std::optional<int> hover);
    void drawRow(QPainter& painter, const QRectF& row, const QString& icon, const QString& name,
                 const QColor& color) const;

    std::vector<Item> items_;
    int selected_ = 0;
    std::optional<int> hover_;
    int hoverChanges_ = 0;
    LogoMark* logo_ = nullptr;
};

} // namespace zevrin
