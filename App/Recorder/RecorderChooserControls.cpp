#include "Recorder/RecorderChooserControls.h"

#include "Foundation/Localization/L10n.h"
#include "Foundation/SystemFont.h"
#include "Platform/Runtime/Log.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace zevrin {

namespace {

QString controlText(const char* key)
{
    return L10n::text(QString::fromUtf8(key));
}

bool holdsPoint(const QRectF& r, QPointF p)
{
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

QString noDeviceText(ChooserDevices::Kind kind)
{
    return kind == ChooserDevices::Kind::camera ? controlText("No camera found.")
                                                : controlText("No microphone found.");
}

} // namespace

// MARK: - TileGroup

TileGroup::TileGroup(std::vector<Item> items, int selected, QWidget* parent)
    : BrandView(parent), items_(std::move(items)),
      selected_(std::clamp(selected, 0, std::max(int(items_.size()) - 1, 0)))
{
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
}

void TileGroup::setSelected(int index)
{
    selected_ = index;
    update();
}

void TileGroup::layoutTiles()
{
    rects_.clear();
    const double n = double(items_.size());
    if (n <= 0)
        return;
    const double w = (width() - (n - 1) * 10) / n;
    for (std::size_t i = 0; i < items_.size(); ++i)
        rects_.emplace_back(double(i) * (w + 10), 0, w, height());
}

std::optional<int> TileGroup::tileAt(QPointF point) const
{
    for (std::size_t i = 0; i < rects_.size(); ++i) {
        if (holdsPoint(rects_[i], point))
            return int(i);
    }
    return std::nullopt;
}

void TileGroup::mouseMoveEvent(QMouseEvent* event)
{
    const std::optional<int> now = tileAt(event->position());
    if (now != hovered_) {
        hovered_ = now;
        update();
    }
}

void TileGroup::leaveEvent(QEvent*)
{
    if (hovered_) {
        hovered_.reset();
        update();
    }
}

void TileGroup::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void TileGroup::mouseReleaseEvent(QMouseEvent* event)
{
    const std::optional<int> tile = tileAt(event->position());
    if (!tile || *tile == selected_)
        return;
    setSelected(*tile);
    if (onChange)
        onChange(*tile);
}

void TileGroup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (std::size_t i = 0; i < rects_.size() && i < items_.size(); ++i) {
        const QRectF& tile = rects_[i];
        const bool isSelected = int(i) == selected_;
        const QColor fill = isSelected                          ? resolve(Brand::ink)
                            : hovered_ == std::optional(int(i)) ? resolve(Brand::soft2)
                                                                : resolve(Brand::soft);
        const QColor text = isSelected ? resolve(Brand::paper) : resolve(Brand::ink);
        BrandPaint::fillRounded(painter, tile.adjusted(0.5, 0.5, -0.5, -0.5), 14, fill);
        BrandPaint::drawSymbol(painter, items_[i].symbol,
                               QPointF(tile.center().x(), tile.top() + 30), 22, QFont::Normal,
                               text);
        const BrandText title =
            BrandText{items_[i].title, systemFont(12.5, QFont::DemiBold), text}.fitted(
                tile.width() - 12, 10);
        title.draw(painter, QPointF(tile.center().x() - title.size().width() / 2, tile.top() + 54));
    }
}

// MARK: - WindowRows

WindowRows::WindowRows(std::vector<PickableWindow> windows, double width, QWidget* parent)
    : BrandView(parent), windows_(std::move(windows))
{
    // Looked up once: themes name application icons after the program.
    for (const PickableWindow& w : windows_)
        icons_.push_back(w.owner.isEmpty() ? QIcon() : QIcon::fromTheme(w.owner.toLower()));
    const double height =
        windows_.empty() ? 48 : double(std::min(int(windows_.size()), visibleRows)) * rowHeight + 8;
    resize(int(width), int(height));
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
}

std::optional<int> WindowRows::row(double y) const
{
    if (y < 4)
        return std::nullopt;
    const int index = top_ + int((y - 4) / rowHeight);
    if (index >= int(windows_.size()) || index >= top_ + visibleRows)
        return std::nullopt;
    return index;
}

void WindowRows::choose(std::optional<std::uint32_t> id)
{
    chosen_.reset();
    if (id) {
        for (std::size_t i = 0; i < windows_.size(); ++i) {
            if (windows_[i].id == *id) {
                chosen_ = int(i);
                break;
            }
        }
    }
    if (chosen_) {
        if (*chosen_ < top_)
            top_ = *chosen_;
        else if (*chosen_ >= top_ + visibleRows)
            top_ = *chosen_ - (visibleRows - 1);
    }
    update();
}

void WindowRows::move(int step)
{
    const int count = int(windows_.size());
    if (count == 0)
        return;
    const int start = chosen_ ? *chosen_ : (step < 1 ? count : -1);
    const int index = std::clamp(start + step, 0, count - 1);
    const PickableWindow window = windows_[std::size_t(index)];
    choose(window.id);
    if (onChoose)
        onChoose(window);
}

void WindowRows::scroll(int rows)
{
    top_ = std::clamp(top_ + rows, 0, std::max(int(windows_.size()) - visibleRows, 0));
    update();
}

void WindowRows::mouseMoveEvent(QMouseEvent* event)
{
    const std::optional<int> now = row(event->position().y());
    if (now != hovered_) {
        hovered_ = now;
        update();
    }
}

void WindowRows::leaveEvent(QEvent*)
{
    if (hovered_) {
        hovered_.reset();
        update();
    }
}

void WindowRows::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void WindowRows::mouseReleaseEvent(QMouseEvent* event)
{
    const std::optional<int> index = row(event->position().y());
    if (!index)
        return;
    const PickableWindow window = windows_[std::size_t(*index)];
    choose(window.id);
    if (onChoose)
        onChoose(window);
}

void WindowRows::wheelEvent(QWheelEvent* event)
{
    const int dy = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->pixelDelta().y();
    if (dy != 0)
        scroll(dy > 0 ? -1 : 1);
    event->accept();
}

void WindowRows::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    BrandPaint::fillRounded(painter, bounds.adjusted(0.5, 0.5, -0.5, -0.5), 12,
                            resolve(Brand::soft));
    if (windows_.empty()) {
        const BrandText empty{controlText("No windows open"), systemFont(12.5),
                              resolve(Brand::mute)};
        empty.drawElided(painter, QPointF(14, (bounds.height() - empty.size().height()) / 2),
                         bounds.width() - 28);
        return;
    }
    const int count = int(windows_.size());
    for (int u = 0; u < std::min(count - top_, visibleRows); ++u) {
        const int w = top_ + u;
        const PickableWindow& window = windows_[std::size_t(w)];
        const QRectF r(4, u * rowHeight + 4, bounds.width() - 8, 38);
        const bool isChosen = chosen_ == std::optional(w);
        if (isChosen)
            BrandPaint::fillRounded(painter, r, 9, resolve(Brand::ink));
        else if (hovered_ == std::optional(w))
            BrandPaint::fillRounded(painter, r, 9, resolve(Brand::soft2));
        const QIcon& icon = icons_[std::size_t(w)];
        if (!icon.isNull())
            icon.paint(&painter, QRect(int(r.left() + 8), int(r.center().y() - 12), 24, 24));
        const BrandText owner{window.owner, systemFont(12.5, QFont::DemiBold),
                              isChosen ? resolve(Brand::paper) : resolve(Brand::ink)};
        const double ownerWidth = std::min(std::ceil(owner.size().width()), ownerMaxWidth);
        const double textTop = r.center().y() - owner.size().height() / 2;
        owner.drawElided(painter, QPointF(r.left() + 40, textTop), ownerWidth);
        if (!window.title.isEmpty() && window.title != window.owner) {
            QColor titleColour = isChosen ? resolve(Brand::paper) : resolve(Brand::mute);
            if (isChosen)
                titleColour.setAlphaF(0.75f);
            const BrandText title{window.title, systemFont(12), titleColour};
            title.drawElided(
                painter,
                QPointF(r.left() + 40 + ownerWidth + 8, r.center().y() - title.size().height() / 2),
                r.width() - 40 - ownerWidth - 16);
        }
    }
    if (count > visibleRows) {
        const double h = bounds.height() - 12;
        const double t = std::max(visibleRows * h / count, 18.0);
        const double thumbTop = top_ * (h - t) / std::max(count - visibleRows, 1) + 6;
        BrandPaint::fillRounded(painter, QRectF(bounds.width() - 6, thumbTop, 3, t), 1.5,
                                resolve(Brand::edge));
    }
}

// MARK: - DeviceLine

DeviceLine::DeviceLine(ChooserDevices& devices, ChooserDevices::Kind kind, double maxWidth,
                       QWidget* parent)
    : BrandView(parent), devices_(devices), kind_(kind), maxWidth_(maxWidth)
{
    resize(10, int(lineHeight));
    setToolTip(kind == ChooserDevices::Kind::camera ? controlText("Change camera")
                                                    : controlText("Change microphone"));
    setAccessibleName(toolTip());
    setCursor(Qt::PointingHandCursor);
    refresh();
}

QString DeviceLine::arrowText() const
{
    return QStringLiteral(" ▾");
}

void DeviceLine::refresh()
{
    const std::optional<ChooserDevices::Device> device = devices_.current(kind_);
    name_ = device ? device->localizedName : noDeviceText(kind_);
    const QFontMetricsF metrics(systemFont(11.5));
    const double w =
        std::min(std::ceil(metrics.horizontalAdvance(name_ + arrowText())) + 1, maxWidth_);
    resize(int(std::ceil(w)), int(lineHeight));
    setAccessibleDescription(name_);
    update();
}

std::vector<DeviceLine::Entry> DeviceLine::menuEntries() const
{
    std::vector<Entry> entries;
    const std::optional<ChooserDevices::Device> chosen = devices_.chosen(kind_);
    entries.push_back({controlText("System default"), std::nullopt, !chosen, true, false});
    entries.push_back({{}, std::nullopt, false, false, true});
    const std::vector<ChooserDevices::Device> all = devices_.all(kind_);
    if (all.empty())
        entries.push_back({noDeviceText(kind_), std::nullopt, false, false, false});
    for (const ChooserDevices::Device& device : all)
        entries.push_back({device.localizedName, device.uniqueID,
                           chosen && chosen->uniqueID == device.uniqueID, true, false});
    return entries;
}

void DeviceLine::pick(const Entry& entry)
{
    if (entry.id == devices_.savedID(kind_))
        return;
    devices_.setSavedID(entry.id, kind_);
    // Device names are the hardware's, not the user's: they may be logged.
    Log::debug(std::string("recorder: ") +
               (kind_ == ChooserDevices::Kind::camera ? "camera" : "microphone") + " set to " +
               (entry.id ? entry.title.toStdString() : std::string("system default")));
    refresh();
    if (onPick)
        onPick();
}

void DeviceLine::enterEvent(QEnterEvent*)
{
    if (!hovered_) {
        hovered_ = true;
        update();
    }
}

void DeviceLine::leaveEvent(QEvent*)
{
    if (hovered_) {
        hovered_ = false;
        update();
    }
}

void DeviceLine::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    refresh();
    QMenu menu(this);
    const std::vector<Entry> entries = menuEntries();
    for (const Entry& entry : entries) {
        if (entry.separator) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(entry.title);
        action->setCheckable(entry.checked);
        action->setChecked(entry.checked);
        action->setEnabled(entry.enabled);
        if (entry.enabled) {
            QPointer<DeviceLine> self(this);
            QObject::connect(action, &QAction::triggered, this, [self, entry] {
                if (self)
                    self->pick(entry);
            });
        }
    }
    leaveEvent(nullptr);
    menu.exec(mapToGlobal(QPoint(-14, height() + 4)));
}

void DeviceLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QColor colour = hovered_ ? resolve(Brand::ink2) : resolve(Brand::mute);
    const QFont font = systemFont(11.5);
    const BrandText arrow{arrowText(), font, colour};
    const BrandText name{name_, font, colour};
    const double a = std::ceil(arrow.size().width());
    const double nameWidth = std::min(std::ceil(name.size().width()), width() - a);
    // Middle truncation keeps both ends of a long device name readable.
    const QString shown =
        QFontMetricsF(font).elidedText(name_, Qt::ElideMiddle, std::max(nameWidth, 0.0));
    BrandText{shown, font, colour}.draw(painter, QPointF(0, 0));
    arrow.draw(painter, QPointF(nameWidth, 0));
}

} // namespace zevrin
