// The bootstrap generator, the sort of the draws and the nonparametric resamples.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "scorelink/boot.hpp"
#include "support/test_support.hpp"

namespace sl = scorelink;

TEST(UniformDraw, FollowsTheCombinedGenerator)
{
    // Values from an independent model of the generator's 32-bit arithmetic:
    // tests/boot/oracle_bootstrap.py (rerun: /usr/bin/python3 tests/boot/oracle_bootstrap.py).
    struct Draw {
        int seed_after;
        float u;
    };
    const Draw expected[] = {
        {1172353977, 0.02719932422041893f}, {941085506, 0.05895277485251427f},
        {471159879, 0.23916786909103394f},  {233198729, 0.024349430575966835f},
        {397860971, 0.11498960852622986f},  {713241075, 0.7011818885803223f},
    };
    int seed = -12345;
    for (const Draw& d : expected) {
        EXPECT_EQ(sl::uniform_draw(&seed), d.u);
        EXPECT_EQ(seed, d.seed_after);
    }

    // A negative seed restarts the sequence, whatever came before.
    seed = -12345;
    EXPECT_EQ(sl::uniform_draw(&seed), expected[0].u);
}

TEST(UniformDraw, SeedZeroGivesTheFixedFirstDraw)
{
    int seed = 0;
    EXPECT_EQ(sl::uniform_draw(&seed), 0.2853809f);
    EXPECT_EQ(seed, 1454538876);
    // The same pair starts the sequence of seed -1.
    seed = -1;
    EXPECT_EQ(sl::uniform_draw(&seed), 0.2853809f);
    EXPECT_EQ(seed, 1454538876);
}

TEST(UniformDraw, ADrawThatRoundsToOneStaysBelowOne)
{
    // Draw number 26443749 from seed -3 has y = 2147483549, whose single
    // precision value would be exactly 1 (tests/boot/oracle_bootstrap.py).
    int seed = -3;
    for (int k = 1; k < 26443749; k++) sl::uniform_draw(&seed);
    const int before = seed;
    const float u = sl::uniform_draw(&seed);
    EXPECT_LT(u, 1.0f);
    EXPECT_EQ(u, std::nextafter(1.0f, 0.0f));
    // Such a draw still picks a person of the sample: the largest rank.
    const int n = 5000;
    EXPECT_EQ(static_cast<int>(n * static_cast<double>(u) + 1.0), n);
    EXPECT_NE(before, seed);
}

TEST(SortDraws, SortsTheRangeOnly)
{
    std::vector<float> v = {99.0f, 5.0f, 3.0f, 5.0f, 1.0f, 4.0f, -7.0f};
    sl::sort_draws(v.data(), 1, 5);
    EXPECT_EQ(v, (std::vector<float>{99.0f, 1.0f, 3.0f, 4.0f, 5.0f, 5.0f, -7.0f}));
}

TEST(BootUstats, DrawsPersonsByRank)
{
    sl::USTATS s;
    s.filename = "x.dat";
    s.varid = 'X';
    s.n = 10;
    s.min = 0;
    s.max = 3;
    s.inc = 1;
    s.ncat = 4;
    s.fd = {2, 3, 4, 1};  // persons 1-2 score 0, 3-5 score 1, 6-9 score 2, 10 score 3
    // Seed -7 draws the ranks 3 4 4 5 5 6 7 8 9 10 (tests/boot/oracle_bootstrap.py).
    int seed = -7;
    sl::USTATS sb;
    sl::Boot_USTATS(&s, &seed, 1, &sb);
    EXPECT_EQ(seed, 744337024);
    EXPECT_EQ(sb.filename, "NONE");
    EXPECT_EQ(sb.n, 10);
    EXPECT_EQ(sb.ncat, 4);
    EXPECT_EQ(sb.fd, (std::vector<int>{0, 5, 4, 1}));
    EXPECT_DOUBLE_EQ(sb.data_min, 1.0);
    EXPECT_DOUBLE_EQ(sb.data_max, 3.0);
    EXPECT_DOUBLE_EQ(sb.mts[0], (5 + 8 + 3) / 10.0);
    EXPECT_DOUBLE_EQ(sb.crfd[1], 0.5);

    // Later replications overwrite the same arrays.
    const int* fd_before = sb.fd.data();
    sl::Boot_USTATS(&s, &seed, 2, &sb);
    EXPECT_EQ(sb.fd.data(), fd_before);
    int total = 0;
    for (int f : sb.fd) total += f;
    EXPECT_EQ(total, 10);
}

TEST(BootBstats, DrawsCellsRowByRow)
{
    sl::BSTATS b;
    b.filename = "xv.dat";
    b.n = 10;
    b.varid1 = 'X';
    b.varid2 = 'V';
    b.min1 = 0;
    b.max1 = 1;
    b.inc1 = 1;
    b.ncat1 = 2;
    b.min2 = 10;
    b.max2 = 12;
    b.inc2 = 2;
    b.ncat2 = 2;
    b.bfd.assign(2, 2, 0);
    b.bfd[0][0] = 2;
    b.bfd[0][1] = 3;
    b.bfd[1][0] = 4;
    b.bfd[1][1] = 1;
    int seed = -7;  // ranks 3 4 4 5 5 | 6 7 8 9 | 10
    sl::BSTATS bb;
    sl::Boot_BSTATS(&b, &seed, 1, &bb);
    EXPECT_EQ(bb.filename, "NONE");
    EXPECT_EQ(bb.bfd[0][0], 0);
    EXPECT_EQ(bb.bfd[0][1], 5);
    EXPECT_EQ(bb.bfd[1][0], 4);
    EXPECT_EQ(bb.bfd[1][1], 1);
    EXPECT_EQ(bb.fd1, (std::vector<int>{5, 5}));
    EXPECT_EQ(bb.fd2, (std::vector<int>{4, 6}));
    // x: five 0s and five 1s; v: four 10s and six 12s; cross-products
    // 5*0*12 + 4*1*10 + 1*1*12 = 52.
    EXPECT_DOUBLE_EQ(bb.mts1[0], 0.5);
    EXPECT_DOUBLE_EQ(bb.mts2[0], 11.2);
    EXPECT_NEAR(bb.cov12, 5.2 - 0.5 * 11.2, 1e-12);
    EXPECT_NEAR(bb.corr12, bb.cov12 / (0.5 * std::sqrt(0.96)), 1e-12);
    EXPECT_DOUBLE_EQ(bb.bp12[1][0], 0.4);
    EXPECT_DOUBLE_EQ(bb.data_min2, 10.0);
}
