// The rules of a render's start, on plain values: the size estimate and the 2 GB question,
// pattern periods, sheet series and free target names.
#include "windows/main/RenderCommand.h"

#include "base/TimeStamp.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tess {
namespace {

TEST(RenderStart, SizeEstimateAndTwoGigabytes) {
    // 50 x 50 cells of 40 px: 2000 x 2000 pixels.
    EXPECT_EQ(EstimateTargetKB(50, 50, 40, 40), 12'000);
    // Empty or zero fields count as 1.
    EXPECT_EQ(EstimateTargetKB(0, 0, 0, 0), 1);
    // 50,000 x 20,000 pixels: computed in 64 bits, not wrapped round.
    const std::int64_t big = EstimateTargetKB(1000, 500, 50, 40);
    EXPECT_EQ(big, 3'000'000);
    EXPECT_TRUE(ExceedsTwoGigabytes(big, 1));
    EXPECT_FALSE(ExceedsTwoGigabytes(big, 2)); // 1,500,000 KB a strip
    EXPECT_FALSE(ExceedsTwoGigabytes(big, -2)); // the strip count's sign is ignored
    EXPECT_TRUE(ExceedsTwoGigabytes(big, 0));
    EXPECT_FALSE(ExceedsTwoGigabytes(2'147'483, 1));
    EXPECT_TRUE(ExceedsTwoGigabytes(2'147'484, 1));
    // Far beyond 32 bits.
    EXPECT_TRUE(ExceedsTwoGigabytes(EstimateTargetKB(100000, 100000, 1000, 1000), 50));
}

TEST(RenderStart, CountsRoundUpToThePatternPeriod) {
    const int cases[][3] = {{50, 3, 51}, {51, 3, 51}, {1, 4, 4}, {50, 1, 50}, {50, 0, 50}, {7, 2, 8}};
    for (const auto& c : cases) EXPECT_EQ(RoundUpToPeriod(c[0], c[1]), c[2]) << c[0] << " / " << c[1];
}

TEST(SheetSeries, CountAndNames) {
    EXPECT_EQ(SheetCount(1200, 100), 12);
    EXPECT_EQ(SheetCount(1201, 100), 13);
    EXPECT_EQ(SheetCount(5, 100), 1);
    EXPECT_EQ(SheetCount(0, 100), 1);
    EXPECT_EQ(SheetCount(1'000'000, 100), 500);
    EXPECT_EQ(SheetCount(10, 0), 1);
    EXPECT_EQ(SheetFileName("/o/target.jpg", 1), "/o/target.jpg");
    EXPECT_EQ(SheetFileName("/o/target.jpg", 2), "/o/target_2.jpg");
    EXPECT_EQ(SheetFileName("/o/target.jpg", 12), "/o/target_12.jpg");
    EXPECT_EQ(SheetFileName("/o.d/target", 3), "/o.d/target_3");
}

TEST(DontOverwrite, FirstFreeNumberedName) {
    std::set<std::string> files = {"/o/m_0001.jpg", "/o/m_0002.jpg"};
    auto taken = [&](const std::string& n) { return files.count(n) > 0; };
    int last = 1;
    EXPECT_EQ(FreeTargetName("/o/m.jpg", last, taken), "/o/m_0003.jpg");
    EXPECT_EQ(last, 3);
    files.insert("/o/m_0003.jpg");
    // Counting goes on from the last number used, not from 1.
    files.erase("/o/m_0001.jpg");
    EXPECT_EQ(FreeTargetName("/o/m.jpg", last, taken), "/o/m_0004.jpg");
    // Five digits once four are not enough.
    int high = 9999;
    files.insert("/o/m_9999.jpg");
    EXPECT_EQ(FreeTargetName("/o/m.jpg", high, taken), "/o/m_10000.jpg");
    // Nothing free: the name stays.
    int full = 99999;
    files.insert("/o/m_99999.jpg");
    EXPECT_EQ(FreeTargetName("/o/m.jpg", full, taken), "/o/m.jpg");
}

TEST(RenderLog, ElapsedTime) {
    EXPECT_EQ(ElapsedText(0), "00:00:00");
    EXPECT_EQ(ElapsedText(61.9), "00:01:01");
    EXPECT_EQ(ElapsedText(3600 * 25 + 5), "25:00:05");
    EXPECT_EQ(LocalTimeStamp().size(), 19u);
}

} // namespace
} // namespace tess
