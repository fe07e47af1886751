// Mean, linear and equipercentile equating for random groups and a single
// group: values against independent computations, the replication rule, the
// standard errors and the report layouts.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scorelink/equate.hpp"
#include "support/test_support.hpp"

namespace sl = scorelink;
using sl::testing::capture;
using sl::testing::copy_data_file;
using sl::testing::TempDir;
using sl::testing::write_file;

namespace {

// Absolute tolerance for equated scores, slope, intercept and moments. The standard-error test
// sets its own tighter 1e-12.
constexpr double kTol = 1e-9;

// Mean, s.d., skewness and kurtosis of scores s weighted by frequencies f,
// written out here so that the checks do not rest on the library.
struct Moments {
    // In order: mean, s.d., skewness, kurtosis. expect_results compares them by index with the
    // library's mts row, so the order matters.
    double m[4];
};
// Two passes: the first finds the mean, the second sums powers of the deviations from it. Sums are
// divided by n, not n - 1. For scores 0, 1, 2 with frequencies 1, 2, 1 the mean is 1, m2 = 2/4 =
// 0.5, s.d. 0.70711 and kurtosis 0.5/0.25 = 2. f needs an entry for every score, and the scores
// must not all be equal, since m2 is a divisor.
Moments weighted_moments(const std::vector<double>& s, const std::vector<int>& f)
{
    double n = 0, sum = 0;
    for (std::size_t i = 0; i < s.size(); i++) {
        n += f[i];
        sum += f[i] * s[i];
    }
    const double mean = sum / n;
    double m2 = 0, m3 = 0, m4 = 0;
    for (std::size_t i = 0; i < s.size(); i++) {
        const double d = s[i] - mean;
        m2 += f[i] * d * d;
        m3 += f[i] * d * d * d;
        m4 += f[i] * d * d * d * d;
    }
    m2 /= n;
    m3 /= n;
    m4 /= n;
    const double sd = std::sqrt(m2);
    // Kurtosis is m4/m2^2 with no 3 subtracted, so a normal distribution would give 3.
    return {{mean, sd, m3 / (sd * m2), m4 / (m2 * m2)}};
}

// Each score is computed from its index instead of by repeated addition, so rounding does not
// build up along the scale. scale_scores(7, 10, 2) gives 10, 12, ..., 22.
std::vector<double> scale_scores(int ncat, double min, double inc)
{
    std::vector<double> s(ncat);
    for (int i = 0; i < ncat; i++) s[i] = min + i * inc;
    return s;
}

// Expected equated scores: closed forms for mean and linear equating, given
// values for equipercentile equating.
struct Expected {
    // Slope a and intercept b. expect_results skips both for method 'E', which is why the
    // equipercentile cases fill them with zeros.
    double a, b;
    std::vector<double> eq;
};
// The line maps the X mean to the Y mean: the slope is chosen first and the intercept follows from
// it. With means 1 and 1.25, mean equating gives a = 1 and b = 0.25. Any code other than 'M' takes
// the s.d. ratio as slope.
Expected linear_expected(char method, const std::vector<double>& sx, const std::vector<int>& fx,
                         const std::vector<double>& sy, const std::vector<int>& fy)
{
    const Moments mx = weighted_moments(sx, fx), my = weighted_moments(sy, fy);
    Expected e;
    e.a = method == 'M' ? 1.0 : my.m[1] / mx.m[1];
    e.b = my.m[0] - e.a * mx.m[0];
    for (double x : sx) e.eq.push_back(e.a * x + e.b);
    return e;
}

// Checks one results record against the expected scores. fx must be the frequencies of the actual
// X data, even when r comes from a bootstrap replication, because those are the weights of the
// moments.
void expect_results(const sl::RAWEQ_RESULTS& r, char method, const Expected& e,
                    const std::vector<int>& fx)
{
    // The dimensions are asserted, not merely expected, because the loop below indexes eraw by the
    // expected length. A failed assertion leaves only this helper; the calling test carries on.
    ASSERT_EQ(r.eraw.rows(), 1);
    ASSERT_EQ(r.eraw.cols(), static_cast<int>(e.eq.size()));
    for (std::size_t i = 0; i < e.eq.size(); i++)
        EXPECT_NEAR(r.eraw[0][i], e.eq[i], kTol) << "method " << method << " location " << i;
    if (method != 'E') {
        EXPECT_NEAR(r.a[0], e.a, kTol) << method;
        EXPECT_NEAR(r.b[0], e.b, kTol) << method;
    }
    // The expected moments come from the expected scores, not from r.eraw, so a wrong equated
    // score cannot hide a wrong moment.
    const Moments m = weighted_moments(e.eq, fx);
    for (int k = 0; k < 4; k++) EXPECT_NEAR(r.mts[0][k], m.m[k], kTol) << method << " moment " << k;
}

// A random-groups pair: X on 0..6 by 1, Y on 10..22 by 2 with two empty
// scores in the middle, so that the X score 3 (percentile rank 44) meets the
// flat stretch of Y's cumulative proportions.
const std::vector<int> kRgFx = {2, 5, 0, 8, 6, 3, 1};
// Both groups total 25. Y's cumulative counts are 1, 5, 11, 11, 11, 20, 25, so rank 44 (11 of 25)
// is met along a whole stretch. Inverting from above gives 19, the lower edge of score 20's
// interval; inverting from below gives 15, the upper edge of score 14's interval. The expected 17
// is their midpoint.
const std::vector<int> kRgFy = {1, 4, 6, 0, 0, 9, 5};
// Equipercentile equivalents from the textbook definitions of percentile
// ranks and their inverse, computed in exact fractions by
// tests/equate/oracle_equipercentile.py (rerun with /usr/bin/python3; it
// checks every constant of this file that it computes).
const std::vector<double> kRgEquipercentile = {11.0, 12.75, 13.666666666666666, 17.0,
                                               20.555555555555557, 22.0, 22.8};

// Writes one "score frequency" line per category, empty ones included. std::to_string gives a
// double six decimals, so a finer increment would be rounded in the file. min and inc must match
// the scale later passed to the reader.
void write_freq_file(const char* name, const std::vector<int>& fd, double min, double inc)
{
    std::string text;
    for (std::size_t i = 0; i < fd.size(); i++)
        text += std::to_string(min + i * inc) + " " + std::to_string(fd[i]) + "\n";
    write_file(name, text);
}

// A single group of 18 persons (x, y), both on 0..5 by 1; nobody has y = 3.
const std::vector<std::pair<int, int>> kSgPairs = {
    {0, 0}, {1, 0}, {1, 2}, {2, 1}, {2, 2}, {2, 5}, {3, 2}, {3, 2}, {3, 5},
    {4, 5}, {4, 4}, {4, 5}, {5, 5}, {5, 4}, {1, 1}, {3, 1}, {2, 2}, {4, 2}};
// Equivalents can fall outside 0..5 because each score covers half a unit on either side. X = 0
// has rank 0.5/18 and Y = 0 holds 2 persons, so the point lies a quarter of the way into the
// interval from -0.5 to 0.5: -0.25. At the top, X = 5 has rank 17/18, giving 4.5 + (17 - 13)/5 =
// 5.3.
const std::vector<double> kSgEquipercentile = {-0.25, 0.6666666666666666, 1.6666666666666667,
                                               2.3333333333333335, 4.7, 5.3};

// The same definitions applied to the sample data (tests/equate/oracle_equipercentile.py).
const std::vector<double> kSampleRg = {
    1.5, 1.5, 1.5, 1.5, 3.9, 5.919047619047619, 7.658024691358024, 8.6375, 9.448611111111111,
    10.583636363636364, 11.700823045267489, 12.61686274509804, 13.721305841924398,
    14.725806451612904, 15.807070707070707, 16.9748427672956, 18.088349514563106,
    19.090933333333332, 20.189675516224188, 21.276543209876543, 22.211475409836066,
    23.12824858757062, 24.2375, 25.349586776859503, 26.348115942028986, 27.27261904761905,
    28.129032258064516, 28.924649859943976, 29.71185185185185, 30.52022988505747,
    31.27057471264368, 32.00757575757576, 32.88006872852234, 33.92463768115942,
    34.89252336448598, 35.72925170068027, 36.579518072289154, 37.52095238095238,
    38.39714285714286, 39.26384180790961, 40.176767676767675};
// One value for each X score 0..40, based on the two margins of the paired file. kSampleRg rests
// on the two separate frequency files instead.
const std::vector<double> kSampleSg = {
    1.0, 1.0, 1.0, 3.5, 4.333333333333333, 6.0, 7.409090909090909, 8.925, 9.892857142857142,
    10.784090909090908, 11.574468085106384, 12.580645161290322, 13.637931034482758,
    14.859649122807017, 15.95, 16.873333333333335, 17.87837837837838, 18.9921875,
    20.018987341772153, 20.948051948051948, 21.94078947368421, 22.98611111111111,
    24.110294117647058, 25.104938271604937, 26.015384615384615, 26.85333333333333,
    27.59285714285714, 28.392857142857142, 29.33823529411765, 30.27777777777778,
    31.276119402985074, 32.04597701149425, 32.761538461538464, 33.73, 34.76119402985075,
    35.625, 36.43055555555556, 37.42, 38.355555555555554, 39.208333333333336, 40.09375};

// One line per person, so repeated pairs stay as repeated lines and the raw-data reader has to do
// the counting.
void write_pairs(const char* name, const std::vector<std::pair<int, int>>& pairs)
{
    std::string text;
    for (const auto& p : pairs) text += std::to_string(p.first) + " " + std::to_string(p.second) + "\n";
    write_file(name, text);
}

// Collapses the pairs to the frequencies of x (first true) or y. Scores serve directly as indices,
// so this suits only integer scales that start at 0 with step 1 and stay below ncat. For kSgPairs
// the x margin is 1, 3, 4, 4, 4, 2 and the y margin 2, 3, 6, 0, 2, 5.
std::vector<int> margin(const std::vector<std::pair<int, int>>& pairs, bool first, int ncat)
{
    std::vector<int> f(ncat, 0);
    for (const auto& p : pairs) f[first ? p.first : p.second]++;
    return f;
}

// Frequencies read straight from a "score freq" file on 0..40.
std::vector<int> read_freqs(const std::string& name)
{
    std::ifstream in(name);
    // Scores that the file leaves out keep frequency 0. A repeated score would replace the earlier
    // count, not add to it.
    std::vector<int> f(41, 0);
    double score;
    int freq;
    while (in >> score >> freq) f[static_cast<int>(score)] = freq;
    return f;
}

// Takes integers two at a time regardless of line breaks, so the file must hold exactly two per
// person. Reading stops at the first token that is not an integer.
std::vector<std::pair<int, int>> read_pairs(const std::string& name)
{
    std::ifstream in(name);
    std::vector<std::pair<int, int>> p;
    int x, y;
    while (in >> x >> y) p.push_back({x, y});
    return p;
}

// Everything the equating wrappers may set in the settings record.
std::string settings_of(const sl::INALL& in)
{
    // Pointers are printed as addresses, so a record that points to other data gives a different
    // string even if the contents are equal. Seventeen significant digits tell any two different
    // doubles apart. bootrep is left out on purpose, since it changes with every replication.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%s|%s|%s|%p|%p|%p|%c%c%c|%d|%s|%.17g %.17g %.17g|%p|%d",
                  in.xfile.c_str(), in.yfile.c_str(), in.xyfile.c_str(),
                  static_cast<const void*>(in.x), static_cast<const void*>(in.y),
                  static_cast<const void*>(in.xy), in.design, in.method, in.smooth, in.nmeth,
                  in.names.rows() ? in.names[0] : "", in.min, in.max, in.inc,
                  static_cast<const void*>(in.xfd), in.n);
    return buf;
}

}  // namespace

// The same frequencies travel two ways: through files and the library's reader into the wrapper,
// and directly into the helpers that build the expected values.
TEST(RandomGroups, AllMethodsAgreeWithIndependentValues)
{
    TempDir dir;
    write_freq_file("x.dat", kRgFx, 0, 1);
    write_freq_file("y.dat", kRgFy, 10, 2);
    sl::USTATS x, y;
    sl::ReadFdGet_USTATS("x.dat", 1, 2, 0, 6, 1, 'X', &x);
    sl::ReadFdGet_USTATS("y.dat", 1, 2, 10, 22, 2, 'Y', &y);
    const auto sx = scale_scores(7, 0, 1), sy = scale_scores(7, 10, 2);

    for (char method : {'M', 'L', 'E'}) {
        // Fresh records for each method, so that no setting or array from the previous one can
        // carry over.
        sl::INALL inall;
        sl::RAWEQ_RESULTS r;
        // The return value is the number of persons, here 2 + 5 + 0 + 8 + 6 + 3 + 1 = 25.
        EXPECT_EQ(sl::Wrapper_RGEquate('R', method, 'N', &x, &y, 0, &inall, &r), 25);
        Expected e = method == 'E' ? Expected{0, 0, kRgEquipercentile}
                                   : linear_expected(method, sx, kRgFx, sy, kRgFy);
        expect_results(r, method, e, kRgFx);
    }
}

TEST(SingleGroup, AllMethodsAgreeWithIndependentValues)
{
    TempDir dir;
    write_pairs("xy.dat", kSgPairs);
    sl::BSTATS xy;
    // The two triples 0, 5, 1 are the scales of x and y. The wrapper below gets both margins from
    // this one record, while the test builds its own with margin().
    sl::ReadRawGet_BSTATS("xy.dat", 1, 2, 0, 5, 1, 0, 5, 1, 'X', 'Y', &xy);
    const auto fx = margin(kSgPairs, true, 6), fy = margin(kSgPairs, false, 6);
    const auto s = scale_scores(6, 0, 1);

    for (char method : {'M', 'L', 'E'}) {
        sl::INALL inall;
        sl::RAWEQ_RESULTS r;
        // The count is of persons, not scores: 18 pairs give 18.
        EXPECT_EQ(sl::Wrapper_SGEquate('S', method, 'N', &xy, 0, &inall, &r), 18);
        Expected e = method == 'E' ? Expected{0, 0, kSgEquipercentile}
                                   : linear_expected(method, s, fx, s, fy);
        expect_results(r, method, e, fx);
    }
}

TEST(SampleData, BothDesignsAgreeWithIndependentValues)
{
    TempDir dir;
    copy_data_file("vetramathfreq.dat");
    copy_data_file("vetramathyfreq.dat");
    copy_data_file("vetramathxy.dat");
    const auto s = scale_scores(41, 0, 1);

    sl::USTATS x, y;
    sl::ReadFdGet_USTATS("vetramathfreq.dat", 1, 2, 0, 40, 1, 'X', &x);
    sl::ReadFdGet_USTATS("vetramathyfreq.dat", 1, 2, 0, 40, 1, 'Y', &y);
    // The files are read a second time with the test's own readers, so the expected values do not
    // depend on the library's counts.
    const auto fx = read_freqs("vetramathfreq.dat"), fy = read_freqs("vetramathyfreq.dat");

    sl::BSTATS xy;
    sl::ReadRawGet_BSTATS("vetramathxy.dat", 1, 2, 0, 40, 1, 0, 40, 1, 'X', 'Y', &xy);
    const auto pairs = read_pairs("vetramathxy.dat");
    const auto gx = margin(pairs, true, 41), gy = margin(pairs, false, 41);

    for (char method : {'M', 'L', 'E'}) {
        sl::INALL inall;
        sl::RAWEQ_RESULTS r;
        sl::Wrapper_RGEquate('R', method, 'N', &x, &y, 0, &inall, &r);
        expect_results(r, method,
                       method == 'E' ? Expected{0, 0, kSampleRg} : linear_expected(method, s, fx, s, fy),
                       fx);

        // The single-group run gets its own records and is checked with weights gx, the x margin
        // of the pairs, not with fx.
        sl::INALL sg;
        sl::RAWEQ_RESULTS rs;
        sl::Wrapper_SGEquate('S', method, 'N', &xy, 0, &sg, &rs);
        expect_results(rs, method,
                       method == 'E' ? Expected{0, 0, kSampleSg} : linear_expected(method, s, gx, s, gy),
                       gx);
    }
}

TEST(LinearEquate, SlopesInterceptsAndLastLocation)
{
    // Seven places, because the X scale 1..4 by 0.5 has (4 - 1)/0.5 + 1 = 7 scores. linear_equate
    // returns the last index, 6, not the count.
    double eq[7], a = 0, b = 0;
    // Mean equating: slope 1, intercept mean_y - mean_x; X scale 1..4 by 0.5.
    EXPECT_EQ(sl::linear_equate(2.0, 1.0, 3.5, 2.0, 'M', 1, 4, 0.5, &a, &b, eq), 6);
    // The s.d.s 1 and 2 play no part here: b = 3.5 - 2 = 1.5, so score 1 becomes 2.5 and score 4
    // becomes 5.5.
    EXPECT_DOUBLE_EQ(a, 1.0);
    EXPECT_DOUBLE_EQ(b, 1.5);
    EXPECT_DOUBLE_EQ(eq[0], 2.5);
    EXPECT_DOUBLE_EQ(eq[6], 5.5);
    // Linear: slope sd_y/sd_x; an unknown code is equated linearly as well.
    for (char method : {'L', 'Q'}) {
        // a = 2/1 = 2 and b = 3.5 - 2 * 2 = -0.5, so score 1 becomes 1.5 and score 4 becomes 7.5.
        EXPECT_EQ(sl::linear_equate(2.0, 1.0, 3.5, 2.0, method, 1, 4, 0.5, &a, &b, eq), 6);
        EXPECT_DOUBLE_EQ(a, 2.0);
        EXPECT_DOUBLE_EQ(b, -0.5);
        EXPECT_DOUBLE_EQ(eq[0], 1.5);
        EXPECT_DOUBLE_EQ(eq[6], 7.5);
    }
}

TEST(RandomGroups, ReplicationsKeepTheSettingsAndReuseTheArrays)
{
    TempDir dir;
    write_freq_file("x.dat", kRgFx, 0, 1);
    write_freq_file("y.dat", kRgFy, 10, 2);
    // The replication files keep the scales of the actual data, 0..6 and 10..22, because the
    // results arrays are sized once and then reused.
    write_freq_file("xb.dat", {1, 1, 3, 6, 6, 4, 4}, 0, 1);
    write_freq_file("yb.dat", {2, 2, 5, 5, 3, 4, 4}, 10, 2);
    write_freq_file("xc.dat", {4, 4, 4, 4, 3, 3, 3}, 0, 1);
    sl::USTATS x, y, xb, yb, xc;
    sl::ReadFdGet_USTATS("x.dat", 1, 2, 0, 6, 1, 'X', &x);
    sl::ReadFdGet_USTATS("y.dat", 1, 2, 10, 22, 2, 'Y', &y);
    sl::ReadFdGet_USTATS("xb.dat", 1, 2, 0, 6, 1, 'X', &xb);
    sl::ReadFdGet_USTATS("yb.dat", 1, 2, 10, 22, 2, 'Y', &yb);
    sl::ReadFdGet_USTATS("xc.dat", 1, 2, 0, 6, 1, 'X', &xc);
    const auto sx = scale_scores(7, 0, 1), sy = scale_scores(7, 10, 2);

    // One settings record serves the actual run and all its replications, while r and rb keep the
    // two kinds of results apart. The order matters: replication 0 fills inall, 1 sets up rb's
    // arrays, and later ones write into them.
    sl::INALL inall;
    sl::RAWEQ_RESULTS r, rb;
    sl::Wrapper_RGEquate('R', 'L', 'N', &x, &y, 0, &inall, &r);
    EXPECT_EQ(inall.bootrep, 0);
    EXPECT_EQ(inall.xfile, "x.dat");
    EXPECT_EQ(inall.yfile, "y.dat");
    // inall holds the addresses of x and y, and below that of x's frequency array, not copies. The
    // statistics records must therefore outlive it.
    EXPECT_EQ(inall.x, &x);
    EXPECT_EQ(inall.y, &y);
    EXPECT_EQ(inall.design, 'R');
    EXPECT_EQ(inall.method, 'L');
    EXPECT_EQ(inall.smooth, 'N');
    EXPECT_EQ(inall.nmeth, 1);
    ASSERT_EQ(inall.names.rows(), 1);
    EXPECT_EQ(inall.names.cols(), 12);
    EXPECT_STREQ(inall.names[0], "   y-equiv");
    EXPECT_EQ(inall.min, 0.0);
    EXPECT_EQ(inall.max, 6.0);
    EXPECT_EQ(inall.inc, 1.0);
    EXPECT_EQ(inall.xfd, x.fd.data());
    EXPECT_EQ(inall.n, 25);
    // Taken after replication 0 and before any other, as the reference for the later comparisons.
    const std::string settings = settings_of(inall);
    const Expected actual = linear_expected('L', sx, kRgFx, sy, kRgFy);

    // Replication 1: the bootstrap's own results record gets its arrays; the
    // settings stay, and the moments are weighted by the actual X frequencies.
    sl::Wrapper_RGEquate('R', 'L', 'N', &xb, &yb, 1, &inall, &rb);
    EXPECT_EQ(inall.bootrep, 1);
    EXPECT_EQ(settings_of(inall), settings);
    expect_results(rb, 'L', linear_expected('L', sx, {1, 1, 3, 6, 6, 4, 4}, sy, {2, 2, 5, 5, 3, 4, 4}),
                   kRgFx);
    expect_results(r, 'L', actual, kRgFx);  // the actual-data results are untouched

    // Replication 2 overwrites the same arrays in place.
    const double* row = rb.eraw[0];
    const double* mrow = rb.mts[0];
    // Only the X data change from replication 1, to xc, so equated scores left over from xb would
    // fail the check below.
    sl::Wrapper_RGEquate('R', 'L', 'N', &xc, &yb, 2, &inall, &rb);
    EXPECT_EQ(inall.bootrep, 2);
    EXPECT_EQ(settings_of(inall), settings);
    EXPECT_EQ(rb.eraw[0], row);
    EXPECT_EQ(rb.mts[0], mrow);
    expect_results(rb, 'L', linear_expected('L', sx, {4, 4, 4, 4, 3, 3, 3}, sy, {2, 2, 5, 5, 3, 4, 4}),
                   kRgFx);
}

TEST(SingleGroup, ReplicationsKeepTheSettingsAndReuseTheArrays)
{
    TempDir dir;
    write_pairs("xy.dat", kSgPairs);
    // Eight persons against 18 in the actual data, so a replication that overwrote n in the
    // settings would show up in settings_of.
    write_pairs("xyb.dat", {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {4, 4}, {5, 5}, {2, 3}, {3, 3}});
    sl::BSTATS xy, xyb;
    sl::ReadRawGet_BSTATS("xy.dat", 1, 2, 0, 5, 1, 0, 5, 1, 'X', 'Y', &xy);
    sl::ReadRawGet_BSTATS("xyb.dat", 1, 2, 0, 5, 1, 0, 5, 1, 'X', 'Y', &xyb);

    sl::INALL inall;
    sl::RAWEQ_RESULTS r, rb;
    sl::Wrapper_SGEquate('S', 'E', 'N', &xy, 0, &inall, &r);
    EXPECT_EQ(inall.xyfile, "xy.dat");
    EXPECT_EQ(inall.xy, &xy);
    EXPECT_EQ(inall.xfd, xy.fd1.data());
    EXPECT_EQ(inall.n, 18);
    EXPECT_EQ(inall.design, 'S');
    const std::string settings = settings_of(inall);

    sl::Wrapper_SGEquate('S', 'E', 'N', &xyb, 1, &inall, &rb);
    const double* row = rb.eraw[0];
    // The same data as in replication 1: the point here is that the array stays in place, not what
    // it contains.
    sl::Wrapper_SGEquate('S', 'E', 'N', &xyb, 2, &inall, &rb);
    EXPECT_EQ(inall.bootrep, 2);
    EXPECT_EQ(settings_of(inall), settings);
    EXPECT_EQ(rb.eraw[0], row);
    // The actual-data results are checked after both replications, to show that these wrote only
    // to rb.
    for (int i = 0; i < 6; i++) EXPECT_NEAR(r.eraw[0][i], kSgEquipercentile[i], kTol);
}

TEST(SeEquipercentileRg, AgreesWithHandComputedValues)
{
    // Y frequencies 1, 1, 2 (cumulative .25, .5, 1), n_y = n_x = 4, Y
    // increment 2. With v = (P(1-P)(n_x+n_y)/(n_x n_y)
    //   - (G_u - P)(P - G_{u-1})/(n_y g))/g^2 and G_{-1} = 0:
    // P = .125: u = 0, g = .25, v = 16 (.0546875 - .015625) = .625;
    // P = .5: u = 2, g = .5, v = 4 (.125 - 0) = .5;
    // P = .875: u = 2, g = .5, v = 4 (.0546875 - .0234375) = .125; P = 1: 0.
    const double crfd[] = {0.25, 0.5, 1.0};
    // Percentile ranks run from 0 to 100, while crfd holds proportions from 0 to 1. The rank 50
    // equals the second cumulative proportion exactly, which tests that u is the first score whose
    // proportion is strictly above P.
    const double prd[] = {12.5, 50.0, 87.5, 100.0};
    double se[4];
    sl::se_equipercentile_rg(3, 4.0, crfd, 4, 2.0, 4.0, prd, se);
    // The factor 2 is the Y increment: it turns the error from units of one score step into the Y
    // scale.
    EXPECT_NEAR(se[0], 2 * std::sqrt(0.625), 1e-12);
    EXPECT_NEAR(se[1], 2 * std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(se[2], 2 * std::sqrt(0.125), 1e-12);
    // At P = 1 no cumulative proportion lies above P, so there is no u and the result is exactly
    // 0.
    EXPECT_EQ(se[3], 0.0);

    // Unequal samples, n_y = 4 and n_x = 12: (n_x + n_y)/(n_x n_y) = 1/3.
    // P = .125: v = 16 (.109375/3 - .015625) = 1/3; P = .5: v = 4 (.25/3) = 1/3;
    // P = .875: v = 4 (.109375/3 - .0234375) = 5/96.
    sl::se_equipercentile_rg(3, 4.0, crfd, 4, 2.0, 12.0, prd, se);
    EXPECT_NEAR(se[0], 2 * std::sqrt(1.0 / 3.0), 1e-12);
    EXPECT_NEAR(se[1], 2 * std::sqrt(1.0 / 3.0), 1e-12);
    EXPECT_NEAR(se[2], 2 * std::sqrt(5.0 / 96.0), 1e-12);
    EXPECT_EQ(se[3], 0.0);

    // Cumulative proportions ending below 1: above the last one g is 0.
    const double short_crfd[] = {0.5, 0.9, 0.9};
    const double high[] = {95.0};
    // se[0] still holds a nonzero value from the previous call, so the 0 expected below must have
    // been written by this one.
    sl::se_equipercentile_rg(3, 4.0, short_crfd, 1, 1.0, 4.0, high, se);
    EXPECT_EQ(se[0], 0.0);

    // A single Y score: u = 0, g = 1, v = .25 (.5) - .25/4 = .0625.
    const double one[] = {1.0};
    const double mid[] = {50.0};
    sl::se_equipercentile_rg(1, 4.0, one, 1, 1.0, 4.0, mid, se);
    EXPECT_NEAR(se[0], 0.25, 1e-12);
}

// Report layouts. X on 0..2 with frequencies 1, 2, 1.
TEST(PrintRGEquate, MeanAndEquipercentileLayouts)
{
    TempDir dir;
    write_file("x.dat", "0 1\n1 2\n2 1\n");
    write_file("y.dat", "0 1\n1 1\n2 2\n");
    sl::USTATS x, y;
    sl::ReadFdGet_USTATS("x.dat", 1, 2, 0, 2, 1, 'X', &x);
    sl::ReadFdGet_USTATS("y.dat", 1, 2, 0, 2, 1, 'Y', &y);
    // The row of asterisks that closes each report.
    const std::string stars(63, '*');

    // Mean equating: b = 1.25 - 1, a = 1; equated 0.25, 1.25, 2.25.
    sl::INALL inall;
    sl::RAWEQ_RESULTS r;
    sl::Wrapper_RGEquate('R', 'M', 'N', &x, &y, 0, &inall, &r);
    // The whole text is compared, so a change in spacing, field width or decimals fails the test.
    // Mean equating shifts every score by 0.25, so the mean becomes Y's 1.25 while the other
    // moments remain those of X.
    EXPECT_EQ(capture([&](std::FILE* fp) { sl::Print_RGEquate(fp, "RG mean", &inall, &r); }),
              "\n\nRG mean\n\n"
              "Mean Equating with Random Groups Design"
              "\n\nInput file for x: x.dat\n"
              "Input file for y: y.dat\n\n"
              "      inter b       0.25000\n"
              "      slope a       1.00000\n"
              "---------------------------\n\n"
              "            Equated Raw Scores"
              "\n\n                  Method 0:"
              "\nRaw Score (x)       y-equiv"
              "\n\n"
              "\n      0.00000       0.25000"
              "\n      1.00000       1.25000"
              "\n      2.00000       2.25000"
              "\n\n         Mean       1.25000"
              "\n         S.D.       0.70711"
              "\n         Skew       0.00000"
              "\n         Kurt       2.00000"
              "\n\n" + stars);

    // Equipercentile: no slope or intercept lines; equated 0, 1.5, 2.25 (moments also
    // in tests/equate/oracle_equipercentile.py).
    sl::INALL ie;
    sl::RAWEQ_RESULTS re;
    // X has percentile ranks 12.5, 50 and 87.5, and Y cumulative proportions .25, .5 and 1. This
    // gives .125/.25 - .5 = 0, then 1.5, then 1.5 + (.875 - .5)/.5 = 2.25. The mean is (0 + 2 *
    // 1.5 + 2.25)/4 = 1.3125.
    sl::Wrapper_RGEquate('R', 'E', 'N', &x, &y, 0, &ie, &re);
    EXPECT_EQ(capture([&](std::FILE* fp) { sl::Print_RGEquate(fp, "RG equi", &ie, &re); }),
              "\n\nRG equi\n\n"
              "Equipercentile Equating with Random Groups Design"
              "\n\nInput file for x: x.dat\n"
              "Input file for y: y.dat\n\n"
              "---------------------------\n\n"
              "            Equated Raw Scores"
              "\n\n                  Method 0:"
              "\nRaw Score (x)       y-equiv"
              "\n\n"
              "\n      0.00000       0.00000"
              "\n      1.00000       1.50000"
              "\n      2.00000       2.25000"
              "\n\n         Mean       1.31250"
              "\n         S.D.       0.81729"
              "\n         Skew      -0.65202"
              "\n         Kurt       2.09695"
              "\n\n" + stars);

    // Linear equating names its method in the heading.
    sl::INALL il;
    sl::RAWEQ_RESULTS rl;
    sl::Wrapper_RGEquate('R', 'L', 'N', &x, &y, 0, &il, &rl);
    const std::string lin = capture([&](std::FILE* fp) { sl::Print_RGEquate(fp, "T", &il, &rl); });
    // With start position 0, rfind can match only at the beginning of the text, so a result of 0
    // means that the report starts with this heading.
    EXPECT_EQ(lin.rfind("\n\nT\n\nLinear Equating with Random Groups Design\n\n", 0), 0u);
}

TEST(PrintSGEquate, ReplicationLayout)
{
    TempDir dir;
    // Y = 2X for every person: slope 2, intercept 0.
    write_file("xy.dat", "0 0\n1 2\n1 2\n2 4\n");
    sl::BSTATS xy;
    sl::ReadRawGet_BSTATS("xy.dat", 1, 2, 0, 2, 1, 0, 4, 1, 'X', 'Y', &xy);
    sl::INALL inall;
    sl::RAWEQ_RESULTS r, rb;
    sl::Wrapper_SGEquate('S', 'L', 'N', &xy, 0, &inall, &r);
    // Everything after the title, shared by both reports below, which may differ only in the
    // replication line.
    const std::string body =
        "Linear Equating with Single Groups Design"
        "\n\nInput file for x and y: xy.dat\n\n"
        "      inter b       0.00000\n"
        "      slope a       2.00000\n"
        "---------------------------\n\n"
        "            Equated Raw Scores"
        "\n\n                  Method 0:"
        "\nRaw Score (x)       y-equiv"
        "\n\n"
        "\n      0.00000       0.00000"
        "\n      1.00000       2.00000"
        "\n      2.00000       4.00000"
        "\n\n         Mean       2.00000"
        "\n         S.D.       1.41421"
        "\n         Skew       0.00000"
        "\n         Kurt       2.00000"
        "\n\n" + std::string(63, '*');
    EXPECT_EQ(capture([&](std::FILE* fp) { sl::Print_SGEquate(fp, "SG", &inall, &r); }),
              "\n\nSG\n\n" + body);

    // Replications 1 and 2 use the actual data again, so the figures in body still hold.
    // Replication 1 has to come first because it gives rb its arrays.
    sl::Wrapper_SGEquate('S', 'L', 'N', &xy, 1, &inall, &rb);
    sl::Wrapper_SGEquate('S', 'L', 'N', &xy, 2, &inall, &rb);
    EXPECT_EQ(capture([&](std::FILE* fp) { sl::Print_SGEquate(fp, "SG", &inall, &rb); }),
              "\n\nSG\n\nBootstrap relication 2\n\n" + body);

    // Mean and equipercentile headings of the single-group report.
    sl::INALL im, ie;
    sl::RAWEQ_RESULTS rm, re;
    sl::Wrapper_SGEquate('S', 'M', 'N', &xy, 0, &im, &rm);
    sl::Wrapper_SGEquate('S', 'E', 'N', &xy, 0, &ie, &re);
    const std::string mean = capture([&](std::FILE* fp) { sl::Print_SGEquate(fp, "T", &im, &rm); });
    const std::string equi = capture([&](std::FILE* fp) { sl::Print_SGEquate(fp, "T", &ie, &re); });
    EXPECT_EQ(mean.rfind("\n\nT\n\nMean Equating with Single Groups Design\n\n"
                         "Input file for x and y: xy.dat\n\n      inter b  ",
                         0),
              0u);
    // The rule of dashes directly after the input file line shows that no intercept or slope is
    // printed for this method.
    EXPECT_EQ(equi.rfind("\n\nT\n\nEquipercentile Equating with Single Groups Design\n\n"
                         "Input file for x and y: xy.dat\n\n---------------------------\n\n",
                         0),
              0u);
}
