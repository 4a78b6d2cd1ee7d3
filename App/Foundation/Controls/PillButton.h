#pragma once
// The rounded push button: filled with `ink` (primary) or outlined on `paper` (secondary). The
// action runs on a release inside the button that ends a press that began on it.

#include "Foundation/Controls/BrandControls.h"

#include <functional>

namespace zevrin {

class PillButton : public BrandView
{
    Q_OBJECT
public:
    enum class Style { primary, secondary };

    static constexpr double buttonHeight = 34;
    static constexpr double horizontalPadding = 36;

    PillButton(QString title, Style style, std::function<void()> onClick,
               QWidget* parent = nullptr);

    const QString& title() const { return title_; }
    // Shows the new title at the next paint; the owner resizes the button.
    void setTitle(QString title);
    Style style() const { return style_; }
    bool primary() const { return style_ == Style::primary; }

    // The drawn title: 13-point semibold, `paper` on a primary button, `ink` on a secondary one.
    // Its width, rounded up, plus 36 is the button's width.
    BrandText label() const;

    // Run on a click (or an accessibility press) while the button is enabled.
    std::function<void()> action;

    bool isPressed() const { return pressed_; }
    bool isHovered() const { return hovered_; }

    // The accessibility press: runs the action when enabled.
    void press();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString title_;
    Style style_;
    bool pressed_ = false;
    bool hovered_ = false;
};

} // namespace zevrin
