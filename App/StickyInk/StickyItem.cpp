/*
 * Answers geometry questions about a drawing item by visiting the variant once per call, with one
 * lambda for strokes and one for texts. Nothing is cached, so each answer reflects the stroke or
 * text as it stands, including after a move.
 */
#include "StickyInk/StickyItem.h"

#include "Overlay/TextItem.h"

namespace zevrin::StickyItem {
namespace {

// Merges the lambdas' call operators into one overload set, so std::visit picks by the held
// pointer type and an alternative no lambda accepts fails to compile.
template <class... F> struct Overloaded : F...
{
    using F::operator()...;
};
template <class... F> Overloaded(F...) -> Overloaded<F...>;

Point middle(const Rect& r)
{
    // A null rectangle has no middle, so a default Point stands in.
    return r.isNull() ? Point{} : Point{r.midX(), r.midY()};
}

} // namespace

Point centre(const DrawingItem& item)
{
    return std::visit(Overloaded{[](const InkStrokePtr& s) { return middle(s->pointBounds()); },
                                 [](const TextItemPtr& t) { return middle(t->bounds()); }},
                      item);
}

Rect rect(const DrawingItem& item)
{
    return std::visit(Overloaded{[](const InkStrokePtr& s) { return s->renderBounds(); },
                                 [](const TextItemPtr& t) { return t->bounds(); }},
                      item);
}

void moveBy(const DrawingItem& item, double dx, double dy)
{
    // The const reference covers only the pointer: the stroke or text it points to is changed in
    // place.
    std::visit(Overloaded{[&](const InkStrokePtr& s) {
                              s->transform(AffineTransform::translation(dx, dy));
                          },
                          [&](const TextItemPtr& t) {
                              t->origin = t->origin + Point{dx, dy};
                          }},
               item);
}

} // namespace zevrin::StickyItem
