// The continuized log-linear wrappers equate as the independent numpy model
// tests/cll/cll_model.py of the equating functions says, on its fixtures
// (tests/cll/cll_fixtures.hpp) given to the wrappers with statistics records
// of the same scales; rerun the model with
//     /usr/bin/python3 tests/cll/cll_model.py > tests/cll/cll_expected.inc
// (The layouts, the method table and the bad-input endings, shared with
// kernel equating, are tested in tests/smooth/continuized_wrappers_test.cpp.)
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scorelink/cll.hpp"
#include "scorelink/smooth.hpp"
#include "support/test_support.hpp"
#include "tests/cll/cll_fixtures.hpp"

namespace sl = scorelink;
using namespace cll_test;
using sl::testing::TempDir;
using sl::testing::write_file;

namespace {

#include "tests/cll/cll_expected.inc"

constexpr double kEqTol = 1e-9;

void expect_row(const sl::RAWEQ_RESULTS& r, int row, const std::vector<double>& want)
{
    ASSERT_GE(r.eraw.cols(), static_cast<int>(want.size()));
    for (std::size_t i = 0; i < want.size(); i++)
        EXPECT_NEAR(r.eraw[row][i], want[i], kEqTol) << "row " << row << ", location " << i;
}

// The mean of row k of eraw weighted by the frequencies fd of n persons.
double weighted_mean(const sl::RAWEQ_RESULTS& r, int k, const std::vector<int>& fd, int n)
{
    double s = 0.0;
    for (std::size_t i = 0; i < fd.size(); i++) s += fd[i] * r.eraw[k][i];
    return s / n;
}

// A frequency file of the scores min, min + inc, ... with frequencies 1, 2, 3, ...
void write_scale(const char* name, int n, double min, double inc)
{
    std::string text;
    for (int i = 0; i < n; i++)
        text += std::to_string(min + i * inc) + " " + std::to_string(1 + i % 7) + "\n";
    write_file(name, text);
}

// One person in each cell (x, v) of nx x nv scores from 0, only those with
// 0 <= x - v <= band when band >= 0 (an internal anchor).
void write_cells(const char* name, int nx, int nv, int band)
{
    std::string text;
    for (int x = 0; x < nx; x++)
        for (int v = 0; v < nv; v++)
            if (band < 0 || (x - v >= 0 && x - v <= band))
                for (int k = 0; k <= (x + 2 * v) % 3; k++)
                    text += std::to_string(x) + " " + std::to_string(v) + "\n";
    write_file(name, text);
}

sl::ULL_FIT univariate(int ns, double min, double inc, const std::vector<double>& b)
{
    sl::ULL_FIT f;
    f.n = 500;
    f.ns = ns;
    f.min = min;
    f.inc = inc;
    f.c = static_cast<int>(b.size()) - 1;
    f.ap = b[0];
    f.Beta.assign(b.begin() + 1, b.end());
    f.scale = 0;
    return f;
}

TEST(CllWrappers, RandomGroupsEquatesTheRawScoresOfBothScales)
{
    // X on 10..30 (not starting at 0), Y on 0..20 by half points.
    TempDir dir;
    write_scale("x.dat", 21, 10.0, 1.0);
    write_scale("y.dat", 41, 0.0, 0.5);
    sl::USTATS x, y;
    sl::ReadFdGet_USTATS("x.dat", 1, 2, 10, 30, 1, 'X', &x);
    sl::ReadFdGet_USTATS("y.dat", 1, 2, 0, 20, 0.5, 'Y', &y);
    const sl::ULL_FIT fx = univariate(21, kUxLo, 1.0, kBX), fy = univariate(41, kUyLo, 0.5, kBY);
    sl::INALL in;
    sl::RAWEQ_RESULTS r;
    sl::Wrapper_RGContLL('R', 'E', 'L', &x, &y, &fx, &fy, 0, &in, &r);
    expect_row(r, 0, kRgExpected);
    // Slightly above Y's minimum at the lowest X score, at or just below its
    // maximum at the highest: never outside [0, 20].
    EXPECT_GT(r.eraw[0][0], 0.0);
    EXPECT_LT(r.eraw[0][0], 0.01);
    EXPECT_LE(r.eraw[0][20], 20.0);
    EXPECT_GT(r.eraw[0][20], 19.99);
    EXPECT_NEAR(r.mts[0][0], weighted_mean(r, 0, x.fd, x.n), 1e-12);
}

// The equivalents of a fit made with standardized design columns are those of
// the same data fitted with raw powers: the wrapper converts the
// coefficients to the raw-score scale.
TEST(CllWrappers, RandomGroupsFitsWithScaledAndRawDesignsEquateAlike)
{
    TempDir dir;
    write_file("x.dat", "0 3\n1 8\n2 15\n3 22\n4 30\n5 26\n6 18\n7 10\n8 4\n");
    write_file("y.dat", "0 2\n1 5\n2 12\n3 20\n4 24\n5 28\n6 21\n7 12\n8 6\n");
    sl::USTATS x, y;
    sl::ReadFdGet_USTATS("x.dat", 1, 2, 0, 8, 1, 'X', &x);
    sl::ReadFdGet_USTATS("y.dat", 1, 2, 0, 8, 1, 'Y', &y);
    sl::ULL_FIT raw_x, raw_y, scaled_x, scaled_y;
    sl::Wrapper_Smooth_UniLL(&x, 4, 0, 0, 0, 1e-12, nullptr, &raw_x);
    sl::Wrapper_Smooth_UniLL(&y, 4, 0, 0, 0, 1e-12, nullptr, &raw_y);
    sl::Wrapper_Smooth_UniLL(&x, 4, 1, 0, 0, 1e-12, nullptr, &scaled_x);
    sl::Wrapper_Smooth_UniLL(&y, 4, 1, 0, 0, 1e-12, nullptr, &scaled_y);
    sl::INALL in;
    sl::RAWEQ_RESULTS raw, scaled;
    sl::Wrapper_RGContLL('R', 'E', 'L', &x, &y, &raw_x, &raw_y, 0, &in, &raw);
    sl::Wrapper_RGContLL('R', 'E', 'L', &x, &y, &scaled_x, &scaled_y, 0, &in, &scaled);
    for (int i = 0; i < 9; i++) {
        // Both inverses stop within 1e-6 of the same probability, where the
        // density of Y exceeds 0.01.
        EXPECT_NEAR(scaled.eraw[0][i], raw.eraw[0][i], 2e-4) << i;
        EXPECT_NEAR(raw.eraw[0][i], i, 1.0) << i;
    }
}

TEST(CllWrappers, SingleGroupAndCounterbalancedAgainstModel)
{
    TempDir dir;
    write_cells("xy.dat", 9, 9, -1);
    sl::BSTATS xy;
    sl::ReadRawGet_BSTATS("xy.dat", 1, 2, 0, 8, 1, 0, 8, 1, 'X', 'Y', &xy);
    const sl::BLL_FIT g1 = fit_g1(), g2 = fit_g2();
    sl::INALL in;
    sl::RAWEQ_RESULTS r;
    sl::Wrapper_SGContLL('S', 'E', 'L', &xy, &g1, 0, &in, &r);
    expect_row(r, 0, kSgExpected);
    EXPECT_NEAR(r.mts[0][0], weighted_mean(r, 0, xy.fd1, xy.n), 1e-12);

    // Counterbalanced: the caller gives X's scale and frequencies.
    sl::INALL cb;
    cb.min = 0;
    cb.max = 8;
    cb.inc = 1;
    cb.xfd = xy.fd1.data();
    cb.n = xy.n;
    sl::Wrapper_CBContLL('S', 'E', 'L', 0.3, 0.6, &g1, &g2, 0, &cb, &r);
    expect_row(r, 0, kCbExpected);
    EXPECT_NEAR(r.mts[0][0], weighted_mean(r, 0, xy.fd1, xy.n), 1e-12);
}

TEST(CllWrappers, CinegFrequencyEstimationAndChainedAgainstModel)
{
    // X 0..10 with an internal anchor V 0..4 (X - V in 0..6) in both populations.
    TempDir dir;
    write_cells("xv.dat", 11, 5, 6);
    write_cells("yv.dat", 11, 5, 6);
    sl::BSTATS xv, yv;
    sl::ReadRawGet_BSTATS("xv.dat", 1, 2, 0, 10, 1, 0, 4, 1, 'X', 'V', &xv);
    sl::ReadRawGet_BSTATS("yv.dat", 1, 2, 0, 10, 1, 0, 4, 1, 'Y', 'V', &yv);
    const sl::BLL_FIT p = fit_p1(), q = fit_q2();
    const struct {
        char method;
        double w1;
        int fe, chained;
        const std::vector<double>* fe_expected;
    } cases[] = {
        {'H', 0.4, 0, 1, &kFeExpected},
        {'A', 0.4, 0, 2, &kFeExpected},
        {'C', 0.4, -1, 0, nullptr},
        {'E', 1.0, 0, -1, &kFeW1Expected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        sl::INALL in;
        sl::RAWEQ_RESULTS r;
        sl::Wrapper_CGContLL('C', c.method, 'L', c.w1, 1, 0.6, 0.7, &xv, &yv, &p, &q, 0, &in, &r);
        if (c.fe >= 0) expect_row(r, c.fe, *c.fe_expected);
        if (c.chained >= 0) expect_row(r, c.chained, kChainedExpected);
        EXPECT_NEAR(r.mts[0][0], weighted_mean(r, 0, xv.fd1, xv.n), 1e-12);
    }
}

// A form with a single score point has a continuized distribution of no
// width, which cannot be normalised (the analogue of a kernel distribution
// with zero variance).
TEST(CllWrappers, AFormOfOneScoreEndsTheProgram)
{
    TempDir dir;
    write_file("x.dat", "5 10\n");
    write_scale("y.dat", 41, 0.0, 0.5);
    sl::USTATS x, y;
    sl::ReadFdGet_USTATS("x.dat", 1, 2, 5, 5, 1, 'X', &x);
    sl::ReadFdGet_USTATS("y.dat", 1, 2, 0, 20, 0.5, 'Y', &y);
    const sl::ULL_FIT fx = univariate(1, 5.0, 1.0, {0.0}), fy = univariate(41, kUyLo, 0.5, kBY);
    sl::INALL in;
    sl::RAWEQ_RESULTS r;
    EXPECT_FATAL(sl::Wrapper_RGContLL('R', 'E', 'L', &x, &y, &fx, &fy, 0, &in, &r),
                 "cll_equate_rg: the continuized distribution of X cannot be normalised");
}

}  // namespace
