// Bad input and misuse of the equating wrappers and their reports. Every
// case ends the program with exit status 1 and a message naming the
// function, the argument and its value; reports write nothing from bad
// state.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scorelink/equate.hpp"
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

// One "x v" line per person of t (x on min1.., v on min2.., increment inc2
// for v) read into b.
void load(const Table& t, const char* fname, sl::BSTATS* b, double min1 = 0, double min2 = 0,
          double inc2 = 1)
{
    // The table is expanded to raw records, so a cell count k becomes k identical lines and a cell
    // of 0 leaves no trace in the file. For {{4, 2, 1}, {3, 6, 2}, {1, 3, 5}} that gives 27 lines.
    std::string text;
    // Row x stands for the score min1 + x and column v for min2 + inc2 * v. The first variable
    // thus moves in steps of 1 here; a table whose first variable needs another step is written by
    // hand, as yh.dat is.
    for (std::size_t x = 0; x < t.size(); x++)
        for (std::size_t v = 0; v < t[x].size(); v++)
            for (int k = 0; k < t[x][v]; k++)
                text += std::to_string(min1 + x) + " " + std::to_string(min2 + inc2 * v) + "\n";
    write_file(fname, text);
    // The scales come from the shape of the table and not from the scores that occur, so a
    // trailing row or column of zeros still counts as a location. With min1 = 1 and two rows the
    // first variable runs from 1 to 1 + 2 - 1 = 2. The second scale is taken from row 0, so t
    // needs at least one row and rows of equal length.
    sl::ReadRawGet_BSTATS(fname, 1, 2, min1, min1 + static_cast<double>(t.size() - 1), 1, min2,
                          min2 + inc2 * static_cast<double>(t[0].size() - 1), inc2, 'X', 'V', b);
}

// Data of every design: X and Y of random groups (and X with one score
// only), X and Y of a single group, and both CINEG populations with an
// external and an internal anchor.
class Misuse : public ::testing::Test {
protected:
    // The fixture is built anew for each test, so a test may rely on these records being as read
    // here. The file names matter as well: the expected messages quote them, and renaming one
    // means changing the patterns that mention it.
    void SetUp() override
    {
        write_file("x.dat", "0 3\n1 6\n2 8\n3 5\n4 2\n");
        write_file("y.dat", "0 2\n1 5\n2 9\n3 6\n4 3\n");
        // All ten persons score 2 on a scale of 0 to 4. The record is well formed with five
        // locations, but its standard deviation is 0, which is what the linear equating cases
        // need.
        write_file("x1.dat", "2 10\n");
        // These are the frequencies of x.dat plus one person at 6. The scale therefore has 7
        // locations, score 5 being empty, against the 5 of x_ and y_.
        write_file("x7.dat", "0 3\n1 6\n2 8\n3 5\n4 2\n6 1\n");
        sl::ReadFdGet_USTATS("x.dat", 1, 2, 0, 4, 1, 'X', &x_);
        sl::ReadFdGet_USTATS("y.dat", 1, 2, 0, 4, 1, 'Y', &y_);
        sl::ReadFdGet_USTATS("x1.dat", 1, 2, 0, 4, 1, 'X', &x_one_);
        sl::ReadFdGet_USTATS("x7.dat", 1, 2, 0, 6, 1, 'X', &x_wide_);
        // X and V both run 0 to 2. The next table has four Y scores on the same anchor scale, so
        // xv_ and yv_ form a valid CINEG pair that the cases below spoil in one argument at a
        // time.
        load({{4, 2, 1}, {3, 6, 2}, {1, 3, 5}}, "xv.dat", &xv_);
        load({{2, 1, 1}, {4, 5, 3}, {1, 4, 6}, {0, 1, 3}}, "yv.dat", &yv_);
        // The second row is all zeros yet keeps X on the two-point scale 1 to 2, so the record
        // differs from a valid one by its lack of spread and not by a degenerate scale. V still
        // varies.
        load({{4, 2, 1}, {0, 0, 0}}, "xconst.dat", &x_const_, 1);  // X is 1 for everybody
        // The empty second column keeps V on 0 to 1. That also differs from the anchor scale 0 to
        // 2 of xv_ and yv_, yet the cases using this record expect the complaint about the
        // standard deviation, so that check has to come before the comparison of anchor scales.
        load({{3, 0}, {5, 0}, {2, 0}}, "vconst.dat", &v_const_);   // V is 0 for everybody
        // X on 0..2 by 1 and Y on 0..1 by 0.5: one more location, half the step.
        write_file("yh.dat", "0 0\n0.5 1\n1 2\n0.5 0\n");
        // Y has the locations 0, 0.5 and 1 while V keeps the scale 0 to 2 by 1 of xv_. Paired with
        // xv_, the records agree on the anchor and differ in the increment of the total score.
        sl::ReadRawGet_BSTATS("yh.dat", 1, 2, 0, 1, 0.5, 0, 2, 1, 'Y', 'V', &y_half_);
        // Internal anchors: V <= X and X - V within the scales' room.
        load({{3, 0}, {4, 2}, {1, 5}, {0, 2}}, "xi.dat", &xi_);
        // X or Y on 0 to 3 and V on 0 to 1 leave the non-common part the range 0 to 3 - 1 = 2.
        // That is why the cells (0, 1) and (3, 0) are zero in the valid tables: they would give
        // differences of -1 and 3.
        load({{2, 0}, {3, 3}, {2, 4}, {0, 3}}, "yi.dat", &yi_);
        // Eight persons have mean X 12/8 = 1.5, mean V 4/8 = 0.5 and mean product (3 + 3)/8 =
        // 0.75, which equals 1.5 * 0.5. Both variables vary and X - V is 0 or 2, so the record
        // passes the spread and anchor checks and reaches the one on the covariance.
        load({{1, 0}, {0, 3}, {3, 0}, {0, 1}}, "xi0.dat", &xi_cov0_);  // cov(X, V) = 0
        load({{2, 1}, {4, 2}, {1, 5}, {0, 2}}, "xbad.dat", &xi_bad_);  // V 1 above X 0
        load({{3, 0}, {4, 2}, {1, 5}, {1, 2}}, "xfar.dat", &xi_far_);  // X - V = 3 too far
    }

    // Constructed with the fixture, hence before SetUp writes files under bare relative names, and
    // destroyed after the records declared below it.
    TempDir dir_;
    sl::USTATS x_, y_, x_one_, x_wide_;
    sl::BSTATS xv_, yv_, x_const_, v_const_, y_half_, xi_, yi_, xi_cov0_, xi_bad_, xi_far_;
};

// Every ordered comparison with NaN is false, so a range test of the form rv < 0 || rv > 1 lets it
// through. The cases with this value make sure that the checks are written to catch it.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

using MemoryErrorDeath = Misuse;
using SilentResultDeath = Misuse;
using MisfitDeath = Misuse;
using MessageDeath = Misuse;

// ---------------------------------------------------------------------------
// Memory errors and crashes
// ---------------------------------------------------------------------------

TEST_F(MemoryErrorDeath, CinegEquipercentileMethodsNeedOneIncrementOfXAndY)
{
    // Each of the six codes involves an equipercentile method, and each has to be refused. The
    // reliabilities 0.6 and 0.7 are legal and the anchors share a scale, so the increments are the
    // one thing left to complain about.
    std::vector<Case> cases;
    for (char m : {'E', 'F', 'G', 'C', 'H', 'A'})
        cases.push_back({"X on 1, Y on 0.5",
                         [this, m] {
                             sl::INALL in;
                             sl::RAWEQ_RESULTS r;
                             sl::Wrapper_CGEquate('C', m, 'N', 0.5, 0, 0.6, 0.7, &xv_, &y_half_, 0,
                                                  &in, &r);
                         },
                         "^\n" +
                             literal("Wrapper_CGEquate: the equipercentile methods need X and Y "
                                     "on one increment, but X (xv, xv.dat) has increment 1 and "
                                     "Y (yv, yh.dat) 0.5") +
                             "\n"});
    // The cases run here, after the loop has ended, which is why each closure captured m by value:
    // a reference to the loop variable would be dangling by now.
    expect_fatal_cases(cases);
    // The linear methods do not index Y by the increment of X.
    sl::INALL in;
    sl::RAWEQ_RESULTS r;
    // The same two records go through under code L, even with both reliabilities at 0. The code
    // stands for four sets of results, so nmeth = 4 confirms that the call completed its settings.
    sl::Wrapper_CGEquate('C', 'L', 'N', 0.5, 0, 0, 0, &xv_, &y_half_, 0, &in, &r);
    EXPECT_EQ(in.nmeth, 4);
}

TEST_F(MemoryErrorDeath, ReliabilitiesThatAreNotNumbersAreRefused)
{
    // A uniform joint distribution: nine cells of 1/9 sum to 1, so the density functions receive
    // plausible input and the reliability is the only argument out of order.
    sl::Matrix<double> b(3, 3, 1.0 / 9);
    expect_fatal_cases({
        {"rv1 NaN",
         [this] {
             sl::INALL in;
             sl::RAWEQ_RESULTS r;
             // The NaN must be reported as an invalid reliability. It is not equal to 0, so the
             // separate refusal of zero reliabilities for method F would not stop it.
             sl::Wrapper_CGEquate('C', 'F', 'N', 0.5, 0, kNaN, 0.7, &xv_, &yv_, 0, &in, &r);
         },
         "^\nrv1 or rv2 invalid\nWrapper_CGEquate: rv1 = nan and rv2 = 0.7; each must lie in "
         "\\[0, 1\\]\n"},
        {"rv2 NaN under method A",
         [this] {
             sl::INALL in;
             sl::RAWEQ_RESULTS r;
             // The internal anchor is given data that fit it, xi_ and yi_, so that the run is not
             // refused for its scores before or instead of its reliability.
             sl::Wrapper_CGEquate('C', 'A', 'N', 0.5, 1, 0.6, kNaN, &xi_, &yi_, 0, &in, &r);
         },
         "Wrapper_CGEquate: rv1 = 0.6 and rv2 = nan"},
        {"synthetic densities",
         [&] {
             // The functions are handed copies, and b stays as it was for the next case whatever
             // they do to their matrices.
             sl::Matrix<double> bx = b, by = b;
             double fxs[3], gys[3];
             sl::fe_synthetic_densities(0.5, 0, 3, 3, bx, 3, by, 0.5, kNaN, fxs, gys);
         },
         "^\nrv1 or rv2 invalid\nfe_synthetic_densities: rv1 = 0.5 and rv2 = nan"},
        {"shift of the conditionals",
         [&] {
             sl::Matrix<double> bx = b;
             sl::mfe_shift_conditionals(0, 3, 3, kNaN, 0.5, 1.0, 1.0, bx);
         },
         "^\nrv1 or rv2 invalid\nmfe_shift_conditionals: rv_own = nan and rv_other = 0.5"},
    });
}

// A call with rep 0 writes the settings into the INALL, and later calls with the same INALL are
// measured against them. Each case therefore starts with a valid rep 0 and changes the data
// afterwards.
TEST_F(MemoryErrorDeath, LaterReplicationsOfALargerXAreRefused)
{
    // x_wide_ has 7 scores where the settings of rep 0 have 5: eraw holds 5.
    sl::BSTATS xy_wide;
    // Seven rows give X the scores 0 to 6, against the four of yv_ that rep 0 of the single group
    // case uses. Zero cells do not matter here, as the size of the scale is what counts.
    load({{1, 1}, {2, 1}, {1, 2}, {0, 1}, {1, 1}, {0, 2}, {1, 0}}, "xyw.dat", &xy_wide);
    sl::BSTATS xv_wide;
    // The first three rows are those of xv_ and the fourth adds one more X score. Anchor scale and
    // increment are unchanged, so nothing but the number of scores can be at fault.
    load({{4, 2, 1}, {3, 6, 2}, {1, 3, 5}, {1, 1, 1}}, "xvw.dat", &xv_wide);
    expect_fatal_cases({
        {"random groups",
         [&] {
             sl::INALL in;
             sl::RAWEQ_RESULTS r, rb;
             sl::Wrapper_RGEquate('R', 'E', 'N', &x_, &y_, 0, &in, &r);
             // Replication 1 has the 5 scores of the settings and must pass. This shows that the
             // refusal of the next call is due to its 7 scores and not to the replication number.
             sl::Wrapper_RGEquate('R', 'E', 'N', &x_, &y_, 1, &in, &rb);
             sl::Wrapper_RGEquate('R', 'E', 'N', &x_wide_, &y_, 2, &in, &rb);
         },
         "Wrapper_RGEquate: replication 2 equates 7 scores of X, but the settings written with "
         "rep 0 are for 5"},
        {"single group",
         [&] {
             sl::INALL in;
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_SGEquate('S', 'E', 'N', &yv_, 0, &in, &r);
             // Replication 2 follows 0 directly, and the message expected is still the one on the
             // size: the check compares with the settings of rep 0, not with a preceding
             // replication.
             sl::Wrapper_SGEquate('S', 'E', 'N', &xy_wide, 2, &in, &r);
         },
         "Wrapper_SGEquate: replication 2 equates 7 scores of X, but the settings written with "
         "rep 0 are for 4"},
        {"CINEG",
         [&] {
             sl::INALL in;
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_CGEquate('C', 'A', 'N', 0.5, 0, 0.6, 0.7, &xv_, &yv_, 0, &in, &r);
             sl::Wrapper_CGEquate('C', 'A', 'N', 0.5, 0, 0.6, 0.7, &xv_wide, &yv_, 2, &in, &r);
         },
         "Wrapper_CGEquate: replication 2 equates 4 scores of X, but the settings written with "
         "rep 0 are for 3"},
        {"negative replication",
         [&] {
             sl::INALL in;
             sl::RAWEQ_RESULTS r;
             // A negative number is neither the actual data nor a later replication. The INALL is
             // new and the data are valid, so rep alone is wrong.
             sl::Wrapper_RGEquate('R', 'E', 'N', &x_, &y_, -1, &in, &r);
         },
         "Wrapper_RGEquate: rep = -1; replications are numbered 0 \\(the actual data\\), 1, 2"},
    });
}

TEST_F(MemoryErrorDeath, EquatingReportsCheckTheirRecordsBeforeWriting)
{
    sl::INALL rg, sg, cg, never_filled;
    sl::RAWEQ_RESULTS rg_r, sg_r, cg_r, wide_r, unfilled;
    // Three matching pairs of settings and results. The cases below cross them: random groups with
    // method E hold 1 method x 5 scores, whereas CINEG with code A holds 5 methods x 3 scores, so
    // a mixed pair is recognised by its dimensions.
    sl::Wrapper_RGEquate('R', 'E', 'N', &x_, &y_, 0, &rg, &rg_r);
    sl::Wrapper_SGEquate('S', 'L', 'N', &yv_, 0, &sg, &sg_r);
    sl::Wrapper_CGEquate('C', 'A', 'N', 0.5, 0, 0.6, 0.7, &xv_, &yv_, 0, &cg, &cg_r);
    {
        // Only the results are kept, and the settings that belong to them end with this block.
        // What remains is a 1 x 7 record, which agrees with rg in the number of methods and
        // differs in the number of scores.
        sl::INALL wide;
        sl::Wrapper_RGEquate('R', 'E', 'N', &x_wide_, &y_, 0, &wide, &wide_r);
    }
    // Each case receives an open file, so a refusal must come from the records. Checking has to
    // precede the first output, or a half-written report would be left behind.
    expect_reports_refused({
        {"unfilled results", [&](std::FILE* fp) { sl::Print_RGEquate(fp, "T", &rg, &unfilled); },
         "^\nPrint_RGEquate: the results record holds no equated scores; the equating wrapper "
         "that wrote the settings fills it\n"},
        {"results of another method",
         [&](std::FILE* fp) { sl::Print_RGEquate(fp, "T", &rg, &cg_r); },
         literal("Print_RGEquate: the results record holds 5 x 3 equated scores, but the "
                 "settings are for 1 method(s) x 5 score(s): it was filled for another method, "
                 "design or scale")},
        {"results of another scale",
         [&](std::FILE* fp) { sl::Print_RGEquate(fp, "T", &rg, &wide_r); },
         "holds 1 x 7 equated scores, but the settings are for 1 method\\(s\\) x 5"},
        {"settings of another design",
         [&](std::FILE* fp) { sl::Print_RGEquate(fp, "T", &sg, &sg_r); },
         literal("Print_RGEquate: the settings are those of design 'S' with smoothing 'N', not "
                 "those that Wrapper_RGEquate writes (design 'R', smoothing 'N'); print them "
                 "with the report of their wrapper")},
        {"settings never filled",
         [&](std::FILE* fp) { sl::Print_SGEquate(fp, "T", &never_filled, &sg_r); },
         "Print_SGEquate: the INALL holds no settings of an equating; an equating wrapper "
         "called with rep 0 writes them"},
        {"null settings", [&](std::FILE* fp) { sl::Print_SGEquate(fp, "T", nullptr, &sg_r); },
         "Print_SGEquate: inall is a null pointer"},
        {"CINEG report of random groups",
         [&](std::FILE* fp) { sl::Print_CGEquate(fp, "T", &rg, &rg_r); },
         "Print_CGEquate: the settings are those of design 'R'"},
        {"CINEG results of another method",
         [&](std::FILE* fp) { sl::Print_CGEquate(fp, "T", &cg, &rg_r); },
         "Print_CGEquate: the results record holds 1 x 5 equated scores, but the settings are "
         "for 5 method\\(s\\) x 3 score\\(s\\)"},
        {"densities of random groups",
         [&](std::FILE* fp) { sl::Print_SynthDensities(fp, "T", &rg, &rg_r); },
         "Print_SynthDensities: the settings are those of design 'R'"},
        {"densities without densities",
         [&](std::FILE* fp) {
             // Working on a copy keeps cg_r complete for the cases after this one. The equated
             // scores stay in place, so the record fits cg and lacks nothing but the density
             // matrix that this report prints.
             sl::RAWEQ_RESULTS no_densities = cg_r;
             no_densities.fxs = sl::Matrix<double>();
             sl::Print_SynthDensities(fp, "T", &cg, &no_densities);
         },
         "Print_SynthDensities: the results record holds no synthetic densities of X and Y"},
        {"shared table of null results",
         [&](std::FILE* fp) { sl::print_equated_raw_table(fp, &rg, nullptr); },
         "print_equated_raw_table: r is a null pointer"},
    });
    // Here the records are valid matching pairs and the file is the null argument. Each public
    // report, and the table they can share, must name itself in the message.
    expect_fatal_cases({
        {"Print_RGEquate", [&] { sl::Print_RGEquate(nullptr, "T", &rg, &rg_r); },
         "^\nPrint_RGEquate: the output file is a null pointer; open the report file first\n"},
        {"Print_SGEquate", [&] { sl::Print_SGEquate(nullptr, "T", &sg, &sg_r); },
         "Print_SGEquate: the output file is a null pointer"},
        {"Print_CGEquate", [&] { sl::Print_CGEquate(nullptr, "T", &cg, &cg_r); },
         "Print_CGEquate: the output file is a null pointer"},
        {"Print_SynthDensities", [&] { sl::Print_SynthDensities(nullptr, "T", &cg, &cg_r); },
         "Print_SynthDensities: the output file is a null pointer"},
        {"print_equated_raw_table", [&] { sl::print_equated_raw_table(nullptr, &rg, &rg_r); },
         "print_equated_raw_table: the output file is a null pointer"},
    });
}

// ---------------------------------------------------------------------------
// Silent wrong results
// ---------------------------------------------------------------------------

TEST_F(SilentResultDeath, LinearMethodsNeedScoresThatVary)
{
    // The helper returns a closure for the case list. It copies the codes and pointers, because
    // its parameters are gone by the time the case runs. Reliabilities of 0 are acceptable for the
    // linear codes used with it.
    const auto cg = [](char method, int anchor, const sl::BSTATS* xv, const sl::BSTATS* yv) {
        return [=] {
            sl::INALL in;
            sl::RAWEQ_RESULTS r;
            sl::Wrapper_CGEquate('C', method, 'N', 0.5, anchor, 0, 0, xv, yv, 0, &in, &r);
        };
    };
    // The slope of linear equating is sd(Y)/sd(X): a zero in X divides by zero, and a zero in Y
    // sends all scores to one value. The CINEG methods regress on the anchor and divide by its
    // variance, so there even mean equating needs an anchor that varies.
    expect_fatal_cases({
        {"random groups, X",
         [this] {
             sl::INALL in;
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_RGEquate('R', 'L', 'N', &x_one_, &y_, 0, &in, &r);
         },
         "^\nWrapper_RGEquate: linear equating needs scores that vary, but X \\(from x1.dat\\) "
         "has standard deviation 0\n"},
        {"random groups, Y",
         [this] {
             sl::INALL in;
             sl::RAWEQ_RESULTS r;
             // The one-score record serves as Y this time. The message must say Y although the
             // file is still x1.dat, which shows that the role comes from the argument position.
             sl::Wrapper_RGEquate('R', 'L', 'N', &x_, &x_one_, 0, &in, &r);
         },
         "Wrapper_RGEquate: linear equating needs scores that vary, but Y \\(from x1.dat\\)"},
        {"single group, X",
         [this] {
             sl::INALL in;
             sl::RAWEQ_RESULTS r;
             // A single group record carries both forms, X as variable 1 and Y as variable 2. The
             // message has to name the variable, since the file name is the same for both.
             sl::Wrapper_SGEquate('S', 'L', 'N', &x_const_, 0, &in, &r);
         },
         "Wrapper_SGEquate: linear equating needs scores that vary, but X \\(variable 1 of "
         "xy\\) \\(from xconst.dat\\)"},
        {"single group, Y",
         [this] {
             sl::INALL in;
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_SGEquate('S', 'L', 'N', &v_const_, 0, &in, &r);
         },
         "but Y \\(variable 2 of xy\\) \\(from vconst.dat\\) has standard deviation 0"},
        {"CINEG linear, X", cg('L', 0, &x_const_, &yv_),
         "Wrapper_CGEquate: linear equating needs scores that vary, but X \\(variable 1 of xv\\) "
         "\\(from xconst.dat\\)"},
        {"CINEG mean, anchor of population 1", cg('M', 0, &v_const_, &yv_),
         "but the anchor V \\(variable 2 of xv\\) \\(from vconst.dat\\)"},
        {"CINEG linear, Y", cg('L', 0, &xv_, &x_const_),
         "but Y \\(variable 1 of yv\\) \\(from xconst.dat\\)"},
        {"CINEG mean, anchor of population 2", cg('M', 0, &xv_, &v_const_),
         "but the anchor V \\(variable 2 of yv\\) \\(from vconst.dat\\)"},
        {"weight that is not a number",
         [this] {
             sl::INALL in;
             sl::RAWEQ_RESULTS r;
             // A weight outside 0 to 1 is a legitimate request for proportional weights. NaN is
             // not to be taken as such a request, nor as a weight, so it needs a check of its own.
             sl::Wrapper_CGEquate('C', 'E', 'N', kNaN, 0, 0, 0, &xv_, &yv_, 0, &in, &r);
         },
         "^\nWrapper_CGEquate: w1 = nan; give the weight of population 1 in \\[0, 1\\], or a "
         "value outside it for weights proportional to the sample sizes\n"},
        {"Levine with an internal anchor and covariance 0", cg('L', 1, &xi_cov0_, &yi_),
         literal("Wrapper_CGEquate: the Levine methods with an internal anchor divide by the "
                 "covariance of the total and anchor scores, which is 0 in xv (xi0.dat)")},
    });
    // Mean equating of random groups uses no standard deviation.
    sl::INALL in;
    sl::RAWEQ_RESULTS r;
    // The same constant X that linear equating refuses is accepted, because mean equating shifts
    // scores by the difference of the means and fixes the slope at 1.
    sl::Wrapper_RGEquate('R', 'M', 'N', &x_one_, &y_, 0, &in, &r);
    EXPECT_DOUBLE_EQ(r.a[0], 1.0);
}

// ---------------------------------------------------------------------------
// Codes, steps and records that do not fit together
// ---------------------------------------------------------------------------

TEST_F(MisfitDeath, CodesOutsideAWrappersTable)
{
    // The outer parameters end when the helper returns, so the inner closure copies the three
    // codes. It takes this explicitly to reach the fixture's records, which outlive the case list.
    const auto rg = [this](char design, char method, char smooth) {
        return [=, this] {
            sl::INALL in;
            sl::RAWEQ_RESULTS r;
            sl::Wrapper_RGEquate(design, method, smooth, &x_, &y_, 0, &in, &r);
        };
    };
    const auto sg = [this](char design, char method, char smooth) {
        return [=, this] {
            sl::INALL in;
            sl::RAWEQ_RESULTS r;
            sl::Wrapper_SGEquate(design, method, smooth, &yv_, 0, &in, &r);
        };
    };
    // Method A with either anchor code would need reliabilities, so legal ones are passed
    // throughout. Design, method, smoothing or anchor is then the argument that a case gets wrong.
    const auto cg = [this](char design, char method, char smooth, int anchor) {
        return [=, this] {
            sl::INALL in;
            sl::RAWEQ_RESULTS r;
            sl::Wrapper_CGEquate(design, method, smooth, 0.5, anchor, 0.6, 0.7, &xv_, &yv_, 0, &in,
                                 &r);
        };
    };
    // The codes are case sensitive, so e is refused where E is valid. A zero character is reported
    // by its number, since it would otherwise cut or blank the message. Method C is a CINEG code
    // and must not pass in the single group wrapper.
    expect_fatal_cases({
        {"random groups, method Q", rg('R', 'Q', 'N'),
         "^\nWrapper_RGEquate: method code 'Q' is not one of M, L, E\n"},
        {"random groups, method e", rg('R', 'e', 'N'), "method code 'e' is not one of M, L, E"},
        {"random groups, no method", rg('R', '\0', 'N'),
         "Wrapper_RGEquate: method code character 0 is not one of M, L, E"},
        {"random groups, design S", rg('S', 'E', 'N'),
         "^\nWrapper_RGEquate: design code 'S' with smoothing code 'N' do not fit this wrapper, "
         "which takes design 'R' and smoothing 'N'\n"},
        {"random groups, smoothing L", rg('R', 'E', 'L'),
         "design code 'R' with smoothing code 'L' do not fit this wrapper"},
        {"single group, method C", sg('S', 'C', 'N'),
         "Wrapper_SGEquate: method code 'C' is not one of M, L, E"},
        {"single group, design R", sg('R', 'E', 'N'),
         "Wrapper_SGEquate: design code 'R' with smoothing code 'N' do not fit"},
        {"CINEG, design R", cg('R', 'A', 'N', 0),
         "Wrapper_CGEquate: design code 'R' with smoothing code 'N' do not fit this wrapper, "
         "which takes design 'C' and smoothing 'N'"},
        {"CINEG, smoothing L", cg('C', 'E', 'L', 0), "design code 'C' with smoothing code 'L'"},
        {"CINEG, no method", cg('C', '\0', 'N', 0),
         "^\nWrapper_CGEquate: method code character 0 is not a CINEG method: use M, L, E, F, G, "
         "C, H or A\n"},
        {"CINEG, anchor 2", cg('C', 'E', 'N', 2),
         "Wrapper_CGEquate: anchor = 2; use 1 for an internal anchor \\(part of the total "
         "score\\) and 0 for an external one"},
    });
}

// An internal anchor is part of the total, so for each person X - V must lie between the
// difference of the minima and that of the maxima. With totals on 0 to 3 and anchors on 0 to 1
// this is 0 to 2.
TEST_F(MisfitDeath, AnInternalAnchorMustFitTheData)
{
    const auto cg = [](char method, const sl::BSTATS* xv, const sl::BSTATS* yv) {
        return [=] {
            sl::INALL in;
            sl::RAWEQ_RESULTS r;
            sl::Wrapper_CGEquate('C', method, 'N', 0.5, 1, 0.6, 0.7, xv, yv, 0, &in, &r);
        };
    };
    std::vector<Case> cases;
    // L is linear, E equipercentile and A a set of several methods. The fit of the anchor is a
    // property of the data, so the refusal must not depend on which branch the method takes.
    for (char m : {'L', 'E', 'A'}) {
        cases.push_back({"anchor above the total", cg(m, &xi_bad_, &yi_),
                         "^\n" +
                             literal("Wrapper_CGEquate: an internal anchor is part of the total "
                                     "score, but xv (xbad.dat) has 1 person(s) whose scores do "
                                     "not fit it, the first with total score 0 and anchor score "
                                     "1: the non-common score X - V = -1 lies outside 0 to 2") +
                             "\n"});
        // The valid record comes first and the faulty one second, so the check must cover both
        // populations and name yv here, where the case before names xv.
        cases.push_back({"non-common score above its room", cg(m, &xi_, &xi_far_),
                         literal("yv (xfar.dat) has 1 person(s) whose scores do not fit it, the "
                                 "first with total score 3 and anchor score 0: the non-common "
                                 "score X - V = 3 lies outside 0 to 2")});
    }
    // Code L is used because the equipercentile codes have their own rule on the increments of X
    // and Y, which this pair breaks as well. With L the mismatch inside yv, Y by 0.5 and V by 1,
    // is what has to be reported.
    cases.push_back({"two increments", cg('L', &xi_, &y_half_),
                     "Wrapper_CGEquate: an internal anchor is part of the total score, so both "
                     "need one increment, but yv \\(yh.dat\\) has increments 0.5 and 1"});
    expect_fatal_cases(cases);
    // An external anchor makes no claim on the scores.
    sl::INALL in;
    sl::RAWEQ_RESULTS r;
    // The table with an anchor score above its total is accepted once the anchor code is 0. Code A
    // stands for five methods, so nmeth = 5 shows that the run was set up in full.
    sl::Wrapper_CGEquate('C', 'A', 'N', 0.5, 0, 0.6, 0.7, &xi_bad_, &yi_, 0, &in, &r);
    EXPECT_EQ(in.nmeth, 5);
}

TEST_F(MisfitDeath, WrappersRefuseRecordsNeverFilled)
{
    // Both records are merely default constructed. A wrapper has to recognise that state itself,
    // since the caller gets no warning when a read step was left out.
    sl::USTATS never_read;
    sl::BSTATS never_read2;
    expect_fatal_cases({
        {"random groups, x",
         [&] {
             sl::INALL in;
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_RGEquate('R', 'E', 'N', &never_read, &y_, 0, &in, &r);
         },
         "^\nWrapper_RGEquate: the USTATS x holds no score distribution \\(it was never "
         "filled\\); ReadRawGet_USTATS or ReadFdGet_USTATS fills it\n"},
        {"random groups, y with a scale changed by hand",
         [&] {
             // A copy is altered, so y_ stays usable for the other cases. An increment of 0 would
             // make the location of a score, (score - min)/inc, a division by zero.
             sl::USTATS changed = y_;
             changed.inc = 0;
             sl::INALL in;
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_RGEquate('R', 'E', 'N', &x_, &changed, 0, &in, &r);
         },
         "Wrapper_RGEquate: the USTATS y holds no score distribution \\(the increment must be "
         "above 0\\)"},
        {"random groups, x with fewer frequencies than scores",
         [&] {
             sl::USTATS changed = x_;
             // The scale still announces 5 scores while the frequency array has lost its last
             // element. A loop over the scores would read past its end, so sizes are compared
             // before the arrays are used.
             changed.fd.pop_back();
             sl::INALL in;
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_RGEquate('R', 'E', 'N', &changed, &y_, 0, &in, &r);
         },
         "the USTATS x holds no score distribution \\(its arrays do not have a value for every "
         "score\\)"},
        {"random groups, null y",
         [&] {
             sl::INALL in;
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_RGEquate('R', 'E', 'N', &x_, nullptr, 0, &in, &r);
         },
         "Wrapper_RGEquate: y is a null pointer"},
        {"single group",
         [&] {
             sl::INALL in;
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_SGEquate('S', 'E', 'N', &never_read2, 0, &in, &r);
         },
         "Wrapper_SGEquate: the BSTATS xy holds no bivariate score distribution"},
        {"CINEG, yv",
         [&] {
             sl::INALL in;
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_CGEquate('C', 'E', 'N', 0.5, 0, 0, 0, &xv_, &never_read2, 0, &in, &r);
         },
         "Wrapper_CGEquate: the BSTATS yv holds no bivariate score distribution"},
        {"null settings",
         [&] {
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_RGEquate('R', 'E', 'N', &x_, &y_, 0, nullptr, &r);
         },
         "Wrapper_RGEquate: inall is a null pointer"},
        {"null results",
         [&] {
             sl::INALL in;
             // Everything but the results pointer is valid. Reliabilities of 0 are no obstacle, as
             // method E does not use them, so the null record is what must be named.
             sl::Wrapper_CGEquate('C', 'E', 'N', 0.5, 0, 0, 0, &xv_, &yv_, 0, &in, nullptr);
         },
         "Wrapper_CGEquate: the results record is a null pointer"},
    });
}

// ---------------------------------------------------------------------------
// Messages a user can act on
// ---------------------------------------------------------------------------

TEST_F(MessageDeath, StatedMessagesOfCinegAreFollowedByTheValues)
{
    // The patterns begin with ^ so that the general sentence has to come first and the values
    // after it. A pattern without the anchor would also accept the two in another setting.
    expect_fatal_cases({
        {"reliability above 1",
         [this] {
             sl::INALL in;
             sl::RAWEQ_RESULTS r;
             // The reliability 1.5 lies above the range and 0.7 inside it, yet both are printed.
             // This pattern also ends in $, which pins down the closing prompt and rules out
             // output after it.
             sl::Wrapper_CGEquate('C', 'G', 'N', 0.5, 0, 1.5, 0.7, &xv_, &yv_, 0, &in, &r);
         },
         "^\nrv1 or rv2 invalid\nWrapper_CGEquate: rv1 = 1.5 and rv2 = 0.7; each must lie in "
         "\\[0, 1\\]\n\n\nType return to exit\n$"},
        {"reliability 0 for MFE",
         [this] {
             sl::INALL in;
             sl::RAWEQ_RESULTS r;
             // Zero lies inside the range 0 to 1, so the general check passes it and the method
             // decides: E runs with reliabilities of 0, F does not. The two refusals therefore
             // have different first sentences.
             sl::Wrapper_CGEquate('C', 'F', 'N', 0.5, 0, 0.0, 0.7, &xv_, &yv_, 0, &in, &r);
         },
         "^\nMFE cannot be conducted since rv1 == 0 or rv2 == 0\nWrapper_CGEquate: method 'F' "
         "runs modified frequency estimation, which needs the anchor reliabilities of both "
         "populations: rv1 = 0, rv2 = 0.7\n"},
        {"anchors on two scales",
         [this] {
             sl::INALL in;
             sl::RAWEQ_RESULTS r;
             // xi_ stands in for yv: its anchor ends at 1 where that of xv_ ends at 2. Both totals
             // move by 1, so the rule on increments is met and the comparison of the anchor scales
             // is reached.
             sl::Wrapper_CGEquate('C', 'E', 'N', 0.5, 0, 0, 0, &xv_, &xi_, 0, &in, &r);
         },
         "^\nThe anchor scores of xv and yv must have the same score scale\nWrapper_CGEquate: "
         "the anchor of xv is on 0 to 2 by 1, that of yv on 0 to 1 by 1\n"},
    });
}
