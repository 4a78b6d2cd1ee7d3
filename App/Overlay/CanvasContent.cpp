/*
 * Keeps a canvas's strokes and texts in two ordered lists and its clip rectangles in a separate
 * table keyed by item identity. Changes to the lists return the union of the bounds they touched,
 * or Rect::null() when nothing changed, while replaceClips() only tells whether the table differs.
 * Clips are independent of the lists: removing or clearing items leaves their clips behind, and an
 * entry is swept once its item has been freed.
 */
#include "Overlay/CanvasContent.h"

#include "Overlay/TextItem.h"

#include <algorithm>

namespace zevrin {

namespace {

// Compares the shared pointers themselves, so two strokes with equal content still count as
// different items.
template <class T>
bool containsItem(const std::vector<std::shared_ptr<T>>& list, const std::shared_ptr<T>& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

Rect CanvasContent::areaOf(const InkStrokePtr& stroke)
{
    return stroke ? stroke->renderBounds() : Rect::null();
}

Rect CanvasContent::areaOf(const TextItemPtr& item)
{
    return item ? item->hitBounds() : Rect::null();
}

Rect CanvasContent::areaOf(const DrawingItem& item)
{
    return std::visit([](const auto& p) { return areaOf(p); }, item);
}

Rect CanvasContent::areaOfAll() const
{
    Rect area = Rect::null();
    for (const InkStrokePtr& s : strokes_)
        area = area.unionWith(areaOf(s));
    for (const TextItemPtr& t : texts_)
        area = area.unionWith(areaOf(t));
    return area;
}

bool CanvasContent::contains(const InkStrokePtr& stroke) const
{
    return containsItem(strokes_, stroke);
}

bool CanvasContent::contains(const TextItemPtr& item) const
{
    return containsItem(texts_, item);
}

Rect CanvasContent::add(const InkStrokePtr& stroke)
{
    // Rejecting null and repeats here keeps each item in the list at most once.
    if (!stroke || contains(stroke))
        return Rect::null();
    strokes_.push_back(stroke);
    return areaOf(stroke);
}

Rect CanvasContent::add(const TextItemPtr& item)
{
    if (!item || contains(item))
        return Rect::null();
    texts_.push_back(item);
    return areaOf(item);
}

Rect CanvasContent::remove(const InkStrokePtr& stroke)
{
    if (!contains(stroke))
        return Rect::null();
    std::erase(strokes_, stroke);
    return areaOf(stroke);
}

Rect CanvasContent::remove(const TextItemPtr& item)
{
    if (!contains(item))
        return Rect::null();
    std::erase(texts_, item);
    return areaOf(item);
}

Rect CanvasContent::removeStrokes(const std::vector<InkStrokePtr>& gone)
{
    Rect area = Rect::null();
    std::erase_if(strokes_, [&](const InkStrokePtr& s) {
        if (!containsItem(gone, s))
            return false;
        area = area.unionWith(areaOf(s));
        return true;
    });
    return area;
}

// With strokes [A1, A2, N], with = [A] and other = [A1, A2], N is in neither list, so the result
// is [A, N].
Rect CanvasContent::replaceStrokes(std::vector<InkStrokePtr> with,
                                   const std::vector<InkStrokePtr>& other)
{
    auto involved = [&](const InkStrokePtr& s) {
        return containsItem(with, s) || containsItem(other, s);
    };
    // The order of everything may change, so everything drawn before and after is touched.
    Rect area = Rect::null();
    std::vector<InkStrokePtr> kept;
    for (const InkStrokePtr& s : strokes_) {
        area = area.unionWith(areaOf(s));
        if (!involved(s))
            kept.push_back(s);
    }
    // The lambda above reads `with` by reference, so the kept strokes have to be collected before
    // this move empties it.
    strokes_ = std::move(with);
    strokes_.insert(strokes_.end(), kept.begin(), kept.end());
    for (const InkStrokePtr& s : strokes_)
        area = area.unionWith(areaOf(s));
    return area;
}

Rect CanvasContent::restore(Snapshot snapshot)
{
    // Measured before the lists are overwritten, so that items which vanish are repainted as well
    // as those which appear.
    const Rect before = areaOfAll();
    strokes_ = std::move(snapshot.strokes);
    texts_ = std::move(snapshot.texts);
    return before.unionWith(areaOfAll());
}

Rect CanvasContent::clear()
{
    const Rect area = areaOfAll();
    strokes_.clear();
    texts_.clear();
    return area;
}

const Rect* CanvasContent::clipOf(const DrawingItem& item) const
{
    // The returned pointer leads into the table and is good only until that entry is erased or the
    // whole table is replaced.
    const auto found = clips_.find(identityOf(item));
    return found == clips_.end() ? nullptr : &found->second;
}

Rect CanvasContent::setClip(const DrawingItem& item, const Rect& clip)
{
    clips_[identityOf(item)] = clip;
    // Freed items' clips go whenever another is set.
    std::erase_if(clips_, [](const auto& entry) { return entry.first.expired(); });
    return areaOf(item);
}

Rect CanvasContent::removeClip(const DrawingItem& item)
{
    return clips_.erase(identityOf(item)) ? areaOf(item) : Rect::null();
}

bool CanvasContent::replaceClips(ItemMap<Rect> clips)
{
    // The keys have no equality of their own; two are the same item when neither orders before the
    // other. This must run before the move below, and tables of different length compare as
    // different.
    const std::owner_less<> less;
    const bool same = std::equal(clips.begin(), clips.end(), clips_.begin(), clips_.end(),
                                 [&](const auto& a, const auto& b) {
                                     return !less(a.first, b.first) && !less(b.first, a.first) &&
                                            a.second == b.second;
                                 });
    clips_ = std::move(clips);
    return !same;
}

} // namespace zevrin
