/*
 * Pins OrderedParallelFor<T>(count, threads, window, work, consume). Work fills a T for each index
 * on worker threads, and consume receives the results strictly in index order. The result is true
 * when consume accepted every item and false once it returns false. An exception from work reaches
 * the caller only after every earlier item was consumed. The window bounds both how far work runs
 * ahead and how many results exist at once. Also checks ResolveThreads.
 */
#include "base/Parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

using namespace tess;

TEST(OrderedParallelFor, ConsumesInIndexOrderWhateverTheThreadCount) {
    for (int threads : {1, 2, 3, 8}) {
        std::vector<int> consumed;
        const bool all = OrderedParallelFor<std::string>(
            100, threads, threads * 2,
            [](int i, std::string& r) {
                // Later items finish first now and then, so order can only come from the loop.
                if (i % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
                r = std::to_string(i * i);
            },
            [&](int i, std::string& r) {
                EXPECT_EQ(r, std::to_string(i * i));
                consumed.push_back(i);
                return true;
            });
        EXPECT_TRUE(all);
        ASSERT_EQ(consumed.size(), 100u) << threads;
        for (int i = 0; i < 100; ++i) EXPECT_EQ(consumed[std::size_t(i)], i) << threads;
    }
}

TEST(OrderedParallelFor, WorkersStayWithinTheWindowAheadOfTheConsumer) {
    std::atomic<int> consumedCount{0}, worstLead{0};
    const int window = 4;
    OrderedParallelFor<int>(
        200, 3, window,
        [&](int i, int& r) {
            // How far this item starts ahead of the consumer: item 10 started after 6 consumptions
            // has a lead of 4.
            const int lead = i - consumedCount.load();
            int seen = worstLead.load();
            // Raises worstLead to lead if larger; a failed compare_exchange_weak reloads seen, and
            // the loop ends once seen is at least lead.
            while (lead > seen && !worstLead.compare_exchange_weak(seen, lead)) {
            }
            r = i;
        },
        [&](int, int&) {
            consumedCount.fetch_add(1);
            return true;
        });
    // With a window of 4, item i may start only after at least i - 4 items were consumed.
    EXPECT_LE(worstLead.load(), window);
}

TEST(OrderedParallelFor, AConsumerThatStopsEndsTheLoop) {
    for (int threads : {1, 4}) {
        std::vector<int> consumed;
        const bool all = OrderedParallelFor<int>(
            1000, threads, 16, [](int i, int& r) { r = i; },
            [&](int i, int&) {
                // Stopping at item 10 leaves 0 to 9 consumed, ten items, and the call returns
                // false.
                if (i == 10) return false;
                consumed.push_back(i);
                return true;
            });
        EXPECT_FALSE(all);
        EXPECT_EQ(consumed.size(), 10u) << threads;
    }
}

TEST(OrderedParallelFor, AFailureReachesTheCallerAfterTheItemsBeforeIt) {
    for (int threads : {1, 4}) {
        int consumed = 0;
        EXPECT_THROW(OrderedParallelFor<int>(
                         50, threads, 8,
                         [](int i, int& r) {
                             if (i == 20) throw std::runtime_error("unreadable");
                             r = i;
                         },
                         [&](int, int&) {
                             ++consumed;
                             return true;
                         }),
                     std::runtime_error);
        // Item 20 throws, and exactly items 0 to 19 were consumed before the exception reached the
        // test.
        EXPECT_EQ(consumed, 20) << threads;
    }
}

// A result that counts how many of its kind live at once.
struct Counted {
    // live counts instances made minus destroyed, and most keeps its peak; inline statics give one
    // definition shared by every Counted.
    static inline std::atomic<int> live{0}, most{0};
    Counted() { Up(); }
    Counted(const Counted& o) : value(o.value) { Up(); }
    // Copies and moves count as new instances; the defaulted assignments below change no count.
    Counted(Counted&& o) noexcept : value(o.value) { Up(); }
    Counted& operator=(const Counted&) = default;
    Counted& operator=(Counted&&) noexcept = default;
    ~Counted() { --live; }
    static void Up() {
        const int now = ++live;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
    }
    int value = -1;
};

// Results waiting for the consumer take memory in proportion to the window, not to the item
// count: a list of a million files once held a million (empty) results from the start.
TEST(OrderedParallelFor, ResultsLiveOnlyWhileTheyAreWithinTheWindow) {
    // most is reset so the peak measured comes from this loop alone.
    Counted::most = 0;
    long long sum = 0;
    const bool all = OrderedParallelFor<Counted>(
        20000, 4, 16, [](int i, Counted& r) { r.value = i; },
        [&](int i, Counted& r) {
            EXPECT_EQ(r.value, i);
            sum += r.value;
            return true;
        });
    EXPECT_TRUE(all);
    // The sum 0 + 1 + … + 19999 is 20000 × 19999 / 2 = 199990000, so every index was consumed
    // once.
    EXPECT_EQ(sum, 20000LL * 19999 / 2);
    EXPECT_EQ(Counted::live.load(), 0);
    // At most the window plus the thread count, 16 + 4 = 20, instead of 20000.
    EXPECT_LE(Counted::most.load(), 16 + 4);
}

TEST(ResolveThreads, ZeroMeansEveryCoreAndNeverLessThanOne) {
    // Zero resolves to the core count but never below one; a positive request comes back
    // unchanged.
    EXPECT_GE(ResolveThreads(0), 1);
    EXPECT_EQ(ResolveThreads(1), 1);
    EXPECT_EQ(ResolveThreads(6), 6);
}
