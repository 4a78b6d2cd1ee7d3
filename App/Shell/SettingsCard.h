#pragma once
// One row of the Settings window as a card: a rounded `soft` rectangle (`soft2` under the
// pointer) with the row's icon badge on the left, its title with optional key caps and its
// description in the middle, and its control on the right, all centred vertically. The card's
// height follows its texts: the taller of the text block, the badge (40) and the control,
// plus 30.
//
// A click on the card outside its control flips an enabled switch, as a click on the switch
// does; other controls only react to clicks on themselves.
//
// Main thread only.

#include "Foundation/Controls/BrandControls.h"
#include "Foundation/Controls/PaintedLabel.h"
#include "Shell/SettingsSections.h"

#include <functional>

namespace zevrin {

class IconBadge;
class KeyCaps;

class SettingsCard : public BrandView
{
    Q_OBJECT
public:
    static constexpr double badgeDiameter = 40;
    static constexpr double textLeft = 74;
    static constexpr double margin = 18;
    static constexpr double cornerRadius = 18;
    static constexpr double keyCapsHeight = 22;

    // Called with the button's `closeFirst` before a button row's `run`.
    using Action = std::function<void(bool closeFirst)>;

    SettingsCard(SettingsRow row, double width, Action onAction, QWidget* parent = nullptr);

    const SettingsRow& row() const { return row_; }
    // The switch, button or chip row; none for a note.
    QWidget* control() const { return control_; }
    bool hovered() const { return hovered_; }

    IconBadge* badge() const { return badge_; }
    PaintedLabel* titleLabel() const { return title_; }
    // None when the description is empty.
    PaintedLabel* descriptionLabel() const { return desc_; }
    KeyCaps* keyCaps() const { return keyCaps_; }

    static QFont titleFont();
    static QFont descriptionFont();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* makeControl(const Action& onAction);

    SettingsRow row_;
    QWidget* control_ = nullptr;
    IconBadge* badge_ = nullptr;
    PaintedLabel* title_ = nullptr;
    PaintedLabel* desc_ = nullptr;
    KeyCaps* keyCaps_ = nullptr;
    bool hovered_ = false;
};

} // namespace zevrin
