/*
 * Lays out, paints and drives the grid of recordings. `set()` stores the day groups and
 * `layoutFor()` turns them into one flat list of cards and headings with fixed rectangles;
 * painting, hit tests and arrow keys all read that list. Selection and hover are kept as paths,
 * not as card pointers, because each layout rebuilds the list. Clicks and keys first find a card,
 * then call the owner, which carries out the action; the grid itself changes no recording.
 */
#include "Library/LibraryGrid.h"

#include "Foundation/Localization/L10n.h"
#include "Library/LibraryThumbs.h"
#include "Library/LibraryView.h"

#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace zevrin {

namespace {

constexpr double gridButtonSide = 30;
const QString infoSeparator = QStringLiteral("  ·  ");

QFont badgeFont()
{
    QFont font = systemFont(11, QFont::DemiBold);
    font.setStyleHint(QFont::Monospace);
    return font;
}

// The long date of the language without its year ("Tuesday, March 3").
QString dateWithoutYear(const QLocale& locale, QDate date)
{
    // Works on the format, not on the finished text, so quoted words next to the year go with it:
    // "dddd, d 'de' MMMM 'de' yyyy" becomes "dddd, d 'de' MMMM". The second pattern serves
    // languages that put the year first and drops what follows it up to the day or month. A year
    // in the middle of a format matches neither pattern and stays.
    QString format = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression trailingYear(
        QStringLiteral("[,.\\s]*(?:'[^']*'\\s*)?y+[.\\s]*$"));
    static const QRegularExpression leadingYear(QStringLiteral("^y+[^dM]*"));
    format.remove(trailingYear);
    format.remove(leadingYear);
    return locale.toString(date, format.trimmed());
}

} // namespace

LibraryGrid::LibraryGrid(QWidget* parent) : BrandView(parent)
{
    setFocusPolicy(Qt::ClickFocus);
    // Without tracking, moves arrive only while a button is held, and the hover buttons would not
    // follow the pointer.
    setMouseTracking(true);
    // Promises Qt that each paint covers its whole area; the fill with `Brand::paper` at the start
    // of `paintEvent` keeps that promise.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QRectF LibraryGrid::thumbnailArea(const QRectF& card)
{
    return QRectF(card.x(), card.y(), card.width(), card.height() - textHeight);
}

double LibraryGrid::visibleHeight() const
{
    // Inside a scroll area the parent is the viewport and the grandparent the area itself.
    // Anywhere else there is no visible height to fill, so the answer is 0.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(
            parentWidget() != nullptr ? parentWidget()->parentWidget() : nullptr))
        return area->viewport()->height();
    return 0;
}

void LibraryGrid::set(std::vector<Library::Group> groups, QDate today)
{
    groups_ = std::move(groups);
    today_ = today;
    // The selection outlives a refresh as long as its path is still listed; a recording that was
    // removed, renamed or filtered out loses it.
    if (selected_) {
        bool listed = false;
        for (const Library::Group& g : groups_)
            for (const Library::Item& item : g.items)
                listed = listed || item.path == *selected_;
        if (!listed) {
            selected_.reset();
            update();
        }
    }
    double width = this->width();
    // Takes the viewport's width rather than its own, which is still that of the previous layout.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(
            parentWidget() != nullptr ? parentWidget()->parentWidget() : nullptr))
        width = area->viewport()->width();
    layoutFor(width);
}

void LibraryGrid::layoutFor(double width)
{
    // Worked through for a width of 1000: 944 is usable, (944 + 20) / 234 gives 4 columns, each
    // card is floor((944 - 60) / 4) = 221 wide, its picture 138 high and the whole card 188. With
    // two or more columns a card is therefore never narrower than 214. The lower bound of 200
    // keeps sizes positive in a very narrow window.
    const double usable = std::max(width - 2 * margin, 200.0);
    const int columns = std::max(1, static_cast<int>((usable + gap) / 234));
    const double cardWidth = std::floor((usable - gap * (columns - 1)) / columns);
    const double thumbHeight = std::round(cardWidth * 10 / 16);
    const double cardHeight = thumbHeight + textHeight;
    // From here on, pointers and references to the old cards are invalid.
    cards_.clear();
    headers_.clear();
    double y = top;
    for (const Library::Group& group : groups_) {
        // With cards 188 high, the first heading sits at 22, its cards start at 52, and the next
        // heading follows a single row at 52 + 188 + 30 = 270.
        headers_.push_back(Header{dayTitle(group.day, today_), QRectF(margin, y, usable, 18)});
        double rowTop = y + 30;
        for (std::size_t i = 0; i < group.items.size(); ++i) {
            const int column = static_cast<int>(i % static_cast<std::size_t>(columns));
            // The first card must not open a new row, although its column is 0 too.
            if (i > 0 && column == 0)
                rowTop += cardHeight + gap;
            cards_.push_back(Card{group.items[i], QRectF(margin + column * (cardWidth + gap),
                                                         rowTop, cardWidth, cardHeight)});
        }
        y = rowTop + cardHeight + 30;
    }
    // The grid is at least as high as the viewport, so a click below a few cards still lands here
    // and clears the selection.
    const double content = groups_.empty() ? top : y;
    resize(static_cast<int>(std::ceil(width)),
           static_cast<int>(std::ceil(std::max(content, visibleHeight()))));
    update();
}

QString LibraryGrid::dayTitle(const Library::Day& day, QDate today)
{
    switch (day.kind) {
    case Library::Day::Kind::today:
        return L10n::text(QStringLiteral("Today"));
    case Library::Day::Kind::yesterday:
        return L10n::text(QStringLiteral("Yesterday"));
    case Library::Day::Kind::date:
        break;
    }
    const QLocale locale = L10n::locale();
    // `today` is the day handed to `set()`, not the clock. Early in January a recording from late
    // December therefore shows its year.
    if (day.date.year() == today.year())
        return dateWithoutYear(locale, day.date);
    return locale.toString(day.date, QLocale::LongFormat);
}

void LibraryGrid::select(const std::optional<QString>& path)
{
    // The path is stored even when no card shows it; then there is simply nothing to scroll to.
    selected_ = path;
    update();
    if (!path)
        return;
    const std::optional<QRectF> area = rect(*path);
    auto* scroll = qobject_cast<QScrollArea*>(
        parentWidget() != nullptr ? parentWidget()->parentWidget() : nullptr);
    if (!area || scroll == nullptr || scroll->viewport()->height() <= 0 || window() == nullptr)
        return;
    for (const Card& card : cards_)
        if (card.item.path == *path) {
            // Scrolls for the whole card with its text and 16 more above and below, not just for
            // the picture `rect()` returns. `ensureVisible` takes a point and margins, so the
            // centre is passed with half the height: a card of 188 gives 220 and a margin of 110.
            const QRectF r = card.rect.adjusted(0, -16, 0, 16);
            scroll->ensureVisible(int(r.center().x()), int(r.center().y()), 0,
                                  int(std::ceil(r.height() / 2)));
            break;
        }
}

std::optional<QRectF> LibraryGrid::rect(const QString& path) const
{
    for (const Card& card : cards_)
        if (card.item.path == path)
            return thumbnailArea(card.rect);
    return std::nullopt;
}

const LibraryGrid::Card* LibraryGrid::cardAt(QPointF point) const
{
    // Null in the gaps between cards and on headings. The pointer leads into `cards_` and holds
    // only until the next layout.
    for (const Card& card : cards_)
        if (card.rect.contains(point))
            return &card;
    return nullptr;
}

const LibraryGrid::Card* LibraryGrid::selectedCard() const
{
    if (!selected_)
        return nullptr;
    for (const Card& card : cards_)
        if (card.item.path == *selected_)
            return &card;
    return nullptr;
}

std::vector<LibraryGrid::HoverButton> LibraryGrid::buttons(const Card& card)
{
    const QRectF t = thumbnailArea(card.rect);
    std::vector<HoverButton> out;
    // A GIF has no Edit button, so the same index can mean different buttons on different cards.
    // `hoverButton_` is only meaningful together with the hovered card, and clicks go by the
    // symbol instead.
    if (!card.item.isGif())
        out.push_back({QStringLiteral("scissors"), L10n::text(QStringLiteral("Edit")), {}});
    out.push_back({QStringLiteral("doc.on.doc"), L10n::text(QStringLiteral("Copy")), {}});
    out.push_back({QStringLiteral("ellipsis"), L10n::text(QStringLiteral("More")), {}});
    // Placed from the right, 36 apart, so More keeps its place with or without Edit. For a picture
    // ending at x = 249 the buttons start at 137, 173 and 209, and the last one ends 10 before the
    // edge.
    const double right = t.right() - 10;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double fromRight = static_cast<double>(out.size() - 1 - i) * 36;
        out[i].rect = QRectF(right - fromRight - gridButtonSide, t.top() + 10, gridButtonSide,
                             gridButtonSide);
    }
    return out;
}

void LibraryGrid::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF dirty = event->rect();
    painter.fillRect(dirty, resolve(Brand::paper));
    painter.setFont(systemFont(13, QFont::DemiBold));
    painter.setPen(resolve(Brand::ink2));
    for (const Header& header : headers_)
        if (header.rect.intersects(dirty))
            painter.drawText(header.rect, Qt::AlignLeft | Qt::AlignVCenter, header.title);
    if (thumbs != nullptr) {
        // The cards on screen are asked for first, then those nearest to the screen as far as
        // the cache has room, so it loads what the person sees and what a short scroll shows
        // next, and keeps both.
        thumbs->newPass();
        // The visible region, not the dirty rectangle: a repaint of one card after a hover must
        // still ask for all cards on screen in this pass.
        const QRectF shown = visibleRegion().boundingRect();
        std::vector<const Card*> near;
        std::size_t asked = 0;
        for (const Card& card : cards_) {
            if (card.rect.intersects(shown)) {
                thumbs->info(card.item);
                ++asked;
            } else if (std::abs(card.rect.center().y() - shown.center().y()) < 2 * shown.height()) {
                near.push_back(&card);
            }
        }
        // Cards of one row are equally far away; the stable sort keeps them in left-to-right
        // order.
        std::stable_sort(near.begin(), near.end(), [&](const Card* a, const Card* b) {
            return std::abs(a->rect.center().y() - shown.center().y()) <
                   std::abs(b->rect.center().y() - shown.center().y());
        });
        for (const Card* card : near) {
            // `asked` already includes the cards on screen, so they use up the room first. They
            // are asked for even when they exceed it; only the near ones are held back.
            if (asked >= thumbs->room())
                break;
            thumbs->info(card->item);
            ++asked;
        }
    }
    // The selection ring lies 3 outside the picture and is 2 thick, so a card can need drawing
    // when only the strip of 4 around it is dirty.
    for (const Card& card : cards_)
        if (card.rect.adjusted(-4, -4, 4, 4).intersects(dirty))
            drawCard(painter, card);
}

void LibraryGrid::drawBadge(QPainter& painter, const QString& text, QPointF anchor,
                            bool rightBottom)
{
    const QFont font = badgeFont();
    const double textWidth = std::ceil(QFontMetricsF(font).horizontalAdvance(text));
    const double w = textWidth + 14;
    // `anchor` is the pill's bottom right corner in the dark form and its top left corner in the
    // light one, so a longer text grows away from the edge it is tied to.
    const QRectF pill = rightBottom ? QRectF(anchor.x() - w, anchor.y() - 20, w, 20)
                                    : QRectF(anchor.x(), anchor.y(), w, 20);
    if (rightBottom) {
        BrandPaint::fillRounded(painter, pill, 10, QColor::fromRgbF(0.04f, 0.04f, 0.04f, 0.78f));
        painter.setPen(Qt::white);
    } else {
        BrandPaint::fillRounded(painter, pill, 10, QColor::fromRgbF(1, 1, 1, 0.92f));
        painter.setPen(QColor::fromRgbF(0.04f, 0.04f, 0.04f));
    }
    painter.setFont(font);
    painter.drawText(QRectF(pill.x() + 7, pill.y(), textWidth + 1, pill.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text);
}

void LibraryGrid::drawCard(QPainter& painter, const Card& card)
{
    const QRectF t = thumbnailArea(card.rect);
    const bool isHovered = hovered_ && *hovered_ == card.item.path;
    const bool isSelected = selected_ && *selected_ == card.item.path;
    const std::optional<LibraryThumbs::Info> facts =
        thumbs != nullptr ? thumbs->info(card.item) : std::nullopt;
    BrandPaint::fillRounded(painter, t, 10, resolve(Brand::soft));
    if (facts && !facts->image.isNull()) {
        const QImage& image = facts->image;
        QPainterPath clip;
        clip.addRoundedRect(t, 10, 10);
        painter.save();
        painter.setClipPath(clip, Qt::IntersectClip);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The larger factor fills the picture area and lets the clip cut the rest. A 1920 × 1080
        // image in 221 × 138 is scaled by 138 / 1080 to about 245 × 138 and loses some 12 on each
        // side. The lower bounds of 1 prevent a division by zero.
        const double scale = std::max(t.width() / std::max(image.width(), 1),
                                      t.height() / std::max(image.height(), 1));
        const QSizeF drawn(image.width() * scale, image.height() * scale);
        painter.drawImage(QRectF(t.center().x() - drawn.width() / 2,
                                 t.center().y() - drawn.height() / 2, drawn.width(),
                                 drawn.height()),
                          image);
        if (isHovered)
            painter.fillRect(t, QColor::fromRgbF(0, 0, 0, 0.06f));
        // Ends the rounded clip before the selection ring, which lies outside it and would
        // otherwise be cut off.
        painter.restore();
    } else {
        BrandPaint::drawSymbol(painter,
                               card.item.isGif() ? QStringLiteral("photo") : QStringLiteral("film"),
                               t.center(), 22, QFont::Normal, resolve(Brand::edge));
    }
    BrandPaint::strokeRounded(painter, t.adjusted(0.5, 0.5, -0.5, -0.5), 10, resolve(Brand::line));
    if (isSelected)
        BrandPaint::strokeRounded(painter, t.adjusted(-3, -3, 3, 3), 13, resolve(Brand::ink), 2);
    if (facts && facts->seconds > 0)
        drawBadge(painter, Library::length(facts->seconds), QPointF(t.right() - 8, t.bottom() - 8),
                  true);
    // Both badges use the same corner, so a GIF whose name also marks it as edited shows only GIF.
    if (card.item.isGif())
        drawBadge(painter, QStringLiteral("GIF"), QPointF(t.left() + 8, t.top() + 8), false);
    else if (card.item.isEdited())
        drawBadge(painter, L10n::text(QStringLiteral("Edited")), QPointF(t.left() + 8, t.top() + 8),
                  false);
    if (isHovered) {
        const std::vector<HoverButton> list = buttons(card);
        for (std::size_t i = 0; i < list.size(); ++i) {
            const bool on = hoverButton_ && *hoverButton_ == static_cast<int>(i);
            const QRectF& r = list[i].rect;
            painter.setBrush(resolve(on ? Brand::ink : Brand::paper));
            painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.12f), 1));
            painter.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
            BrandPaint::drawSymbol(painter, list[i].symbol, r.center(), 12, QFont::DemiBold,
                                   resolve(on ? Brand::paper : Brand::ink));
        }
    }
    const double textWidth = card.rect.width() - 4;
    QFont nameFont = systemFont(13, QFont::Medium);
    painter.setFont(nameFont);
    painter.setPen(resolve(Brand::ink));
    painter.drawText(
        QRectF(card.rect.x() + 2, t.bottom() + 10, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(nameFont).elidedText(card.item.name(), Qt::ElideMiddle, textWidth));
    const QLocale locale = L10n::locale();
    QString info = locale.toString(card.item.date.toLocalTime().time(), QLocale::ShortFormat) +
                   infoSeparator + Library::size(card.item.bytes);
    // The picture size joins the line once the cache has the facts; until then it ends with the
    // file size. Eliding in the middle keeps the time at the start and the end of the line
    // readable.
    if (facts && facts->size.width() > 0)
        info += infoSeparator + QString::number(static_cast<long long>(facts->size.width())) +
                QStringLiteral(" × ") +
                QString::number(static_cast<long long>(facts->size.height()));
    QFont infoFont = systemFont(11.5);
    infoFont.setStyleHint(QFont::Monospace);
    painter.setFont(infoFont);
    painter.setPen(resolve(Brand::mute));
    painter.drawText(QRectF(card.rect.x() + 2, t.bottom() + 29, textWidth, 16),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(infoFont).elidedText(info, Qt::ElideMiddle, textWidth));
}

void LibraryGrid::mouseMoveEvent(QMouseEvent* event)
{
    const Card* card = cardAt(event->position());
    std::optional<QString> nowHovered;
    std::optional<int> nowButton;
    QString tip;
    if (card != nullptr) {
        nowHovered = card->item.path;
        const std::vector<HoverButton> list = buttons(*card);
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].rect.contains(event->position())) {
                nowButton = static_cast<int>(i);
                tip = list[i].tip;
                break;
            }
    }
    // The old path is needed for its repaint, so the new state is stored afterwards. `update()`
    // only schedules, and the paint that follows already sees the new values.
    if (nowHovered != hovered_ || nowButton != hoverButton_) {
        // Only the card the pointer left and the one it entered change.
        for (const std::optional<QString>& path : {hovered_, nowHovered})
            if (path)
                if (const std::optional<QRectF> area = rect(*path))
                    update(area->adjusted(-4, -4, 4, 4 + textHeight).toAlignedRect());
        hovered_ = nowHovered;
        hoverButton_ = nowButton;
    }
    setToolTip(tip);
}

void LibraryGrid::leaveEvent(QEvent*)
{
    if (hovered_ || hoverButton_) {
        hovered_.reset();
        hoverButton_.reset();
        update();
    }
}

void LibraryGrid::clickCard(const Card& card, QPointF point, int clicks)
{
    LibraryView* view = owner;
    if (view == nullptr) {
        selected_.reset();
        update();
        return;
    }
    selected_ = card.item.path;
    update();
    // A copy, because `card` lies in `cards_`: if an owner call leads to a new `set()`, the item
    // stays valid.
    const Library::Item item = card.item;
    const std::vector<HoverButton> list = buttons(card);
    // Buttons are tested before the click count, so a double click on a button never opens the
    // recording.
    for (const HoverButton& button : list) {
        if (!button.rect.contains(point))
            continue;
        if (button.symbol == QLatin1String("scissors"))
            view->edit(item);
        else if (button.symbol == QLatin1String("doc.on.doc"))
            view->copy(item);
        else if (QMenu* menu = view->menu(item))
            menu->popup(
                mapToGlobal(QPointF(button.rect.left(), button.rect.bottom() + 4)).toPoint());
        return;
    }
    if (clicks == 2)
        view->open(item);
}

void LibraryGrid::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    const Card* card = cardAt(event->position());
    // Unlike a left press, a right press on empty space leaves the selection alone.
    if (event->button() == Qt::RightButton) {
        // The context menu event follows.
        if (card != nullptr) {
            selected_ = card->item.path;
            update();
        }
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (card == nullptr) {
        selected_.reset();
        update();
        return;
    }
    clickCard(*card, event->position(), 1);
}

void LibraryGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Qt delivers a normal press before the double click, so the card is already selected, and on
    // empty space the selection is already cleared.
    if (const Card* card = cardAt(event->position()))
        clickCard(*card, event->position(), 2);
}

void LibraryGrid::contextMenuEvent(QContextMenuEvent* event)
{
    const Card* card = cardAt(event->pos());
    if (card == nullptr || owner == nullptr)
        return;
    // Selected here as well, since a context menu event can also come from the keyboard, without a
    // right press before it.
    selected_ = card->item.path;
    update();
    if (QMenu* menu = owner->menu(card->item))
        menu->popup(event->globalPos());
}

void LibraryGrid::keyPressEvent(QKeyEvent* event)
{
    if (!handleKey(event))
        BrandView::keyPressEvent(event);
}

bool LibraryGrid::handleKey(QKeyEvent* event)
{
    LibraryView* view = owner;
    if (view == nullptr)
        return false;
    // Keypad keys carry a modifier of their own; without removing it, the keypad's Enter would not
    // count as unmodified. The comparisons are exact, so Ctrl+Shift+D is not taken for Ctrl+D.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool none = mods == Qt::NoModifier;
    const bool ctrl = mods == Qt::ControlModifier;
    const int key = event->key();
    const Card* card = selectedCard();
    // Copied for the same reason as in `clickCard`: the owner's action may replace the cards.
    const std::optional<Library::Item> item =
        card != nullptr ? std::optional(card->item) : std::nullopt;
    if (ctrl) {
        switch (key) {
        case Qt::Key_D:
            if (item)
                view->duplicate(*item);
            return true;
        case Qt::Key_C:
            if (item)
                view->copy(*item);
            return true;
        case Qt::Key_O:
            if (item)
                view->open(*item);
            return true;
        case Qt::Key_Backspace:
            if (item)
                view->trashLater(*item);
            return true;
        default:
            return false;
        }
    }
    if (!none)
        return false;
    switch (key) {
    case Qt::Key_E:
        if (item)
            view->edit(*item);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (item)
            if (const std::optional<QRectF> area = rect(item->path))
                view->askRename(*item, *area);
        return true;
    case Qt::Key_Space:
        if (item)
            view->open(*item);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        move(key);
        return true;
    default:
        return false;
    }
}

void LibraryGrid::move(int key)
{
    if (cards_.empty())
        return;
    const Card* current = selectedCard();
    // With nothing selected, any arrow key starts at the first card.
    if (current == nullptr) {
        select(cards_.front().item.path);
        return;
    }
    // `current` points into `cards_`, so the difference is its index. Left and Right walk this
    // flat list, cross from one day to the next and stop at both ends.
    const auto j = static_cast<std::size_t>(current - cards_.data());
    const std::size_t n = cards_.size();
    std::size_t target = j;
    if (key == Qt::Key_Right)
        target = std::min(j + 1, n - 1);
    else if (key == Qt::Key_Left)
        target = j > 0 ? j - 1 : 0;
    else {
        // First finds the nearest row above or below, in whichever day group it lies; the
        // tolerance of 1 keeps the current row out. Without such a row, `target` stays on the
        // current card.
        const double from = current->rect.top();
        const bool down = key == Qt::Key_Down;
        std::optional<double> row;
        for (const Card& c : cards_) {
            const double t = c.rect.top();
            if (down ? t > from + 1 : t < from - 1)
                if (!row || (down ? t < *row : t > *row))
                    row = t;
        }
        if (row) {
            const double centre = current->rect.center().x();
            double best = std::numeric_limits<double>::infinity();
            for (std::size_t i = 0; i < n; ++i) {
                // An exact comparison is enough, as cards of one row share the same top and `row`
                // was copied from one of them.
                if (cards_[i].rect.top() != *row)
                    continue;
                // The card closest to the current column wins. From the fourth card of a full row,
                // Down into a row of two selects the second.
                const double distance = std::abs(cards_[i].rect.center().x() - centre);
                if (distance < best) {
                    best = distance;
                    target = i;
                }
            }
        }
    }
    select(cards_[target].item.path);
}

} // namespace zevrin
