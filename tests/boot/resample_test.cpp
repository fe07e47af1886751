// The bootstrap generator, the sort of the draws and the nonparametric resamples.
#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "boot/resample_detail.hpp"
#include "core/support.hpp"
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

// ---------------------------------------------------------------------------
// Counting each drawn rank into its cell against the first way of resampling:
// the draws sorted (sort_draws) and a walk over the cells with the running
// total of the actual frequencies.
// ---------------------------------------------------------------------------

namespace {

struct Walk {
    std::vector<int> counts;
    double cross = 0.0;  // sum of score products over the persons, in walk order
};

// The sorting resample of n persons over cells of frequencies f (row by row
// for a table of ncol columns, scores score1(i) and score2(j)).
Walk sorted_walk(const std::vector<int>& f, int ncol, int n, int* seed, double min1, double inc1,
                 double min2, double inc2)
{
    std::vector<float> d(static_cast<std::size_t>(n) + 1, 0.0f);
    for (int i = 1; i <= n; i++)
        d[i] = static_cast<float>(static_cast<int>(n * static_cast<double>(sl::uniform_draw(seed)) + 1.0));
    if (n > 1) sl::sort_draws(d.data(), 1, n);
    Walk w;
    w.counts.assign(f.size(), 0);
    int next = 1, c = 0;
    for (std::size_t k = 0; k < f.size() && next <= n; k++) {
        c += f[k];
        const int i = static_cast<int>(k) / ncol, j = static_cast<int>(k) % ncol;
        while (next <= n && static_cast<int>(d[next] + 0.00001) <= c) {
            w.counts[k]++;
            w.cross += sl::index_score(i, min1, inc1) * sl::index_score(j, min2, inc2);
            next++;
        }
    }
    return w;
}

// Frequencies of k cells for n persons that rise and fall, with empty cells
// at both ends and in the middle when k is at least 8.
std::vector<int> hump(int k, int n)
{
    std::vector<int> f(static_cast<std::size_t>(k), 0);
    int total = 0;
    const int edge = k < 8 ? 0 : 2;  // small tables have no empty cells
    for (int i = edge; i < k - edge; i++) {
        if (edge > 0 && i % 7 == 3) continue;
        f[i] = 1 + (i < k / 2 ? i : k - i) * (i % 3 + 1);
        total += f[i];
    }
    // Scale to n persons; the rest goes to the middle cell.
    int sum = 0;
    for (int& v : f) {
        v = static_cast<int>(static_cast<long long>(v) * n / total);
        sum += v;
    }
    f[k / 2] += n - sum;
    return f;
}

// Seeds that start or go on with a sequence: negative seeds of every kind,
// 0, positive seeds (going on from the state left by a warm-up), one beyond
// the first generator's modulus and one that makes the second generator 0.
const int kSeeds[] = {-1, -2, -3, -17, -9999, -20261221, -2147483647, INT_MIN, 0, 1, 12345,
                      2147483600, -2147483399};

// Runs f(seed) after the same warm-up of the generator and returns the
// next draws after the seed f leaves: equal when the generator's state is.
template <class F>
std::vector<float> from_seed(int seed, F&& f)
{
    int warm = -424242;
    for (int i = 0; i < 5; i++) sl::uniform_draw(&warm);
    f(seed);
    std::vector<float> next;
    for (int i = 0; i < 40; i++) next.push_back(sl::uniform_draw(&seed));
    return next;
}

}  // namespace

TEST(BootUstats, CountingEqualsSortingForEverySeedAndSize)
{
    struct Case {
        const char* name;
        std::vector<int> fd;
    };
    const Case cases[] = {
        {"4 categories", {2, 3, 4, 1}},
        {"one person", {0, 1, 0}},
        {"one category", {37}},
        {"empty ends", {0, 0, 5, 0, 9, 0, 0}},
        {"41 categories, 500 persons", hump(41, 500)},
        {"41 categories, 8000 persons", hump(41, 8000)},
        {"200 categories, 30000 persons", hump(200, 30000)},
    };
    for (const Case& c : cases) {
        sl::USTATS s;
        const int ncat = static_cast<int>(c.fd.size());
        sl::detail::setup_ustats(&s, "x.dat", {'X', 0, static_cast<double>(ncat - 1), 1, ncat});
        s.fd = c.fd;
        sl::detail::complete_ustats(&s, std::accumulate(c.fd.begin(), c.fd.end(), 0), "mismatch");

        // The bootstrap's cells: bounds and table built once.
        std::vector<double> bound(static_cast<std::size_t>(ncat));
        sl::detail::rank_bounds(&s, bound.data());
        sl::detail::DrawCells tabled = sl::detail::rank_cells(bound.data(), ncat, s.n);
        sl::detail::tabulate(tabled);
        ASSERT_FALSE(tabled.first.empty()) << c.name;

        for (int seed0 : kSeeds) {
            Walk expected;
            int seed_sorted = 0, seed_public = 0, seed_tabled = 0;
            const std::vector<float> after_sorted = from_seed(seed0, [&](int& seed) {
                expected = sorted_walk(c.fd, ncat, s.n, &seed, 0, 1, 0, 1);
                seed_sorted = seed;
            });
            sl::USTATS sb;
            const std::vector<float> after_public = from_seed(seed0, [&](int& seed) {
                sl::Boot_USTATS(&s, &seed, 1, &sb);
                seed_public = seed;
            });
            EXPECT_EQ(sb.fd, expected.counts) << c.name << ", seed " << seed0;
            EXPECT_EQ(seed_public, seed_sorted) << c.name << ", seed " << seed0;
            EXPECT_EQ(after_public, after_sorted);

            sl::USTATS tb;
            sl::detail::size_resample(&s, 1, &tb);
            const std::vector<float> after_tabled = from_seed(seed0, [&](int& seed) {
                sl::detail::draw_resample(&s, tabled, &seed, &tb);
                seed_tabled = seed;
            });
            EXPECT_EQ(tb.fd, expected.counts) << c.name << ", seed " << seed0 << " (table)";
            EXPECT_EQ(seed_tabled, seed_sorted) << c.name << ", seed " << seed0;
            EXPECT_EQ(after_tabled, after_sorted);
        }
    }
}

TEST(BootBstats, CountingEqualsSortingWithTheSameCrossProducts)
{
    // Whole-number scores (the products add up exactly) and half-point
    // scores (the products are added person by person, as the walk does).
    struct Case {
        const char* name;
        int ncat1, ncat2;
        double min1, inc1, min2, inc2;
        int n;
    };
    const Case cases[] = {
        {"2 x 2", 2, 2, 0, 1, 10, 2, 10},
        {"41 x 13, whole scores", 41, 13, 0, 1, 0, 1, 1655},
        {"21 x 9, half points", 21, 9, -2, 0.5, 0.25, 0.5, 3000},
        {"41 x 41, tenths", 41, 41, 0, 0.1, 0, 0.1, 2000},
    };
    for (const Case& c : cases) {
        sl::BSTATS b;
        sl::detail::setup_bstats(&b, "xv.dat",
                                 {'X', c.min1, c.min1 + (c.ncat1 - 1) * c.inc1, c.inc1, c.ncat1},
                                 {'V', c.min2, c.min2 + (c.ncat2 - 1) * c.inc2, c.inc2, c.ncat2});
        const std::vector<int> cells = hump(c.ncat1 * c.ncat2, c.n);
        double cross = 0.0;
        for (int i = 0; i < c.ncat1; i++)
            for (int j = 0; j < c.ncat2; j++) {
                const int f = cells[static_cast<std::size_t>(i) * c.ncat2 + j];
                b.bfd[i][j] = f;
                b.fd1[i] += f;
                b.fd2[j] += f;
                cross += f * sl::index_score(i, c.min1, c.inc1) * sl::index_score(j, c.min2, c.inc2);
            }
        sl::detail::complete_bstats(&b, c.n, cross, "mismatch");

        std::vector<double> bound(cells.size());
        sl::detail::rank_bounds(&b, bound.data());
        sl::detail::DrawCells tabled =
            sl::detail::rank_cells(bound.data(), static_cast<int>(cells.size()), b.n);
        sl::detail::tabulate(tabled);

        for (int seed0 : kSeeds) {
            Walk w;
            int seed_sorted = 0, seed_public = 0, seed_tabled = 0;
            const std::vector<float> after_sorted = from_seed(seed0, [&](int& seed) {
                w = sorted_walk(cells, c.ncat2, b.n, &seed, c.min1, c.inc1, c.min2, c.inc2);
                seed_sorted = seed;
            });
            // The expected record: the walk's counts completed as the
            // resample completes them, with the walk's cross-products.
            sl::BSTATS e;
            sl::detail::setup_bstats(&e, "NONE", {'X', b.min1, b.max1, b.inc1, b.ncat1},
                                     {'V', b.min2, b.max2, b.inc2, b.ncat2});
            for (int i = 0; i < c.ncat1; i++)
                for (int j = 0; j < c.ncat2; j++) {
                    const int f = w.counts[static_cast<std::size_t>(i) * c.ncat2 + j];
                    e.bfd[i][j] = f;
                    e.fd1[i] += f;
                    e.fd2[j] += f;
                }
            sl::detail::complete_bstats(&e, b.n, w.cross, "mismatch");

            sl::BSTATS bb, tb;
            const std::vector<float> after_public = from_seed(seed0, [&](int& seed) {
                sl::Boot_BSTATS(&b, &seed, 1, &bb);
                seed_public = seed;
            });
            sl::detail::size_resample(&b, 1, &tb);
            const std::vector<float> after_tabled = from_seed(seed0, [&](int& seed) {
                sl::detail::draw_resample(&b, tabled, &seed, &tb);
                seed_tabled = seed;
            });
            sl::detail::complete_resample(&b, &tb);
            for (const sl::BSTATS* got : {&bb, &tb}) {
                const char* path = got == &bb ? "Boot_BSTATS" : "table";
                ASSERT_EQ(std::vector<int>(got->bfd.data(), got->bfd.data() + cells.size()), w.counts)
                    << c.name << ", seed " << seed0 << ", " << path;
                EXPECT_EQ(got->fd1, e.fd1) << c.name << ", " << path;
                EXPECT_EQ(got->fd2, e.fd2) << c.name << ", " << path;
                EXPECT_EQ(got->cov12, e.cov12) << c.name << ", seed " << seed0 << ", " << path;
                EXPECT_EQ(got->corr12, e.corr12) << c.name << ", seed " << seed0 << ", " << path;
                EXPECT_EQ(got->prd1, e.prd1) << c.name << ", " << path;
                for (int m = 0; m < 4; m++) EXPECT_EQ(got->mts2[m], e.mts2[m]) << c.name;
            }
            EXPECT_EQ(seed_public, seed_sorted) << c.name << ", seed " << seed0;
            EXPECT_EQ(seed_tabled, seed_sorted) << c.name << ", seed " << seed0;
            EXPECT_EQ(after_public, after_sorted);
            EXPECT_EQ(after_tabled, after_sorted);
        }
    }
}

TEST(BootParametric, TabledCellsEqualTheSearchOfTheProportions)
{
    // Persons go to the first cell whose cumulative proportion exceeds the
    // draw (std::upper_bound); the table by the generator's integer draw must
    // pick the same cells: empty cells (equal proportions), proportions that
    // stop short of 1 (draws above place nobody), a cell holding nearly all,
    // and proportions out of order (not a number), which keep the search.
    struct Case {
        const char* name;
        std::vector<double> cum;
        int n;
    };
    std::vector<double> many(533);
    for (std::size_t c = 0; c < many.size(); c++)
        many[c] = std::pow((c + 1.0) / many.size(), 1.7);
    many[100] = many[99];  // an empty cell
    const double nan = std::nan("");
    const Case cases[] = {
        {"4 cells", {0.1, 0.35, 0.8, 1.0}, 20},
        {"empty cells", {0.0, 0.0, 0.25, 0.25, 0.25, 0.9, 1.0}, 3000},
        {"short of 1", {0.2, 0.5, 0.9999}, 5000},
        {"nearly all in one", {1e-9, 1.0 - 1e-9, 1.0}, 4000},
        {"533 cells", many, 1655},
        {"not a number", {0.3, nan, 0.6, 1.0}, 500},
    };
    for (const Case& c : cases) {
        sl::ULL_FIT fit;
        fit.n = c.n;
        fit.ns = static_cast<int>(c.cum.size());
        fit.crfd = c.cum;
        sl::detail::DrawCells tabled = sl::detail::fitted_cells(&fit);
        sl::detail::tabulate(tabled);
        EXPECT_EQ(tabled.first.empty(), std::string(c.name) == "not a number") << c.name;
        for (int seed0 : kSeeds) {
            std::vector<double> expected(c.cum.size(), 0.0);
            int seed_sorted = 0, seed_public = 0, seed_tabled = 0;
            const std::vector<float> after_sorted = from_seed(seed0, [&](int& seed) {
                for (int i = 0; i < c.n; i++) {
                    const double u = sl::uniform_draw(&seed);
                    const auto at = std::upper_bound(c.cum.begin(), c.cum.end(), u);
                    if (at != c.cum.end()) expected[at - c.cum.begin()] += 1.0;
                }
                seed_sorted = seed;
            });
            sl::ULL_FIT fb, tb;
            const std::vector<float> after_public = from_seed(seed0, [&](int& seed) {
                sl::boot_ull_fit(&fit, &seed, 1, &fb);
                seed_public = seed;
            });
            sl::detail::size_resample(&fit, 1, &tb);
            const std::vector<float> after_tabled = from_seed(seed0, [&](int& seed) {
                sl::detail::draw_resample(&fit, tabled, &seed, &tb);
                seed_tabled = seed;
            });
            EXPECT_EQ(tb.prd, expected) << c.name << ", seed " << seed0;  // the counts, before ranks
            sl::detail::complete_resample(&fit, &tb);
            EXPECT_EQ(tb.crfd, fb.crfd) << c.name << ", seed " << seed0;
            EXPECT_EQ(tb.prd, fb.prd) << c.name << ", seed " << seed0;
            double cum = 0.0;
            for (std::size_t k = 0; k < expected.size(); k++) {
                cum += expected[k] / c.n;
                EXPECT_EQ(fb.crfd[k], cum) << c.name << ", seed " << seed0 << ", cell " << k;
            }
            EXPECT_EQ(seed_public, seed_sorted) << c.name;
            EXPECT_EQ(seed_tabled, seed_sorted) << c.name;
            EXPECT_EQ(after_tabled, after_sorted);
            EXPECT_EQ(after_public, after_sorted);
        }
    }
}

TEST(BootCells, TheTableByIntegerDrawAgreesWithTheSearchAtEveryEdge)
{
    // The table must give the search's cell for the draw of every y; where
    // they could differ is at the edges: the lowest y above each cell, the
    // y just below it and the first and last y of every block. The draw of y
    // is y/2147483563 in single precision, kept below 1.
    const auto draw_of = [](int y) {
        const float u = static_cast<float>(y * 4.656613057391769e-10);
        return u < 1.0f ? u : std::nextafter(1.0f, 0.0f);
    };
    std::vector<double> bound = {0, 0, 3, 3, 7, 12, 12, 40, 41, 41};
    std::vector<double> cum = {0.0, 0.1, 0.1, 0.35, 0.5, 0.5, 0.99, 0.999999, 1.0};
    std::vector<double> wide(1681);
    for (std::size_t c = 0; c < wide.size(); c++) wide[c] = (c / 7 + 1) * 7.0 / wide.size();
    struct Case {
        const char* name;
        sl::detail::DrawCells cells;
    };
    Case cases[] = {
        {"ranks of 41 persons", sl::detail::rank_cells(bound.data(), 10, 41)},
        {"ranks of 3 persons", sl::detail::rank_cells(bound.data(), 3, 3)},
        {"proportions", sl::detail::DrawCells{}},
        {"1681 proportions in steps", sl::detail::DrawCells{}},
    };
    cases[2].cells.rule = cases[3].cells.rule = sl::detail::DrawCells::Rule::proportion;
    cases[2].cells.edge = cum.data();
    cases[2].cells.k = static_cast<int>(cum.size());
    cases[3].cells.edge = wide.data();
    cases[3].cells.k = static_cast<int>(wide.size());
    cases[2].cells.ordered = cases[3].cells.ordered = true;
    for (Case& c : cases) {
        sl::detail::tabulate(c.cells);
        const sl::detail::DrawCells& t = c.cells;
        ASSERT_FALSE(t.first.empty()) << c.name;
        std::vector<int> ys = {1, 2, 2147483561, 2147483562};
        for (int v : t.lowest)
            if (v != INT_MAX) ys.insert(ys.end(), {v - 1, v, v + 1});
        for (int b = 1; b < static_cast<int>(t.first.size()); b++)
            ys.insert(ys.end(), {(b << t.shift) - 1, b << t.shift});
        for (int y : ys) {
            if (y < 1 || y > 2147483562) continue;
            ASSERT_EQ(t.cell_of_y(y), t.cell(draw_of(y))) << c.name << ", y " << y;
        }
    }
}

TEST(UniformDraw, ShuffleIndexIsTheQuotientAtEveryStep)
{
    // y / 67108862 changes at the multiples of 67108862; the index without
    // a division must follow at each of them and at the ends of the range.
    // (tests/boot/check_generator.c checks every y and the block steps of
    // both generators.)
    for (int q = 0; q <= 32; q++)
        for (long long d = -3; d <= 3; d++) {
            const long long y = q * 67108862LL + d;
            if (y < 1 || y > 2147483562) continue;
            EXPECT_EQ(sl::detail::shuffle_index(static_cast<int>(y)), y / 67108862) << y;
        }
    EXPECT_EQ(sl::detail::shuffle_index(2147483562), 31);
}
