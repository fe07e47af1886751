// Score scale arithmetic, percentile ranks and moments.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/support.hpp"
#include "scorelink/core.hpp"

namespace sl = scorelink;

TEST(ScoreScale, IndexAndCount)
{
    struct Case {
        double x, min, inc;
        int index;
    };
    const Case cases[] = {
        {40.0, 0.0, 1.0, 40},   // top of a 0..40 scale
        {3.0, 0.0, 0.1, 30},    // 3/0.1 is not exactly 30 in binary
        {2.5, 0.0, 1.0, 3},     // a tie goes to the higher location
        {2.49, 0.0, 1.0, 2},
        {-0.5, 0.0, 1.0, 0},    // half an increment below min
        {-1.4, 0.0, 1.0, 0},    // truncation toward zero: still location 0
        {7.0, 5.0, 0.5, 4},
    };
    for (const Case& c : cases) EXPECT_EQ(sl::score_index(c.x, c.min, c.inc), c.index) << c.x;

    EXPECT_EQ(sl::nscores(40.0, 0.0, 1.0), 41);
    EXPECT_EQ(sl::nscores(3.0, 0.0, 0.1), 31);
    EXPECT_DOUBLE_EQ(sl::index_score(4, 5.0, 0.5), 7.0);
}

TEST(ScoreScale, CumulateReturnsLastIndex)
{
    const double rfd[] = {0.25, 0.5, 0.25};
    double crfd[3];
    EXPECT_EQ(sl::cumulate_rfd(0, 2, 1, rfd, crfd), 2);
    EXPECT_DOUBLE_EQ(crfd[0], 0.25);
    EXPECT_DOUBLE_EQ(crfd[1], 0.75);
    EXPECT_DOUBLE_EQ(crfd[2], 1.0);
}

TEST(ScoreScale, PercentileRanks)
{
    // Scale 10, 12, 14, 16 (inc 2) with relative frequencies .1 .2 .3 .4.
    const double crfd[] = {0.1, 0.3, 0.6, 1.0};
    auto pr = [&](double x) { return sl::pr_of_score(10, 16, 2, crfd, x); };
    EXPECT_DOUBLE_EQ(pr(8.9), 0.0);
    EXPECT_DOUBLE_EQ(pr(9.0), 0.0);            // min - inc/2
    EXPECT_DOUBLE_EQ(pr(10.0), 5.0);           // 50 * crfd[0]
    EXPECT_DOUBLE_EQ(pr(12.0), 20.0);          // midpoint of .1 and .3
    EXPECT_DOUBLE_EQ(pr(16.0), 80.0);
    EXPECT_NEAR(pr(13.5), 100 * (0.3 + 0.5 / 2 * 0.3), 1e-12);  // inside location 2
    EXPECT_DOUBLE_EQ(pr(17.0), 100.0);         // max + inc/2
    EXPECT_DOUBLE_EQ(pr(40.0), 100.0);
}

TEST(ScoreScale, FrequenciesToPercentileRanks)
{
    // Frequencies 1, 2, 1 of 4 persons: relative .25 .5 .25, cumulative
    // .25 .75 1, percentile ranks 12.5, 50 and 87.5 (by hand), on the scale
    // 10, 12, 14 and on the location scale 0, 1, 2 alike.
    const int fd[] = {1, 2, 1};
    const double dfd[] = {1, 2, 1};
    const double rfd_expected[] = {0.25, 0.5, 0.25};
    const double crfd_expected[] = {0.25, 0.75, 1.0};
    const double prd_expected[] = {12.5, 50.0, 87.5};
    struct Scale {
        double min, max, inc;
    };
    for (const Scale sc : {Scale{10, 14, 2}, Scale{0, 2, 1}}) {
        double rfd[3], crfd[3], prd[3], drfd[3], dcrfd[3], dprd[3];
        sl::detail::frequencies_to_ranks(sc.min, sc.max, sc.inc, 3, fd, 4, rfd, crfd, prd);
        sl::detail::frequencies_to_ranks(sc.min, sc.max, sc.inc, 3, dfd, 4, drfd, dcrfd, dprd);
        for (int i = 0; i < 3; i++) {
            EXPECT_DOUBLE_EQ(rfd[i], rfd_expected[i]);
            EXPECT_DOUBLE_EQ(crfd[i], crfd_expected[i]);
            EXPECT_DOUBLE_EQ(prd[i], prd_expected[i]) << sc.min << " " << i;
            EXPECT_EQ(drfd[i], rfd[i]);
            EXPECT_EQ(dcrfd[i], crfd[i]);
            EXPECT_EQ(dprd[i], prd[i]);
        }
    }
    // From relative frequencies: a zero frequency in the middle keeps the
    // cumulative proportion, and its percentile rank is 100 times it.
    const double rf[] = {0.5, 0.0, 0.5};
    double crfd[3], prd[3];
    sl::detail::relative_to_ranks(0, 2, 1, 3, rf, crfd, prd);
    EXPECT_DOUBLE_EQ(crfd[1], 0.5);
    EXPECT_DOUBLE_EQ(prd[0], 25.0);
    EXPECT_DOUBLE_EQ(prd[1], 50.0);
    EXPECT_DOUBLE_EQ(prd[2], 75.0);
}

TEST(ScoreScale, PercentileRanksInOnePassEqualPrOfScoreAtEveryLocation)
{
    // The one-pass percentile ranks must be pr_of_score's values bit for
    // bit: ties (equal cumulative proportions), zero frequencies at the ends
    // and inside, one-location scales, increments that are not exact in
    // binary and scales that start below 0.
    struct Case {
        const char* name;
        double min, max, inc;
        std::vector<int> fd;
    };
    const Case cases[] = {
        {"0..10 with zeros and ties", 0, 10, 1, {0, 0, 3, 3, 0, 0, 7, 1, 1, 0, 0}},
        {"one location", 5, 5, 1, {9}},
        {"one location, no persons", 0, 0, 1, {0}},
        {"two locations", 0, 1, 1, {1, 3}},
        {"inc 0.1", 0, 3, 0.1, std::vector<int>(31, 2)},
        {"negative min, inc 0.5", -3, 2, 0.5, {1, 0, 4, 4, 2, 0, 0, 5, 1, 3, 1}},
        {"everybody at the top", 1, 6, 1, {0, 0, 0, 0, 0, 12}},
        {"everybody at the bottom", 1, 6, 1, {12, 0, 0, 0, 0, 0}},
        {"inc 0.3 from 0.7", 0.7, 3.7, 0.3, {5, 1, 0, 2, 8, 8, 3, 0, 0, 1, 4}},
    };
    for (const Case& c : cases) {
        const int ncat = static_cast<int>(c.fd.size());
        ASSERT_EQ(sl::nscores(c.max, c.min, c.inc), ncat) << c.name;
        int total = 0;
        for (int f : c.fd) total += f;
        std::vector<double> rfd(ncat), crfd(ncat), prd(ncat);
        sl::detail::frequencies_to_ranks(c.min, c.max, c.inc, ncat, c.fd.data(),
                                         total > 0 ? total : 1, rfd.data(), crfd.data(),
                                         prd.data());
        for (int i = 0; i < ncat; i++)
            EXPECT_EQ(prd[i], sl::pr_of_score(c.min, c.max, c.inc, crfd.data(),
                                              sl::index_score(i, c.min, c.inc)))
                << c.name << ", location " << i;
    }
}

TEST(ScoreScale, PercentileRanksOfAHundredThousandCategories)
{
    // 10^5 categories on a scale of increment 0.01: completing the margin
    // is one pass (pr_of_score at every location would take seconds). The
    // ranks equal pr_of_score at a spread of locations and both ends.
    const int ncat = 100000;
    const double min = -200.0, inc = 0.01, max = min + (ncat - 1) * inc;
    ASSERT_EQ(sl::nscores(max, min, inc), ncat);
    std::vector<int> fd(ncat);
    for (int i = 0; i < ncat; i++) fd[i] = (i * 7919) % 13 == 0 ? 0 : (i * 31) % 5 + 1;
    std::vector<double> dfd(ncat), rfd(ncat), crfd(ncat), prd(ncat);
    std::vector<int> cumfd(ncat);
    double mts[4];
    int total = 0;
    for (int f : fd) total += f;
    EXPECT_EQ(sl::detail::complete_margin(min, max, inc, fd, total, dfd, cumfd, rfd, crfd, prd,
                                          mts),
              total);
    for (int i = 0; i < ncat; i = i < 5 || i > ncat - 6 ? i + 1 : i + 997)
        EXPECT_EQ(prd[i], sl::pr_of_score(min, max, inc, crfd.data(), sl::index_score(i, min, inc)))
            << "location " << i;
}

TEST(ScoreScale, MomentsFromFrequencies)
{
    // Scores 1, 2, 3, 4 with frequencies 1, 0, 2, 1: mean 2.75,
    // central moments m2 = 1.1875, m3 = -0.84375, m4 = 2.95703125 (by hand).
    const int fd[] = {1, 0, 2, 1};
    double mts[4];
    EXPECT_EQ(sl::freq_moments(1, 4, 1, nullptr, fd, mts), 4);
    const double m2 = 1.1875, sd = std::sqrt(m2);
    EXPECT_DOUBLE_EQ(mts[0], 2.75);
    EXPECT_DOUBLE_EQ(mts[1], sd);
    EXPECT_NEAR(mts[2], -0.84375 / (sd * m2), 1e-14);
    EXPECT_NEAR(mts[3], 2.95703125 / (m2 * m2), 1e-14);

    // The same distribution as relative frequencies, and with explicit scores.
    const double rf[] = {0.25, 0.0, 0.5, 0.25};
    double rmts[4];
    sl::relfreq_moments(1, 4, 1, nullptr, rf, rmts);
    for (int k = 0; k < 4; k++) EXPECT_NEAR(rmts[k], mts[k], 1e-14);

    const double scores[] = {10, 20, 30, 40};  // ten times the scores
    double smts[4];
    sl::freq_moments(1, 4, 1, scores, fd, smts);
    EXPECT_DOUBLE_EQ(smts[0], 27.5);
    EXPECT_DOUBLE_EQ(smts[1], 10 * sd);
    EXPECT_NEAR(smts[2], mts[2], 1e-12);
    EXPECT_NEAR(smts[3], mts[3], 1e-12);
}

TEST(ScoreScale, DegenerateDistributionHasNonFiniteShape)
{
    const int fd[] = {0, 5, 0};
    double mts[4];
    sl::freq_moments(0, 2, 1, nullptr, fd, mts);
    EXPECT_DOUBLE_EQ(mts[0], 1.0);
    EXPECT_DOUBLE_EQ(mts[1], 0.0);
    EXPECT_FALSE(std::isfinite(mts[2]));
    EXPECT_FALSE(std::isfinite(mts[3]));
}
