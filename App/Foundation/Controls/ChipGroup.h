#pragma once
// A row of rounded chips of which exactly one is selected. The chips are laid out once, when
// the row is made: each is as wide as its label rounded up plus 26, 30 high, 6 apart.

#include "Foundation/Controls/BrandControls.h"

#include <QStringList>

#include <functional>
#include <vector>

namespace zevrin {

class ChipGroup : public BrandView
{
    Q_OBJECT
public:
    static constexpr double chipHeight = 30;
    static constexpr double chipPadding = 26;
    static constexpr double gap = 6;

    ChipGroup(QStringList options, int selected, QWidget* parent = nullptr);

    const QStringList& options() const { return options_; }
    int selected() const { return selected_; }
    // Shows another chip as selected; never calls `onChange`.
    void setSelected(int index);

    // Called with the chosen index after the user picked another chip.
    std::function<void(int)> onChange;

    // One rectangle per chip, in the row's coordinates.
    const std::vector<QRectF>& rects() const { return rects_; }
    const QFont& font() const { return font_; }

    // The chip whose rectangle holds `point` (far edges excluded), if any.
    int chipAt(QPointF point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QStringList options_;
    int selected_;
    QFont font_;
    std::vector<QRectF> rects_;
};

} // namespace zevrin
