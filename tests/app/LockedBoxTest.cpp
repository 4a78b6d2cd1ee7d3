/*
 * Checks that a value shared behind a lock is read as an independent copy and that changes made
 * through a callback from several threads are not lost.
 */
#include "Platform/Runtime/LockedBox.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace zevrin;

TEST(LockedBox, HandsOutCopiesAndUpdatesUnderTheLock)
{
    LockedBox<std::vector<int>> box(std::vector<int>{1});
    auto copy = box.get();
    copy.push_back(2);
    EXPECT_EQ(box.get().size(), 1u);

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i)
                box.with([](std::vector<int>& v) { v.push_back(0); });
        });
    for (auto& t : threads)
        t.join();
    // The starting element plus 4 × 1000 pushes; a lost update would lower the count.
    EXPECT_EQ(box.with([](const std::vector<int>& v) { return v.size(); }), 4001u);

    EXPECT_EQ(box.exchange({7}).size(), 4001u);
    box.set({8, 9});
    EXPECT_EQ(box.get(), (std::vector<int>{8, 9}));
}
