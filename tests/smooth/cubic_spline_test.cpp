// Cubic smoothing spline numerics against an independent model.
//
// The expected values come from the model in tests/smooth/cubic_spline_model.py,
// which builds the matrices densely from their definitions and solves with
// numpy; rerun and check them with
//     /usr/bin/python3 tests/smooth/oracle_cubic_spline.py [--print]
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scorelink/smooth/cubspl.hpp"
#include "support/test_support.hpp"

namespace sl = scorelink;
using Vec = std::vector<double>;

// The spline numerics end with status -1, which the parent sees as 255.
#define EXPECT_SPLINE_EXIT(statement, regex)            \
    EXPECT_EXIT(                                        \
        {                                               \
            ::scorelink::testing::redirect_for_death(); \
            statement;                                  \
        },                                              \
        ::testing::ExitedWithCode(255), regex)

namespace {

// The tolerance is absolute for expected values up to 1 in size and relative above that: with tol
// 1e-14, an expected 0 allows 1e-14 and an expected 17.5 allows 1.75e-13. A tol of 0.0 demands
// equality.
void expect_all_near(const Vec& actual, const Vec& expected, double tol, const std::string& what)
{
    // A size mismatch returns from this helper before the loop can index past the shorter vector.
    // The calling test carries on, because ASSERT leaves just the function it stands in.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); i++)
        EXPECT_NEAR(actual[i], expected[i], tol * std::fmax(1.0, std::fabs(expected[i])))
            << what << " [" << i << "]";
}

// Runs f with standard output captured and returns what it printed. f has to come back normally,
// so this suits routines that report and return; those that end the process go through
// EXPECT_SPLINE_EXIT. GoogleTest allows one stdout capture at a time, so calls must not be nested.
std::string stdout_of(const std::function<void()>& f)
{
    ::testing::internal::CaptureStdout();
    f();
    // Text may still sit in the stdio buffer when f returns; it is pushed out while the capture is
    // in force, so that it counts as f's output.
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

// ---------------------------------------------------------------------------
// Cholesky factorization and solutions
// ---------------------------------------------------------------------------

struct CholeskyCase {
    // Becomes the suffix of the generated test's name, so it must be unique within the table and
    // use characters GoogleTest accepts there.
    const char* name;
    // Order of the system: a and factor hold n * n entries row by row, the other vectors n
    // entries.
    int n;
    Vec a, factor, b, forward, back, solution;
};

// clang-format off
const CholeskyCase kCholesky[] = {
    {"Dense",
     5,
     {4,   2,   0.6, -1,  0.5, 2, 5,   1,   0.2,  -0.3, 0.6, 1,  6,
      1.5, 0.7, -1,  0.2, 1.5, 3, 0.4, 0.5, -0.3, 0.7,  0.4, 2.5},
     {2, 1, 0.3, -0.5, 0.25, 1, 2, 0.35, 0.35, -0.275, 0.3, 0.35, 2.405722344743882,
      0.6349444287855341, 0.2998060027898963, -0.5, 0.35, 0.6349444287855341, 1.491424008239847,
      0.2889117021259594, 0.25, -0.275, 0.2998060027898963, 0.2889117021259594, 1.4793651980041391},
     {1, -2, 0.5, 3, -1},
     {0.5, -1.25, 0.32734450911201846, 2.3331087661331242, -1.5148066729594263},
     {1.8711298487052372, -1.4200317890157361, -0.2733794981205013, 2.1424453124039964,
      -0.67596561102636},
     {1.3684022104116653, -1.0389953950422488, -0.2015558031957895, 1.7627059605077768,
      -1.0239572182738261}},
    // Pentadiagonal, as in the fit: the factor keeps the band.
    {"Banded",
     6,
     {6, -1.5, 0.5, 0, 0,     0,   -1.5, 7, -1.25, 0.6,   0,  0,    0.5, -1.25, 8, -1,  0.7,  0,
      0, 0.6,  -1,  9, -0.75, 0.8, 0,    0, 0.7,   -0.75, 10, -0.5, 0,   0,     0, 0.8, -0.5, 11},
     {2.449489742783178, -0.6123724356957946, 0.20412414523193154, 0, 0, 0, -0.6123724356957946,
      2.57390753524675,
      -0.43707863806076885, 0.23310860696574337, 0, 0, 0.20412414523193154, -0.43707863806076885,
      2.7869868312362502, -0.3222524044538758, 0.2511673152361091, 0, 0, 0.23310860696574337,
      -0.3222524044538758, 2.97351875144284, -0.22500639298820332, 0.2690415184406744, 0, 0,
      0.2511673152361091, -0.22500639298820332, 3.1442466669890137, -0.13976764068336697, 0, 0, 0,
      0.2690415184406744, -0.13976764068336697, 3.302738510383912},
     {0.3, 1, -1.2, 2, 0, -0.7},
     {0.12247448713915891, 0.41765292081362354, -0.3740429694553915, 0.5993253825263971,
      0.07276764045636878, -0.25768702149881323},
     {0.21825695834193565, 0.2665242039238648, -0.34981704266172636, 0.6910675187611732,
      -0.00942136597977498, -0.2119453289442014},
     {0.09037494564858749, 0.12426977350624781, -0.11169002726430646, 0.210102449747939,
      0.019674874172724205, -0.07802222933745354}},
};
// clang-format on

class Cholesky : public ::testing::TestWithParam<CholeskyCase> {};

// Checks each stage alone and then the combined solver. In the dense case the factor starts with
// sqrt(4) = 2, then 2 / 2 = 1, then sqrt(5 - 1^2) = 2. The expected factor is a full symmetric
// array, with the lower triangle L mirrored above the diagonal, so both halves are compared.
TEST_P(Cholesky, FactorAndSolutionsMatchTheModel)
{
    const CholeskyCase& c = GetParam();
    // dpdch overwrites its argument with the factor, so it works on a copy and the shared case
    // stays intact.
    Vec f = c.a;
    sl::dpdch(f.data(), c.n);
    expect_all_near(f, c.factor, 1e-14, "factor");

    // The two triangular solves also work in place. Forward solves L z = b: in the dense case z[0]
    // = 1 / 2 = 0.5 and z[1] = (-2 - 1 * 0.5) / 2 = -1.25.
    Vec z = c.b;
    sl::chol_forward(z.data(), f.data(), c.n);
    expect_all_near(z, c.forward, 1e-14, "forward");
    z = c.b;
    // Starts again from b, not from the forward result, so this checks the solve with the
    // transposed factor by itself: the last dense entry is -1 / 1.47937 = -0.67597.
    sl::chol_back(z.data(), f.data(), c.n);
    expect_all_near(z, c.back, 1e-14, "back");

    // chsol needs the unfactored matrix and replaces it with the factor, hence a fresh copy of c.a
    // rather than the f factored above.
    Vec a = c.a;
    Vec x(c.n, 0.0);
    // One call does the factorization and both solves. Its last dense entry is the last forward
    // entry divided by the last pivot, -1.51481 / 1.47937 = -1.02396.
    sl::chsol(x.data(), c.b.data(), a.data(), c.n);
    expect_all_near(x, c.solution, 1e-14, "chsol");
    expect_all_near(a, c.factor, 1e-14, "chsol leaves the factor");
}

INSTANTIATE_TEST_SUITE_P(CubicSpline, Cholesky, ::testing::ValuesIn(kCholesky),
                         [](const auto& info) { return std::string(info.param.name); });

// The pivot at index 0 is fine, sqrt(1) = 1, so the failure comes at index 1. That is the i-value
// the message must print, counted from zero.
TEST(CubicSplineDeath, MatrixThatIsNotPositiveDefinite)
{
    // Pivot 1: 1 - 2^2 = -3.
    Vec a = {1, 2, 2, 1};
    // EXPECT_EXIT runs the statement in a child process and matches its stderr. The ^ and $
    // anchors make this the complete output, so an extra line would fail the test.
    EXPECT_SPLINE_EXIT(sl::dpdch(a.data(), 2),
                       "^i-value = 1\nError, dpdch: Input error \nMatrix is not positive "
                       "definite\n$");
}

TEST(CubicSplineDeath, NullArraysOfTheSupportRoutines)
{
    // Shared arguments for the calls below. Each call replaces one pointer with null and leaves
    // the others valid, so the report can be tied to that argument. The lambdas hold these arrays
    // by reference, so they must stay in scope until the loop ends.
    double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double v[3] = {1, 1, 1};
    struct Case {
        std::function<void()> call;
        // A regular expression for the whole stderr text. Spacing, capitals and line breaks differ
        // between the routines and are matched exactly; the dtdmm and band_mv cases expect the
        // same text, so it does not tell those two apart.
        const char* message;
    };
    const Case cases[] = {
        {[&] { sl::dpdch(nullptr, 3); }, "^Error, dpdch: Input Error \n\tnull pointer\n$"},
        {[&] { sl::dtdmt(nullptr, m, 3, 3); }, "^Error, dtdmt: Input error \n\tnull pointer\n$"},
        {[&] { sl::dtdsm(m, 2.0, nullptr, 3, 3); },
         "^Error,dtdsm: Input error \n\tNull pointer\n$"},
        {[&] { sl::dtdmm(m, nullptr, m, 3, 3, 3); },
         "^Error, dtdmm: Input Error \n\tnull pointer\n$"},
        {[&] { sl::band_mv(v, m, nullptr, 3, 3); },
         "^Error, dtdmm: Input Error \n\tnull pointer\n$"},
        {[&] { sl::dtdma(m, m, nullptr, 3, 3); }, "^Error, dtdma: Input Error \n\tnull pointer\n$"},
        {[&] { sl::chsol(v, nullptr, m, 3); }, "^Error, chsol: Input Error\nnull pointer \n$"},
        {[&] { sl::setup_matrixT(0, nullptr, 4, v); }, "^Error: setup_matrixT \n\tnull pointer\n$"},
        {[&] { sl::setup_qt(0, m, 4, nullptr); }, "^Error: setup_matrixT \n\tnull pointer$"},
    };
    // Each call ends its own child process, so the loop goes on to the next case.
    for (const Case& c : cases) EXPECT_SPLINE_EXIT(c.call(), c.message);
}

// ---------------------------------------------------------------------------
// Banded products and the matrices of the fit
// ---------------------------------------------------------------------------

Vec iota_matrix(int r, int c, double offset, double scale)
{
    Vec m(static_cast<std::size_t>(r * c));
    // Consecutive values row by row, so a misplaced element shows up as a wrong number. With
    // offset 10 and scale 3 the entries run from (1 - 10) / 3 = -3 to, for 30 entries, (30 - 10) /
    // 3 = 6.667.
    for (int i = 0; i < r * c; i++) m[i] = (i + 1 - offset) / scale;
    return m;
}

// clang-format off
TEST(CubicSpline, BandedProductsMatchTheModel)
{
    // The matrices are full, with nonzero entries outside the band, so the expected zeros prove
    // that the routines drop those entries instead of just finding zeros there.
    const Vec a = iota_matrix(5, 6, 0, 4);   // 5 x 6
    const Vec b = iota_matrix(6, 5, 10, 3);  // 6 x 5
    Vec c(24);                               // 4 x 6
    for (int i = 0; i < 24; i++) c[i] = (i + 1) * 0.5 - 3.0;
    const Vec v = {1.0, -0.5, 2.0, 0.25, -1.5, 3.0};

    // Outputs start at -9, a value that none of the expected results contains, so an element the
    // routine fails to write is caught, including the zeros outside the band.
    Vec t(30, -9.0);
    // Transposes 5 x 6 into 6 x 5 and keeps elements at most two places off the diagonal. Row 0
    // takes 0.25, 1.75 and 3.25 from the first column of a; the next element there, 4.75, comes
    // out as 0.
    sl::dtdmt(t.data(), a.data(), 5, 6);
    expect_all_near(
        t, {0.25, 1.75, 3.25, 0,   0, 0.5, 2, 3.5,  5,    0,    0.75, 2.25, 3.75, 5.25, 6.75,
            0,    2.5,  4,    5.5, 7, 0,   0, 4.25, 5.75, 7.25, 0,    0,    0,    6,    7.5},
        1e-15, "dtdmt");

    Vec s(30, -9.0);
    // Scaling by a general factor keeps the same band of two: a[0][2] = 0.75 becomes 1.875, while
    // a[0][3] = 1 becomes 0.
    sl::dtdsm(s.data(), 2.5, a.data(), 5, 6);
    expect_all_near(s, {0.625,  1.25,  1.875,  0,    0,     0,  4.375,  5,    5.625,  6.25,
                        0,      0,     8.125,  8.75, 9.375, 10, 10.625, 0,    0,      12.5,
                        13.125, 13.75, 14.375, 15,   0,     0,  16.875, 17.5, 18.125, 18.75},
                    1e-15, "dtdsm 2.5");
    // A factor of 1 is a case of its own: elements outside the band are copied too. s still holds
    // the banded result with its zeros, so a copy confined to the band would fail.
    sl::dtdsm(s.data(), 1.0, a.data(), 5, 6);
    expect_all_near(s, a, 0.0, "dtdsm 1 copies the whole matrix");
    // s now holds all of a, so this shows that the corners outside the band are cleared as well.
    sl::dtdsm(s.data(), 0.0, a.data(), 5, 6);
    expect_all_near(s, Vec(30, 0.0), 0.0, "dtdsm 0");

    Vec p(20, -9.0);
    // The product uses a wider band, three places either side, both for the columns of c that are
    // summed and for the elements produced. p[0][0] sums columns 0 to 3: 7.5 + 2.667 - 0.5 - 2 =
    // 7.667, where the full product would give 5.833. p[0][4] lies four places off the diagonal
    // and is 0.
    sl::dtdmm(p.data(), c.data(), b.data(), 4, 6, 5);
    expect_all_near(p, {7.666666666666666,
                        5.333333333333332, 3.0000000000000004, 0.666666666666667, 0,
                        10.833333333333332, 13.333333333333334, 15.833333333333332,
                        18.333333333333336, 20.833333333333336, 47.83333333333333,
                        57.333333333333336, 66.83333333333333, 76.33333333333334, 85.83333333333334,
                        68.83333333333333, 84.33333333333334, 99.83333333333333, 115.33333333333334,
                        130.83333333333334},
                    1e-14, "dtdmm");

    // The second operand differs from the first, so adding a to itself would not pass: the first
    // sum is 0.25 + 1.25 = 1.5. The band is two again, so element [0][3] is 0 and not 1 + 2.
    Vec a1 = a;
    for (double& e : a1) e += 1.0;
    Vec sum(30, -9.0);
    sl::dtdma(sum.data(), a.data(), a1.data(), 5, 6);
    expect_all_near(sum, {1.5, 2,   2.5, 0, 0,  0,    4.5, 5,    5.5, 6, 0, 0,    7.5, 8,    8.5,
                          9,   9.5, 0,   0, 11, 11.5, 12,  12.5, 13,  0, 0, 14.5, 15,  15.5, 16},
                    1e-15, "dtdma");

    Vec y(5, -9.0);
    // Only columns within two of the row number enter the sum: y[0] = 0.25 * 1 + 0.5 * -0.5 + 0.75
    // * 2 = 1.5, where the full row would give 4.375.
    sl::band_mv(y.data(), a.data(), v.data(), 5, 6);
    expect_all_near(y, {1.5, 5.875, 3.625, 18.75, 26.875}, 1e-15, "band_mv");
}
// clang-format on

// clang-format off
TEST(CubicSpline, MatricesOfTheFitForVariableAndEqualWidths)
{
    // Four interval widths mean five knots, three of them interior. A row of qt holds 1/h[i],
    // -(1/h[i] + 1/h[i+1]) and 1/h[i+1], so row 0 is 1, -1.5, 0.5. T has 2(h[i] + h[i+1]) / 3 on
    // the diagonal and h[i+1] / 3 beside it, so it starts with 2 and 0.667.
    const Vec h = {1.0, 2.0, 0.5, 1.5};
    struct Case {
        // Nonzero selects the equal-spacing branch. The 7.0 entries in that case are decoys: any
        // use of them would change the results, which follow from 0.5 alone, such as 1 / 0.5 = 2
        // and 4 * 0.5 / 3 = 0.667.
        int equal;
        Vec h, qt, t;
    };
    const Case cases[] = {
        {0, h,
         {1, -1.5, 0.5, 0, 0, 0, 0.5, -2.5, 2, 0, 0, 0, 2, -2.6666666666666665, 0.6666666666666666},
         {2, 0.6666666666666666, 0, 0.6666666666666666, 1.6666666666666667, 0.16666666666666666, 0,
          0.16666666666666666, 1.3333333333333333}},
        // Equal spacing reads h[0] only.
        {1, {0.5, 7.0, 7.0, 7.0},
         {2, -4, 2, 0, 0, 0, 2, -4, 2, 0, 0, 0, 2, -4, 2},
         {0.6666666666666666, 0.16666666666666666, 0, 0.16666666666666666, 0.6666666666666666,
          0.16666666666666666, 0, 0.16666666666666666, 0.6666666666666666}},
    };
    for (const Case& c : cases) {
        // For n = 4 intervals qt is (n - 1) x (n + 1) = 15 entries and T is (n - 1) x (n - 1) = 9.
        // The -9 fill checks that the setup routines also write the zeros themselves.
        Vec qt(15, -9.0), t(9, -9.0);
        sl::setup_qt(c.equal, qt.data(), 4, c.h.data());
        sl::setup_matrixT(c.equal, t.data(), 4, c.h.data());
        expect_all_near(qt, c.qt, 1e-15, "setup_qt equal=" + std::to_string(c.equal));
        expect_all_near(t, c.t, 1e-15, "setup_matrixT equal=" + std::to_string(c.equal));
    }
}
// clang-format on

// ---------------------------------------------------------------------------
// The fit
// ---------------------------------------------------------------------------

const Vec kX = {0, 1, 2, 3.5, 4, 5, 6.5, 7, 8, 9};
// Ten values over the unevenly spaced kX. Ten knots give nine cubic pieces, hence the 36
// coefficients in the tables below.
const Vec kY = {0.3, 1.4, 1.9, 3.8, 4.1, 5.3, 6.2, 7.4, 7.9, 9.3};
// One error width per value, in the order of kY; the knots, values and widths must keep equal
// lengths, since sspline receives bare pointers and a single count.
const Vec kDy = {0.5, 0.4, 0.3, 0.35, 0.25, 0.3, 0.4, 0.3, 0.45, 0.6};

struct FitCase {
    const char* name;
    // The smoothing argument per point. S in the notes and names below is this times the ten
    // points: 0.1 gives S = 1, 0.5 gives 5 and 5.0 gives 50.
    double s;
    // Expected return value of sspline, the number of linear systems solved. A change in the
    // stopping rule shows here even if the coefficients still agree.
    int solutions;
    Vec cmat;
};

// clang-format off
const FitCase kFits[] = {
    // The iteration stops when S >= F (F = S = 1 at the end).
    {"Converges",
     0.1, 6, {0.3328033074508426,
      1.3304226310260228, 1.9463673703428348, 3.7046551911337593, 4.154476272469993,
      5.2454958433242815, 6.449858340269201, 7.23948642509715, 8.041673580730059, 1.139724306322923,
      0.7134093580796947, 0.8473304500342743, 0.9815606812165899, 0.9711797352890219,
      0.880711914430359, 1.4579838876488067, 1.3591491683907009, 0.8112356991922974, 0,
      -0.4263149482432281, 0.5602360401978078, -0.47074921940959835, 0.4499873275544623,
      -0.5404551484131248, 0.9253031305587576, -1.122972569074971, 0.575059099876567,
      -0.1421049827477427, 0.3288503294803453, -0.22910783546831245, 0.6138243646427072,
      -0.33014749198919574, 0.32572406199375165, -1.3655171330891525, 0.5660105563171793,
      -0.19168636662552233}},
    // p = 0 already gives S >= F: one solution, and the second derivatives
    // use the multiplier of that pass's update, which depends on S.
    {"OneSolutionS5",
     0.5, 1, {0.17979985164400497,
      1.1747602731939082, 2.1697206947438112, 3.6621613270686657, 4.159641537843617,
      5.154601959393521, 6.6470425917183755, 7.144522802493326, 8.139483224043229,
      0.9998348963238016, 1.0287304193779625, 1.0777725592018477, 1.0057521621094556,
      1.0072113151761377, 1.0002950031360505, 1.001688435657334, 0.994292588924525,
      1.0042851497480654, 0, -0.014623424321695054, -0.07206314484078828, -0.021497985622312994,
      -0.021754472112688304, 0.006756263346673152, -0.02418168986564078, 0.00799529508668761,
      -0.013987092297243155, -0.004874474773898351, -0.01914657350636441, 0.011236702048550064,
      -0.00017099099358354, 0.009503578486453819, -0.006875100713847541, 0.02145132330155226,
      -0.007327462461310255, 0.004662364099081052}},
    {"OneSolutionS50",
     5.0, 1, {0.17979985164400497,
      1.1747602731939082, 2.1697206947438112, 3.6621613270686657, 4.159641537843617,
      5.154601959393521, 6.6470425917183755, 7.144522802493326, 8.139483224043229,
      1.0269018917472896, 1.2162485457528933, 1.5376119993066588, 1.0656765654320453,
      1.0752381072093098, 1.0299168807897519, 1.039047768816708, 0.9905842462920965,
      1.056063523249232, 0, -0.09582441059215892, -0.47221555142465316, -0.1408720526642055,
      -0.142552757964441, 0.04427245895066236, -0.15845783638102184, 0.05239158916120529,
      -0.09165465254899283, -0.03194147019738631, -0.12546371361083142, 0.07363188861343281,
      -0.001120470200157005, 0.06227507230503446, -0.04505117674037427, 0.14056628369481808,
      -0.04801541390339937, 0.030551550849664277}},
};
// clang-format on

class SplineFit : public ::testing::TestWithParam<FitCase> {};

// Compares with the model and then tests a property that needs no model. cmat is grouped by
// coefficient, not by piece: nine a, then nine b, c and d, with piece i equal to a + b t + c t^2 +
// d t^3 and t measured from its left knot.
TEST_P(SplineFit, CoefficientsAndSolutionCountMatchTheModel)
{
    const FitCase& c = GetParam();
    Vec cmat(36, -9.0);
    const int k = sl::sspline(kX.data(), kY.data(), kDy.data(), 10, c.s, cmat.data());
    EXPECT_EQ(k, c.solutions);
    // The tolerance is looser than for the direct solves, as the coefficients come out of an
    // iteration. In the two one-solution cases the a values are identical, so b, c and d carry the
    // whole effect of s.
    expect_all_near(cmat, c.cmat, 1e-9, "cmat");

    // The pieces join: equal values and second derivatives at every
    // interior knot.
    for (int i = 0; i + 1 < 9; i++) {
        const double h = kX[i + 1] - kX[i];
        // Evaluates piece i at its right end, which must equal the constant term of the next
        // piece, the value at that piece's left knot.
        const double right = sl::cubicPoly(kX[i], kX[i + 1], cmat[i], cmat[9 + i], cmat[18 + i],
                                           cmat[27 + i], kX[i + 1]);
        EXPECT_NEAR(right, cmat[i + 1], 1e-12) << i;
        // This is half the second derivative, (2c + 6dh) / 2. In the first case, piece 0 has c =
        // 0, d = -0.142105 and h = 1, giving -0.426315, the c of piece 1. Slopes are not tested in
        // this loop; the comparison of b with the model covers them.
        EXPECT_NEAR(cmat[18 + i] + 3 * cmat[27 + i] * h, cmat[18 + i + 1], 1e-12) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(CubicSpline, SplineFit, ::testing::ValuesIn(kFits),
                         [](const auto& info) { return std::string(info.param.name); });

// With s = 0 the stop condition S >= F asks for a residual of zero, so the iteration runs to its
// limit, which the exact count of 35 pins down.
TEST(CubicSpline, ZeroSmoothingInterpolatesAfterAtMost35Solutions)
{
    Vec cmat(36, 0.0);
    EXPECT_EQ(sl::sspline(kX.data(), kY.data(), kDy.data(), 10, 0.0, cmat.data()), 35);
    for (int i = 0; i < 9; i++) EXPECT_NEAR(cmat[i], kY[i], 1e-9) << i;
    // The a coefficients give values at left knots, so the tenth data value is not among them. It
    // is reached by evaluating piece 8, entries 8, 17, 26 and 35, at its right end.
    const double last = sl::cubicPoly(kX[8], kX[9], cmat[8], cmat[17], cmat[26], cmat[35], kX[9]);
    EXPECT_NEAR(last, kY[9], 1e-9);
}

// The data lie on y = 1 + 2x, so there is no residual to reduce. The expected pieces have a equal
// to the data, slope 2 and no curvature, for zero and for positive smoothing alike.
TEST(CubicSpline, ValuesOnAStraightLineAreTheirOwnFit)
{
    // The iteration's denominator is 0 here; the fit must still be the line.
    const Vec x = {0, 1, 2, 3, 4, 5};
    const Vec y = {1, 3, 5, 7, 9, 11};
    const Vec dy(6, 0.3);
    for (double s : {0.0, 0.2}) {
        Vec cmat(20, -9.0);
        const int k = sl::sspline(x.data(), y.data(), dy.data(), 6, s, cmat.data());
        // The exact count is left open, because with a residual of zero rounding can decide when
        // the iteration stops; it must still do at least one solve and respect the limit of 35.
        EXPECT_GE(k, 1);
        EXPECT_LE(k, 35);
        for (int i = 0; i < 5; i++) {
            EXPECT_NEAR(cmat[i], y[i], 1e-12) << "s " << s << " a" << i;
            EXPECT_NEAR(cmat[5 + i], 2.0, 1e-12) << "s " << s << " b" << i;
            EXPECT_NEAR(cmat[10 + i], 0.0, 1e-12) << "s " << s << " c" << i;
            EXPECT_NEAR(cmat[15 + i], 0.0, 1e-12) << "s " << s << " d" << i;
        }
    }
}

// Unlike the null checks of the matrix routines, this one returns to the caller with a count of 0,
// so it is tested through captured stdout and not in a child process.
TEST(CubicSpline, NullArgumentOfTheFitIsReportedAndNothingIsFitted)
{
    Vec cmat(36, -9.0);
    // Starts at a value other than 0, so that the 0 checked below must come from the call.
    int k = -1;
    const std::string out =
        stdout_of([&] { k = sl::sspline(kX.data(), nullptr, kDy.data(), 10, 0.1, cmat.data()); });
    EXPECT_EQ(out, "Error, sspline: Input Error \n\tnull pointer\n");
    EXPECT_EQ(k, 0);
    expect_all_near(cmat, Vec(36, -9.0), 0.0, "cmat untouched");
}

// ---------------------------------------------------------------------------
// Evaluation, continuation and the inverse
// ---------------------------------------------------------------------------

// Locations 0..11, knots 2..9, the other scale's last location 13, s = 0.25.
const Vec kPostY = {0.2, 0.9, 2.1, 3.4, 4.2, 5.9, 6.6, 8.1, 9.0, 10.4, 11.9, 12.8};
// Twelve widths matching kPostY. The fit covers locations 2 to 9 alone, so eight knots and seven
// pieces, which is why kPostCmat holds 4 * 7 = 28 coefficients.
const Vec kPostDy = {0.6, 0.5, 0.3, 0.25, 0.2, 0.2, 0.22, 0.2, 0.25, 0.3, 0.5, 0.7};
const Vec kLocations = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
// clang-format off
const Vec kPostCmat = {2.1360951532689745,  3.2928595149564206,  4.330141230222248,
                       5.750555023068989,   6.750918097351269,   8.008050518086081,
                       9.087373515226105,   1.2260024401016336,  1.01828820485907,
                       1.2829829713219039,  1.2228664341910191,  1.0878818933010834,
                       1.1980924776559245,  1.129114449699727,   0,
                       -0.2077142352425628, 0.4724090017053968,  -0.532525538836282,
                       0.39754099794634673, -0.2873304135915054, 0.2183523856353073,
                       -0.0692380784141876, 0.22670774564931986, -0.3349781801805596,
                       0.31002217892754286, -0.2282904705126174, 0.16856093307560424,
                       -0.07278412854510243};

TEST(CubicSpline, PostSmoothEvaluatesTheFitAndItsLinearContinuations)
{
    // -0.5 and 0..1.25 lie below the first knot, 9.5..11.5 above the last.
    const Vec xv = {-0.5, 0.0, 1.25, 2.0, 2.5, 5.0, 7.75, 9.0, 9.5, 11.0, 11.5};
    const Vec expected = {-0.5,
                          0.02721903065379494, 1.345266607288282, 2.1360951532689745,
                          2.740441613518018, 5.750555023068989, 8.816108162324072,
                          10.362056222016038, 10.98964497761283, 12.872411244403207,
                          13.5};
    // The coefficient buffer is sized for a fit over all twelve locations. With seven pieces the
    // groups are packed seven apart at the front, so the first 28 entries are compared and the
    // rest is ignored.
    Vec out(xv.size(), -9.0), cmat(4 * 12, -9.0);
    sl::postSmooth(kLocations.data(), kPostY.data(), kPostDy.data(), 12, 0.25, 2, 9, 13.0,
                   xv.data(), static_cast<int>(xv.size()), out.data(), cmat.data());
    expect_all_near(out, expected, 1e-9, "postSmooth");
    expect_all_near(Vec(cmat.begin(), cmat.begin() + 28), kPostCmat, 1e-9, "cmat");

    // The continuations are the lines to (-0.5, -0.5) and (11.5, 13.5).
    const double f_low = kPostCmat[0];
    // Index 7 is the expected value at x = 9.0, the last knot; no constant term in kPostCmat holds
    // it.
    const double f_high = expected[7];
    // The line runs from (-0.5, -0.5) to (2, 2.1361), a width of 2.5. At x = 0 it gives -0.5 + 0.5
    // * 2.6361 / 2.5 = 0.0272.
    EXPECT_NEAR(out[1], -0.5 + 0.5 * (f_low + 0.5) / 2.5, 1e-12);
    // At x = 11, two past the last knot, the line gives 10.3621 + 2 * 3.1379 / 2.5 = 12.8724. Its
    // end (11.5, 13.5) lies half a unit past the last location of each scale.
    EXPECT_NEAR(out[9], f_high + 2.0 * (13.5 - f_high) / 2.5, 1e-12);
}
// clang-format on

// clang-format off
TEST(CubicSpline, InversePostSmoothInvertsTheFitAndItsContinuations)
{
    // Inputs are now on the other scale, so the regions are divided by the fitted values 2.1361
    // and 10.3621, not by the knots. The first three points use the lower line, 2.2 to 10 the
    // spline and the last three the upper line; 0 gives -0.5 + 0.5 * 2.5 / 2.6361 = -0.0258.
    const Vec xv = {-0.5, 0, 1, 2.2, 3, 6.5, 10, 12, 13, 13.5};
    const Vec expected = {-0.5,
                          -0.02581377859221151, 0.9225586642233654, 2.052132569003742,
                          2.7262879795455963, 5.751108437522232, 8.730245736338977,
                          10.304949908181825, 11.101649969393943,
                          11.5};
    Vec out(xv.size(), -9.0), cmat(4 * 12, -9.0);
    sl::inversePostSmooth(kLocations.data(), kPostY.data(), kPostDy.data(), 12, 0.25, 2, 9, 13.0,
                          xv.data(), static_cast<int>(xv.size()), out.data(), cmat.data());
    expect_all_near(out, expected, 1e-9, "inversePostSmooth");
    // The inverse makes the same forward fit and then inverts it, so the coefficients must equal
    // those of postSmooth.
    expect_all_near(Vec(cmat.begin(), cmat.begin() + 28), kPostCmat, 1e-9, "cmat");
}
// clang-format on

TEST(CubicSplineDeath, PointsOutsideTheContinuedRange)
{
    Vec out(1), cmat(48);
    // Each value lies 0.1 past an accepted end. The lower end is -0.5 on both scales, but the
    // upper ends are 11.5 and 13.5; 11.6 would be a valid input to the inverse, so it needs its
    // own 13.6.
    const double below = -0.6, above = 11.6, above_other = 13.6;
    EXPECT_SPLINE_EXIT(sl::postSmooth(kLocations.data(), kPostY.data(), kPostDy.data(), 12, 0.25, 2,
                                      9, 13.0, &below, 1, out.data(), cmat.data()),
                       "^postSmooth: Input Error\nxvalue = -0.60000 xvalues\\[xlow\\]= 2.00000 "
                       "xvalues\\[xhigh\\]= 9.00000 \n$");
    EXPECT_SPLINE_EXIT(sl::postSmooth(kLocations.data(), kPostY.data(), kPostDy.data(), 12, 0.25, 2,
                                      9, 13.0, &above, 1, out.data(), cmat.data()),
                       "^postSmooth: Input Error\nxvalue = 11.60000 ");
    // The inverse reports the fitted values at the end knots, 2.13610 and 10.36206, as its limits,
    // where postSmooth prints the knot locations 2 and 9.
    EXPECT_SPLINE_EXIT(
        sl::inversePostSmooth(kLocations.data(), kPostY.data(), kPostDy.data(), 12, 0.25, 2, 9,
                              13.0, &above_other, 1, out.data(), cmat.data()),
        "^inversePostSmooth: Input Error\nxvalue = 13.60000  2.13610 10.36206 \n$");
    EXPECT_SPLINE_EXIT(sl::inversePostSmooth(kLocations.data(), kPostY.data(), kPostDy.data(), 12,
                                             0.25, 2, 9, 13.0, &below, 1, out.data(), cmat.data()),
                       "^inversePostSmooth: Input Error\nxvalue = -0.60000 ");
}

TEST(CubicSplineDeath, KnotRangesThatDoNotFitTheScale)
{
    Vec out(1), cmat(48);
    const double v = 3.0;
    struct Case {
        // Inclusive knot indexes, so {4, 5} is two knots, one short of the minimum, and {2, 12}
        // ends one past the last location, 11.
        int low, high;
    };
    // Too few knots, low below the scale, high above it, high below low.
    const Case cases[] = {{4, 5}, {-1, 6}, {2, 12}, {7, 3}};
    // The value 3.0 is never the cause of the error: the anchored message shows that the range is
    // rejected before anything else is reported.
    for (const Case& c : cases) {
        EXPECT_SPLINE_EXIT(
            sl::postSmooth(kLocations.data(), kPostY.data(), kPostDy.data(), 12, 0.25, c.low,
                           c.high, 13.0, &v, 1, out.data(), cmat.data()),
            "^Error, postSmooth: Input Error \n\tknots low = -?[0-9]+ to high = "
            "[0-9]+ on locations 0 to 11: at least three knots on the scale are "
            "needed\n$");
        EXPECT_SPLINE_EXIT(
            sl::inversePostSmooth(kLocations.data(), kPostY.data(), kPostDy.data(), 12, 0.25, c.low,
                                  c.high, 13.0, &v, 1, out.data(), cmat.data()),
            "^Error, inversePostSmooth: Input Error \n\tknots low");
    }
    // Called directly, the fit applies the same minimum of three knots. This ends the process,
    // whereas a null argument makes sspline return 0.
    EXPECT_SPLINE_EXIT(sl::sspline(kX.data(), kY.data(), kDy.data(), 2, 0.1, cmat.data()),
                       "^Error, sspline: Input Error \n\t2 knots: at least three are needed\n$");
}

TEST(CubicSpline, InverseCubicPolyBisectsToTheModelsRoot)
{
    // 1 + 0.8t + 0.3t^2 - 0.1t^3 on [2, 3] rises from 1 to 2.
    const double ends[][2] = {
        {1.0, 2.0}, {1.4, 2.4384471871911697}, {1.9, 2.909022453333686}, {2.0, 3.0}};
    // With t = x - 2 the slope 0.8 + 0.6t - 0.3t^2 is positive on the interval, so each value has
    // one root. The value 1.4 is reached at t = 0.438447, and the end values 1.0 and 2.0 must be
    // accepted and give the ends themselves.
    for (const auto& e : ends)
        EXPECT_NEAR(sl::inverseCubicPoly(2.0, 3.0, 1.0, 0.8, 0.3, -0.1, e[0]), e[1], 1e-9) << e[0];
}

TEST(CubicSpline, InverseCubicPolyErrorsReturnTheValue)
{
    struct Case {
        const char* name;
        // With c and d zero the cubic on [0, 1] is a + b t, so its end values are a and a + b.
        // Error 1 means that the right end is not above the left; error 2 means that y lies
        // outside them, as 2.25 does for ends 1 and 2.
        double a, b, y;
        const char* message;
    };
    const Case cases[] = {
        // Decreasing across [0, 1]: 2 - t.
        {"Decreasing", 2.0, -1.0, 1.5,
         "inverseCubicPoly: Input Error 1\nleft end = 2.000000 right end = 1.000000\n"},
        // Constant: f_R = f_L is refused too.
        {"Flat", 2.0, 0.0, 2.0,
         "inverseCubicPoly: Input Error 1\nleft end = 2.000000 right end = 2.000000\n"},
        {"Below", 1.0, 1.0, 0.5,
         "inverseCubicPoly: Input Error 2\nleft end=1.000000 right end=2.000000 "
         "yvalue=0.500000\n"},
        {"Above", 1.0, 1.0, 2.25,
         "inverseCubicPoly: Input Error 2\nleft end=1.000000 right end=2.000000 "
         "yvalue=2.250000\n"},
    };
    for (const Case& c : cases) {
        // None of the cases has y = 0, so the equality below shows that the call returned y
        // unchanged.
        double x = 0.0;
        const std::string out =
            stdout_of([&] { x = sl::inverseCubicPoly(0.0, 1.0, c.a, c.b, 0.0, 0.0, c.y); });
        EXPECT_EQ(out, c.message) << c.name;
        EXPECT_EQ(x, c.y) << c.name;
    }
}

// The first value that cannot be inverted ends the run: results before it stand, and nothing is
// written for it or for those after it.
TEST(CubicSpline, InverseSSplineStopsAtAValueOutsideTheSpline)
{
    // Two intervals over knots 0, 1, 2 of the line 1 + t: values 1..3.
    const Vec x = {0, 1, 2};
    // Grouped by coefficient for two pieces: a = 1, 2, then b = 1, 1, then zeros for c and d.
    const Vec cmat = {1, 2, 1, 1, 0, 0, 0, 0};
    // 3.5 is above the spline's top value of 3. The 2.0 after it could be inverted, so its
    // untouched -9 shows that the routine stopped and did not just skip the bad value.
    const Vec yv = {1.5, 2.5, 3.5, 2.0};
    Vec out(4, -9.0);
    const std::string msg =
        stdout_of([&] { sl::inverseSSpline(x.data(), cmat.data(), 2, yv.data(), 4, out.data()); });
    EXPECT_EQ(msg, "inverseSSpline: Input Error\nvalue = 3.500000\n");
    EXPECT_NEAR(out[0], 0.5, 1e-9);
    EXPECT_NEAR(out[1], 1.5, 1e-9);
    EXPECT_EQ(out[2], -9.0);
    EXPECT_EQ(out[3], -9.0);
}

TEST(CubicSpline, WarningsOfTheEvaluatorsGoOn)
{
    double v = 0.0;
    // The point is past the right end, yet the cubic is still evaluated there with t = 2.5 - 1 =
    // 1.5: 1 + 3 + 6.75 + 13.5 = 24.25.
    std::string out = stdout_of([&] { v = sl::cubicPoly(1.0, 2.0, 1.0, 2.0, 3.0, 4.0, 2.5); });
    EXPECT_EQ(out,
              "cubicPoly: Input Error, cubic poly. used outside domain\n"
              "xleft = 1.000000, xright= 2.000000 xvalue = 2.500000\n");
    EXPECT_DOUBLE_EQ(v, 1.0 + 2.0 * 1.5 + 3.0 * 2.25 + 4.0 * 3.375);

    // The arguments are two points, (0, 4) and (2, 4), then x. A level line draws the warning and
    // still gives 4; x = 7 lies outside the two points and adds no message.
    out = stdout_of([&] { v = sl::linearPoly(0.0, 4.0, 2.0, 4.0, 7.0); });
    EXPECT_EQ(out, "linearPoly: Input Warning, slope ~ 0 \n");
    EXPECT_EQ(v, 4.0);
    // A rising line gives no output. From (-0.5, -0.5) to (3, 2), x = 1.25 is halfway, so the
    // value is 0.75.
    out = stdout_of([&] { v = sl::linearPoly(-0.5, -0.5, 3.0, 2.0, 1.25); });
    EXPECT_EQ(out, "");
    EXPECT_DOUBLE_EQ(v, -0.5 + 1.75 * 2.5 / 3.5);
}

}  // namespace
