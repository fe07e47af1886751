// The equipercentile inverse: ordinary points against hand computation and
// its edge cases (ranks 0 and 100, flat stretches, cumulative proportions
// that end below 1).
#include <vector>

#include <gtest/gtest.h>

#include "scorelink/equate.hpp"

namespace sl = scorelink;

namespace {

constexpr double kTol = 1e-12;

}  // namespace

TEST(InversePr, InteriorPointsAgreeWithHandComputation)
{
    // Y on 10, 12, 14 with cumulative proportions .25, .5, 1.
    const double g[] = {0.25, 0.5, 1.0};
    struct Case {
        double pr, expected;
    };
    const Case cases[] = {
        // Below the first proportion: inside location 0, (P/G0 - 0.5) locations.
        {10.0, 10.0 + 2 * (0.4 - 0.5)},
        // At the first proportion: the upper point 0.5; the proportion below
        // location 0 is 0, so the lower point is 0.5 as well.
        {25.0, 11.0},
        // At the second proportion both points are 1.5.
        {50.0, 13.0},
        // Inside location 2: (.875 - .5)/.5 + 1.5 = 2.25 locations.
        {87.5, 14.5},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(sl::inverse_pr(3, 10.0, 2.0, g, c.pr), c.expected, kTol) << c.pr;
}

TEST(InversePr, PercentileRanksZeroAndHundred)
{
    // Locations 0 and 1 are empty, 4 and 5 as well. Rank 0 gives the middle
    // of -0.5 and the lower bound 1.5 of the first occupied location 2:
    // min + inc (2 - 1)/2.
    const double g[] = {0.0, 0.0, 0.3, 1.0, 1.0, 1.0};
    EXPECT_NEAR(sl::inverse_pr(6, 5.0, 0.5, g, 0.0), 5.0 + 0.5 * 0.5, kTol);
    // Rank 100: the highest location below a proportion of 1 is 2, so the
    // middle of 3.5 and n - 0.5 = 5.5 is 4.5 locations.
    EXPECT_NEAR(sl::inverse_pr(6, 5.0, 0.5, g, 100.0), 5.0 + 0.5 * 4.5, kTol);
    // With every location occupied the extremes are the ends of the scale.
    const double full[] = {0.2, 0.7, 1.0};
    EXPECT_NEAR(sl::inverse_pr(3, 0.0, 1.0, full, 0.0), -0.5, kTol);
    EXPECT_NEAR(sl::inverse_pr(3, 0.0, 1.0, full, 100.0), 2.5, kTol);
    // A single Y score 7: rank 0 gives j = 0, the middle of -0.5 and -0.5;
    // rank 100 gives i = -1, the middle of n - 0.5 = 0.5 and i + 1.5 = 0.5:
    // the two ends of the score's interval, 6.5 and 7.5.
    const double one[] = {1.0};
    EXPECT_NEAR(sl::inverse_pr(1, 7.0, 1.0, one, 0.0), 6.5, kTol);
    EXPECT_NEAR(sl::inverse_pr(1, 7.0, 1.0, one, 100.0), 7.5, kTol);
}

TEST(InversePr, FlatStretchMapsToItsMiddle)
{
    // Locations 2 and 3 are empty: the cumulative proportion .5 covers
    // 1.5 .. 3.5, whose middle is 2.5.
    const double g[] = {0.2, 0.5, 0.5, 0.5, 1.0};
    EXPECT_NEAR(sl::inverse_pr(5, 0.0, 1.0, g, 50.0), 2.5, kTol);
    EXPECT_NEAR(sl::inverse_pr(5, 100.0, 10.0, g, 50.0), 125.0, kTol);
    // Just off the flat value the inverse moves to the ends of the stretch.
    EXPECT_NEAR(sl::inverse_pr(5, 0.0, 1.0, g, 50.0 - 1e-9), 1.5, 1e-6);
    EXPECT_NEAR(sl::inverse_pr(5, 0.0, 1.0, g, 50.0 + 1e-9), 3.5, 1e-6);
}

TEST(InversePr, RankMeetingAFlatStretchThroughRoundingStillMapsToItsMiddle)
{
    // Y frequencies 1, 4, 6, 0, 0, 9, 5 of 25 persons, cumulated as running
    // sums: the flat value is 0.44. The X rank 44 computed from other counts
    // of 25 comes out as 44.00000000000001, a hair above it; the exact answer
    // is still 3.5, the middle of the empty stretch 2.5 .. 4.5.
    const int fd[] = {1, 4, 6, 0, 0, 9, 5};
    double g[7], c = 0.0;
    for (int k = 0; k < 7; k++) g[k] = (c += fd[k] / 25.0);
    const int fx[] = {2, 5, 0, 8};
    double cx[4];
    c = 0.0;
    for (int k = 0; k < 4; k++) cx[k] = (c += fx[k] / 25.0);
    const double pr = 100.0 * (cx[2] + 0.5 * (cx[3] - cx[2]));
    ASSERT_GT(pr / 100.0, g[2]);
    EXPECT_NEAR(sl::inverse_pr(7, 0.0, 1.0, g, pr), 3.5, 1e-9);
    EXPECT_NEAR(sl::inverse_pr(7, 0.0, 1.0, g, 44.0), 3.5, 1e-9);
}

TEST(InversePr, IdenticalDistributionsEquateToThemselves)
{
    const std::vector<int> fd = {0, 3, 0, 0, 5, 2, 7, 0, 1};
    const int n = static_cast<int>(fd.size());
    const double min = 1.0, inc = 0.5, max = min + (n - 1) * inc;
    std::vector<double> rfd(n), crfd(n), prd(n), eq(n);
    for (int i = 0; i < n; i++) rfd[i] = fd[i] / 18.0;
    sl::cumulate_rfd(min, max, inc, rfd.data(), crfd.data());
    for (int i = 0; i < n; i++) prd[i] = sl::pr_of_score(min, max, inc, crfd.data(), min + i * inc);
    sl::equipercentile_equate(n, min, inc, crfd.data(), n, prd.data(), eq.data());
    for (int i = 0; i < n; i++) {
        if (fd[i] > 0) {
            EXPECT_NEAR(eq[i], min + i * inc, 1e-12) << "location " << i;
        }
    }
    // The empty locations: 0 has rank 0 and the first occupied location is 1,
    // so (1 - 1)/2 = 0 locations; 2 and 3 sit in the flat stretch 1.5 .. 3.5;
    // 7 in the stretch 6.5 .. 7.5.
    EXPECT_NEAR(eq[0], min, 1e-12);
    EXPECT_NEAR(eq[2], min + 2.5 * inc, 1e-12);
    EXPECT_NEAR(eq[3], min + 2.5 * inc, 1e-12);
    EXPECT_NEAR(eq[7], min + 7 * inc, 1e-12);
}

TEST(InversePr, ProportionsEndingBelowOneReachTheTopOfTheScale)
{
    // The cumulative proportions stop at .9 (rounded smoothed frequencies).
    const double g[] = {0.2, 0.6, 0.9};
    const double top = 3.0 + 2.0 * 2.5;  // min + inc (n - 0.5)
    EXPECT_NEAR(sl::inverse_pr(3, 3.0, 2.0, g, 95.0), top, kTol);
    EXPECT_NEAR(sl::inverse_pr(3, 3.0, 2.0, g, 90.0), top, kTol);
    EXPECT_NEAR(sl::inverse_pr(3, 3.0, 2.0, g, 99.999998), top, kTol);
    // Approaching .9 from below the ordinary interpolation meets the same point.
    EXPECT_NEAR(sl::inverse_pr(3, 3.0, 2.0, g, 90.0 - 1e-9), top, 1e-6);
}
