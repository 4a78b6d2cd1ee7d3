#pragma once
// The scrolling card grid of the Recordings window: day headings, one card per recording with
// its picture, running time, a GIF or Edited badge, its name and a line of time, size and
// picture size. It keeps the selection and the card under the pointer, shows round action
// buttons on that card and turns clicks and keys into actions its owner performs.
//
// Card and heading rectangles are computed when the groups or the width change, never while
// painting; painting draws only what meets the dirty rectangle and reads pictures from the
// thumbnail cache, which loads them elsewhere. Keys use Ctrl where the desktop convention of
// other systems has Command.
//
// Main thread only.

#include "Foundation/Controls/BrandControls.h"
#include "Library/Library.h"

#include <QPointer>

#include <optional>
#include <vector>

class QKeyEvent;
class QMenu;

namespace zevrin {

class LibraryThumbs;
class LibraryView;

class LibraryGrid : public BrandView
{
    Q_OBJECT
public:
    static constexpr double margin = 28;
    static constexpr double gap = 20;
    static constexpr double textHeight = 50;
    static constexpr double top = 22;

    struct Card
    {
        Library::Item item;
        QRectF rect;
    };
    struct Header
    {
        QString title;
        QRectF rect;
    };
    struct HoverButton
    {
        QString symbol;
        QString tip;
        QRectF rect;
    };

    explicit LibraryGrid(QWidget* parent = nullptr);

    QPointer<LibraryView> owner;
    LibraryThumbs* thumbs = nullptr;

    // `today` decides which headings name their year.
    void set(std::vector<Library::Group> groups, QDate today);
    void layoutFor(double width);
    void select(const std::optional<QString>& path);
    // The picture area of the card of `path`, or nothing when no card shows it.
    std::optional<QRectF> rect(const QString& path) const;
    static QString dayTitle(const Library::Day& day, QDate today);
    // True when the key is one of the grid's (even with nothing selected).
    bool handleKey(QKeyEvent* event);

    const std::vector<Library::Group>& groups() const { return groups_; }
    const std::vector<Card>& cards() const { return cards_; }
    const std::vector<Header>& headers() const { return headers_; }
    const std::optional<QString>& selected() const { return selected_; }
    const std::optional<QString>& hovered() const { return hovered_; }
    static std::vector<HoverButton> buttons(const Card& card);
    // The picture area of a card: all but the text below it.
    static QRectF thumbnailArea(const QRectF& card);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    const Card* cardAt(QPointF point) const;
    const Card* selectedCard() const;
    void move(int key);
    void drawCard(QPainter& painter, const Card& card);
    void drawBadge(QPainter& painter, const QString& text, QPointF anchor, bool rightBottom);
    void clickCard(const Card& card, QPointF point, int clicks);
    double visibleHeight() const;

    std::vector<Library::Group> groups_;
    QDate today_;
    std::vector<Card> cards_;
    std::vector<Header> headers_;
    std::optional<QString> selected_;
    std::optional<QString> hovered_;
    std::optional<int> hoverButton_;
};

} // namespace zevrin
