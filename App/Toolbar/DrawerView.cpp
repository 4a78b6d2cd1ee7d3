/*
 * Stacks the drawer's parts from top to bottom, with a running y that each part advances, and ends
 * by resizing the view to the height reached. Layout stores the frames and painting reads them, so
 * text that changes needs a new layout before it is drawn. Setting the items or relabelling does
 * this by itself, whereas setting the note leaves it to the caller. The view resizes only itself,
 * and the panel around it has to be fitted separately.
 */
#include "Toolbar/DrawerView.h"

#include "Foundation/Localization/L10n.h"
#include "Foundation/Localization/LanguageMenu.h"
#include "Toolbar/LanguageButton.h"
#include "Toolbar/LinkButton.h"
#include "Toolbar/ToolButton.h"

#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zevrin {

namespace {

QFont labelFont()
{
    return systemFont(11.5);
}

QFont titleFont()
{
    return systemFont(13, QFont::DemiBold);
}

} // namespace

DrawerView::DrawerView(QWidget* parent) : BrandView(parent)
{
    // Both controls must exist before relabel() below, which sets their texts and then measures
    // them in layout().
    reset_ = new LinkButton(L10n::text("Reset toolbar"), this);
    language_ = new LanguageButton(this);
    reset_->action = [this] {
        if (onReset)
            onReset();
    };
    language_->action = [this] {
        QMenu* menu = LanguageMenu::build(this);
        // popup() returns at once, so the menu outlives this call and frees itself when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(language_->mapToGlobal(QPoint(0, language_->height() + 4)));
    };
    relabel();
}

double DrawerView::wrappedHeight(const QString& text)
{
    // Uses the same font, width and limits as the drawing code, so the reserved height matches
    // what is painted. Rounding up keeps the last line inside its frame.
    return std::ceil(WrappedText(text, labelFont(), columnWidth, 0, 0, 200).size().height());
}

void DrawerView::setItems(const std::vector<ToolButton*>& items)
{
    // Only buttons that are still children of this view are let go. One that was destroyed reads
    // as null, and one that has already moved to another parent is left alone there.
    for (const QPointer<ToolButton>& old : items_)
        if (old && old->parentWidget() == this &&
            std::find(items.begin(), items.end(), old.data()) == items.end()) {
            old->hide();
            // From here on the button has no parent that would delete it.
            old->setParent(nullptr);
        }
    items_.clear();
    for (ToolButton* button : items) {
        items_.emplace_back(button);
        if (button->parentWidget() != this) {
            button->setParent(this);
            // Qt hides a widget when its parent changes, so it has to be shown again.
            button->show();
        }
    }
    layout();
}

std::vector<ToolButton*> DrawerView::items() const
{
    // Skips buttons destroyed since the last setItems(), so the grid closes up without a gap.
    std::vector<ToolButton*> out;
    for (const QPointer<ToolButton>& b : items_)
        if (b)
            out.push_back(b.data());
    return out;
}

void DrawerView::setNote(std::optional<QString> note)
{
    // Neither lays out nor redraws: call layout() afterwards, or the note has no frame and is not
    // painted.
    note_ = std::move(note);
}

void DrawerView::relabel()
{
    title_ = L10n::text("More tools");
    hint_ = L10n::text(
        "Drag a tool onto the toolbar to keep it in front, or drag a toolbar button here.");
    empty_ = L10n::text("Everything is on the toolbar.\nDrag a button here to tuck it away.");
    reset_->setTitle(L10n::text("Reset toolbar"));
    language_->refreshName();
    layout();
}

void DrawerView::layout()
{
    titleFrame_ = {16, 14, columnWidth, 18};
    const double h1 = wrappedHeight(hint_);
    hintFrame_ = {16, 36, columnWidth, h1};
    double y = 36 + h1 + 10;
    const auto shown = items();
    if (!shown.empty()) {
        emptyFrame_.reset();
        // Cells are 40 apart and buttons 36 wide, so four fill the column exactly: 3 * 40 + 36 =
        // 156. Item 5 (i = 5) lands in column 1 of row 1, at x 56.
        for (std::size_t i = 0; i < shown.size(); ++i)
            shown[i]->setGeometry(int(16 + 40 * (i % 4)), int(y + 40 * double(i / 4)), 36, 36);
        // Adding 3 before dividing rounds up to whole rows: 5 items give 8 / 4 = 2 rows, which
        // advance y by 82.
        y += 40 * double((shown.size() + 3) / 4) + 2;
    } else {
        const double h2 = wrappedHeight(empty_);
        emptyFrame_ = QRectF(16, y + 8, columnWidth, h2);
        y += h2 + 24;
    }
    if (note_) {
        const double h3 = wrappedHeight(*note_);
        noteFrame_ = QRectF(16, y + 4, columnWidth, h3);
        y += h3 + 8;
    } else {
        noteFrame_.reset();
    }
    lineY_ = y + 6;
    double f = lineY_ + 10;
    const QSize link = reset_->sizeHint();
    const double c = link.width();
    const double linkHeight = link.height();
    const double d = language_->sizeHint().width();
    double g = 0;
    // The footer fits on one row if both widths plus 10 stay within the 156 column. Widths of 80
    // and 60 need 150 and share a row; 90 and 60 need 160, so the link goes 28 below the button.
    if (d + c + 10 <= columnWidth) {
        g = std::max(22.0, linkHeight);
        // The button starts 6 left of the column, which its inner padding makes up for. The lower
        // of the two controls is centred in the row, and the link ends at the column's right edge,
        // 16 + 156 = 172.
        language_->setGeometry(QRectF(10, f + (g - 22) / 2, d, 22).toRect());
        reset_->setGeometry(QRectF(172 - c, f + (g - linkHeight) / 2, c, linkHeight).toRect());
    } else {
        language_->setGeometry(QRectF(10, f, std::min(d, 162.0), 22).toRect());
        reset_->setGeometry(QRectF(16, f + 28, std::min(c, columnWidth), linkHeight).toRect());
        g = linkHeight;
        f += 28;
    }
    resize(int(viewWidth), int(std::ceil(f + g + 12)));
    update();
}

void DrawerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    BrandPaint::drawCard(painter, QRectF(rect()), 16, resolve(Brand::paper), resolve(Brand::edge));
    painter.fillRect(QRectF(16, lineY_, viewWidth - 32, 1), resolve(Brand::line));

    BrandText{title_, titleFont(), resolve(Brand::ink)}.drawFitted(painter, titleFrame_.topLeft(),
                                                                   titleFrame_.width(), 11);
    const QColor mute = resolve(Brand::mute);
    WrappedText(hint_, labelFont(), columnWidth, 0, 0, 200)
        .draw(painter, hintFrame_.topLeft(), mute);
    if (emptyFrame_) {
        // Centred line by line.
        const QFont font = labelFont();
        double y = emptyFrame_->top();
        // Each line is measured and centred on its own, and a line that wraps moves the next one
        // down by its full height.
        for (const QString& line : empty_.split(QLatin1Char('\n'))) {
            const WrappedText wrapped(line, font, columnWidth, 0, 0, 200);
            const double w = wrapped.size().width();
            wrapped.draw(painter, QPointF(16 + (columnWidth - w) / 2, y), mute);
            y += wrapped.size().height();
        }
    }
    if (noteFrame_ && note_)
        WrappedText(*note_, labelFont(), columnWidth, 0, 0, 200)
            .draw(painter, noteFrame_->topLeft(), resolve(Brand::good));
}

} // namespace zevrin
