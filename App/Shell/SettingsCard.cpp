/*
 * Lays out one settings row as a card of the given width and connects its control to the row's
 * closures. The constructor does all the measuring: it makes the control first, because its width
 * decides how much room the texts get, then measures the texts, derives the card's height and
 * places the children. The event handlers do no layout, so a changed text or width needs a new
 * card. They only keep the hover colour and pass clicks on to a switch.
 */
#include "Shell/SettingsCard.h"

#include "Foundation/Controls/BrandSwitch.h"
#include "Foundation/Controls/ChipGroup.h"
#include "Foundation/Controls/IconBadge.h"
#include "Foundation/Controls/KeyCaps.h"
#include "Foundation/Controls/PaintedLabel.h"
#include "Foundation/Controls/PillButton.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zevrin {

namespace {

// The longest a title or a description may grow before it is cut with an ellipsis.
constexpr double titleMaxHeight = 200;
constexpr double descriptionMaxHeight = 400;
constexpr double titleToDescription = 3;
constexpr double controlGap = 18;
constexpr double keyCapsGap = 10;
constexpr double keyCapsOffset = 8;
// Top and bottom together, so 15 on either side of the tallest part.
constexpr double verticalPadding = 30;

// Rounds to the nearest pixel, halves away from zero: 15.5 becomes 16.
int px(double value)
{
    return static_cast<int>(std::lround(value));
}

} // namespace

// --- SettingsCard -------------------------------------------------------------------------------

QFont SettingsCard::titleFont()
{
    return systemFont(15.5, QFont::DemiBold);
}

QFont SettingsCard::descriptionFont()
{
    return systemFont(13.5);
}

SettingsCard::SettingsCard(SettingsRow row, double width, Action onAction, QWidget* parent)
    : BrandView(parent), row_(std::move(row))
{
    badge_ = new IconBadge(row_.icon, badgeDiameter, this);

    control_ = makeControl(onAction);
    // A note has no control. The default QSize is -1 by -1, so its height loses the max below, and
    // its width is not used.
    const QSize controlSize = control_ != nullptr ? control_->sizeHint() : QSize();
    const double controlSpace = control_ != nullptr ? controlSize.width() + controlGap : 0;

    title_ = new PaintedLabel(QString(), titleFont(), Brand::ink, PaintedLabel::Lines::wrap, this);
    title_->setText(row_.title);
    double keySpace = 0;
    if (!row_.keys.isEmpty()) {
        keyCaps_ = new KeyCaps(row_.keys, this);
        keySpace = keyCaps_->sizeHint().width() + keyCapsGap;
    }

    // For a card 600 wide with a control 50 wide, the text column is 600 - 74 - 18 - 68 = 440. Key
    // caps take their space from the title alone; the description keeps the full column.
    const double textWidth = width - textLeft - margin - controlSpace;
    const double titleRoom = std::max(0.0, textWidth - keySpace);
    const WrappedText titleText(row_.title, titleFont(), titleRoom, 0, 0, titleMaxHeight);
    const double tw = titleText.size().width();
    const double th = std::ceil(titleText.size().height());

    double dh = 0;
    if (!row_.desc.isEmpty()) {
        const WrappedText descText(row_.desc, descriptionFont(), std::max(0.0, textWidth), 0, 0,
                                   descriptionMaxHeight);
        dh = std::ceil(descText.size().height());
    }

    const double textHeight = row_.desc.isEmpty() ? th : th + titleToDescription + dh;
    // With a title 20 high, a description 18 high and a lower control, the text block is 20 + 3 +
    // 18 = 41, just above the badge's 40, so the card is 71 high.
    const double height =
        std::max({textHeight, badgeDiameter, double(controlSize.height())}) + verticalPadding;
    resize(px(width), px(height));

    badge_->setGeometry(px(margin), px((height - badgeDiameter) / 2), px(badgeDiameter),
                        px(badgeDiameter));

    const double titleY = std::round((height - textHeight) / 2);
    // Four pixels of slack over the measured width, capped at the room the title was measured in.
    // Even at the cap the key caps fit: they start 8 after the title, and 10 was reserved besides
    // their width.
    const double titleWidth = std::min(std::ceil(tw) + 4, titleRoom);
    title_->setGeometry(px(textLeft), px(titleY), px(titleWidth), px(th));

    if (keyCaps_ != nullptr)
        keyCaps_->setGeometry(px(textLeft + titleWidth + keyCapsOffset),
                              px(titleY + (th - keyCapsHeight) / 2), keyCaps_->sizeHint().width(),
                              px(keyCapsHeight));

    if (!row_.desc.isEmpty()) {
        desc_ = new PaintedLabel(QString(), descriptionFont(), Brand::mute,
                                 PaintedLabel::Lines::wrap, this);
        desc_->setText(row_.desc);
        desc_->setGeometry(px(textLeft), px(titleY + th + titleToDescription),
                           px(std::max(0.0, textWidth)), px(dh));
    }

    if (control_ != nullptr)
        control_->setGeometry(px(width - margin - controlSize.width()),
                              px((height - controlSize.height()) / 2), controlSize.width(),
                              controlSize.height());
}

QWidget* SettingsCard::makeControl(const Action& onAction)
{
    if (auto* toggle = std::get_if<SettingsRow::Toggle>(&row_.control)) {
        // Getters and setters may be empty: a switch without a getter starts off, and a chip row
        // without one starts at index 0.
        auto* control = new BrandSwitch(toggle->get ? toggle->get() : false, this);
        control->setAccessibleName(row_.title);
        control->onChange = [set = toggle->set](bool on) {
            if (set)
                set(on);
        };
        return control;
    }
    if (auto* button = std::get_if<SettingsRow::Button>(&row_.control)) {
        const auto style =
            button->primary ? PillButton::Style::primary : PillButton::Style::secondary;
        // The closure holds its own copies of the action, the flag and `run`, so it does not reach
        // back into `row_`.
        auto* control = new PillButton(
            button->title, style,
            [onAction, closeFirst = button->closeFirst, run = button->run] {
                if (onAction)
                    onAction(closeFirst);
                if (run)
                    run();
            },
            this);
        control->setAccessibleName(button->title);
        return control;
    }
    if (auto* chips = std::get_if<SettingsRow::Chips>(&row_.control)) {
        auto* control = new ChipGroup(chips->labels, chips->get ? chips->get() : 0, this);
        control->setAccessibleName(row_.title);
        control->onChange = [set = chips->set](int index) {
            if (set)
                set(index);
        };
        return control;
    }
    // A row of another kind, such as a note, gets no control, and its texts get the room.
    return nullptr;
}

void SettingsCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    BrandPaint::fillRounded(painter, QRectF(rect()), cornerRadius,
                            resolve(hovered_ ? Brand::soft2 : Brand::soft));
}

void SettingsCard::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    BrandView::enterEvent(event);
}

void SettingsCard::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    BrandView::leaveEvent(event);
}

void SettingsCard::mousePressEvent(QMouseEvent* event)
{
    // Accepted so that the release comes here; the window is not dragged from a card.
    event->accept();
}

void SettingsCard::mouseReleaseEvent(QMouseEvent* event)
{
    // The press was accepted, so the release arrives even when the pointer has left the card;
    // letting go outside does nothing.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // A click anywhere on a switch's card is a click on the switch.
    if (auto* toggle = qobject_cast<BrandSwitch*>(control_); toggle && toggle->isEnabled())
        toggle->press();
}

} // namespace zevrin
