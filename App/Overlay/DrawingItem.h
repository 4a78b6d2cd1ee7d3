#pragma once
// A stroke or a text on a canvas, and tables keyed by an item's identity.
//
// Items are found by identity, never by content. A table keyed by a raw address would confuse
// a freed item with a new one that the allocator puts at the same place, so tables are keyed by
// the item's control block instead (std::owner_less on weak pointers): a record of a freed item
// never matches anything again and can be pruned once its key has expired.
//
// Qt-free: a text item is only named here, so that the canvas content stays plain C++.

#include "Core/Ink/InkStroke.h"

#include <map>
#include <memory>
#include <variant>

namespace zevrin {

class TextItem;
using TextItemPtr = std::shared_ptr<TextItem>;

using DrawingItem = std::variant<InkStrokePtr, TextItemPtr>;

using ItemIdentity = std::weak_ptr<const void>;

template <class Value> using ItemMap = std::map<ItemIdentity, Value, std::owner_less<>>;

inline ItemIdentity identityOf(const DrawingItem& item)
{
    return std::visit([](const auto& p) { return ItemIdentity(p); }, item);
}

} // namespace zevrin
