/*
 * Draws the Settings window's section list by hand and turns pointer events into two callbacks,
 * `onSelect` and `onQuit`. Painting and hit-testing share the same rectangles, from `rowRect` and
 * `quitRect`, so a row reacts exactly where it is drawn. Moves and leaves go through `setHover`,
 * which repaints only on a change. A click reports its row but leaves the highlight alone: that
 * moves when the owner calls `setSelected`.
 */
#include "Shell/SettingsSidebar.h"

#include "Foundation/AppVersion.h"
#include "Foundation/Controls/LogoMark.h"
#include "Foundation/Localization/L10n.h"
#include "Platform/Graphics/Icons.h"

#include <QMouseEvent>
#include <QPainter>

namespace zevrin {

namespace {

// Row 0 covers y 96 to 132 and row 1 starts at 136, so the 4 units between rows belong to none. A
// radius of 18, half the row height, gives fully round ends.
constexpr double rowLeft = 14;
constexpr double rowTop = 96;
constexpr double rowPitch = 40;
constexpr double rowHeight = 36;
constexpr double rowRadius = 18;
constexpr double iconSlot = 18;
constexpr double nameOffset = 44;

QString versionLine()
{
    // The number goes in after translation, so each language can place it where its wording needs
    // it.
    return L10n::text(QStringLiteral("Version %@"))
        .replace(QLatin1String("%@"), QString::fromStdString(AppVersion::current()));
}

} // namespace

SettingsSidebar::SettingsSidebar(QWidget* parent) : BrandView(parent)
{
    // Without tracking, move events come only while a button is held, and hovering would show
    // nothing.
    setMouseTracking(true);
    logo_ = new LogoMark(this);
    logo_->setGeometry(26, 46, 30, 23);
}

void SettingsSidebar::setItems(std::vector<Item> items)
{
    items_ = std::move(items);
    update();
}

void SettingsSidebar::setSelected(int index)
{
    selected_ = index;
    update();
}

QRectF SettingsSidebar::rowRect(int index) const
{
    return {rowLeft, rowTop + rowPitch * index, width() - 2 * rowLeft, rowHeight};
}

QRectF SettingsSidebar::quitRect() const
{
    // Measured from the bottom edge: in a sidebar 620 high the row spans 546 to 582.
    return {rowLeft, height() - 74.0, width() - 2 * rowLeft, rowHeight};
}

std::optional<int> SettingsSidebar::rowAt(QPointF point) const
{
    // Section rows are tested first, so a list long enough to reach the quit row would win the
    // click there.
    for (int i = 0; i < int(items_.size()); ++i)
        if (rowRect(i).contains(point))
            return i;
    if (quitRect().contains(point))
        return quitRow;
    return std::nullopt;
}

void SettingsSidebar::setHover(std::optional<int> hover)
{
    if (hover == hover_)
        return;
    hover_ = hover;
    ++hoverChanges_;
    update();
}

void SettingsSidebar::drawRow(QPainter& painter, const QRectF& row, const QString& icon,
                              const QString& name, const QColor& color) const
{
    const double iconSide = Icons::naturalSide(14);
    const QPointF iconCentre(row.x() + 14 + (iconSlot - iconSide) / 2 + iconSide / 2,
                             row.center().y());
    BrandPaint::drawSymbol(painter, icon, iconCentre, 14, QFont::Medium, color);
    const BrandText label{name, systemFont(14, QFont::Medium), color};
    // A sidebar 232 wide has rows of 204, which leaves 204 - 44 - 8 = 152 for the name.
    const double nameX = row.x() + nameOffset;
    label.drawFitted(painter, QPointF(nameX, row.center().y() - label.size().height() / 2),
                     row.right() - nameX - 8, 11);
}

void SettingsSidebar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    BrandText{QStringLiteral("Zevrin"), systemFont(19, QFont::DemiBold), resolve(Brand::ink)}.draw(
        painter, QPointF(64, 44));

    for (int i = 0; i < int(items_.size()); ++i) {
        const QRectF row = rowRect(i);
        QColor color = resolve(Brand::ink2);
        // Selection is tested before hover, so the selected row looks the same under the pointer.
        // An empty `hover_` equals no index.
        if (i == selected_) {
            BrandPaint::fillRounded(painter, row, rowRadius, resolve(Brand::ink));
            color = resolve(Brand::paper);
        } else if (hover_ == i) {
            BrandPaint::fillRounded(painter, row, rowRadius, resolve(Brand::soft));
        }
        drawRow(painter, row, items_[std::size_t(i)].icon, items_[std::size_t(i)].name, color);
    }

    const QRectF quit = quitRect();
    if (hover_ == quitRow)
        BrandPaint::fillRounded(painter, quit, rowRadius, resolve(Brand::soft));
    drawRow(painter, quit, QStringLiteral("power"), L10n::text(QStringLiteral("Quit Zevrin")),
            resolve(Brand::bad));

    BrandText{versionLine(), systemFont(12), resolve(Brand::mute)}.draw(
        painter, QPointF(30, height() - 30.0));
}

void SettingsSidebar::mouseMoveEvent(QMouseEvent* event)
{
    setHover(rowAt(event->position()));
    BrandView::mouseMoveEvent(event);
}

void SettingsSidebar::leaveEvent(QEvent* event)
{
    setHover(std::nullopt);
    BrandView::leaveEvent(event);
}

void SettingsSidebar::mousePressEvent(QMouseEvent* event)
{
    // Rows act on release; a press elsewhere goes on to the window, which it drags.
    if (event->button() == Qt::LeftButton && rowAt(event->position()))
        event->accept();
    else
        event->ignore();
}

void SettingsSidebar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The row under the pointer at release counts, not the one pressed, so sliding off the rows
    // before letting go cancels the click.
    const std::optional<int> row = rowAt(event->position());
    if (!row)
        return;
    if (*row == quitRow) {
        if (onQuit)
            onQuit();
    } else if (onSelect) {
        onSelect(*row);
    }
}

} // namespace zevrin
