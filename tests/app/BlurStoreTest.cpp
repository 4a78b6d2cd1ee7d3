/*
 * Checks that the store's fields start unset and that crop and look can be cleared again, then
 * reads and writes it from two threads at once. There the main thread stores values whose parts
 * depend on each other, and the reader counts copies in which they disagree. The count is judged
 * after the join.
 */
#include "Editor/BlurStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace zevrin;

TEST(BlurStore, StartsEmptyAndHandsBackWhatWasStored)
{
    BlurStore store;
    EXPECT_TRUE(store.value().empty());
    EXPECT_FALSE(store.look());
    EXPECT_FALSE(store.plan());
    EXPECT_FALSE(store.events());
    EXPECT_FALSE(store.crop());

    const std::vector<BlurSegment> spans{{1, 2, {BlurBox::standard}, BlurSegment::Style::pixelate}};
    store.setValue(spans);
    store.setCrop(CropRect{0.1, 0.2, 0.5, 0.6, CropRect::Shape::free});
    store.setLook(VideoLook{});
    EXPECT_EQ(store.value(), spans);
    EXPECT_EQ(store.crop(), (CropRect{0.1, 0.2, 0.5, 0.6, CropRect::Shape::free}));
    EXPECT_TRUE(store.look());

    store.setCrop(std::nullopt);
    store.setLook(std::nullopt);
    EXPECT_FALSE(store.crop());
    EXPECT_FALSE(store.look());
}

// The compositor copies fields out on its own thread while the editor replaces them: every copy
// is one whole value that was stored, never a mix of two.
TEST(BlurStore, SecondThreadReadsWhileTheMainThreadEdits)
{
    BlurStore store;
    constexpr int rounds = 2000;
    std::atomic<bool> done = false;
    std::atomic<int> torn = 0;
    std::atomic<int> reads = 0;

    std::thread reader([&] {
        while (!done.load()) {
            const std::vector<BlurSegment> spans = store.value();
            for (const BlurSegment& span : spans) {
                // Each stored span has as many boxes as its start says, all alike.
                if (span.boxes.size() != size_t(span.start) || span.end != span.start + 1)
                    ++torn;
                for (const BlurBox& box : span.boxes)
                    if (box != span.boxes.front())
                        ++torn;
            }
            // Exact comparison works here because the writer computed the width by the same
            // subtraction.
            if (const auto crop = store.crop(); crop && crop->w != 1 - crop->x)
                ++torn;
            if (const auto events = store.events(); events && events->events.size() != 3)
                ++torn;
            (void)store.plan();
            (void)store.look();
            ++reads;
        }
    });

    for (int i = 0; i < rounds; ++i) {
        // Runs from 0 to 6. At i = 8 it is 1 and f is 0.08, giving three equal spans from 1 to 2
        // with one box each; at 0 the spans have no boxes.
        const double n = i % 7;
        const double f = (i % 50) / 100.0;
        std::vector<BlurSegment> spans;
        for (int s = 0; s <= i % 3; ++s)
            spans.push_back({n, n + 1, std::vector<BlurBox>(size_t(n), BlurBox{f, f, 0.1, 0.1})});
        store.setValue(std::move(spans));
        store.setCrop(CropRect{f, 0, 1 - f, 1});
        RecEvents events;
        events.events.assign(3, RecEvents::Event{"L", f, 1, 1});
        store.setEvents(i % 5 == 0 ? std::nullopt : std::optional(events));
        // Takes the events just stored, which are absent in every fifth round.
        store.setPlan(ZoomPlan({{0, n + 1, 2}}, store.events(), 10));
        store.setLook(i % 2 ? std::optional(VideoLook{}) : std::nullopt);
    }
    // Let the reader look at the final values at least once.
    const int before = reads.load();
    // Two more passes are needed: the one under way may have begun before the last values were
    // stored, but the next starts after them.
    while (reads.load() < before + 2)
        std::this_thread::yield();
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}
