/*
 * Shows a one-line form for a name and passes on what was typed. Return and the button meet in one
 * method that hands over the text untrimmed, and neither that nor Escape closes the panel itself.
 * Field and button are child widgets, while the title and the note are painted by the panel, in
 * space that the layout step sets aside.
 */
#include "Library/RenamePanel.h"

#include "Foundation/Controls/InputBox.h"
#include "Foundation/Controls/PillButton.h"
#include "Foundation/Localization/L10n.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace zevrin {

RenamePanel::RenamePanel(const QString& name, QWidget* parent)
    : BrandView(parent), box_(new InputBox(this)), field_(new QLineEdit(box_)),
      ok_(new PillButton(L10n::text(QStringLiteral("Rename")), PillButton::Style::primary, {},
                         this))
{
    resize(panelWidth, panelHeight);
    field_->setText(name);
    field_->setFrame(false);
    field_->setFont(systemFont(13));
    field_->installEventFilter(this);
    connect(field_, &QLineEdit::textChanged, this, [this] { setNote({}); });
    ok_->action = [self = QPointer(this)] {
        if (self)
            self->done();
    };
    // A hidden widget gets its resize event only when shown, so the layout is also done here to
    // make the frames valid from the start.
    place();
}

void RenamePanel::focus()
{
    // With `this` as context the call is dropped if the panel is destroyed first.
    QTimer::singleShot(0, this, [this] {
        field_->setFocus(Qt::OtherFocusReason);
        field_->selectAll();
    });
}

void RenamePanel::setNote(const QString& note)
{
    // Every text change clears the note, so this check spares a repaint when none is shown.
    if (note_ == note)
        return;
    note_ = note;
    update();
}

void RenamePanel::done()
{
    if (onDone)
        onDone(field_->text());
}

bool RenamePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            done();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            // Escape is consumed even without a callback, so it does not travel on to the field.
            if (onCancel)
                onCancel();
            return true;
        }
    }
    return BrandView::eventFilter(watched, event);
}

void RenamePanel::place()
{
    const double c = width() - 36.0;
    box_->setGeometry(18, 42, int(c), 26);
    field_->setGeometry(8, 1, int(c) - 16, 24);
    // At width 320, `c` is 284. A label 50 wide gives 86, raised to 96, so the button starts at
    // 206 and the note gets 178, ending 10 before it.
    const double b = std::max(std::ceil(ok_->label().size().width()) + 36, 96.0);
    ok_->setGeometry(int(18 + c - b), 82, int(b), 34);
    noteFrame_ = QRectF(18, 91, c - b - 10, 16);
}

void RenamePanel::resizeEvent(QResizeEvent*)
{
    place();
}

void RenamePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), resolve(Brand::paper));
    painter.setPen(resolve(Brand::ink));
    painter.setFont(systemFont(14, QFont::DemiBold));
    painter.drawText(QRectF(18, 16, width() - 36.0, 18), Qt::AlignLeft | Qt::AlignVCenter,
                     L10n::text(QStringLiteral("Rename")));
    if (!note_.isEmpty()) {
        // Eliding keeps a long note from running under the button.
        const BrandText note{note_, systemFont(11.5), resolve(Brand::bad)};
        note.drawElided(painter, noteFrame_.topLeft(), noteFrame_.width());
    }
}

} // namespace zevrin
