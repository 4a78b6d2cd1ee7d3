/*
 * Converts points and rectangles between Qt's global coordinates and bottom-left ones with two
 * numbers, the primary screen's left and bottom edges, which the constructor takes from the first
 * rectangle. Both directions use the same pair, so a point converted there and back returns to its
 * place. The static frame helpers build a new value through current() at each call, so they follow
 * a changed screen arrangement.
 */
#include "Platform/Graphics/ScreenSpace.h"

#include <QGuiApplication>
#include <QScreen>

namespace zevrin {

ScreenSpace::ScreenSpace(std::vector<QRectF> screens) : screens_(std::move(screens))
{
    if (!screens_.empty()) {
        primaryLeft_ = screens_.front().left();
        primaryBottom_ = screens_.front().top() + screens_.front().height();
    }
}

ScreenSpace ScreenSpace::current()
{
    std::vector<QRectF> geometries;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        geometries.emplace_back(primary->geometry());
    for (QScreen* s : QGuiApplication::screens()) {
        // The primary is already in front; a second entry would shift the indices that screenAt()
        // returns.
        if (s != primary)
            geometries.emplace_back(s->geometry());
    }
    return ScreenSpace(std::move(geometries));
}

Point ScreenSpace::fromQt(QPointF p) const
{
    return {p.x() - primaryLeft_, primaryBottom_ - p.y()};
}

QPointF ScreenSpace::toQt(Point p) const
{
    return {p.x + primaryLeft_, primaryBottom_ - p.y};
}

Rect ScreenSpace::fromQt(const QRectF& r) const
{
    const QRectF n = r.normalized();
    // The lower edge in Qt becomes the origin here: with a primary screen 1080 high at Qt's
    // origin, top 100 and height 200 give y = 1080 - 300 = 780.
    return Rect(n.left() - primaryLeft_, primaryBottom_ - (n.top() + n.height()), n.width(),
                n.height());
}

QRectF ScreenSpace::toQt(const Rect& r) const
{
    if (r.isNull())
        return {};
    const Rect s = r.standardized();
    return {s.minX() + primaryLeft_, primaryBottom_ - s.maxY(), s.width(), s.height()};
}

std::vector<Rect> ScreenSpace::frames() const
{
    std::vector<Rect> out;
    out.reserve(screens_.size());
    for (const QRectF& s : screens_)
        out.push_back(fromQt(s));
    return out;
}

std::optional<std::size_t> ScreenSpace::screenAt(Point p) const
{
    const auto all = frames();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].contains(p))
            return i;
    }
    return std::nullopt;
}

Rect ScreenSpace::frame(const QScreen* screen)
{
    return screen ? current().fromQt(QRectF(screen->geometry())) : Rect::null();
}

Rect ScreenSpace::visibleFrame(const QScreen* screen)
{
    return screen ? current().fromQt(QRectF(screen->availableGeometry())) : Rect::null();
}

} // namespace zevrin
