// Cubic-spline postsmoothing in both directions against an independent model.
//
// The expected values and the expected reports in postsmoothing_expected/
// come from the model in tests/smooth/postsmoothing_model.py, which computes
// the prior equipercentile equatings, both fits, the average and the report
// text from the formulas and layouts with numpy; rerun and check them with
//     /usr/bin/python3 tests/smooth/oracle_postsmoothing.py [--print] [--write]
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scorelink/equate.hpp"
#include "scorelink/smooth/cubspl.hpp"
#include "support/test_support.hpp"

namespace sl = scorelink;
using sl::testing::capture;
using sl::testing::read_file;
using sl::testing::TempDir;
using sl::testing::write_file;
using Vec = std::vector<double>;

namespace {

// Builds the path from the data directory given at compile time, not from the working directory,
// because the tests write and read their own files under relative names.
std::string expected_report(const std::string& name)
{
    return read_file(std::string(SCORELINK_DATA_DIR) + "/../tests/smooth/postsmoothing_expected/" +
                     name);
}

// Compares as many values as expected holds, so actual must have at least that many; surplus
// values in actual are not noticed. The tolerance is absolute up to a magnitude of 1 and relative
// above it: with tol = 1e-9 an expected 15.5 may differ by 1.55e-8.
void expect_all_near(const double* actual, const Vec& expected, double tol, const std::string& what)
{
    for (std::size_t i = 0; i < expected.size(); i++)
        EXPECT_NEAR(actual[i], expected[i], tol * std::fmax(1.0, std::fabs(expected[i])))
            << what << " [" << i << "]";
}

// ---------------------------------------------------------------------------
// The random-groups case: X on 0..14, Y on 0..16, both with empty tails.
// ---------------------------------------------------------------------------

const std::vector<int> kFx = {0, 0, 2, 5, 9, 14, 20, 24, 22, 17, 12, 8, 4, 1, 0};
// Y has 149 persons and X 138. The zeros at both ends put percentile ranks of exactly 0 and 100
// into the data, where an equivalent is not determined by the scores alone.
const std::vector<int> kFy = {0, 1, 3, 6, 10, 15, 19, 22, 21, 18, 14, 10, 6, 3, 1, 0, 0};

// Standard errors that are smallest at the centre and grow linearly to both sides. With base 0.15,
// slope 0.03 and centre 7.5, location 0 gets 0.15 + 0.03 * 7.5 = 0.375 and location 7 gets 0.165.
Vec se_of(int n, double base, double slope, double centre)
{
    Vec se(n);
    for (int i = 0; i < n; i++) se[i] = base + slope * std::fabs(i - centre);
    return se;
}

// Kept at namespace scope because a fit stores the address of its standard errors and not a copy;
// these arrays outlive every fit made in the tests. Their lengths are the category counts, 15 for
// X and 17 for Y.
const Vec kSeXY = se_of(15, 0.15, 0.03, 7.5);
const Vec kSeYX = se_of(17, 0.18, 0.025, 8.0);

// Writes a line "score frequency" for each category, including those with frequency 0, starting
// from score 0.
void write_frequencies(const char* name, const std::vector<int>& fd)
{
    std::string text;
    for (std::size_t i = 0; i < fd.size(); i++)
        text += std::to_string(i) + " " + std::to_string(fd[i]) + "\n";
    write_file(name, text);
}

// Both prior equatings and everything the postsmoothing writes into.
struct Equatings {
    sl::USTATS x, y;
    sl::BSTATS xy, yx;
    // The settings point into the statistics and fits beside them, so an object must stay where it
    // is once the wrappers have run. A copy would still refer to the members of the original.
    sl::INALL inall_xy, inall_yx, inall;
    sl::RAWEQ_RESULTS r_xy, r_yx, r;
    sl::CUBSPL_FIT cub_xy, cub_yx;
};

// Equates the two forms in both directions without smoothing, the state that postsmoothing starts
// from. The result is held by pointer so that the addresses stored in the settings stay valid when
// it is returned.
std::unique_ptr<Equatings> random_groups(const std::vector<int>& fx, const std::vector<int>& fy)
{
    auto run = std::make_unique<Equatings>();
    write_frequencies("x.dat", fx);
    write_frequencies("y.dat", fy);
    const double xmax = static_cast<double>(fx.size() - 1);
    const double ymax = static_cast<double>(fy.size() - 1);
    sl::ReadFdGet_USTATS("x.dat", 1, 2, 0, xmax, 1, 'X', &run->x);
    sl::ReadFdGet_USTATS("y.dat", 1, 2, 0, ymax, 1, 'Y', &run->y);
    sl::Wrapper_RGEquate('R', 'E', 'N', &run->x, &run->y, 0, &run->inall_xy, &run->r_xy);
    // The same statistics with their roles exchanged. Postsmoothing needs this second equating
    // because its final result averages X-to-Y with the inverse of Y-to-X.
    sl::Wrapper_RGEquate('R', 'E', 'N', &run->y, &run->x, 0, &run->inall_yx, &run->r_yx);
    return run;
}

// Passes the X-to-Y records first and the Y-to-X records second, with rep 0 and design 'R' unless
// told otherwise. The fits keep pointers to both vectors, so a caller that uses the fits
// afterwards must keep the vectors alive.
void smooth(Equatings& run, const Vec& se_xy, const Vec& se_yx, double prlow, double prhigh,
            double s, int rep = 0, char design = 'R')
{
    sl::Wrapper_Smooth_CubSpl(design, &run.inall_xy, &run.r_xy, se_xy, &run.cub_xy, &run.inall_yx,
                              &run.r_yx, se_yx, &run.cub_yx, prlow, prhigh, s, rep, &run.inall,
                              &run.r);
}

std::string report(const Equatings& run, const char* title, int detail)
{
    // Collects the report as a string, so it can be compared in full with a stored file.
    return capture([&](std::FILE* fp) {
        sl::Print_Smooth_CubSpl(fp, title, &run.inall_xy, &run.inall_yx, &run.inall, &run.r,
                                detail);
    });
}

// clang-format off
TEST(Postsmoothing, RandomGroupsMatchesTheModel)
{
    TempDir dir;
    // Score 13 shows how the prior values arise. Its percentile rank is 100 * 137.5 / 138, which
    // is 148.460 of Y's 149 persons; 148 of them score 13 or less and 1 scores 14, so the
    // equivalent is 13.5 + 0.460 = 13.960.
    auto run = random_groups(kFx, kFy);
    // The prior equatings agree with the model's own.
    expect_all_near(
        run->r_xy.eraw[0],
        {0, 0, 1.5265700483091789, 2.6431159420289854, 3.7416666666666667, 4.822222222222223,
         5.9309687261632345, 7.088274044795784, 8.251207729468598, 9.379428341384862,
         10.463250517598343, 11.547101449275361, 12.753623188405802, 13.960144927536213, 15.5},
        1e-12, "prior X-to-Y");
    // Both directions are fitted over the scores with percentile ranks from 0.5 to 99.5, with
    // smoothing parameter 0.01.
    smooth(*run, kSeXY, kSeYX, 0.5, 99.5, 0.01);

    const sl::CUBSPL_FIT& xy = run->cub_xy;
    const sl::CUBSPL_FIT& yx = run->cub_yx;
    EXPECT_EQ(xy.ns, 15);
    // X score 1 has percentile rank 0 and score 2 has 100 * 1 / 138 = 0.72, so the range starts at
    // 2. Score 13 has 99.64, above the limit, and score 12 has 97.83, so it ends at 12. That makes
    // 12 - 2 + 1 = 11 knots.
    EXPECT_EQ(xy.low, 2);
    EXPECT_EQ(xy.high, 12);
    EXPECT_EQ(xy.nparm, 11);
    EXPECT_EQ(yx.ns, 17);
    // For Y, score 1 has rank 0.34 and score 2 has 1.68; at the top, score 14 has 99.66 and score
    // 13 has 98.32. The range is 2..13 with 12 knots.
    EXPECT_EQ(yx.low, 2);
    EXPECT_EQ(yx.high, 13);
    EXPECT_EQ(yx.nparm, 12);
    // These compare addresses, not values: the fit refers to the caller's equivalents and standard
    // errors, and the settings refer to the fit. Replacing a pointer with a copy would fail here
    // even if all numbers agreed.
    EXPECT_EQ(xy.eraw, run->r_xy.eraw[0]);
    EXPECT_EQ(xy.se, kSeXY.data());
    EXPECT_EQ(run->inall_xy.cubspl, &run->cub_xy);
    EXPECT_EQ(run->inall_yx.cubspl, &run->cub_yx);
    // Only the Y-to-X fit is inverted, because it has to be turned into a function of X before the
    // average; the X-to-Y fit already is one.
    EXPECT_TRUE(xy.inverse.empty());

    // Four blocks of 10 values, one value per interval between the 11 knots: constants, then
    // linear, quadratic and cubic coefficients. The first interval gives 1.525591 + 1.101172 + 0 +
    // 0.000037 = 2.626800 at its right end, which is the constant of the second. The first
    // quadratic coefficient is 0, as in a natural spline.
    expect_all_near(xy.cmat.data(),
                    {1.5255912219122902,     2.6268000316121225,     3.7289771968552143,
                     4.836809574081027,      5.957565635400734,      7.092344306162589,
                     8.230196973081929,      9.358217425827071,      10.4765143995517,
                     11.59540293377838,      1.1011720777764118,     1.1012822735466734,
                     1.1038567528656673,     1.1133193423973695,     1.1286311931814108,
                     1.138760081121676,      1.1342224953754705,     1.1219692963698842,
                     1.116852598554309,      1.122176833266808,      0,
                     0.00011019577026160942, 0.002464283548732328,   0.006998305982970723,
                     0.008313544801070287,   0.001815343139194332,   -0.006352928885397177,
                     -0.0059002701201909405, 0.0007835723046159342,  0.0045406624078835,
                     3.673192342053647e-05,  0.0007846959261569062,  0.0015113408114127982,
                     0.0004384129393665215,  -0.0021660672206253186, -0.0027227573415305032,
                     0.0001508862550687456,  0.0022279474749356248,  0.0012523633677558553,
                     -0.0015135541359611669},
                    1e-8, "X-to-Y cmat");
    // Locations 2 to 12 come from the spline and the others from straight lines. At 0 the lower
    // line gives -0.5 + 0.5 * (1.525591 + 0.5) / 2.5 = -0.094882.
    expect_all_near(xy.eeq.data(),
                    {-0.09488175561754197, 0.7153547331473742, 1.5255912219122902,
                     2.6268000316121225, 3.7289771968552143, 4.836809574081027, 5.957565635400734,
                     7.092344306162589, 8.230196973081929, 9.358217425827071, 10.4765143995517,
                     11.59540293377838, 12.720606875317111, 14.232364125190268, 15.744121375063422},
                    1e-9, "X-to-Y eeq");
    expect_all_near(yx.eeq.data(),
                    {0.107843434195669, 1.323530302587007, 2.539217170978345, 3.4135268538505503,
                     4.287836536722755, 5.16214621959496, 6.036455902467164, 6.9107655853393695,
                     7.785075268211574, 8.65938495108378, 9.533694633955985, 10.408004316828192,
                     11.2823139997004, 12.156623682572604, 12.826159773266147, 13.495695863959687,
                     14.16523195465323},
                    1e-9, "Y-to-X eeq");
    // One value per X score: the Y score that the Y-to-X curve maps to it. That curve rises from
    // -0.5 at -0.5 to 0.107843 at 0, so it reaches X = 0 at -0.5 + 0.5 * 0.5 / 0.607843 =
    // -0.088710.
    expect_all_near(yx.inverse.data(),
                    {-0.08870987834093597, 0.733870364977192, 1.5564506082953202, 2.527006935138505,
                     3.6707502778070413, 4.814533080579635, 5.958303244169361, 7.102020996629107,
                     8.245652309140578, 9.389328052439454, 10.533160545006668, 11.67704379932829,
                     12.820854403100958, 14.259642802158403, 15.753214267386134},
                    1e-9, "inverse");
    // The mean of the X-to-Y curve and the inverse at each X score; at 0 it is (-0.094882 -
    // 0.088710) / 2 = -0.091796. Values below 0 are kept and not cut off at the end of the scale.
    expect_all_near(
        run->r.eraw[0],
        {-0.09179581697923897, 0.7246125490622831, 1.5410209151038052, 2.5769034833753137,
         3.699863737331128, 4.8256713273303316, 5.957934439785047, 7.097182651395848,
         8.237924641111253, 9.373772739133262, 10.504837472279185, 11.636223366553335,
         12.770730639209035, 14.246003463674334, 15.748667821224778},
        1e-9, "average");
    // Moments of the averaged equivalents. The first, 7.474, is close to the mean of Y itself,
    // 1113 / 149 = 7.470, as an equipercentile equating of X to Y should give.
    expect_all_near(run->r.mts[0],
                    {7.473775689745584, 2.619842329068612, 0.04964463738079578, 2.5947938639752492},
                    1e-9, "moments");

    // The settings of the postsmoothed equating.
    const sl::INALL& in = run->inall;
    // The result takes its description from the X-to-Y equating; the smoothing code is what
    // changes, from 'N' to 'S'.
    EXPECT_EQ(in.design, 'R');
    EXPECT_EQ(in.method, 'E');
    EXPECT_EQ(in.smooth, 'S');
    EXPECT_EQ(in.nmeth, 1);
    EXPECT_STREQ(in.names[0], "     equiv");
    EXPECT_EQ(in.xfile, "x.dat");
    EXPECT_EQ(in.yfile, "y.dat");
    // The frequencies are shared with the statistics of X, so run->x has to outlive these
    // settings. Their sum is the 138 checked next.
    EXPECT_EQ(in.xfd, run->x.fd.data());
    EXPECT_EQ(in.n, 138);
    EXPECT_EQ(in.bootrep, 0);
}
// clang-format on

TEST(Postsmoothing, ContinuationsRunThroughTheCornersOfTheScales)
{
    TempDir dir;
    auto run = random_groups(kFx, kFy);
    smooth(*run, kSeXY, kSeYX, 0.5, 99.5, 0.01);
    // The inner part of each curve is left to the model comparison; here only the two linear ends
    // are checked, against formulas written out from the corner points.
    for (const sl::CUBSPL_FIT* f : {&run->cub_xy, &run->cub_yx}) {
        const int ns = f->ns, low = f->low, high = f->high;
        // The upper corner uses both scales: ns belongs to the form being equated and ns1 to the
        // other. For X to Y the line runs from 12.720607 at 12 to 16.5 at 14.5, so score 13 gets
        // 12.720607 + 3.779393 / 2.5 = 14.232364.
        const double ns1 = f == &run->cub_xy ? 17 : 15;
        // Below low: the line through (-0.5, -0.5) and (low, e[low]).
        for (int i = 0; i < low; i++)
            EXPECT_NEAR(f->eeq[i], -0.5 + (i + 0.5) * (f->eeq[low] + 0.5) / (low + 0.5), 1e-12)
                << ns << " " << i;
        // Above high: the line through (high, e[high]) and (ns - 0.5, ns1 - 0.5).
        for (int i = high + 1; i < ns; i++)
            EXPECT_NEAR(f->eeq[i],
                        f->eeq[high] + (i - high) * (ns1 - 0.5 - f->eeq[high]) / (ns - 0.5 - high),
                        1e-12)
                << ns << " " << i;
    }
}

// Compares whole reports, so spacing and line breaks count as well as the numbers. One smoothing
// serves all details, because printing takes the settings and results without changing them.
TEST(Postsmoothing, ReportsMatchTheLayoutsAtEveryDetail)
{
    TempDir dir;
    auto run = random_groups(kFx, kFy);
    smooth(*run, kSeXY, kSeYX, 0.5, 99.5, 0.01);
    // Detail 0 goes from the design line straight to the input files.
    EXPECT_EQ(report(*run, "Postsmoothing test", 0), expected_report("rg_detail0.txt"));
    // Each detail has its own stored report, so a table added to one of them does not disturb the
    // comparison of the others.
    EXPECT_EQ(report(*run, "Postsmoothing test", 1), expected_report("rg_detail1.txt"));
    EXPECT_EQ(report(*run, "Postsmoothing test", 2), expected_report("rg_detail2.txt"));
    // Set by hand to reach the report's form for a bootstrap replication. The numbers are still
    // those of the actual data, as no replication is run here.
    run->inall.bootrep = 3;
    EXPECT_EQ(report(*run, "Postsmoothing test", 0), expected_report("rg_rep3_detail0.txt"));
}

// ---------------------------------------------------------------------------
// Single group, on scales with increment 0.5.
// ---------------------------------------------------------------------------

struct Pair {
    // One pair of scores and the number of persons who have it.
    double x, y;
    int count;
};
// The pairs add up to 94 persons. Some scores occur with two partners, such as 3.5 with 3.5 and
// with 4.0, so the joint distribution does not lie on a single line. The order of the pairs does
// not matter for the counts.
const Pair kPairs[] = {{0.5, 1.0, 2}, {1.0, 1.0, 3}, {1.5, 2.0, 4}, {2.0, 2.5, 6},  {2.5, 3.0, 7},
                       {3.0, 3.5, 9}, {3.5, 3.5, 8}, {3.5, 4.0, 4}, {4.0, 4.5, 10}, {4.5, 5.0, 8},
                       {5.0, 5.5, 7}, {5.0, 6.0, 2}, {5.5, 6.0, 5}, {6.0, 6.5, 4},  {6.5, 7.5, 2},
                       {7.0, 7.5, 1}, {2.0, 2.0, 3}, {4.0, 4.0, 5}, {3.0, 3.0, 4}};

TEST(Postsmoothing, SingleGroupWithHalfPointScoresMatchesTheModel)
{
    TempDir dir;
    std::string text;
    // Repeats each pair once per person, since the reader used below takes raw scores. The scores
    // are multiples of 0.5, so writing them with six decimals loses nothing.
    for (const Pair& p : kPairs)
        for (int c = 0; c < p.count; c++)
            text += std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
    write_file("xy.dat", text);
    Equatings run;
    sl::ReadRawGet_BSTATS("xy.dat", 1, 2, 0, 7, 0.5, 0, 8, 0.5, 'X', 'Y', &run.xy);
    // The same file read with its two columns exchanged, which gives the bivariate statistics for
    // equating Y to X without a second data set.
    sl::ReadRawGet_BSTATS("xy.dat", 2, 1, 0, 8, 0.5, 0, 7, 0.5, 'Y', 'X', &run.yx);
    sl::Wrapper_SGEquate('S', 'E', 'N', &run.xy, 0, &run.inall_xy, &run.r_xy);
    sl::Wrapper_SGEquate('S', 'E', 'N', &run.yx, 0, &run.inall_yx, &run.r_yx);
    // The fits refer to the standard errors, which must outlive them.
    const Vec se_xy = se_of(15, 0.2, 0.02, 7), se_yx = se_of(17, 0.22, 0.015, 8);
    smooth(run, se_xy, se_yx, 1.0, 99.0, 0.05, 0, 'S');
    // These are locations and not scores: with an increment of 0.5, location 1 is score 0.5. Its
    // percentile rank is 100 * 1 / 94 = 1.06, just above the limit of 1. Location 14 has 99.47 and
    // is left out, so the range ends at 13.
    EXPECT_EQ(run.cub_xy.low, 1);
    EXPECT_EQ(run.cub_xy.high, 13);
    // For Y, locations 0 and 1 have no persons and rank 0, and score 1.0 at location 2 has 100 *
    // 2.5 / 94 = 2.66. At the top, score 7.5 at location 15 has 98.40, and score 8.0 has 100.
    EXPECT_EQ(run.cub_yx.low, 2);
    EXPECT_EQ(run.cub_yx.high, 15);
    EXPECT_EQ(report(run, "Single group", 2), expected_report("sg_detail2.txt"));
}

// ---------------------------------------------------------------------------
// CINEG: the spline range comes from the synthetic density of X (methods E
// and F) or from X's percentile ranks in population 1 (method C).
// ---------------------------------------------------------------------------

const Vec kFxs = {0.01, 0.03, 0.06, 0.1, 0.14, 0.17, 0.16, 0.13, 0.1, 0.06, 0.03, 0.01};
// Relative frequencies on 13 categories that add up to 1, as do those of X on 12 categories. The
// ranks computed from them assume this; a different total would scale them all.
const Vec kGys = {0.005, 0.02, 0.05, 0.09, 0.13, 0.16, 0.17, 0.14, 0.11, 0.07, 0.04, 0.01, 0.005};
// These are the relative frequencies of X times 200, which agrees with the n that fill_cineg
// stores.
const std::vector<int> kCgXfd = {2, 6, 12, 20, 28, 34, 32, 26, 20, 12, 6, 2};
const Vec kCgSeXY = {0.3, 0.25, 0.2, 0.18, 0.16, 0.15, 0.15, 0.16, 0.18, 0.2, 0.25, 0.3};
const Vec kCgSeYX = {0.32, 0.28, 0.22, 0.19, 0.17, 0.15, 0.15, 0.16, 0.17, 0.2, 0.24, 0.29, 0.33};

// Percentile ranks of the frequencies rf on 0..n-1, written out here.
Vec percentile_ranks(const Vec& rf)
{
    // A percentile rank counts everyone below a score and half of those at it. With relative
    // frequencies 0.01 and 0.03 the first two ranks are 100 * 0.005 = 0.5 and 100 * (0.01 + 0.015)
    // = 2.5.
    Vec pr(rf.size());
    double below = 0.0;
    for (std::size_t i = 0; i < rf.size(); i++) {
        pr[i] = 100.0 * (below + rf[i] / 2.0);
        // Added only after the rank is computed; otherwise the score's own frequency would count
        // one and a half times.
        below += rf[i];
    }
    return pr;
}

// One direction of a CINEG equating, filled by hand as its wrapper would:
// the form equated has the relative frequencies rf, the other form other.
void fill_cineg(char method, const Vec& rf, const Vec& other, const std::vector<int>& xfd,
                sl::BSTATS* xv, sl::INALL* inall, sl::RAWEQ_RESULTS* r)
{
    // n counts the categories of the form being equated and n1 those of the other form. The
    // equivalents have n entries, although their values lie on the scale of the other form.
    const int n = static_cast<int>(rf.size());
    const int n1 = static_cast<int>(other.size());
    const Vec pr = percentile_ranks(rf);
    xv->ncat1 = n;
    xv->prd1.assign(n, 50.0);  // flat: a range taken from here has no knots
    inall->design = 'C';
    inall->method = method;
    inall->smooth = 'N';
    // Method 'C' has one row of results here and 'E' and 'F' have two. Only row 0 of the
    // equivalents is computed below; a second row stays 0.
    inall->nmeth = method == 'C' ? 1 : 2;
    inall->names.assign(inall->nmeth, 12, '\0');
    inall->xfile = "xv.dat";
    inall->yfile = "yv.dat";
    inall->xv = xv;
    inall->min = 0;
    inall->max = n - 1;
    inall->inc = 1;
    // Only the address is stored, as with xv, so the caller's vector must live as long as the
    // settings are used.
    inall->xfd = xfd.data();
    inall->n = 200;
    // Row 0 holds the density that method 'E' uses and row 1 the one of method 'F'. Just one of
    // them is filled, so a range taken from the wrong row would meet an empty distribution.
    r->fxs.assign(2, n, 0.0);
    r->eraw.assign(inall->nmeth, n, 0.0);
    // Method 'C' puts its ranks into the statistics and leaves both densities at 0; the other two
    // do the reverse and leave the flat ranks in place.
    if (method == 'C')
        xv->prd1 = pr;
    else
        for (int i = 0; i < n; i++) r->fxs[method == 'E' ? 0 : 1][i] = rf[i];
    Vec crfd(n1);
    double c = 0.0;
    // Adds the frequency to the running total and stores the new total, giving cumulative relative
    // frequencies that end at 1.
    for (int j = 0; j < n1; j++) crfd[j] = c += other[j];
    // For each percentile rank of the form being equated, finds the score of the other form with
    // the same rank and writes it to row 0. The results must already have their size at this
    // point.
    sl::equipercentile_equate(n1, 0, 1, crfd.data(), n, pr.data(), r->eraw[0]);
}

TEST(Postsmoothing, CinegMethodsTakeTheirRangeFromTheirOwnDistribution)
{
    // Frequencies for the Y-to-X settings, which need an array of Y's 13 categories. They do not
    // enter the density or the ranks computed by fill_cineg.
    const std::vector<int> yfd(13, 1);
    for (char method : {'E', 'F', 'C'}) {
        Equatings run;
        // The second call exchanges the two densities, so the directions describe one pair of
        // distributions. No data file is involved; the file names in the settings are only text
        // for the report.
        fill_cineg(method, kFxs, kGys, kCgXfd, &run.xy, &run.inall_xy, &run.r_xy);
        fill_cineg(method, kGys, kFxs, yfd, &run.yx, &run.inall_yx, &run.r_yx);
        smooth(run, kCgSeXY, kCgSeYX, 0.5, 99.5, 0.02, 0, 'C');
        // The limits themselves belong to the range: X score 0 has rank 0.5 and score 11 has 99.5,
        // and both are kept.
        EXPECT_EQ(run.cub_xy.low, 0) << method;
        EXPECT_EQ(run.cub_xy.high, 11) << method;
        // Y score 0 has rank 0.25 and is dropped, while score 1 has 1.5. At the top, score 12 has
        // 99.75 and is dropped, and score 11 has 99.0. The range is the same for all methods
        // because each gets the same density, only stored elsewhere.
        EXPECT_EQ(run.cub_yx.low, 1) << method;
        EXPECT_EQ(run.cub_yx.high, 11) << method;
        EXPECT_EQ(report(run, "CINEG", 1),
                  expected_report(std::string("cg_") + method + "_detail1.txt"))
            << method;
    }
}

TEST(Postsmoothing, CinegEquatingsOfTheWrapperAreSmoothed)
{
    // (X, V) and (Y, V) with X, Y on 0..10 and an external anchor V on 0..4.
    TempDir dir;
    std::string xv_text, yv_text;
    // Makes 300 persons by modular arithmetic, so the data are the same in each run. For p = 1, v
    // is 7 % 5 = 2, X is 4 + 1 = 5 and Y is 5 + 3 = 8. The remainder by 11 keeps scores on 0..10,
    // turning a sum of 11 into 0.
    for (int p = 0; p < 300; p++) {
        const int v = (p * 7) % 5;
        xv_text += std::to_string((v * 2 + (p * 13) % 4) % 11) + " " + std::to_string(v) + "\n";
        yv_text += std::to_string((v * 2 + 1 + (p * 11) % 4) % 11) + " " +
                   std::to_string((p * 3) % 5) + "\n";
    }
    write_file("xv.dat", xv_text);
    write_file("yv.dat", yv_text);
    sl::BSTATS xv, yv;
    sl::ReadRawGet_BSTATS("xv.dat", 1, 2, 0, 10, 1, 0, 4, 1, 'X', 'V', &xv);
    sl::ReadRawGet_BSTATS("yv.dat", 1, 2, 0, 10, 1, 0, 4, 1, 'Y', 'V', &yv);
    // A constant standard error for both directions, since both forms have 11 categories. It is
    // declared outside the loop, so it outlives the fits that point to it.
    const Vec se(11, 0.3);
    for (char method : {'E', 'F', 'C'}) {
        Equatings run;
        // The two calls exchange the populations as well as the forms. With equal weights of 0.5
        // and equal reliabilities of 0.7, the remaining arguments need no exchange.
        sl::Wrapper_CGEquate('C', method, 'N', 0.5, 0, 0.7, 0.7, &xv, &yv, 0, &run.inall_xy,
                             &run.r_xy);
        sl::Wrapper_CGEquate('C', method, 'N', 0.5, 0, 0.7, 0.7, &yv, &xv, 0, &run.inall_yx,
                             &run.r_yx);
        smooth(run, se, se, 5.0, 95.0, 0.1, 0, 'C');

        // The range: from the synthetic density of X (FE row 0, MFE row 1)
        // or X's percentile ranks in population 1.
        Vec pr = method == 'C' ? xv.prd1
                               : percentile_ranks(Vec(run.r_xy.fxs[method == 'E' ? 0 : 1],
                                                      run.r_xy.fxs[method == 'E' ? 0 : 1] + 11));
        // Finds the range independently by moving inward from both ends: low is the first location
        // with a rank of at least 5 and high the last with at most 95. The loops have no bound of
        // their own and rely on such locations existing.
        int low = 0, high = 10;
        while (pr[low] < 5.0) low++;
        while (pr[high] > 95.0) high--;
        EXPECT_EQ(run.cub_xy.low, low) << method;
        EXPECT_EQ(run.cub_xy.high, high) << method;
        // Checks the average from the parts stored in the fits, so an inverse left over from
        // another method would show up here.
        for (int i = 0; i < 11; i++)
            EXPECT_DOUBLE_EQ(run.r.eraw[0][i], (run.cub_xy.eeq[i] + run.cub_yx.inverse[i]) / 2.0)
                << method << " " << i;
        // Method and file names of the final settings come from the X-to-Y equating, not from the
        // reversed one, whose first file is yv.dat.
        EXPECT_EQ(run.inall.method, method);
        EXPECT_EQ(run.inall.xfile, "xv.dat");
    }
}

// ---------------------------------------------------------------------------
// Bootstrap replications
// ---------------------------------------------------------------------------

TEST(Postsmoothing, ReplicationsReuseTheArrays)
{
    TempDir dir;
    auto run = random_groups(kFx, kFy);
    // The call with rep 0 must come first, as it writes the settings that the replications go on
    // using.
    smooth(*run, kSeXY, kSeYX, 0.5, 99.5, 0.01);
    // Copied before any replication runs, for comparison with the settings afterwards.
    const sl::INALL settings = run->inall;

    // Two replications on other data, into the bootstrap's own records.
    const std::vector<int> fx1 = {0, 1, 2, 6, 8, 15, 19, 25, 21, 16, 13, 8, 3, 1, 0};
    const std::vector<int> fx2 = {3, 2, 4, 5, 9, 13, 20, 23, 22, 18, 12, 8, 4, 1, 0};
    sl::RAWEQ_RESULTS rb_xy, rb_yx, rb;
    sl::CUBSPL_FIT cb_xy, cb_yx;
    // Addresses of the arrays after replication 1. They are compared as addresses later, because
    // reallocation would leave the values right and could only be seen this way.
    const double* arrays[4] = {};
    for (int rep = 1; rep <= 2; rep++) {
        write_frequencies("xb.dat", rep == 1 ? fx1 : fx2);
        sl::USTATS xb;
        sl::ReadFdGet_USTATS("xb.dat", 1, 2, 0, 14, 1, 'X', &xb);
        // Only X is replaced by new data; the statistics of Y are those of the original run. The
        // settings are passed again, but the equivalents go into the bootstrap's records.
        sl::Wrapper_RGEquate('R', 'E', 'N', &xb, &run->y, rep, &run->inall_xy, &rb_xy);
        sl::Wrapper_RGEquate('R', 'E', 'N', &run->y, &xb, rep, &run->inall_yx, &rb_yx);
        // The range of a replication comes from the actual data's statistics
        // in the settings; the equivalents from the replication.
        sl::Wrapper_Smooth_CubSpl('R', &run->inall_xy, &rb_xy, kSeXY, &cb_xy, &run->inall_yx,
                                  &rb_yx, kSeYX, &cb_yx, 0.5, 99.5, 0.01, rep, &run->inall, &rb);
        // Replication 1 gives the arrays their size, and replication 2 has to write into the same
        // storage. The list takes arrays from both fits and from the averaged results.
        if (rep == 1) {
            arrays[0] = cb_xy.cmat.data();
            arrays[1] = cb_yx.inverse.data();
            arrays[2] = rb.eraw.data();
            arrays[3] = cb_yx.eeq.data();
        } else {
            EXPECT_EQ(cb_xy.cmat.data(), arrays[0]);
            EXPECT_EQ(cb_yx.inverse.data(), arrays[1]);
            EXPECT_EQ(rb.eraw.data(), arrays[2]);
            EXPECT_EQ(cb_yx.eeq.data(), arrays[3]);
        }

        // The same data smoothed as actual data give the same results.
        Equatings fresh;
        fresh.x = xb;
        fresh.y = run->y;
        // The copied settings still point to the actual data of run, so this fit gets the same
        // score range as the replication even though fresh.x holds other frequencies.
        fresh.inall_xy = run->inall_xy;
        fresh.inall_yx = run->inall_yx;
        // Reset because smooth is called with rep 0, and the copied settings carry the number of
        // the replication.
        fresh.inall_xy.bootrep = fresh.inall_yx.bootrep = 0;
        fresh.r_xy = rb_xy;
        fresh.r_yx = rb_yx;
        smooth(fresh, kSeXY, kSeYX, 0.5, 99.5, 0.01);
        // Exact equality is right here, since both paths do the same arithmetic on the same input.
        // Any difference would come from values kept between replications.
        for (int i = 0; i < 15; i++)
            EXPECT_EQ(rb.eraw[0][i], fresh.r.eraw[0][i]) << rep << " " << i;
        EXPECT_EQ(cb_xy.low, fresh.cub_xy.low) << rep;
        EXPECT_EQ(cb_xy.high, fresh.cub_xy.high) << rep;
        EXPECT_EQ(cb_xy.nparm, fresh.cub_xy.nparm) << rep;
    }
    // The settings are those of the actual data but for bootrep.
    EXPECT_EQ(run->inall.bootrep, 2);
    // The pointer still leads to the frequencies of the actual data and not to those of xb, which
    // exists only inside the loop.
    EXPECT_EQ(run->inall.xfd, settings.xfd);
    EXPECT_EQ(run->inall.smooth, 'S');
    EXPECT_EQ(run->inall.xfile, settings.xfile);
}

TEST(Postsmoothing, ReplicationRangesFollowTheirOwnSyntheticDensity)
{
    const std::vector<int> yfd(13, 1);
    Equatings run;
    fill_cineg('E', kFxs, kGys, kCgXfd, &run.xy, &run.inall_xy, &run.r_xy);
    fill_cineg('E', kGys, kFxs, yfd, &run.yx, &run.inall_yx, &run.r_yx);
    // Makes the actual-data settings that both replications below are run with.
    smooth(run, kCgSeXY, kCgSeYX, 0.5, 99.5, 0.02, 0, 'C');

    // Replication 2 empties the lowest X score of the synthetic density, so
    // that its X range starts one location higher than replication 1's.
    Vec shifted = kFxs;
    // Moves 0.006 from score 0 to score 1 and keeps their sum at 0.04, so the ranks from score 2
    // on stay the same. The rank of score 0 falls from 0.5 to 0.2, below the limit, and score 1
    // has 100 * (0.004 + 0.018) = 2.2.
    shifted[0] = 0.004;
    shifted[1] = 0.036;
    sl::RAWEQ_RESULTS rb_xy, rb_yx, rb;
    sl::CUBSPL_FIT cb_xy, cb_yx;
    for (int rep = 1; rep <= 2; rep++) {
        const Vec& fxs = rep == 1 ? kFxs : shifted;
        Equatings fresh;
        // Writes the density and equivalents of the replication into rb_xy, while the settings it
        // also fills belong to fresh. The settings in run stay those of the actual data.
        fill_cineg('E', fxs, kGys, kCgXfd, &fresh.xy, &fresh.inall_xy, &rb_xy);
        fill_cineg('E', kGys, fxs, yfd, &fresh.yx, &fresh.inall_yx, &rb_yx);
        // Set by hand because no equating wrapper is called for these replications; the settings
        // have to carry the same number as the rep argument below.
        run.inall_xy.bootrep = run.inall_yx.bootrep = rep;
        sl::Wrapper_Smooth_CubSpl('C', &run.inall_xy, &rb_xy, kCgSeXY, &cb_xy, &run.inall_yx,
                                  &rb_yx, kCgSeYX, &cb_yx, 0.5, 99.5, 0.02, rep, &run.inall, &rb);
        // Replication 2 must work out its range anew. A range kept from the actual data or from
        // replication 1 would start at 0.
        EXPECT_EQ(cb_xy.low, rep == 1 ? 0 : 1);

        // The replication's tables are those of the same data smoothed as
        // actual data.
        fresh.r_xy = rb_xy;
        fresh.r_yx = rb_yx;
        smooth(fresh, kCgSeXY, kCgSeYX, 0.5, 99.5, 0.02, 0, 'C');
        for (int i = 0; i < 12; i++)
            EXPECT_EQ(rb.eraw[0][i], fresh.r.eraw[0][i]) << rep << " " << i;
        // Pairs each direction of the replication with the same direction of the fresh run. The
        // letter follows from which settings d points to, so X and Y cannot be mixed up between
        // the two printouts.
        for (const auto& [d, f] : {std::pair{&run.inall_xy, &fresh.inall_xy},
                                   std::pair{&run.inall_yx, &fresh.inall_yx}}) {
            const char letter = d == &run.inall_xy ? 'X' : 'Y';
            EXPECT_EQ(capture([&](std::FILE* fp) { sl::print_cubspl_direction(fp, d, letter); }),
                      capture([&](std::FILE* fp) { sl::print_cubspl_direction(fp, f, letter); }))
                << rep << " " << letter;
        }
    }
    // The settings now refer to the fit of the last replication and no longer to the one made with
    // rep 0, so cb_xy must exist as long as a report may be printed from them.
    EXPECT_EQ(run.inall_xy.cubspl, &cb_xy);
}

// ---------------------------------------------------------------------------
// Refused input
// ---------------------------------------------------------------------------

TEST(PostsmoothingDeath, DesignMismatchAndCinegMethods)
{
    TempDir dir;
    auto run = random_groups(kFx, kFy);
    // Both prior equatings have design 'R' and agree with each other; it is the design passed in
    // this call that differs.
    EXPECT_FATAL(smooth(*run, kSeXY, kSeYX, 0.5, 99.5, 0.01, 0, 'S'),
                 "^\nThere is a design mismatch between Wrapper_Smooth_CubSpl\\(\\) and one or "
                 "more prior calls to a Wrapper function\n");
    // Now the call and the X-to-Y equating agree and only the reversed direction differs, so
    // comparing the call with one of the two would not be enough.
    run->inall_yx.design = 'S';
    EXPECT_FATAL(smooth(*run, kSeXY, kSeYX, 0.5, 99.5, 0.01),
                 "^\nThere is a design mismatch between Wrapper_Smooth_CubSpl");

    const std::vector<int> yfd(13, 1);
    for (char method : {'G', 'H', 'A', 'M', 'L'}) {
        Equatings cg;
        // Filled for method 'E' so that the densities and equivalents are complete; the method
        // code is then changed alone, and the refusal rests on nothing else.
        fill_cineg('E', kFxs, kGys, kCgXfd, &cg.xy, &cg.inall_xy, &cg.r_xy);
        fill_cineg('E', kGys, kFxs, yfd, &cg.yx, &cg.inall_yx, &cg.r_yx);
        cg.inall_xy.method = method;
        EXPECT_FATAL(smooth(cg, kCgSeXY, kCgSeYX, 0.5, 99.5, 0.02, 0, 'C'),
                     "^\nFor the CINEG design, the method must be F, E, or C.\n")
            << method;
    }
}

TEST(PostsmoothingDeath, InputThatCannotBeSmoothed)
{
    TempDir dir;
    auto run = random_groups(kFx, kFy);
    // One value per X category, so the length is right and the check of the values is reached.
    const Vec nan_se(15, std::numeric_limits<double>::quiet_NaN());
    Vec negative_se = kSeXY;
    negative_se[5] = -0.1;

    EXPECT_FATAL(smooth(*run, Vec(14, 0.2), kSeYX, 0.5, 99.5, 0.01),
                 "^\nWrapper_Smooth_CubSpl: se_xy has 14 standard errors, but X has 15 score "
                 "categories\n");
    // The vector has the length of X, 15, as could happen when the two arguments are exchanged; Y
    // needs 17.
    EXPECT_FATAL(smooth(*run, kSeXY, Vec(15, 0.2), 0.5, 99.5, 0.01),
                 "^\nWrapper_Smooth_CubSpl: se_yx has 15 standard errors, but Y has 17 score "
                 "categories\n");
    EXPECT_FATAL(smooth(*run, kSeXY, kSeYX, 0.5, 99.5, -0.01),
                 "^\nWrapper_Smooth_CubSpl: the smoothing parameter s = -0.010000 must be finite "
                 "and not negative\n");
    // The sign of a NaN is printed on some platforms and not on others, so the pattern allows for
    // both.
    EXPECT_FATAL(smooth(*run, kSeXY, kSeYX, 0.5, 99.5, std::nan("")),
                 "the smoothing parameter s = [-]?nan must be finite");
    EXPECT_FATAL(smooth(*run, negative_se, kSeYX, 0.5, 99.5, 0.01),
                 "^\nWrapper_Smooth_CubSpl: the X-to-Y standard error at location 5 is -0.100000; "
                 "standard errors must be finite and not negative\n");
    EXPECT_FATAL(smooth(*run, nan_se, kSeYX, 0.5, 99.5, 0.01),
                 "the X-to-Y standard error at location 0 is [-]?nan");
    // Uses the call with plain pointers, because a vector cannot express a missing array. The
    // message covers the whole direction and does not say which of its four records is null.
    EXPECT_FATAL(sl::Wrapper_Smooth_CubSpl('R', &run->inall_xy, &run->r_xy, nullptr, &run->cub_xy,
                                           &run->inall_yx, &run->r_yx, kSeYX.data(), &run->cub_yx,
                                           0.5, 99.5, 0.01, 0, &run->inall, &run->r),
                 "^\nWrapper_Smooth_CubSpl: the X-to-Y direction needs its settings, results, "
                 "standard errors and fit record \\(a null pointer was given\\)\n");

    // Percentile-rank limits that leave fewer than three knots, or none.
    EXPECT_FATAL(smooth(*run, kSeXY, kSeYX, 40.0, 50.0, 0.01),
                 "^\nWrapper_Smooth_CubSpl: the percentile ranks from prlow = 40.00000 to prhigh = "
                 "50.00000 leave 1 score location\\(s\\) for the X-to-Y spline; at least three "
                 "are needed\n");
    // No percentile rank reaches 101, so no location can start the range. With the limits 40 and
    // 50 just above, only X score 7 remains, at 44.93, between 28.99 for score 6 and 61.59 for
    // score 8.
    EXPECT_FATAL(smooth(*run, kSeXY, kSeYX, 101.0, 99.5, 0.01), "leave 0 score location");
    // With the limits crossed, the first rank of at least 60 is at score 8 and the last of at most
    // 30 at score 6. The range ends before it starts, and the count is reported as 0 rather than
    // as a negative number.
    EXPECT_FATAL(smooth(*run, kSeXY, kSeYX, 60.0, 30.0, 0.01), "leave 0 score location");
}

TEST(PostsmoothingDeath, RecordsThatWereNeverFilled)
{
    TempDir dir;
    auto run = random_groups(kFx, kFy);

    sl::INALL empty;
    sl::RAWEQ_RESULTS no_results;
    EXPECT_FATAL(sl::Wrapper_Smooth_CubSpl('R', &empty, &run->r_xy, kSeXY, &run->cub_xy,
                                           &run->inall_yx, &run->r_yx, kSeYX, &run->cub_yx, 0.5,
                                           99.5, 0.01, 0, &run->inall, &run->r),
                 "^\nWrapper_Smooth_CubSpl \\(X-to-Y equating\\): the INALL holds no settings of "
                 "an equating; an equating wrapper called with rep 0 writes them\n");
    // The settings of this direction are filled, and its results are not. The message takes the 17
    // categories from the settings, so they must be checked first.
    EXPECT_FATAL(sl::Wrapper_Smooth_CubSpl('R', &run->inall_xy, &run->r_xy, kSeXY, &run->cub_xy,
                                           &run->inall_yx, &no_results, kSeYX, &run->cub_yx, 0.5,
                                           99.5, 0.01, 0, &run->inall, &run->r),
                 "^\nWrapper_Smooth_CubSpl: the results of the Y-to-X equating were never filled "
                 "\\(they hold no equivalents for its 17 score categories\\)\n");
    // A replication before the actual-data call.
    EXPECT_FATAL(smooth(*run, kSeXY, kSeYX, 0.5, 99.5, 0.01, 2),
                 "^\nWrapper_Smooth_CubSpl: the INALL holds no settings of an equating; an "
                 "equating wrapper called with rep 0 writes them\n");
    // Replication 2 with fit records that replication 1 never sized.
    smooth(*run, kSeXY, kSeYX, 0.5, 99.5, 0.01);
    // Gives the settings the number of the replication, as an equating wrapper called with rep 2
    // would, so the call gets past them and reaches the records of the fit.
    run->inall_xy.bootrep = 2;
    sl::CUBSPL_FIT fresh;
    sl::RAWEQ_RESULTS rb;
    EXPECT_FATAL(sl::Wrapper_Smooth_CubSpl('R', &run->inall_xy, &run->r_xy, kSeXY, &fresh,
                                           &run->inall_yx, &run->r_yx, kSeYX, &run->cub_yx, 0.5,
                                           99.5, 0.01, 2, &run->inall, &run->r),
                 "^\nWrapper_Smooth_CubSpl: the X-to-Y cubic-spline fit of replication 2 was not "
                 "sized for 15 score categories by a call with rep 0 or 1\n");
    // The fits were sized by the call with rep 0 and pass; what is left is the results record,
    // which no earlier call has prepared.
    EXPECT_FATAL(sl::Wrapper_Smooth_CubSpl('R', &run->inall_xy, &run->r_xy, kSeXY, &run->cub_xy,
                                           &run->inall_yx, &run->r_yx, kSeYX, &run->cub_yx, 0.5,
                                           99.5, 0.01, 2, &run->inall, &rb),
                 "^\nWrapper_Smooth_CubSpl: the results record of replication 2 was not sized "
                 "for method 'E' by a call with rep 0 or 1\n");

    // CINEG frequency estimation without synthetic densities.
    const std::vector<int> yfd(13, 1);
    for (char method : {'E', 'F'}) {
        Equatings cg;
        fill_cineg(method, kFxs, kGys, kCgXfd, &cg.xy, &cg.inall_xy, &cg.r_xy);
        fill_cineg(method, kGys, kFxs, yfd, &cg.yx, &cg.inall_yx, &cg.r_yx);
        sl::RAWEQ_RESULTS unsized = cg.r_yx;
        // Removes just the densities from a copy. The equivalents stay, so the check that the
        // results were filled succeeds and the one for the densities has to catch it.
        unsized.fxs = sl::Matrix<double>();
        EXPECT_FATAL(sl::Wrapper_Smooth_CubSpl('C', &cg.inall_xy, &cg.r_xy, kCgSeXY, &cg.cub_xy,
                                               &cg.inall_yx, &unsized, kCgSeYX, &cg.cub_yx, 0.5,
                                               99.5, 0.02, 0, &cg.inall, &cg.r),
                     "^\nWrapper_Smooth_CubSpl: the synthetic densities of the Y-to-X equating "
                     "were never filled")
            << method;
        // Now the matrix has its size but holds only zeros, a state that a check of the dimensions
        // accepts. The pattern [01] covers both methods: 'E' reads row 0 and 'F' row 1.
        cg.r_xy.fxs.fill(0.0);
        EXPECT_FATAL(smooth(cg, kCgSeXY, kCgSeYX, 0.5, 99.5, 0.02, 0, 'C'),
                     "^\nWrapper_Smooth_CubSpl: the synthetic density of X in row [01] of fxs of "
                     "the X-to-Y equating is empty\n")
            << method;
    }

    // A report before any fit.
    EXPECT_FATAL(report(*random_groups(kFx, kFy), "t", 2),
                 "^\nPrint_Smooth_CubSpl: the postsmoothed equating was never run");
}

TEST(PostsmoothingDeath, ScalesThatDoNotMatchTheirStatistics)
{
    TempDir dir;
    auto run = random_groups(kFx, kFy);
    // X's scale in the settings one category longer than X's statistics.
    run->inall_xy.max = 15;
    // The results are enlarged to 16 entries, and the call passes 16 standard errors, so that both
    // agree with the longer scale. Only X's statistics, with 15 categories, then disagree.
    run->r_xy.eraw.assign(1, 16, 1.0);
    EXPECT_FATAL(smooth(*run, Vec(16, 0.2), Vec(17, 0.2), 0.5, 99.5, 0.01),
                 "^\nns should be equal to ns1\n");

    // A design none of the three.
    auto other = random_groups(kFx, kFy);
    // Set in both directions and passed in the call as well, so the three codes agree. The
    // comparison for a design mismatch succeeds, and the choice by design is reached with a code
    // it does not know.
    other->inall_xy.design = other->inall_yx.design = 'K';
    EXPECT_FATAL(smooth(*other, kSeXY, kSeYX, 0.5, 99.5, 0.01, 0, 'K'),
                 "^\nShould not get here.\n");
}

}  // namespace
