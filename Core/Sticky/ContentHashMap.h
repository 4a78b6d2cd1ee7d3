#pragma once
// Small open-addressing tables keyed by 64-bit content hashes, for the per-frame work of sticky
// ink. The frame code builds and clears several thousand entries per captured frame, so the
// tables keep their slots across clear() and never allocate per entry; iteration follows the
// order of first insertion, which makes every "first one wins" rule reproducible.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace zevrin {

template <class V> class ContentHashMap
{
public:
    ContentHashMap() = default;

    // Room for n entries without rehashing.
    void reserve(std::size_t n)
    {
        std::size_t want = 16;
        while (want < 2 * n) {
            want *= 2;
        }
        if (want > keys.size()) {
            rehash(want);
        }
    }

    // Forgets every entry but keeps the slots; costs one step per entry held.
    void clear()
    {
        for (std::uint32_t slot : order) {
            keys[slot] = 0;
        }
        order.clear();
        hasZero = false;
    }

    std::size_t size() const { return order.size() + (hasZero ? 1 : 0); }
    bool empty() const { return size() == 0; }

    const V* find(std::uint64_t key) const
    {
        if (key == 0) {
            return hasZero ? &zeroValue : nullptr;
        }
        if (keys.empty()) {
            return nullptr;
        }
        for (std::size_t slot = home(key);; slot = (slot + 1) & mask()) {
            if (keys[slot] == key) {
                return &values[slot];
            }
            if (keys[slot] == 0) {
                return nullptr;
            }
        }
    }
    V* find(std::uint64_t key) { return const_cast<V*>(std::as_const(*this).find(key)); }

    // The entry for key, created with `initial` when missing; the flag tells whether it was new.
    std::pair<V*, bool> insert(std::uint64_t key, const V& initial)
    {
        if (key == 0) {
            const bool fresh = !hasZero;
            if (fresh) {
                zeroValue = initial;
                hasZero = true;
            }
            return {&zeroValue, fresh};
        }
        if (2 * (order.size() + 1) > keys.size()) {
            rehash(keys.empty() ? 16 : 2 * keys.size());
        }
        std::size_t slot = home(key);
        while (keys[slot] != 0) {
            if (keys[slot] == key) {
                return {&values[slot], false};
            }
            slot = (slot + 1) & mask();
        }
        keys[slot] = key;
        values[slot] = initial;
        order.push_back(static_cast<std::uint32_t>(slot));
        return {&values[slot], true};
    }

    // Calls fn(key, value) for every entry in the order of first insertion (a zero key first).
    template <class F> void forEach(F&& fn) const
    {
        if (hasZero) {
            fn(std::uint64_t{0}, zeroValue);
        }
        for (std::uint32_t slot : order) {
            fn(keys[slot], values[slot]);
        }
    }

    friend bool operator==(const ContentHashMap& a, const ContentHashMap& b)
    {
        if (a.size() != b.size()) {
            return false;
        }
        bool same = true;
        a.forEach([&](std::uint64_t key, const V& value) {
            const V* other = b.find(key);
            same = same && other != nullptr && *other == value;
        });
        return same;
    }

private:
    std::size_t mask() const { return keys.size() - 1; }
    // Multiplicative mixing: cell hashes carry a forced low bit, so the top bits are used.
    std::size_t home(std::uint64_t key) const
    {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> shift);
    }

    void rehash(std::size_t slotCount)
    {
        std::vector<std::uint64_t> oldKeys(slotCount, 0);
        std::vector<V> oldValues(slotCount);
        oldKeys.swap(keys);
        oldValues.swap(values);
        shift = 64;
        for (std::size_t s = slotCount; s > 1; s /= 2) {
            --shift;
        }
        std::vector<std::uint32_t> oldOrder;
        oldOrder.swap(order);
        order.reserve(slotCount / 2);
        for (std::uint32_t slot : oldOrder) {
            std::size_t to = home(oldKeys[slot]);
            while (keys[to] != 0) {
                to = (to + 1) & mask();
            }
            keys[to] = oldKeys[slot];
            values[to] = std::move(oldValues[slot]);
            order.push_back(static_cast<std::uint32_t>(to));
        }
    }

    std::vector<std::uint64_t> keys; // 0 marks a free slot; key 0 itself lives in zeroValue
    std::vector<V> values;
    std::vector<std::uint32_t> order; // occupied slots in insertion order
    unsigned shift = 64;
    bool hasZero = false;
    V zeroValue{};
};

// Maps every non-zero hash of `cells` to its position, or to -1 when it occurs more than once;
// the map is cleared first. This is how a band of cell hashes tells unique content apart.
inline void mapUniquePositions(const std::uint64_t* cells, std::size_t count,
                               ContentHashMap<int>& into)
{
    into.clear();
    into.reserve(count);
    for (std::size_t p = 0; p < count; ++p) {
        if (cells[p] == 0) {
            continue;
        }
        auto [slot, fresh] = into.insert(cells[p], static_cast<int>(p));
        if (!fresh) {
            *slot = -1;
        }
    }
}

// A vote count per candidate (an offset, a packed point) that also keeps the smallest and largest
// "spread" value of its voters. The best candidate is the one with the most votes; among equals
// the candidate that received its first vote earliest wins, so results never depend on how the
// table happens to be laid out.
class VoteTally
{
public:
    struct Entry
    {
        std::int64_t key = 0;
        int votes = 0;
        std::int64_t low = 0;
        std::int64_t high = 0;
    };

    void add(std::int64_t key, std::int64_t spread)
    {
        auto [slot, fresh] = index.insert(static_cast<std::uint64_t>(key), 0);
        if (fresh) {
            *slot = static_cast<std::uint32_t>(entries.size());
            entries.push_back({key, 1, spread, spread});
            return;
        }
        Entry& e = entries[*slot];
        ++e.votes;
        e.low = std::min(e.low, spread);
        e.high = std::max(e.high, spread);
    }

    // Null when nobody voted.
    const Entry* best() const
    {
        const Entry* top = nullptr;
        for (const Entry& e : entries) {
            if (top == nullptr || e.votes > top->votes) {
                top = &e;
            }
        }
        return top;
    }

    int votesFor(std::int64_t key) const
    {
        const std::uint32_t* slot = index.find(static_cast<std::uint64_t>(key));
        return slot == nullptr ? 0 : entries[*slot].votes;
    }

    // Candidates in the order of their first vote.
    const std::vector<Entry>& all() const { return entries; }

private:
    ContentHashMap<std::uint32_t> index;
    std::vector<Entry> entries;
};

} // namespace zevrin
