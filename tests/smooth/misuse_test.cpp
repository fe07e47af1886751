// Bad input and misuse of presmoothing and of equating with presmoothed
// distributions. Every case ends the program with exit status 1 and a
// message naming the function, the argument and its value, or the step
// that was left out; reports write nothing from bad state.
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scorelink/equate.hpp"
#include "scorelink/smooth.hpp"
#include "support/test_support.hpp"

namespace sl = scorelink;
using Case = sl::testing::FatalCase;
using sl::testing::expect_fatal_cases;
using sl::testing::expect_reports_refused;
using sl::testing::literal;
using sl::testing::TempDir;
using sl::testing::write_file;

namespace {

using Table = std::vector<std::vector<int>>;

// Expands a table of counts into one line per person and reads that file back, so b is filled by
// the same reader as real data. Rows are scores on X and columns scores on V; a count of 3 in row
// 1, column 0 writes "1 0" three times. The table needs at least one row, and its rows should be
// equally long.
void load(const Table& t, const char* fname, sl::BSTATS* b)
{
    // A cell of 0 writes no line, yet its category survives, because the scales below come from
    // the table's shape and not from the scores that occur.
    std::string text;
    for (std::size_t x = 0; x < t.size(); x++)
        for (std::size_t v = 0; v < t[x].size(); v++)
            for (int k = 0; k < t[x][v]; k++)
                text += std::to_string(x) + " " + std::to_string(v) + "\n";
    write_file(fname, text);
    // The highest scores are the row and column counts less one: a table of 4 rows and 2 columns
    // gives X on 0..3 and V on 0..1. The width is taken from the first row alone.
    sl::ReadRawGet_BSTATS(fname, 1, 2, 0, static_cast<double>(t.size() - 1), 1, 0,
                          static_cast<double>(t[0].size() - 1), 1, 'X', 'V', b);
}

// Number-correct distributions of X and Y on 0..4 (and of a 6-item X) with
// their fits, two external-anchor populations on 0..2 with their fits, and
// one population whose anchor 0..1 lies inside a total 0..3.
class Misuse : public ::testing::Test {
protected:
    // Builds valid statistics and fits for the tests, so that a case needs to spoil just one
    // argument. The order matters: files are written before they are read, and statistics are
    // filled before they are smoothed.
    void SetUp() override
    {
        write_file("x.dat", "0 3\n1 6\n2 8\n3 5\n4 2\n");
        write_file("y.dat", "0 2\n1 5\n2 9\n3 6\n4 3\n");
        // This longer form has 7 score categories where x.dat and y.dat have 5. Its fits are sound
        // in themselves and become wrong only when they are passed along with x_ or y_.
        write_file("x6.dat", "0 1\n1 3\n2 6\n3 8\n4 5\n5 3\n6 1\n");
        sl::ReadFdGet_USTATS("x.dat", 1, 2, 0, 4, 1, 'X', &x_);
        sl::ReadFdGet_USTATS("y.dat", 1, 2, 0, 4, 1, 'Y', &y_);
        sl::ReadFdGet_USTATS("x6.dat", 1, 2, 0, 6, 1, 'X', &x6_);
        sl::Wrapper_Smooth_BetaBin(&x_, 2, 0.0, &bbx_);
        sl::Wrapper_Smooth_BetaBin(&y_, 2, 0.0, &bby_);
        sl::Wrapper_Smooth_BetaBin(&x6_, 2, 0.0, &bb6_);
        sl::Wrapper_Smooth_UniLL(&x_, 2, 1, 0, 0, 1e-8, nullptr, &ullx_);
        sl::Wrapper_Smooth_UniLL(&y_, 2, 1, 0, 0, 1e-8, nullptr, &ully_);
        sl::Wrapper_Smooth_UniLL(&x6_, 2, 1, 0, 0, 1e-8, nullptr, &ull6_);
        load({{4, 2, 1}, {3, 6, 2}, {1, 3, 5}}, "xv.dat", &xv_);
        load({{3, 2, 1}, {2, 7, 3}, {1, 3, 6}}, "yv.dat", &yv_);
        // The two empty cells keep these data valid for an internal anchor. With X on 0..3 and V
        // on 0..1, the rest X - V must lie in 0..2; cell (0, 1) would give -1 and cell (3, 0)
        // would give 3.
        load({{3, 0}, {4, 2}, {1, 5}, {0, 2}}, "xi.dat", &xi_);
        // One cross product, with power 1 of u and power 1 of v. It is passed with a count of 1,
        // whereas the fits of xi_ pass a count of 0 and a null pointer.
        const int cpm[2] = {1, 1};
        sl::Wrapper_Smooth_BivLL(&xv_, 0, 2, 2, 1, cpm, 1, 0, 0, 1e-8, nullptr, &bllxv_);
        sl::Wrapper_Smooth_BivLL(&yv_, 0, 2, 2, 1, cpm, 1, 0, 0, 1e-8, nullptr, &bllyv_);
        // The same data are fitted twice, as an external and as an internal anchor. Both fits have
        // 4 x 2 categories, so only the recorded anchor code tells them apart.
        sl::Wrapper_Smooth_BivLL(&xi_, 0, 2, 1, 0, nullptr, 1, 0, 0, 1e-8, nullptr, &bllxi_ext_);
        sl::Wrapper_Smooth_BivLL(&xi_, 1, 2, 1, 0, nullptr, 1, 0, 0, 1e-8, nullptr, &bllxi_int_);
    }

    // Declared first, so it is constructed before the records and before SetUp writes its files,
    // and destroyed after the records.
    TempDir dir_;
    sl::USTATS x_, y_, x6_;
    sl::BB_FIT bbx_, bby_, bb6_;
    sl::ULL_FIT ullx_, ully_, ull6_;
    sl::BSTATS xv_, yv_, xi_;
    sl::BLL_FIT bllxv_, bllyv_, bllxi_ext_, bllxi_int_;
};

// A NaN fails every ordered comparison, so a check written as "value <= 0 is bad" lets it through.
// The tests pass it to settings that need an explicit test for a number.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

}  // namespace

using MemoryErrorDeath = Misuse;
using SilentResultDeath = Misuse;
using MisfitDeath = Misuse;

// ---------------------------------------------------------------------------
// Memory errors and crashes
// ---------------------------------------------------------------------------

TEST_F(MemoryErrorDeath, NegativeDegreesAndCrossProductCounts)
{
    // These are the frequencies of x.dat, 3 + 6 + 8 + 5 + 2 = 24 persons in 5 categories, so the
    // direct calls with n = 24 and ns = 5 are consistent except for the argument under test.
    const double nct[5] = {3, 6, 8, 5, 2};
    const int cpm[2] = {1, 1};
    // A case is a label, the call and a regular expression for the message. The first pattern runs
    // from the leading newline to the final one and so pins the whole message; the later ones
    // match the part that differs.
    expect_fatal_cases({
        {"univariate degree",
         [&] {
             sl::ULL_FIT f;
             sl::Fit_UniLL(24, 5, 0, 1, nct, -1, 1, 0, 0, 1e-8, nullptr, &f);
         },
         "^\nFit_UniLL: the degrees -1 and 0 and the number of cross products 0 cannot be "
         "negative\n"},
        {"univariate degree through the wrapper",
         [&] {
             // The wrapper leaves the check to the function it calls, which is why the message
             // names Fit_UniLL even though the call goes through Wrapper_Smooth_UniLL.
             sl::ULL_FIT f;
             sl::Wrapper_Smooth_UniLL(&x_, -2, 1, 0, 0, 1e-8, nullptr, &f);
         },
         "Fit_UniLL: the degrees -2 and 0"},
        {"degree of u",
         [&] {
             // The degree of u is negative while that of v and the cross-product count are valid,
             // so a check on the sum of the three, here -1 + 2 + 1 = 2, would not catch it.
             sl::BLL_FIT f;
             sl::Wrapper_Smooth_BivLL(&xv_, 0, -1, 2, 1, cpm, 1, 0, 0, 1e-8, nullptr, &f);
         },
         "Smooth_BLL: the degrees -1 and 2 and the number of cross products 1 cannot be "
         "negative"},
        {"degree of v",
         [&] {
             sl::BLL_FIT f;
             sl::Wrapper_Smooth_BivLL(&xv_, 0, 2, -2, 0, nullptr, 1, 0, 0, 1e-8, nullptr, &f);
         },
         "Smooth_BLL: the degrees 2 and -2"},
        {"cross products",
         [&] {
             // A real cpm array goes with the negative count, which leaves the count as the only
             // bad argument; a null pointer here could be refused for another reason.
             sl::BLL_FIT f;
             sl::Wrapper_Smooth_BivLL(&xv_, 0, 2, 2, -1, cpm, 1, 0, 0, 1e-8, nullptr, &f);
         },
         "Smooth_BLL: the degrees 2 and 2 and the number of cross products -1 cannot be "
         "negative"},
        {"design matrix",
         [] {
             // Calls the design builder directly, since it has its own check and does not rely on
             // the fitting functions to have made it. The matrices stay unsized because the call
             // has to stop before it fills them.
             sl::Matrix<double> raw, b;
             sl::ll_design(3, 0, 1, 2, 0, 1, 2, 1, -3, nullptr, 0, raw, b);
         },
         "ll_design: the degrees 2 and 1 and the number of cross products -3"},
    });
}

TEST_F(MemoryErrorDeath, DegreesBeyondWhatTheCategoriesDetermine)
{
    // More coefficients than categories leave a singular system (and a
    // design far larger than the data).
    const double nct[5] = {3, 6, 8, 5, 2};
    // A polynomial of degree c has c + 1 coefficients counting the constant, so 5 categories carry
    // degree 4 at most and degree 5 needs 6.
    expect_fatal_cases({
        {"univariate degree 5 of 5 categories",
         [&] {
             sl::ULL_FIT f;
             sl::Fit_UniLL(24, 5, 0, 1, nct, 5, 1, 0, 0, 1e-8, nullptr, &f);
         },
         "^\nFit_UniLL: the degree c = 5 needs at least 6 score categories, but there are 5\n"},
        {"univariate degree 100000",
         [this] {
             // The refusal has to come before the design is allocated, or this call would first
             // ask for memory in proportion to the degree.
             sl::ULL_FIT f;
             sl::Wrapper_Smooth_UniLL(&x_, 100000, 1, 0, 0, 1e-8, nullptr, &f);
         },
         "Fit_UniLL: the degree c = 100000 needs at least 100001 score categories"},
        {"degree of v",
         [this] {
             // Here the total is not the problem: 2 + 3 = 5 columns is within the limit of 8. The
             // 3 categories of v allow degree 2 at most, so degree 3 is refused by itself.
             sl::BLL_FIT f;
             sl::Wrapper_Smooth_BivLL(&xv_, 0, 2, 3, 0, nullptr, 1, 0, 0, 1e-8, nullptr, &f);
         },
         literal("Smooth_BLL: degrees 2 and 3 with 0 cross product(s) need more categories than "
                 "the 3 of u and 3 of v (at most 2 and 2, and 8 columns in all)")},
        {"columns beyond the cells",
         [this] {
             // Both degrees are within their limits, but 2 + 2 + 5 = 9 columns exceed the 8 that 3
             // x 3 = 9 cells allow once one is given to the constant. This reaches the limit on
             // the total, which the previous case does not.
             const int cpm[10] = {1, 1, 1, 2, 2, 1, 2, 2, 1, 1};
             sl::BLL_FIT f;
             sl::Wrapper_Smooth_BivLL(&xv_, 0, 2, 2, 5, cpm, 1, 0, 0, 1e-8, nullptr, &f);
         },
         "Smooth_BLL: degrees 2 and 2 with 5 cross product\\(s\\) need more categories"},
    });
}

TEST_F(MemoryErrorDeath, PresmoothedWrappersRefuseFitsOfOtherData)
{
    // Each fit below is properly made, so a check for filled records accepts it. What must be
    // compared is the fit's category counts, and its anchor code, with the data it is passed with;
    // a longer or shorter fit would otherwise be indexed by the wrong size.
    expect_fatal_cases({
        {"beta-binomial fit of another X",
         [this] {
             sl::INALL in;
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_RGBetaBin('R', 'E', 'B', &x_, &y_, &bb6_, &bby_, 0, &in, &r);
         },
         "^\nWrapper_RGBetaBin: the fit bbx has 7 score categories, but x has 5: it is a fit of "
         "other data\n"},
        {"log-linear fit of another Y",
         [this] {
             // The fit of X is the right one, so the check has to go on to Y's fit instead of
             // stopping after the first that agrees.
             sl::INALL in;
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_RGLogLin('R', 'E', 'L', &x_, &y_, &ullx_, &ull6_, 0, &in, &r);
         },
         "Wrapper_RGLogLin: the fit ully has 7 score categories, but y has 5"},
        {"bivariate fit of another single group",
         [this] {
             sl::INALL in;
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_SGLogLin('S', 'E', 'L', &xv_, &bllxi_ext_, 0, &in, &r);
         },
         "Wrapper_SGLogLin: the fit bllxy has 4 x 2 score categories, but xy has 3 x 3: it is a "
         "fit of other data"},
        {"bivariate fit of another population",
         [this] {
             // Population 1 has its own fit and passes; the 4 x 2 fit stands in the place of
             // population 2, whose data are 3 x 3.
             sl::INALL in;
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_CGLogLin('C', 'E', 'L', 0.5, 0, 0, 0, &xv_, &yv_, &bllxv_, &bllxi_ext_, 0,
                                  &in, &r);
         },
         "Wrapper_CGLogLin: the fit bllyv has 4 x 2 score categories, but yv has 3 x 3"},
        {"external-anchor fit for an internal anchor",
         [this] {
             // The same data serve as both populations, so the category counts agree throughout
             // and only the anchor code can be at fault. The first fit was made with anchor 0, the
             // second with the required 1.
             sl::INALL in;
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_CGLogLin('C', 'E', 'L', 0.5, 1, 0, 0, &xi_, &xi_, &bllxi_ext_, &bllxi_int_,
                                  0, &in, &r);
         },
         "Wrapper_CGLogLin: the fit bllxv was made with anchor = 0, but this equating has "
         "anchor = 1"},
        {"internal-anchor fit of a single group",
         [this] {
             // A single group has no anchor and its wrapper expects a fit made with anchor 0, so a
             // fit of the right size is still refused when it was made with anchor 1.
             sl::INALL in;
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_SGLogLin('S', 'E', 'L', &xi_, &bllxi_int_, 0, &in, &r);
         },
         "Wrapper_SGLogLin: the fit bllxy was made with anchor = 1, but this equating has "
         "anchor = 0"},
    });
}

TEST_F(MemoryErrorDeath, SmoothingAndEquatingReportsCheckTheirRecordsBeforeWriting)
{
    // Default-constructed records that no wrapper fills, for the reports that are called before
    // their fit or equating.
    sl::BB_FIT bb_unfilled;
    sl::ULL_FIT ull_unfilled;
    sl::BLL_FIT bll_unfilled;
    sl::INALL rg, rgll, rgbb, sgll, cgll, sg, cg;
    sl::RAWEQ_RESULTS rg_r, rgll_r, rgbb_r, sgll_r, cgll_r, sg_r, cg_r, unfilled;
    // Runs each equating properly, so the reports below receive complete records that are merely
    // of the wrong kind. A check for empty records would accept them; the design and smoothing
    // codes or the dimensions must decide.
    sl::Wrapper_RGEquate('R', 'E', 'N', &x_, &y_, 0, &rg, &rg_r);
    sl::Wrapper_RGLogLin('R', 'E', 'L', &x_, &y_, &ullx_, &ully_, 0, &rgll, &rgll_r);
    sl::Wrapper_RGBetaBin('R', 'E', 'B', &x_, &y_, &bbx_, &bby_, 0, &rgbb, &rgbb_r);
    sl::Wrapper_SGLogLin('S', 'E', 'L', &xv_, &bllxv_, 0, &sgll, &sgll_r);
    // Method 'A' stores several methods at once. Its results have 5 rows for the 3 scores of xv_,
    // and this shape is used below against settings that call for 1 row of 5 scores.
    sl::Wrapper_CGLogLin('C', 'A', 'L', 0.5, 0, 0.6, 0.7, &xv_, &yv_, &bllxv_, &bllyv_, 0, &cgll,
                         &cgll_r);
    sl::Wrapper_SGEquate('S', 'E', 'N', &xv_, 0, &sg, &sg_r);
    sl::Wrapper_CGEquate('C', 'A', 'N', 0.5, 0, 0.6, 0.7, &xv_, &yv_, 0, &cg, &cg_r);
    // These cases take the output file as a parameter, which lets the helper supply it. Messages
    // that contain parentheses either escape them or go through literal, because the patterns are
    // regular expressions.
    expect_reports_refused({
        {"beta-binomial fit never made",
         [&](std::FILE* fp) { sl::Print_Smooth_BetaBin(fp, "T", &x_, &bb_unfilled); },
         "^\nPrint_Smooth_BetaBin: the fit bb holds no fitted distribution; "
         "Wrapper_Smooth_BetaBin makes it\n"},
        {"beta-binomial fit of other data",
         [&](std::FILE* fp) { sl::Print_Smooth_BetaBin(fp, "T", &x_, &bb6_); },
         "Print_Smooth_BetaBin: the fit bb has 7 score categories, but x has 5"},
        {"univariate fit never made",
         [&](std::FILE* fp) { sl::Print_Smooth_UniLL(fp, "T", &x_, &ull_unfilled, 1, 1); },
         "Print_Smooth_UniLL: the fit ull holds no fitted distribution; Wrapper_Smooth_UniLL "
         "makes it"},
        {"bivariate fit never made",
         [&](std::FILE* fp) { sl::Print_Smooth_BivLL(fp, "T", &xv_, &bll_unfilled, 1, 1, 1, 1); },
         "Print_Smooth_BivLL: the fit bll holds no fitted distribution; Wrapper_Smooth_BivLL "
         "makes it"},
        {"log-linear report of observed scores",
         [&](std::FILE* fp) { sl::Print_RGLogLin(fp, "T", &rg, &rg_r); },
         literal("Print_RGLogLin: the settings are those of design 'R' with smoothing 'N', not "
                 "those that Wrapper_RGLogLin writes (design 'R', smoothing 'L')")},
        {"beta-binomial report of log-linear fits",
         [&](std::FILE* fp) { sl::Print_RGBetaBin(fp, "T", &rgll, &rgll_r); },
         "Print_RGBetaBin: the settings are those of design 'R' with smoothing 'L'"},
        {"single-group log-linear report of observed scores",
         [&](std::FILE* fp) { sl::Print_SGLogLin(fp, "T", &sg, &sg_r); },
         "Print_SGLogLin: the settings are those of design 'S' with smoothing 'N'"},
        {"CINEG log-linear report of observed scores",
         [&](std::FILE* fp) { sl::Print_CGLogLin(fp, "T", &cg, &cg_r); },
         "Print_CGLogLin: the settings are those of design 'C' with smoothing 'N'"},
        {"CINEG report of log-linear fits",
         [&](std::FILE* fp) { sl::Print_CGEquate(fp, "T", &cgll, &cgll_r); },
         "Print_CGEquate: the settings are those of design 'C' with smoothing 'L'"},
        {"unfilled results", [&](std::FILE* fp) { sl::Print_SGLogLin(fp, "T", &sgll, &unfilled); },
         "Print_SGLogLin: the results record holds no equated scores"},
        {"results of another method",
         [&](std::FILE* fp) { sl::Print_RGBetaBin(fp, "T", &rgbb, &cgll_r); },
         "Print_RGBetaBin: the results record holds 5 x 3 equated scores, but the settings are "
         "for 1 method\\(s\\) x 5 score\\(s\\)"},
    });
    // Every report refuses a null output file, naming itself.
    std::vector<Case> null_files;
    // Adds one case whose label and expected text both come from the report's name. The calls are
    // only stored here and run later; they refer to this test's local records, so the list has to
    // be run before the test returns.
    const auto refuses_null_file = [&](const char* who, std::function<void()> write) {
        null_files.push_back({who, std::move(write),
                              std::string("^\n") + who +
                                  ": the output file is a null pointer; open the report file "
                                  "first\n"});
    };
    // Apart from the file, the arguments of these calls are filled and belong together, so the
    // null file is the only ground for refusal.
    refuses_null_file("Print_Smooth_BetaBin",
                      [&] { sl::Print_Smooth_BetaBin(nullptr, "T", &x_, &bbx_); });
    refuses_null_file("Print_Smooth_UniLL",
                      [&] { sl::Print_Smooth_UniLL(nullptr, "T", &x_, &ullx_, 0, 0); });
    refuses_null_file("Print_Smooth_BivLL",
                      [&] { sl::Print_Smooth_BivLL(nullptr, "T", &xv_, &bllxv_, 0, 0, 0, 0); });
    refuses_null_file("Print_RGBetaBin",
                      [&] { sl::Print_RGBetaBin(nullptr, "T", &rgbb, &rgbb_r); });
    refuses_null_file("Print_RGLogLin", [&] { sl::Print_RGLogLin(nullptr, "T", &rgll, &rgll_r); });
    refuses_null_file("Print_SGLogLin", [&] { sl::Print_SGLogLin(nullptr, "T", &sgll, &sgll_r); });
    refuses_null_file("Print_CGLogLin", [&] { sl::Print_CGLogLin(nullptr, "T", &cgll, &cgll_r); });
    expect_fatal_cases(null_files);
}

// ---------------------------------------------------------------------------
// Silent wrong results
// ---------------------------------------------------------------------------

TEST_F(SilentResultDeath, ReliabilitiesAndFitSettingsThatMakeNoSense)
{
    const double nct[5] = {3, 6, 8, 5, 2};
    // Collected in a vector because several cases come from loops. The whole list runs at the end
    // of the test, after the loop variables have gone.
    std::vector<Case> cases;
    for (int nparm : {2, 4})
        for (const double rel : {kNaN, kInf, 1.5}) {
            // nparm and rel are captured by value, as the call runs after both loops have ended;
            // captured by reference they would dangle. Two models with three reliabilities each
            // make 6 cases.
            cases.push_back({"reliability",
                             [=, this] {
                                 sl::BB_FIT bb;
                                 sl::Wrapper_Smooth_BetaBin(&x_, nparm, rel, &bb);
                             },
                             "^\nFit_BetaBin: rel = (nan|inf|1.5); the reliability must be a "
                             "number of at most 1 \\(0 or below: binomial error\\)\n"});
        }
    // Capturing by reference is enough here, since nct and the fixture outlive the run of the
    // list.
    cases.push_back({"no examinees",
                     [&] {
                         sl::BB_FIT bb;
                         sl::Fit_BetaBin(0, 4, nct, x_.mts, 4, 0.8, &bb);
                     },
                     "Fit_BetaBin: n = 0; a fit needs at least one examinee"});
    // Zero is included because the criterion must be strictly positive. Each value is tried on
    // both the univariate and the bivariate fit, and the patterns accept all three printed forms:
    // 0, -1e-06 and nan.
    for (const double crit : {0.0, -1e-6, kNaN}) {
        cases.push_back({"criterion",
                         [=] {
                             sl::ULL_FIT f;
                             sl::Fit_UniLL(24, 5, 0, 1, nct, 2, 1, 0, 0, crit, nullptr, &f);
                         },
                         "^\nFit_UniLL: crit = (0|-1e-06|nan); the convergence criterion must be "
                         "a number above 0\n"});
        cases.push_back({"bivariate criterion",
                         [=, this] {
                             sl::BLL_FIT f;
                             sl::Wrapper_Smooth_BivLL(&xv_, 0, 2, 2, 0, nullptr, 1, 0, 0, crit,
                                                      nullptr, &f);
                         },
                         "Smooth_BLL: crit = (0|-1e-06|nan); the convergence criterion"});
    }
    cases.push_back({"no persons",
                     [&] {
                         sl::ULL_FIT f;
                         sl::Fit_UniLL(0, 5, 0, 1, nct, 2, 1, 0, 0, 1e-8, nullptr, &f);
                     },
                     "Fit_UniLL: n = 0; a fit needs at least one person"});
    cases.push_back({"no categories",
                     [&] {
                         sl::ULL_FIT f;
                         sl::Fit_UniLL(24, 0, 0, 1, nct, 2, 1, 0, 0, 1e-8, nullptr, &f);
                     },
                     "Fit_UniLL: ns = 0; a fit needs at least one category"});
    cases.push_back({"no increment",
                     [&] {
                         // The reported maximum follows from the increment: with 5 categories from
                         // 0 and an increment of 0 it is 0 + 4 * 0 = 0, so all categories would
                         // share one score.
                         sl::ULL_FIT f;
                         sl::Fit_UniLL(24, 5, 0, 0, nct, 2, 1, 0, 0, 1e-8, nullptr, &f);
                     },
                     "Fit_UniLL: the score scale \\(min, inc\\) \\(min 0, max 0, inc 0\\) cannot "
                     "be used: the increment must be above 0"});
    cases.push_back({"no frequencies",
                     [&] {
                         sl::ULL_FIT f;
                         sl::Fit_UniLL(24, 5, 0, 1, nullptr, 2, 1, 0, 0, 1e-8, nullptr, &f);
                     },
                     "Fit_UniLL: nct is a null pointer"});
    cases.push_back({"no categories of v",
                     [&] {
                         // Only v is without categories, and u has 5. The message gives both
                         // counts, so it shows which of them is at fault.
                         sl::BLL_FIT f;
                         sl::Smooth_BLL(24, 5, 0, 1, 0, 0, 1, nct, 0, 2, 1, 0, nullptr, 1, 0, 0,
                                        1e-8, nullptr, &f);
                     },
                     "Smooth_BLL: nsu = 5 and nsv = 0; both variables need at least one "
                     "category"});
    expect_fatal_cases(cases);
}

// ---------------------------------------------------------------------------
// Codes, steps and records that do not fit together
// ---------------------------------------------------------------------------

TEST_F(MisfitDeath, FitsThatWereNeverMade)
{
    // Default-constructed fits, shared by the cases below as the argument whose smoothing step was
    // left out.
    sl::BB_FIT bb;
    sl::ULL_FIT ull;
    sl::BLL_FIT bll;
    expect_fatal_cases({
        {"beta-binomial",
         [&] {
             sl::INALL in;
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_RGBetaBin('R', 'E', 'B', &x_, &y_, &bb, &bby_, 0, &in, &r);
         },
         "^\nWrapper_RGBetaBin: the fit bbx holds no fitted distribution; Wrapper_Smooth_BetaBin "
         "makes it\n"},
        {"univariate log-linear",
         [&] {
             // X's fit is real and Y's is not, which shows that the second fit is checked for
             // being filled as well as the first.
             sl::INALL in;
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_RGLogLin('R', 'E', 'L', &x_, &y_, &ullx_, &ull, 0, &in, &r);
         },
         "Wrapper_RGLogLin: the fit ully holds no fitted distribution; Wrapper_Smooth_UniLL "
         "makes it"},
        {"bivariate log-linear, single group",
         [&] {
             sl::INALL in;
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_SGLogLin('S', 'E', 'L', &xv_, &bll, 0, &in, &r);
         },
         "Wrapper_SGLogLin: the fit bllxy holds no fitted distribution; Wrapper_Smooth_BivLL "
         "makes it"},
        {"bivariate log-linear, CINEG",
         [&] {
             sl::INALL in;
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_CGLogLin('C', 'C', 'L', 0.5, 0, 0, 0, &xv_, &yv_, &bllxv_, &bll, 0, &in,
                                  &r);
         },
         "Wrapper_CGLogLin: the fit bllyv holds no fitted distribution"},
        {"null fit",
         [&] {
             // A null pointer has to be told apart from an unfilled record: the message names the
             // argument and not the wrapper that would fill it.
             sl::INALL in;
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_RGBetaBin('R', 'E', 'B', &x_, &y_, &bbx_, nullptr, 0, &in, &r);
         },
         "Wrapper_RGBetaBin: bby is a null pointer"},
        {"smoothing a USTATS never read",
         [&] {
             // Goes one step further back: the data were never read, so the smoothing itself has
             // nothing to work on and must stop before it writes the fit.
             sl::USTATS never_read;
             sl::Wrapper_Smooth_BetaBin(&never_read, 2, 0.0, &bb);
         },
         "Wrapper_Smooth_BetaBin: the USTATS x holds no score distribution"},
        {"smoothing a BSTATS never read",
         [&] {
             sl::BSTATS never_read;
             sl::Wrapper_Smooth_BivLL(&never_read, 0, 2, 2, 0, nullptr, 1, 0, 0, 1e-8, nullptr,
                                      &bll);
         },
         "Wrapper_Smooth_BivLL: the BSTATS xv holds no bivariate score distribution"},
    });
}

TEST_F(MisfitDeath, CodesThatAreNotTheWrappers)
{
    // The data and fits are valid for each wrapper and only a code is changed. Design and
    // smoothing are judged as a pair, so that message quotes both codes even if just one is wrong;
    // the method has a message of its own.
    expect_fatal_cases({
        {"beta-binomial without smoothing",
         [this] {
             sl::INALL in;
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_RGBetaBin('R', 'E', 'N', &x_, &y_, &bbx_, &bby_, 0, &in, &r);
         },
         "^\nWrapper_RGBetaBin: design code 'R' with smoothing code 'N' do not fit this wrapper, "
         "which takes design 'R' and smoothing 'B'\n"},
        {"beta-binomial, linear method",
         [this] {
             sl::INALL in;
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_RGBetaBin('R', 'L', 'B', &x_, &y_, &bbx_, &bby_, 0, &in, &r);
         },
         "Wrapper_RGBetaBin: method code 'L' is not one of E"},
        {"log-linear, beta-binomial smoothing",
         [this] {
             sl::INALL in;
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_RGLogLin('R', 'E', 'B', &x_, &y_, &ullx_, &ully_, 0, &in, &r);
         },
         "Wrapper_RGLogLin: design code 'R' with smoothing code 'B' do not fit"},
        {"single group, design C",
         [this] {
             // The records here are those of a single group, so nothing but the design code
             // contradicts the wrapper.
             sl::INALL in;
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_SGLogLin('C', 'E', 'L', &xv_, &bllxv_, 0, &in, &r);
         },
         "Wrapper_SGLogLin: design code 'C' with smoothing code 'L' do not fit this wrapper, "
         "which takes design 'S' and smoothing 'L'"},
        {"CINEG, design R",
         [this] {
             sl::INALL in;
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_CGLogLin('R', 'A', 'L', 0.5, 0, 0.6, 0.7, &xv_, &yv_, &bllxv_, &bllyv_, 0,
                                  &in, &r);
         },
         "Wrapper_CGLogLin: design code 'R' with smoothing code 'L' do not fit this wrapper, "
         "which takes design 'C' and smoothing 'L'"},
        {"CINEG, no method",
         [this] {
             // A null character cannot be shown in quotes, so the message gives its numeric value,
             // 0, in place of the character.
             sl::INALL in;
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_CGLogLin('C', '\0', 'L', 0.5, 0, 0.6, 0.7, &xv_, &yv_, &bllxv_, &bllyv_, 0,
                                  &in, &r);
         },
         "Method code character 0 is not a method of CINEG equating with log-linear smoothing"},
    });
}

TEST_F(MisfitDeath, AnInternalAnchorMustFitTheData)
{
    expect_fatal_cases({
        {"anchor above the total",
         [this] {
             // Both scales are 0..2, so X - V may only be 2 - 2 = 0 and only the diagonal of the
             // table fits. Below it lie 3 + 1 + 3 = 7 persons and above it 2 + 1 + 2 = 5, which
             // gives the 12 in the message. The first in file order has X = 0 and V = 1.
             sl::BLL_FIT f;
             sl::Wrapper_Smooth_BivLL(&xv_, 1, 1, 1, 0, nullptr, 1, 0, 0, 1e-8, nullptr, &f);
         },
         "^\n" +
             literal("Wrapper_Smooth_BivLL: an internal anchor is part of the total score, but "
                     "xv (xv.dat) has 12 person(s) whose scores do not fit it, the first with "
                     "total score 0 and anchor score 1: the non-common score X - V = -1 lies "
                     "outside 0 to 0") +
             "\n"},
        {"anchor code 2",
         [this] {
             // Uses data that do fit an internal anchor, so the code 2 itself is what gets
             // refused. It is not treated as just another nonzero value.
             sl::BLL_FIT f;
             sl::Wrapper_Smooth_BivLL(&xi_, 2, 1, 1, 0, nullptr, 1, 0, 0, 1e-8, nullptr, &f);
         },
         "Wrapper_Smooth_BivLL: anchor = 2; use 1 for an internal anchor"},
        {"CINEG with log-linear fits",
         [this] {
             // Two things are wrong: the data cannot hold an internal anchor, and the fits were
             // made with anchor 0. The expected message is the one about the data, so that check
             // comes before the comparison of the fits.
             sl::INALL in;
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_CGLogLin('C', 'E', 'L', 0.5, 1, 0, 0, &xv_, &yv_, &bllxv_, &bllyv_, 0, &in,
                                  &r);
         },
         "Wrapper_CGLogLin: an internal anchor is part of the total score, but xv \\(xv.dat\\)"},
    });
}
