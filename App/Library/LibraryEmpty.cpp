/*
 * Fills the place of the grid with a centred column: a film badge, a title, a short text and, for
 * an empty folder, the key caps and a record button. The owner sets `mode` and calls `apply()`,
 * which picks the texts, shows or hides keys and button, and has `place()` compute the frames.
 * Painting draws only the title and text into those stored frames, as the other parts are child
 * widgets. A resize runs `place()` again.
 */
#include "Library/LibraryEmpty.h"

#include "Foundation/Controls/IconBadge.h"
#include "Foundation/Controls/KeyCaps.h"
#include "Foundation/Controls/PillButton.h"
#include "Foundation/Localization/L10n.h"

#include <QPainter>
#include <QPointer>

#include <cmath>

namespace zevrin {

LibraryEmpty::LibraryEmpty(QWidget* parent)
    : BrandView(parent), badge_(new IconBadge(QStringLiteral("film.stack"), 52, this)),
      keys_(new KeyCaps({QStringLiteral("⌃"), QStringLiteral("⌥"), QStringLiteral("R")}, this)),
      button_(new PillButton(L10n::text(QStringLiteral("Record the screen")),
                             PillButton::Style::primary, {}, this))
{
    // `onRecord` is looked up at the click, so the owner may set it after construction; while it
    // is unset, the button does nothing.
    button_->action = [self = QPointer(this)] {
        if (self && self->onRecord)
            self->onRecord();
    };
    apply();
}

void LibraryEmpty::apply()
{
    const bool nothing = mode == Mode::nothing;
    title_ =
        L10n::text(nothing ? QStringLiteral("No recordings yet") : QStringLiteral("Nothing found"));
    body_ = L10n::text(nothing ? QStringLiteral("Your recordings appear here, newest first. Press "
                                                "the keys or the button to record your screen.")
                               : QStringLiteral("No recording has that name. Try fewer words."));
    keys_->setVisible(nothing);
    button_->setVisible(nothing);
    place();
    update();
}

void LibraryEmpty::place()
{
    const double w = width();
    const double h = height();
    const double left = (w - columnWidth) * 0.5;
    // The column starts 130 above the middle but never above 30: a height of 600 gives 170 and
    // puts the button row at 328, while any height below 320 starts at 30.
    double y = std::max(h * 0.5 - 130, 30.0);
    badge_->setGeometry(int(std::round(w * 0.5 - 26)), int(y), 52, 52);
    y += 70;
    titleFrame_ = QRectF(left, y, columnWidth, 24);
    y += 32;
    bodyFrame_ = QRectF(left, y, columnWidth, 40);
    y += 56;
    const QSize caps = keys_->sizeHint();
    const double buttonWidth = std::max(std::ceil(button_->label().size().width()) + 36, 150.0);
    const double row = caps.width() + 16 + buttonWidth;
    const double x = std::round(w * 0.5 - row * 0.5);
    keys_->setGeometry(int(x), int(std::round(y + (38 - caps.height()) * 0.5)), caps.width(),
                       caps.height());
    button_->setGeometry(int(x + caps.width() + 16), int(y), int(buttonWidth), 38);
}

void LibraryEmpty::resizeEvent(QResizeEvent*)
{
    place();
}

void LibraryEmpty::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), resolve(Brand::paper));
    painter.setFont(systemFont(17, QFont::DemiBold));
    painter.setPen(resolve(Brand::ink));
    painter.drawText(titleFrame_, Qt::AlignHCenter | Qt::AlignTop, title_);
    const WrappedText body(body_, systemFont(13), columnWidth);
    body.draw(painter, bodyFrame_, resolve(Brand::mute), Qt::AlignHCenter);
}

} // namespace zevrin
