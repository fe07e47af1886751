// Equating with presmoothed distributions: saturated log-linear fits, which
// reproduce the observed distributions, must equate exactly as the observed
// data do; identical fitted forms equate to themselves; replications follow
// the replication rule; the report headings are exact.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scorelink/scorelink.hpp"
#include "support/test_support.hpp"

namespace sl = scorelink;
using sl::testing::capture;
using sl::testing::TempDir;

namespace {

using Table = std::vector<std::vector<int>>;

// Writes one line per person, so cell counts become repeated lines: row {5, 0} at i = 0 yields "0
// 0" five times and no line for the empty cell.
void write_table(const char* name, const Table& t)
{
    std::FILE* f = std::fopen(name, "w");
    for (size_t i = 0; i < t.size(); i++)
        for (size_t j = 0; j < t[i].size(); j++)
            for (int k = 0; k < t[i][j]; k++) std::fprintf(f, "%zu %zu\n", i, j);
    std::fclose(f);
}

// Takes the score ranges from the shape of the table, not from the scores in the file, so a
// category nobody reached still counts. A 4 x 2 table is read as 0..3 by 0..1. The table needs at
// least one row, and the first row sets the number of columns for all.
void read_table(const char* name, const Table& t, char id1, char id2, sl::BSTATS* b)
{
    write_table(name, t);
    sl::ReadRawGet_BSTATS(name, 1, 2, 0, static_cast<double>(t.size()) - 1, 1, 0,
                          static_cast<double>(t[0].size()) - 1, 1, id1, id2, b);
}

// Writes a score and its frequency on each line, zero frequencies included, and reads them back
// over 0 to size - 1. {4, 9, 15, 11, 6} becomes "0 4" to "4 6" with the range 0..4.
void read_freqs(const char* name, const std::vector<int>& fd, char id, sl::USTATS* s)
{
    std::FILE* f = std::fopen(name, "w");
    for (size_t i = 0; i < fd.size(); i++) std::fprintf(f, "%zu %d\n", i, fd[i]);
    std::fclose(f);
    sl::ReadFdGet_USTATS(name, 1, 2, 0, static_cast<double>(fd.size()) - 1, 1, id, s);
}

// A saturated bivariate fit of a 3 x 3 table: degrees 2 and 2 and the four
// cross products reproduce every cell.
const int kSaturated3x3[8] = {1, 1, 1, 2, 2, 1, 2, 2};

// Suits 3 x 3 tables only: 2 + 2 + 4 = 8 terms plus the fixed total match the 9 cells. With a
// larger table the fit would no longer be saturated, and comparing it with the observed data would
// lose its basis.
void fit_saturated(const sl::BSTATS* b, int anchor, sl::BLL_FIT* fit)
{
    sl::Wrapper_Smooth_BivLL(b, anchor, 2, 2, 4, kSaturated3x3, 1, 0, 0, 1e-12, nullptr, fit);
}

// Compares the equated scores and the four moments of the first nmeth methods. A failure prints
// the method index and then the score or moment index. Both results must hold at least nmeth
// methods and ncat scores.
void expect_same_results(const sl::RAWEQ_RESULTS& a, const sl::RAWEQ_RESULTS& b, int nmeth,
                         int ncat, double tol)
{
    for (int k = 0; k < nmeth; k++) {
        for (int i = 0; i < ncat; i++) EXPECT_NEAR(a.eraw[k][i], b.eraw[k][i], tol) << k << " " << i;
        for (int m = 0; m < 4; m++) EXPECT_NEAR(a.mts[k][m], b.mts[k][m], tol) << k << " " << m;
    }
}

}  // namespace

TEST(PresmoothedRandomGroups, SaturatedLogLinearFitsEquateAsTheData)
{
    TempDir dir;
    sl::USTATS x, y;
    read_freqs("x.dat", {4, 9, 15, 11, 6}, 'X', &x);
    read_freqs("y.dat", {2, 7, 12, 14, 8}, 'Y', &y);
    sl::ULL_FIT fx, fy;
    // Degree 4 is the saturated degree for five score categories: four moments and the total fix
    // all five frequencies. Changing the number of categories means changing the degree.
    sl::Wrapper_Smooth_UniLL(&x, 4, 1, 0, 0, 1e-12, nullptr, &fx);
    sl::Wrapper_Smooth_UniLL(&y, 4, 1, 0, 0, 1e-12, nullptr, &fy);

    sl::INALL observed_in, smoothed_in;
    sl::RAWEQ_RESULTS observed, smoothed;
    sl::Wrapper_RGEquate('R', 'E', 'N', &x, &y, 0, &observed_in, &observed);
    // The return value is the number of persons on the new form, 4 + 9 + 15 + 11 + 6 = 45; the old
    // form has 43.
    EXPECT_EQ(sl::Wrapper_RGLogLin('R', 'E', 'L', &x, &y, &fx, &fy, 0, &smoothed_in, &smoothed),
              45);
    expect_same_results(observed, smoothed, 1, 5, 1e-8);
    // The settings hold the addresses of the caller's fits and of the observed frequencies, not
    // copies, so x, y, fx and fy must outlive any use of smoothed_in.
    EXPECT_EQ(smoothed_in.ullx, &fx);
    EXPECT_EQ(smoothed_in.ully, &fy);
    EXPECT_EQ(smoothed_in.smooth, 'L');
    EXPECT_EQ(smoothed_in.xfd, x.fd.data());
}

TEST(PresmoothedRandomGroups, IdenticalBetaBinomialFitsEquateToThemselves)
{
    TempDir dir;
    sl::USTATS x, y;
    const std::vector<int> fd = {1, 3, 8, 14, 19, 22, 17, 10, 4, 2};
    read_freqs("x.dat", fd, 'X', &x);
    read_freqs("y.dat", fd, 'Y', &y);
    sl::BB_FIT bx, by;
    sl::Wrapper_Smooth_BetaBin(&x, 2, 0.0, &bx);
    sl::Wrapper_Smooth_BetaBin(&y, 2, 0.0, &by);
    sl::INALL inall;
    sl::RAWEQ_RESULTS r;
    sl::Wrapper_RGBetaBin('R', 'E', 'B', &x, &y, &bx, &by, 0, &inall, &r);
    // Both forms have the same fitted distribution, so each score must map to itself, whatever
    // shape the smoothing gave it.
    for (int i = 0; i < 10; i++) EXPECT_NEAR(r.eraw[0][i], i, 1e-9) << i;
    // Under that identity mapping the mean of the equated scores is the mean of x.
    EXPECT_NEAR(r.mts[0][0], x.mts[0], 1e-9);
    EXPECT_EQ(inall.bbx, &bx);
}

TEST(PresmoothedSingleGroup, SaturatedFitEquatesAsTheData)
{
    TempDir dir;
    sl::BSTATS xy;
    read_table("xy.dat", {{5, 3, 1}, {4, 9, 6}, {1, 5, 8}}, 'X', 'Y', &xy);
    sl::BLL_FIT fit;
    fit_saturated(&xy, 0, &fit);
    sl::INALL observed_in, smoothed_in;
    sl::RAWEQ_RESULTS observed, smoothed;
    sl::Wrapper_SGEquate('S', 'E', 'N', &xy, 0, &observed_in, &observed);
    sl::Wrapper_SGLogLin('S', 'E', 'L', &xy, &fit, 0, &smoothed_in, &smoothed);
    expect_same_results(observed, smoothed, 1, 3, 1e-8);
    EXPECT_EQ(smoothed_in.bllxy, &fit);
    EXPECT_EQ(smoothed_in.anchor, 0);
}

TEST(PresmoothedCineg, SaturatedFitsGiveTheObservedDataResultsForEveryMethod)
{
    TempDir dir;
    sl::BSTATS xv, yv;
    read_table("xv.dat", {{6, 3, 1}, {4, 8, 5}, {2, 6, 9}}, 'X', 'V', &xv);
    read_table("yv.dat", {{3, 4, 1}, {5, 7, 6}, {1, 4, 10}}, 'Y', 'V', &yv);
    sl::BLL_FIT fx, fy;
    fit_saturated(&xv, 0, &fx);
    fit_saturated(&yv, 0, &fy);
    struct Case {
        char method;
        int nmeth;
    };
    // Each code is paired with the number of methods it yields. Every pass uses fresh settings and
    // results, so nothing carries over from the code before.
    for (const Case c : {Case{'A', 5}, Case{'E', 2}, Case{'F', 2}, Case{'G', 4}, Case{'C', 1},
                         Case{'H', 3}}) {
        sl::INALL observed_in, smoothed_in;
        sl::RAWEQ_RESULTS observed, smoothed;
        sl::Wrapper_CGEquate('C', c.method, 'N', 0.5, 0, 0.6, 0.7, &xv, &yv, 0, &observed_in,
                             &observed);
        sl::Wrapper_CGLogLin('C', c.method, 'L', 0.5, 0, 0.6, 0.7, &xv, &yv, &fx, &fy, 0,
                             &smoothed_in, &smoothed);
        EXPECT_EQ(smoothed_in.nmeth, c.nmeth);
        // Equal names in equal order make the comparison by index valid: row k must mean the same
        // method in both results.
        for (int k = 0; k < c.nmeth; k++)
            EXPECT_STREQ(smoothed_in.names[k], observed_in.names[k]);
        expect_same_results(observed, smoothed, c.nmeth, 3, 1e-8);
        // Both rows are compared whatever the method code, so the two paths must also agree on
        // what they leave in a row the method does not need.
        for (int row = 0; row < 2; row++) {
            for (int i = 0; i < 3; i++) {
                EXPECT_NEAR(observed.fxs[row][i], smoothed.fxs[row][i], 1e-9) << c.method;
                EXPECT_NEAR(observed.gys[row][i], smoothed.gys[row][i], 1e-9) << c.method;
            }
            EXPECT_NEAR(observed.a[row], smoothed.a[row], 1e-8) << c.method;
            EXPECT_NEAR(observed.b[row], smoothed.b[row], 1e-8) << c.method;
        }
    }
}

TEST(PresmoothedCineg, InternalAnchorSaturatedFitAndSampleSizeWeights)
{
    TempDir dir;
    // x 0..3 includes v 0..1: the cells with v <= x <= v + 2.
    sl::BSTATS xv, yv;
    read_table("xv.dat", {{5, 0}, {7, 3}, {4, 8}, {0, 6}}, 'X', 'V', &xv);
    read_table("yv.dat", {{2, 0}, {6, 4}, {5, 9}, {0, 8}}, 'Y', 'V', &yv);
    // u = x - v has 3 categories: degrees 2 and 1 with the cross products
    // (1,1) and (2,1) reproduce the six cells of the band.
    const int cpm[4] = {1, 1, 2, 1};
    sl::BLL_FIT fx, fy;
    // The five terms, 2 + 1 + 2, plus the fixed total match the six cells that can occur. The
    // anchor flag 1 keeps the fit to those cells; the zeros in the tables lie outside them.
    sl::Wrapper_Smooth_BivLL(&xv, 1, 2, 1, 2, cpm, 1, 0, 0, 1e-12, nullptr, &fx);
    sl::Wrapper_Smooth_BivLL(&yv, 1, 2, 1, 2, cpm, 1, 0, 0, 1e-12, nullptr, &fy);
    sl::INALL observed_in, smoothed_in;
    sl::RAWEQ_RESULTS observed, smoothed;
    // A weight of -1 asks for weights in proportion to sample size. With 33 and 34 persons, w1
    // becomes 33 / 67, about 0.4925, and the settings hold that value in place of the -1.
    sl::Wrapper_CGEquate('C', 'A', 'N', -1, 1, 0.5, 0.6, &xv, &yv, 0, &observed_in, &observed);
    sl::Wrapper_CGLogLin('C', 'A', 'L', -1, 1, 0.5, 0.6, &xv, &yv, &fx, &fy, 0, &smoothed_in,
                         &smoothed);
    EXPECT_DOUBLE_EQ(smoothed_in.w1, 33.0 / (33.0 + 34.0));
    expect_same_results(observed, smoothed, 5, 4, 1e-8);
}

TEST(PresmoothedCineg, ReplicationsLeaveTheSettingsAndReuseTheArrays)
{
    TempDir dir;
    sl::BSTATS xv, yv;
    read_table("xv.dat", {{6, 3, 1}, {4, 8, 5}, {2, 6, 9}}, 'X', 'V', &xv);
    read_table("yv.dat", {{3, 4, 1}, {5, 7, 6}, {1, 4, 10}}, 'Y', 'V', &yv);
    sl::BLL_FIT fx, fy;
    fit_saturated(&xv, 0, &fx);
    fit_saturated(&yv, 0, &fy);
    sl::INALL inall;
    sl::RAWEQ_RESULTS actual, replication;
    // Replication number 0 marks the actual equating, whose arguments become the settings.
    sl::Wrapper_CGLogLin('C', 'G', 'L', 0.3, 0, 0.6, 0.7, &xv, &yv, &fx, &fy, 0, &inall, &actual);
    // Passes a different method, other weights and reliabilities, and the two forms swapped, none
    // of which may end up in the settings.
    sl::Wrapper_CGLogLin('C', 'A', 'L', 0.9, 0, 0.1, 0.2, &yv, &xv, &fy, &fx, 1, &inall,
                         &replication);
    // Taken after the first replication, when the array has its storage, so that the next call can
    // be shown to write into the same memory.
    const double* eraw = replication.eraw.data();
    // Uses the data and fits of the actual equating again. The scores must then match exactly,
    // without a tolerance, which also shows that nothing of the swapped replication stays in the
    // reused arrays.
    sl::Wrapper_CGLogLin('C', 'G', 'L', 0.3, 0, 0.6, 0.7, &xv, &yv, &fx, &fy, 2, &inall,
                         &replication);
    EXPECT_EQ(replication.eraw.data(), eraw);
    // The replication number is the one setting here that follows the latest call.
    EXPECT_EQ(inall.bootrep, 2);
    EXPECT_EQ(inall.method, 'G');
    EXPECT_EQ(inall.w1, 0.3);
    EXPECT_EQ(inall.rv1, 0.6);
    EXPECT_EQ(inall.xv, &xv);
    EXPECT_EQ(inall.bllxv, &fx);
    for (int i = 0; i < 3; i++) EXPECT_EQ(replication.eraw[0][i], actual.eraw[0][i]);
}

TEST(PresmoothedCinegDeath, RefusedMethods)
{
    TempDir dir;
    sl::BSTATS xv, yv;
    read_table("xv.dat", {{6, 3, 1}, {4, 8, 5}, {2, 6, 9}}, 'X', 'V', &xv);
    read_table("yv.dat", {{3, 4, 1}, {5, 7, 6}, {1, 4, 10}}, 'Y', 'V', &yv);
    sl::BLL_FIT fx, fy;
    fit_saturated(&xv, 0, &fx);
    fit_saturated(&yv, 0, &fy);
    sl::INALL inall;
    sl::RAWEQ_RESULTS r;
    // A reliability of 0 is refused for 'F', which needs both rv1 and rv2 to be nonzero. The
    // message starts with a line break, so the pattern has it right after the anchor.
    EXPECT_FATAL(sl::Wrapper_CGLogLin('C', 'F', 'L', 0.5, 0, 0.0, 0.7, &xv, &yv, &fx, &fy, 0,
                                      &inall, &r),
                 "^\nMFE cannot be conducted since rv1 == 0 or rv2 == 0\n");
    // 'L' is valid as the smoothing code, the third argument, but not as the method code, the
    // second; the reliabilities are nonzero here so that the check above cannot be what stops the
    // call.
    EXPECT_FATAL(sl::Wrapper_CGLogLin('C', 'L', 'L', 0.5, 0, 0.6, 0.7, &xv, &yv, &fx, &fy, 0,
                                      &inall, &r),
                 "Method code 'L' is not a method of CINEG equating with log-linear smoothing");
}
