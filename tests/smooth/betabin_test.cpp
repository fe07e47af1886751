// Beta-binomial fits against values computed independently, closed forms and
// identities of the model.
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scorelink/smooth/betabin.hpp"
#include "smooth/betabin_detail.hpp"
#include "support/test_support.hpp"

namespace sl = scorelink;
namespace dt = scorelink::detail;

namespace {

// Checks one value with a tolerance that is relative for large magnitudes and absolute for small
// ones. The index is appended to the failure message only when it is 0 or more, so scalar results
// such as lordk leave it at -1 and show just their label.
void expect_close(double actual, double expected, const char* what, int i = -1)
{
    // The floor of 1 keeps the tolerance from shrinking to zero where the expected value is 0, as
    // many entries of the table are. An expected 20.93 allows about 2.1e-8, while 0.0005 and 0
    // both allow 1e-9.
    const double tol = 1e-9 * std::fmax(1.0, std::fabs(expected));
    EXPECT_NEAR(actual, expected, tol) << what << (i >= 0 ? " [" + std::to_string(i) + "]" : "");
}

// One row of the table below. The rows are initialised by position, so reordering, inserting or
// removing a member here shifts the values of each row that follows it.
struct FitCase {
    const char* name;
    int nparm;
    double rel;
    // Observed counts indexed by raw score, zeros included. The vector's length fixes the test
    // length: nine counts are scores 0 to 8, hence eight items.
    std::vector<int> fd;
    int nmoments;
    // Zero marks a fit with binomial error, also where a reliability was supplied but not used.
    // The moment-identity test selects its rows by this value.
    double lordk;
    // The two beta shape parameters come first, then the lower and upper limits of the
    // proportion-correct true score. Limits 0 and 1 are the unit interval of the two-parameter
    // model.
    double parm[4];
    // Mean, standard deviation, skewness and kurtosis of the true score, with the mean on the
    // raw-score scale. Entries the fit leaves undetermined are 0, as in the one-moment rows, where
    // only the mean is filled.
    double tmoments[4];
    // The same four statistics for the fitted distribution. They agree with the data only as far
    // as the moments matched: the first data set gets skewness 0.2046 from the two-moment fit and
    // 0.3122 from the three-moment fit.
    double fmoments[4];
    double lrchi2, pchi2;
    // Needs as many entries as fd, because the comparison loop runs over the categories of fd and
    // indexes this vector without a check of its own.
    std::vector<double> fitted;  // n * density
};

// Expected values from a separate implementation of the fit written in
// another language (fitted frequencies there by exact rational arithmetic of
// the double parameters): tests/smooth/oracle_betabin.py, which checks every
// case of this table (rerun with /usr/bin/python3). The cases cover both
// models, binomial and compound error, each step of the moment cascade (four
// moments; three with the refinement walking up, walking down, starting from
// the eleventh grid point or not starting because the grid never improves;
// two; one) and tests of three, two and one item.
const FitCase kCases[] = {
    {"TwoParameterTwoMoments", 2, 0, {9, 18, 34, 12, 15, 17, 10, 17, 3},
     2, 0, {1.5360447794881, 1.99359003295265, 0, 1},
     {3.48148148148148, 1.8635818972485, 0.484776560591571, 1.16959339514892},
     {3.48148148148148, 2.23723325114469, 0.204640075111464, 2.08030929128938},
     20.9316534985083, 22.6705416028627,
     {13.0145227143671, 17.7823446251706, 19.7456808814758, 19.9673162050942, 18.8894802477604, 16.7531588012282, 13.7093937058112, 9.86055478819418, 5.27754803089828}},
    {"TwoParameterIgnoresReliability", 2, 0.9, {9, 18, 34, 12, 15, 17, 10, 17, 3},
     2, 0, {1.5360447794881, 1.99359003295265, 0, 1},
     {3.48148148148148, 1.8635818972485, 0.484776560591571, 1.16959339514892},
     {3.48148148148148, 2.23723325114469, 0.204640075111464, 2.08030929128938},
     20.9316534985083, 22.6705416028627,
     {13.0145227143671, 17.7823446251706, 19.7456808814758, 19.9673162050942, 18.8894802477604, 16.7531588012282, 13.7093937058112, 9.86055478819418, 5.27754803089828}},
    {"FourParameterSameDataThreeMomentsWalkUp", 4, 0, {9, 18, 34, 12, 15, 17, 10, 17, 3},
     3, 0, {0.00400057646540425, 0.00646624620284358, 0.251, 0.732888969782988},
     {3.48148148148148, 1.8635818972485, 0.484776560591571, 1.16959339514892},
     {3.48148148148148, 2.23723325114469, 0.312173600006071, 1.94190677851757},
     11.8021660483124, 11.3715202177634,
     {8.19468128743042, 22.0505989478007, 26.2244117525033, 19.0915211903731, 12.802729476222, 13.7125198721898, 16.2510213829533, 12.4337603117031, 4.23875577882443}},
    {"FourMoments", 4, 0, {15, 11, 12, 8, 10, 3, 5, 1, 0},
     4, 0, {0.383897785479018, 0.457597230989365, 0.0491933702560096, 0.577878969570619},
     {2.32307692307692, 1.55238752122686, 0.167951193333724, 1.46940518514057},
     {2.32307692307692, 1.93833943449376, 0.515676512606947, 2.28638328430189},
     4.30002438027346, 3.95296767767725,
     {14.4485609229755, 12.9030420967635, 9.91792850743632, 9.00809790033051, 8.1848448917942, 6.09518620744086, 3.23187553671471, 1.05346812965219, 0.156995806892201}},
    {"FourMomentsCompound", 4, 0.75, {0, 0, 0, 1, 1, 4, 7, 20, 32},
     4, 2.12413793103448, {3.40349845547153, 0.443384935726092, 0.16876658918374, 0.988739373553662},
     {7.15384615384615, 0.951485913604077, -1.81464622520261, 6.341690091086},
     {7.15384615384615, 1.0986812966989, -1.55966490535713, 5.4012687427921},
     0.839817746492718, 0.726418597949097,
     {-0.0105766658779952, 0.00124730354553758, 0.145369218769611, 0.589705940404131, 1.567643003804, 3.47362187042523, 7.36563195044253, 19.8324356601901, 32.0349217182968}},
    {"ThreeMomentsLongWalkUp", 4, 0, {0, 0, 2, 14, 12, 12, 21, 18, 1},
     3, 0, {0.000711778622271675, 0.00053799897963569, 0.539, 0.728412486673864},
     {5.175, 0.749821407307861, -0.280824903959854, -31.7297991393079},
     {5.17500000000011, 1.52294944105178, -0.296700156240386, 2.67874909403143},
     14.6583753239663, 13.8404689235314,
     {0.0715255147681802, 0.685489186341183, 2.95911681073509, 7.74356387200116, 14.0759641552597, 19.0806180952713, 19.0819825748928, 12.4471752964026, 3.85456449432799}},
    {"ThreeMomentsLongWalkUpCompound", 4, 0.75, {0, 0, 2, 14, 12, 12, 21, 18, 1},
     3, 2.55937693343524, {0.00238267998923714, 0.00156423060224486, 0.443, 0.780719039263859},
     {5.175, 1.31891290463017, -0.423943262489259, 1.10358564374308},
     {5.17499999999999, 1.5229494410518, -0.296700156240162, 1.91618274803413},
     3.81312825980895, 3.70023859684137,
     {-0.305371092878468, 0.169011555935556, 4.3585375475779, 10.1060153541315, 12.0577887708704, 14.7233171670986, 21.0462470444505, 16.0849851216762, 1.75946853113779}},
    {"ThreeMomentsWalkDown", 4, 0, {31, 41, 17, 15, 2, 2, 0, 0, 0},
     3, 0, {0.0372893169600946, 0.0873731025529553, 0.108, 0.280913260162798},
     {1.27777777777778, 0.597245293020609, 0.875925572967143, -4.81227445869322},
     {1.27777777777778, 1.17720111668984, 0.913587620660737, 3.6200958138103},
     5.89665967087813, 5.62163562831928,
     {32.0483859414973, 36.9923148617376, 22.8525412064942, 10.725470094102, 4.03396519498293, 1.11798126450136, 0.20602753975246, 0.0222510734428713, 0.00106282348934001}},
    {"ThreeMomentsGridEleventhPoint", 4, 0, {0, 0, 1, 3, 17, 31, 15, 22, 31, 18, 2},
     3, 0, {0.00533434094614765, 0.0147955256640551, 0.587, 0.81934822383027},
     {6.48571428571429, 1.01525775018944, 1.06492341000079, -8.62175516191677},
     {6.48571428571429, 1.7907927784951, -0.122209143608366, 2.53169003416649},
     21.2569319337494, 19.69472087174,
     {0.0146899314277868, 0.209067850823315, 1.33992179207155, 5.09823907200881, 12.7951726037662, 22.3506577593603, 28.3088895360588, 27.5559330699521, 22.2763766896154, 14.5840070349568, 5.46704465995893}},
    {"ThreeMomentsGridNeverImproves", 4, 0, {0, 0, 0, 0, 1, 3, 9, 4, 14, 14, 22},
     3, 0, {0.27480390721783, 0.334484923182458, 0.698216948324758, 1},
     {8.34328358208955, 1.18373463765484, 0.19140854480226, -0.400684099594936},
     {8.34328358208955, 1.62583837207716, -0.75050058462883, 2.78002953754882},
     6.75193450855943, 5.72143221927638,
     {0.000122719419629005, 0.00295899965643461, 0.0323267015876765, 0.211253616823744, 0.918268514288641, 2.79417417662272, 6.11168057943192, 9.77871145100553, 11.8244927305662, 12.322428777706, 23.0035817328915}},
    {"TwoMomentsAfterFourAndThreeFail", 4, 0, {12, 14, 10, 11, 2, 1, 0, 0, 0},
     2, 0, {4.77777777777777, 19.1111111111111, 0, 1},
     {1.6, 0.641426980589819, -2.91017796749086, 1.38271604938286},
     {1.6, 1.28062484748657, 0.721884727699694, 3.25860250728212},
     3.63917352898215, 3.62985753045297,
     {10.6458701105985, 15.5837417789186, 12.5497389547044, 7.05561360587065, 2.96810668516193, 0.942634886945901, 0.218294394871682, 0.0334247139740382, 0.00257486895439539}},
    {"OneMomentFourParameter", 4, 0, {0, 0, 0, 0, 0, 0, 1, 7, 19, 18, 5, 0, 0},
     1, 0, {1, 0.431980906921241, 0, 1},
     {8.38, 0, 0, 0},
     {8.38, 3.73659152067033, -0.786656994508014, 2.3534345333738},
     136.674965326016, 174.407864539975,
     {1.73737761566519, 1.82370243247695, 1.92300263355897, 2.0388109905395, 2.17615517841054, 2.34247660823126, 2.5493446723348, 2.81592816619055, 3.17682795270285, 3.70261728006257, 4.56740914724107, 6.37914810898003, 14.7671992136057}},
    {"OneMomentTwoParameter", 2, 0, {0, 0, 0, 0, 0, 0, 1, 7, 19, 18, 5, 0, 0},
     1, 0, {1, 0.431980906921241, 0, 1},
     {8.38, 0, 0, 0},
     {8.38, 3.73659152067033, -0.786656994508014, 2.3534345333738},
     136.674965326016, 174.407864539975,
     {1.73737761566519, 1.82370243247695, 1.92300263355897, 2.0388109905395, 2.17615517841054, 2.34247660823126, 2.5493446723348, 2.81592816619055, 3.17682795270285, 3.70261728006257, 4.56740914724107, 6.37914810898003, 14.7671992136057}},
    {"ThreeItems", 4, 0.6, {5, 12, 9, 4},
     2, 0.629032258064515, {1.60740740740741, 1.83703703703704, 0, 1},
     {1.4, 0.709929573971954, 0.568572001635698, 0},
     {1.4, 0.916515138991168, 0.0880128996446902, 2.18126912140518},
     0.198077245210468, 0.197674809331917,
     {5.30120634920635, 11.096380952381, 9.90361904761905, 3.69879365079365}},
    {"TwoItems", 4, 0, {6, 11, 7},
     2, 0, {5.85106382978726, 5.38297872340428, 0, 1},
     {1.04166666666667, 0.28565227501671, 0, 0},
     {1.04166666666667, 0.734799670356183, -0.065274333057975, 1.85354783345913},
     6.66133814775089e-16, 3.2510631245472e-30,
     {6, 11, 7}},
    {"OneItemCompoundRequested", 4, 0.8, {7, 13},
     1, 0, {1, 0.538461538461538, 0, 1},
     {0.65, 0, 0, 0},
     {0.65, 0.476969600708473, -0.628970902033152, 1.3956043956044},
     2.22044604925031e-16, 3.55420847407269e-31,
     {7, 13}},
};

// Keeps the observed moments beside the fit, so that a test can compare what went into the fit
// with what the fit recorded and reproduced.
struct Fitted {
    sl::BB_FIT bb;
    double mts[4];
    int n;
};

// Runs a table row the way a caller would: the frequencies are first reduced to n and four
// moments, and then both go to the fit together with the counts. The moments must be computed
// first, since the fit takes them as input.
Fitted fit_case(const FitCase& c)
{
    Fitted r;
    const int nitems = static_cast<int>(c.fd.size()) - 1;
    r.n = sl::freq_moments(0, nitems, 1, nullptr, c.fd.data(), r.mts);
    // The moments are taken from the integer counts, but the fit reads frequencies as doubles, so
    // the same counts are converted here.
    const std::vector<double> dfd(c.fd.begin(), c.fd.end());
    sl::Fit_BetaBin(r.n, nitems, dfd.data(), r.mts, c.nparm, c.rel, &r.bb);
    return r;
}

}  // namespace

// Compares each recorded field of each fit with the table. Inputs that are merely stored are
// compared exactly, computed values within a tolerance, and the cumulative columns are rebuilt
// from the density instead of being listed in the table.
TEST(FitBetaBin, AgreesWithIndependentComputation)
{
    for (const FitCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const Fitted r = fit_case(c);
        const sl::BB_FIT& bb = r.bb;
        const int ncat = static_cast<int>(c.fd.size());
        EXPECT_EQ(bb.nitems, ncat - 1);
        EXPECT_EQ(bb.n, r.n);
        EXPECT_EQ(bb.nparm, c.nparm);
        // The reliability is recorded as given even when it has no effect. The second row passes
        // 0.9 to the two-parameter model, expects 0.9 back here and still expects a lordk of 0.
        EXPECT_EQ(bb.rel, c.rel);
        EXPECT_EQ(bb.nmoments, c.nmoments);
        expect_close(bb.lordk, c.lordk, "lordk");
        for (int i = 0; i < 4; i++) {
            expect_close(bb.parm[i], c.parm[i], "parm", i);
            // Exact equality is right here because the fit stores the moments it was handed and
            // does not recompute them.
            EXPECT_EQ(bb.rmoments[i], r.mts[i]);
            expect_close(bb.tmoments[i], c.tmoments[i], "tmoments", i);
            expect_close(bb.fmoments[i], c.fmoments[i], "fmoments", i);
        }
        expect_close(bb.lrchi2, c.lrchi2, "lrchi2");
        expect_close(bb.pchi2, c.pchi2, "pchi2");
        // These size checks must stop the test on failure, because the loop below indexes the
        // three vectors up to ncat - 1.
        ASSERT_EQ(bb.density.size(), static_cast<std::size_t>(ncat));
        ASSERT_EQ(bb.crfd.size(), static_cast<std::size_t>(ncat));
        ASSERT_EQ(bb.prd.size(), static_cast<std::size_t>(ncat));
        double cum = 0.0;
        for (int i = 0; i < ncat; i++) {
            expect_close(bb.n * bb.density[i], c.fitted[i], "fitted", i);
            // The percentile rank at a score averages the cumulative proportions below and at it,
            // so the sum before adding this score is needed too. With densities 0.1 and 0.2 the
            // first two ranks are 50 * (0 + 0.1) = 5 and 50 * (0.1 + 0.3) = 20.
            const double before = cum;
            cum += bb.density[i];
            EXPECT_NEAR(bb.crfd[i], cum, 1e-12);
            EXPECT_NEAR(bb.prd[i], 50.0 * (before + cum), 1e-10);
        }
    }
}

// Identities of the method of moments: under binomial error the fitted
// distribution reproduces the observed moments the fit matched, and the
// fitted frequencies sum to n.
TEST(FitBetaBin, BinomialFitReproducesTheMomentsItMatches)
{
    int checked = 0;
    for (const FitCase& c : kCases) {
        // Rows with compound error are left out, since the identity is stated for binomial error
        // only. Three rows of the table have a non-zero lordk, which leaves 13 to check.
        if (c.lordk != 0.0) continue;
        SCOPED_TRACE(c.name);
        const Fitted r = fit_case(c);
        double total = 0.0;
        for (double d : r.bb.density) total += r.n * d;
        EXPECT_NEAR(total, r.n, 1e-9 * r.n);
        // The loop stops at the number of moments matched. A two-moment fit is held to mean and
        // standard deviation only; its skewness and kurtosis are free to differ from the data.
        for (int i = 0; i < r.bb.nmoments; i++)
            EXPECT_NEAR(r.bb.fmoments[i], r.mts[i], 1e-9 * std::fmax(1.0, std::fabs(r.mts[i])))
                << "moment " << i;
        checked++;
    }
    // Guards against a loop that skips nearly everything and passes without checking anything, for
    // instance after an edit of the table.
    EXPECT_GE(checked, 10);
}

// Puts the fitted parameters back into the beta-binomial formulas and recovers the mean and
// variance of the data. This needs no expected values from elsewhere, only the first row's
// frequencies.
TEST(FitBetaBin, TwoParameterModelMatchesMeanAndVarianceOnUnitInterval)
{
    const FitCase& c = kCases[0];
    const int nitems = static_cast<int>(c.fd.size()) - 1;
    double mts[4];
    const int n = sl::freq_moments(0, nitems, 1, nullptr, c.fd.data(), mts);
    const std::vector<double> dfd(c.fd.begin(), c.fd.end());
    // The second value is a reliability that would call for compound error in the four-parameter
    // model. The two-parameter model must give lordk 0 and the same identities with either value.
    for (double rel : {0.0, 0.85}) {
        sl::BB_FIT bb;
        sl::Fit_BetaBin(n, nitems, dfd.data(), mts, 2, rel, &bb);
        EXPECT_EQ(bb.nmoments, 2);
        EXPECT_EQ(bb.lordk, 0.0);
        EXPECT_EQ(bb.parm[2], 0.0);
        EXPECT_EQ(bb.parm[3], 1.0);
        // Beta-binomial mean N a/(a+b) and variance N a b (a+b+N)/((a+b)^2 (a+b+1)).
        const double a = bb.parm[0], b = bb.parm[1], s = a + b;
        // With the first row's numbers this is 8 * 1.53604 / 3.52963 = 3.48148, the observed mean.
        EXPECT_NEAR(nitems * a / s, mts[0], 1e-12);
        // The moments hold a standard deviation, so it is squared for the comparison: 2.23723
        // squared is about 5.0052.
        EXPECT_NEAR(nitems * a * b * (s + nitems) / (s * s * (s + 1.0)), mts[1] * mts[1], 1e-12);
    }
}

namespace {

// Observed mean, sd, skewness and kurtosis of an nitems-item test whose
// proportion-correct true score is lower + (upper - lower) B, B ~ Beta(alpha,
// beta), with binomial error: the r-th factorial moment is
// N (N-1) ... (N-r+1) E[p^r].
void four_parameter_moments(int nitems, double alpha, double beta, double lower, double upper,
                            double* mts)
{
    double eb[5] = {1, 0, 0, 0, 0};
    // Raw moments of the beta build on one another, each multiplying the last by (alpha + r - 1) /
    // (alpha + beta + r - 1). For Beta(2, 3) the first is 2/5 = 0.4 and the second 0.4 * 3/6 =
    // 0.2.
    for (int r = 1; r <= 4; r++) eb[r] = eb[r - 1] * (alpha + r - 1) / (alpha + beta + r - 1);
    const double w = upper - lower;
    // Rows of Pascal's triangle. The short rows leave the rest at 0, and the loop reads only
    // entries with j up to r.
    const double binom[5][5] = {{1}, {1, 1}, {1, 2, 1}, {1, 3, 3, 1}, {1, 4, 6, 4, 1}};
    double f[5] = {1, 0, 0, 0, 0};
    double falling = 1.0;
    for (int r = 1; r <= 4; r++) {
        // E[p^r] comes from expanding (lower + w B)^r, term by term, with the moments of B from
        // above.
        double ep = 0.0;
        for (int j = 0; j <= r; j++)
            ep += binom[r][j] * std::pow(lower, r - j) * std::pow(w, j) * eb[j];
        // Updated before it is used, so that at step r it holds N (N-1) ... (N-r+1). For 6 items
        // it runs 6, 30, 120, 360; with fewer items than r it becomes 0, as a factorial moment
        // beyond the test length should.
        falling *= nitems - r + 1;
        f[r] = falling * ep;
    }
    // Turns factorial moments into raw ones. The weights can be checked on a constant score of 2,
    // whose factorial moments are 2, 2, 0, 0: the fourth raw moment is 7 * 2 + 2 = 16.
    const double m1 = f[1], m2 = f[2] + f[1], m3 = f[3] + 3 * f[2] + f[1],
                 m4 = f[4] + 6 * f[3] + 7 * f[2] + f[1];
    const double var = m2 - m1 * m1;
    const double mu3 = m3 - 3 * m1 * m2 + 2 * m1 * m1 * m1;
    const double mu4 = m4 - 4 * m1 * m3 + 6 * m1 * m1 * m2 - 3 * m1 * m1 * m1 * m1;
    mts[0] = m1;
    mts[1] = std::sqrt(var);
    mts[2] = mu3 / (var * std::sqrt(var));
    // This is the plain fourth standardised moment, not the excess, so a normal distribution would
    // give 3. The variance must be positive here and in the line above.
    mts[3] = mu4 / (var * var);
}

// Works in logarithms so that the gamma functions cannot overflow; both arguments must be
// positive.
double log_beta(double a, double b) { return std::lgamma(a) + std::lgamma(b) - std::lgamma(a + b); }

// Uses lgamma(n + 1) = ln n!, so C(4, 2) comes out as ln 24 - 2 ln 2 = ln 6. Callers exponentiate
// only after adding the other logarithms.
double log_choose(int n, int k)
{
    return std::lgamma(n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0);
}

}  // namespace

// Goes the other way round: moments are derived from known parameters, and the four-moment fit
// must return those parameters.
TEST(FitBetaBin, FourMomentFitRecoversAFourParameterBeta)
{
    const int nitems = 20;
    double mts[4];
    four_parameter_moments(nitems, 2.5, 4.0, 0.15, 0.85, mts);
    // Flat counts, 21 scores of 10 each, giving the 210 passed as n. They do not have the moments
    // passed in mts, so the recovered parameters show that the estimation works from the moments
    // and not from these counts.
    const std::vector<double> dfd(nitems + 1, 10.0);
    sl::BB_FIT bb;
    sl::Fit_BetaBin(210, nitems, dfd.data(), mts, 4, 0.0, &bb);
    // A fit that dropped to three or two moments could still look plausible, so the step of the
    // cascade is pinned before the parameters are compared.
    EXPECT_EQ(bb.nmoments, 4);
    EXPECT_NEAR(bb.parm[0], 2.5, 1e-8);
    EXPECT_NEAR(bb.parm[1], 4.0, 1e-8);
    EXPECT_NEAR(bb.parm[2], 0.15, 1e-10);
    EXPECT_NEAR(bb.parm[3], 0.85, 1e-10);
    for (int i = 0; i < 4; i++) EXPECT_NEAR(bb.fmoments[i], mts[i], 1e-9);
}

TEST(BetaBinomialFreqs, UnitIntervalMatchesClosedForm)
{
    // n C(N, x) B(x + alpha, N - x + beta) / B(alpha, beta).
    const int nitems = 40, n = 3000;
    const double parm[4] = {2.3, 5.1, 0.0, 1.0};
    std::vector<double> g(nitems + 1);
    // A return of 0 means the frequencies were computed. The test stops otherwise, since the loop
    // would compare values that were never filled in.
    ASSERT_EQ(dt::beta_binomial_freqs(nitems + 1, n, parm, g.data()), 0);
    for (int x = 0; x <= nitems; x++) {
        const double expected =
            n * std::exp(log_choose(nitems, x) + log_beta(x + parm[0], nitems - x + parm[1]) -
                         log_beta(parm[0], parm[1]));
        // The tolerance is relative, with a tiny absolute part for scores whose expected frequency
        // is close to 0.
        EXPECT_NEAR(g[x], expected, 1e-10 * expected + 1e-12) << x;
    }
}

TEST(BetaBinomialFreqs, FourParameterMatchesIntegralOverTrueScore)
{
    // n ∫ C(N, x) p^x (1 - p)^(N - x) dBeta(tau), p = L + (U - L) tau, by
    // Simpson's rule.
    const int nitems = 12, n = 500;
    const double parm[4] = {2.6, 3.4, 0.2, 0.9};
    std::vector<double> g(nitems + 1);
    ASSERT_EQ(dt::beta_binomial_freqs(nitems + 1, n, parm, g.data()), 0);
    // Simpson's rule needs an even number of steps; an odd number would break the alternation of
    // the weights at the upper end.
    const int steps = 20000;
    const double h = 1.0 / steps;
    const double lb = log_beta(parm[0], parm[1]);
    for (int x = 0; x <= nitems; x++) {
        // The integrand goes to 0 at both ends because the exponents 1.6 and 2.4 are positive, so
        // the ends can be returned as 0 without taking log(0). With a shape parameter below 1 the
        // density would be unbounded there and this shortcut would be wrong.
        auto f = [&](double tau) {
            if (tau <= 0.0 || tau >= 1.0) return 0.0;
            const double p = parm[2] + (parm[3] - parm[2]) * tau;
            return std::exp(log_choose(nitems, x) + x * std::log(p) + (nitems - x) * std::log1p(-p) +
                            (parm[0] - 1) * std::log(tau) + (parm[1] - 1) * std::log1p(-tau) - lb);
        };
        double s = f(0.0) + f(1.0);
        // Interior points get weights 4, 2, 4, ..., 4 and the two ends weight 1; the factor h / 3
        // follows when the sum is scaled.
        for (int i = 1; i < steps; i++) s += (i % 2 ? 4.0 : 2.0) * f(i * h);
        const double expected = n * s * h / 3.0;
        EXPECT_NEAR(g[x], expected, 1e-8 * n) << x;
    }
}

TEST(BetaBinomialFreqs, FailsOnUnderflowAndOverflow)
{
    // One buffer serves the four calls and is sized for the largest, 501 categories.
    std::vector<double> g(501, -1.0);
    // (U - L)^N underflows to 0.
    const double narrow[4] = {3.0, 4.0, 0.4, 0.6};
    // 501 categories are 500 items, and 0.2^500 is about 10^-349.5, below the smallest positive
    // double.
    EXPECT_EQ(dt::beta_binomial_freqs(501, 1000, narrow, g.data()), -2);
    // Limits in the wrong order: (U - L)^11 is negative.
    const double reversed[4] = {3.0, 4.0, 0.6, 0.4};
    // Twelve categories give the odd exponent 11, so (-0.2)^11 is about -2e-8. An even number of
    // items would make the power positive and this case would no longer test the sign.
    EXPECT_EQ(dt::beta_binomial_freqs(12, 1000, reversed, g.data()), -2);
    // (U - L)^N = 10^-320 is still positive, but C(N, t) (L / (U - L))^t
    // overflows at t = N; likewise for (1 - U) / (U - L).
    const double w = std::pow(10.0, -3.2);
    // Here L / (U - L) is 0.99 / 0.000631, about 1569, and its 100th power is about 10^319.6,
    // beyond the largest double of about 1.8e308.
    const double high[4] = {3.0, 4.0, 0.99, 0.99 + w};
    EXPECT_EQ(dt::beta_binomial_freqs(101, 1000, high, g.data()), -2);
    // The mirror image, with the interval near 0: now (1 - U) / (U - L) is the ratio of about
    // 1569.
    const double low[4] = {3.0, 4.0, 0.01 - w, 0.01};
    EXPECT_EQ(dt::beta_binomial_freqs(101, 1000, low, g.data()), -2);
}

TEST(FitBetaBin, UniformDistributionWhenFrequenciesFail)
{
    // A four-parameter fit on 500 items recovers limits 0.4 and 0.6, and
    // 0.2^500 underflows: the fitted distribution falls back to uniform and
    // the chi-squares and fitted moments keep their earlier values.
    const int nitems = 500;
    double mts[4];
    four_parameter_moments(nitems, 3.0, 4.0, 0.4, 0.6, mts);
    std::vector<double> dfd(nitems + 1, 0.0);
    dfd[250] = 1000.0;
    sl::BB_FIT bb;
    // Distinct negative values that a chi-square or a moment index mix-up could not produce by
    // chance. They must still be there after the call, which shows that the fallback leaves these
    // fields alone.
    bb.lrchi2 = -1.0;
    bb.pchi2 = -2.0;
    for (int i = 0; i < 4; i++) bb.fmoments[i] = -3.0 - i;
    sl::Fit_BetaBin(1000, nitems, dfd.data(), mts, 4, 0.0, &bb);
    // Reset to 0 although the parameters below were estimated, so a caller can tell the uniform
    // fallback from a real fit by this field and not by parm.
    EXPECT_EQ(bb.nmoments, 0);
    EXPECT_NEAR(bb.parm[0], 3.0, 1e-4);
    EXPECT_NEAR(bb.parm[1], 4.0, 1e-4);
    EXPECT_NEAR(bb.parm[2], 0.4, 1e-6);
    EXPECT_NEAR(bb.parm[3], 0.6, 1e-6);
    EXPECT_EQ(bb.lrchi2, -1.0);
    EXPECT_EQ(bb.pchi2, -2.0);
    for (int i = 0; i < 4; i++) EXPECT_EQ(bb.fmoments[i], -3.0 - i);
    ASSERT_EQ(bb.density.size(), 501u);
    for (int i = 0; i <= nitems; i++) {
        EXPECT_EQ(bb.density[i], 1.0 / 501);
        EXPECT_NEAR(bb.crfd[i], (i + 1) / 501.0, 1e-12);
        // The midpoint form of the percentile rank for equal densities: 50 * (i + (i + 1)) / 501.
        EXPECT_NEAR(bb.prd[i], 100.0 * (i + 0.5) / 501.0, 1e-9);
    }
}

TEST(FitBetaBin, AllAtTopScoreFitsNoMoment)
{
    // No true-score variance and mean N: beta N/mean - 1 = 0 is replaced by 1,
    // and the uniform beta gives n/(N + 1) at every score.
    const double dfd[5] = {0, 0, 0, 0, 10};
    // Moments written out by hand: the mean equals the number of items, and a zero standard
    // deviation leaves skewness and kurtosis without meaning, so they are given as 0.
    const double mts[4] = {4.0, 0.0, 0.0, 0.0};
    for (int nparm : {2, 4}) {
        sl::BB_FIT bb;
        sl::Fit_BetaBin(10, 4, dfd, mts, nparm, 0.0, &bb);
        EXPECT_EQ(bb.nmoments, 0);
        EXPECT_EQ(bb.parm[0], 1.0);
        EXPECT_EQ(bb.parm[1], 1.0);
        EXPECT_EQ(bb.parm[2], 0.0);
        EXPECT_EQ(bb.parm[3], 1.0);
        for (int i = 0; i <= 4; i++) EXPECT_NEAR(bb.n * bb.density[i], 2.0, 1e-12);
        // Only the top score has an observed count, so the likelihood ratio has the single term 2
        // * 10 * ln 5.
        EXPECT_NEAR(bb.lrchi2, 2.0 * 10.0 * std::log(10.0 / 2.0), 1e-12);
        // The four empty scores add (0 - 2)^2 / 2 = 2 each and the top score adds (10 - 2)^2 / 2 =
        // 32, together 40.
        EXPECT_NEAR(bb.pchi2, 4 * 2.0 + 64.0 / 2.0, 1e-12);
    }
}

TEST(LordK, NonPositiveReliabilityOrNegativeKGivesBinomialError)
{
    // Scores 0 and 4 only: mean 2, variance 4. With rel 0.5,
    // e = 4/16 - (4/4)(1 - 0.75 * 0.5) = -0.375 and
    // k = -0.375 * 16 * 3 / (2 (4 - 4 + 1.5)) = -6.
    const double mts[4] = {2.0, 2.0, 0.0, 1.0};
    EXPECT_NEAR(dt::lord_k(4, mts, 0.5), -6.0, 1e-12);
    const double dfd[5] = {10, 0, 0, 0, 10};
    sl::BB_FIT binomial;
    // The reference fit, with binomial error from the start. Each fit in the loop must take the
    // same path and is therefore compared with it exactly.
    sl::Fit_BetaBin(20, 4, dfd, mts, 4, 0.0, &binomial);
    // The first value makes k negative and the other two are not positive, so both reasons for
    // falling back to binomial error are covered.
    for (double rel : {0.5, 0.0, -0.3}) {
        SCOPED_TRACE(rel);
        sl::BB_FIT bb;
        sl::Fit_BetaBin(20, 4, dfd, mts, 4, rel, &bb);
        EXPECT_EQ(bb.lordk, 0.0);
        EXPECT_EQ(bb.rel, rel);
        EXPECT_EQ(bb.nmoments, binomial.nmoments);
        for (int i = 0; i < 4; i++) EXPECT_EQ(bb.parm[i], binomial.parm[i]);
        for (int i = 0; i <= 4; i++) EXPECT_EQ(bb.density[i], binomial.density[i]);
    }
}

TEST(LordK, HandComputed)
{
    // N 10, mean 6, variance 4, rel 0.8:
    // e = 24/100 - 0.4 (1 - 0.72) = 0.128; k = 0.128 * 900 / (2 (24 - 4 - 1.28)) = 3.0769...
    const double mts[4] = {6.0, 2.0, 0.0, 3.0};
    // The second moment is a standard deviation of 2, hence the variance 4 in the working above.
    // The numerator is 0.128 * 100 * 9 = 115.2 and the denominator 2 * 18.72 = 37.44.
    EXPECT_NEAR(dt::lord_k(10, mts, 0.8), 115.2 / 37.44, 1e-12);
}

TEST(CompoundBinomialAdjust, HandComputedAndTotalKept)
{
    // N 3, k 3: c = 3/6 = 0.5; T = (0, 2*4, 2*5, 0) = (0, 8, 10, 0).
    double g[4] = {1.0, 4.0, 5.0, 2.0};
    // Adjusts the array in place. T at score x is x (N - x) g[x], which is 0 at both ends, and
    // each g[x] loses c times the second difference of T.
    dt::compound_binomial_adjust(3, 3.0, g);
    // The results are -3, 7, 11 and -3, which again sum to 12. Negative frequencies are therefore
    // a possible outcome, as in the first score of the FourMomentsCompound row.
    EXPECT_DOUBLE_EQ(g[0], 1.0 - 0.5 * 8);
    EXPECT_DOUBLE_EQ(g[1], 4.0 - 0.5 * (0 - 16 + 10));
    EXPECT_DOUBLE_EQ(g[2], 5.0 - 0.5 * (8 - 20 + 0));
    EXPECT_DOUBLE_EQ(g[3], 2.0 - 0.5 * 10);
    // The second differences telescope: the total is unchanged.
    std::vector<double> h = {3, 7, 9, 12, 8, 6, 2};
    double before = 0.0, after = 0.0;
    for (double v : h) before += v;
    dt::compound_binomial_adjust(6, 1.7, h.data());
    for (double v : h) after += v;
    EXPECT_NEAR(after, before, 1e-12);
}

TEST(ChiSquares, ZeroObservedAndNonPositiveFittedCategories)
{
    const double f[5] = {0, 4, 6, 3, 1};
    // The last two fitted values are one negative and one exactly 0, so the tests cover both ways
    // a category can fail to be positive. Dividing by the 0 on its own would not give a finite
    // statistic.
    const double g[5] = {0.5, 5, 5, -0.2, 0.0};
    // Likelihood ratio: only categories 1 and 2 have f > 0 and g > 0.
    EXPECT_NEAR(dt::lr_chi2(5, f, g), 2.0 * (4 * std::log(4 / 5.0) + 6 * std::log(6 / 5.0)), 1e-12);
    // Pearson: categories 3 and 4 (g <= 0) pooled: (4 - (-0.2))^2 / (-0.2).
    const double pooled = (4.0 + 0.2) * (4.0 + 0.2) / -0.2;
    // The pooled term is 17.64 / -0.2 = -88.2, so the whole statistic is negative, about -87.3.
    // Pooling adds observed counts 3 + 1 and fitted values -0.2 + 0 before the division.
    EXPECT_NEAR(dt::pearson_chi2(5, f, g, 0.0), 0.25 / 0.5 + 1.0 / 5 + 1.0 / 5 + pooled, 1e-12);
    // Nothing to pool.
    const double g2[5] = {0.5, 5, 5, 2, 1};
    EXPECT_NEAR(dt::pearson_chi2(5, f, g2, 0.0), 0.5 + 0.2 + 0.2 + 0.5 + 0.0, 1e-12);
}

TEST(BetaKurtosis, MatchesClosedFormOfTheBeta)
{
    // Uniform: 9/5; Beta(2, 2): 3 - 6/7; in general 3 plus the excess
    // 6[(a-b)^2 (a+b+1) - ab(a+b+2)] / (ab(a+b+2)(a+b+3)).
    EXPECT_NEAR(dt::beta_kurtosis(1, 1), 1.8, 1e-14);
    EXPECT_NEAR(dt::beta_kurtosis(2, 2), 3.0 - 6.0 / 7.0, 1e-14);
    // Unequal parameters are needed here, because the (a - b)^2 term of the closed form vanishes
    // in the two symmetric cases above.
    const double a = 1.7, b = 4.2;
    const double excess = 6.0 * ((a - b) * (a - b) * (a + b + 1) - a * b * (a + b + 2)) /
                          (a * b * (a + b + 2) * (a + b + 3));
    EXPECT_NEAR(dt::beta_kurtosis(a, b), 3.0 + excess, 1e-13);
}

TEST(TrueScoreMoments, MomentsTheTestLengthDoesNotDetermineAreZero)
{
    // Under binomial error the true score of a beta-binomial distribution is
    // N p with p = 0.1 + 0.7 B, B ~ Beta(2, 3).
    double mts[4];
    four_parameter_moments(6, 2.0, 3.0, 0.1, 0.8, mts);
    // The first array receives raw moments of the proportion-correct true score, the second the
    // mean, standard deviation, skewness and kurtosis on the number-correct scale.
    double t[4], tm[4];
    dt::true_score_moments(6, 0.0, mts, t, tm);
    // p = 0.1 + 0.7 B: mean 0.1 + 0.7 * 0.4 = 0.38; var 0.49 * 0.04 = 0.0196.
    EXPECT_NEAR(t[0], 0.38, 1e-12);
    EXPECT_NEAR(t[1], 0.0196 + 0.38 * 0.38, 1e-12);
    // The standard deviation of p is sqrt(0.0196) = 0.14, multiplied by 6 items.
    EXPECT_NEAR(tm[1], 6 * 0.14, 1e-10);
    EXPECT_NEAR(tm[2], 2.0 / 7.0, 1e-9);  // 2 (b - a) sqrt(a + b + 1) / ((a + b + 2) sqrt(ab))

    // With fewer than four items the moments beyond the test length are 0.

    const double three[4] = {1.4, 0.9, 0.1, 2.2};
    dt::true_score_moments(3, 0.0, three, t, tm);
    // Three items still determine the third moment, so only the fourth drops out.
    EXPECT_NE(tm[2], 0.0);
    EXPECT_EQ(t[3], 0.0);
    EXPECT_EQ(tm[3], 0.0);
    dt::true_score_moments(2, 0.0, three, t, tm);
    EXPECT_EQ(t[2], 0.0);
    EXPECT_EQ(tm[2], 0.0);
    EXPECT_EQ(tm[3], 0.0);
    dt::true_score_moments(1, 0.0, three, t, tm);
    // With one item the mean is divided by 1 and comes back exactly. A mean of 1.4 is impossible
    // on such a test; the record serves here as plain arithmetic input.
    EXPECT_EQ(t[0], 1.4);
    EXPECT_EQ(t[1], 0.0);
    EXPECT_EQ(tm[1], 0.0);
}

TEST(FitBetaBin, NoItemsIsFatal)
{
    // A single category, score 0, is what a test without items would have.
    const double dfd[1] = {10};
    const double mts[4] = {0, 0, 0, 0};
    sl::BB_FIT bb;
    EXPECT_FATAL(sl::Fit_BetaBin(10, 0, dfd, mts, 4, 0.0, &bb),
                 "Beta-binomial smoothing needs at least one item, not 0");
}
