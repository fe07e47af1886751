// The linking wrapper: its report and the transformed files against the
// exact layouts, the files read back, the echoes of odd and long files, and
// every ending.
//
// The forms are related exactly by theta_old = 2 theta_new + 0.5 with
// parameters that are binary fractions, so the moment methods give A = 2,
// B = 0.5 without rounding and the new form transformed by them is the old
// form's parameters again.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scorelink/irt.hpp"
#include "support/test_support.hpp"
#include "tests/irt/irt_fixtures.hpp"

namespace sl = scorelink;
using irt_fixtures::literal;
using scorelink::testing::read_file;
using scorelink::testing::TempDir;
using scorelink::testing::write_file;

namespace {

// An item is its ID, model, number of categories, scores and D, then the parameters. Each common
// item is chosen so that a / 2 and 2 b + 0.5 give the matching item of kY: for item 1, 1.5 / 2 =
// 0.75 and 2 * -0.5 + 0.5 = -0.5. For NR, c - 0.25 a does the same: 0.375 - 0.25 * 0.5 = 0.25 in
// category 2.
const char* const kX =
    "5\n"
    "1 L3 2 0 1 1.7\n 1.5 -0.5 0.25\n"
    "2 GR 3 0 1 2 1.7\n 2.5 -0.75 0.0\n"
    "3 PC 3 0 1 2 1.7\n 1.0 -0.125 0 0.375 -0.375\n"
    "4 NR 3 0 1 2 1.7\n -2.0 0.5 1.5 0.0 0.375 -0.375\n"
    "5 L3 2 0 1 1.7\n 0.8 0.3 0.2\n";
// Items 21 to 24 are items 1 to 4 on the old scale; a changed parameter in one form needs the
// matching change in the other, or A = 2 and B = 0.5 no longer hold. Item 24 has D = 1.0 where
// item 4 has 1.7.
const char* const kY =
    "5\n"
    "21 L3 2 0 1 1.7\n 0.75 -0.5 0.25\n"
    "22 GR 3 0 1 2 1.7\n 1.25 -1.0 0.5\n"
    "23 PC 3 0 1 2 1.7\n 0.5 0.25 0 0.75 -0.75\n"
    "24 NR 3 0 1 2 1.0\n -1.0 0.25 0.75 0.5 0.25 -0.75\n"
    "25 L3 2 0 1 1.7\n 1.0 0.0 0.125\n";
// Items 5 and 25 are left out because their parameters are not related by the transformation. Item
// 5 is still transformed for the output file, to 0.8 / 2 = 0.4 and 2 * 0.3 + 0.5 = 1.1.
const char* const kXY = "4\n1 21\n2 22\n3 23\n4 24\n";
// The points become 2 * -1 + 0.5 = -1.5, then 0.5 and 2.5, while the weights stay as they are.
const char* const kXTheta = "3\n-1 0.25\n0 0.5\n1 0.25\n";
const char* const kYTheta = "4\n-1.5 0.1\n-0.5 0.4\n0.5 0.4\n1.5 0.1\n";

// Has to be defined before kTableHead, which is built from it at start-up; strings in one source
// file are initialised in the order of their definitions.
const std::string kSep = "------------------------------------------------\n";

// The new form transformed by A = 2, B = 0.5 (the old form's values).
const std::string kXST =
    "5\n"
    "  1  L3 2 0 1 1.7\n   0.75000  -0.50000   0.25000\n"
    "  2  GR 3 0 1 2 1.7\n   1.25000  -1.00000   0.50000\n"
    "  3  PC 3 0 1 2 1.7\n   0.50000   0.25000   0.00000   0.75000  -0.75000\n"
    "  4  NR 3 0 1 2 1.0\n  -1.00000   0.25000   0.75000\n   0.50000   0.25000  -0.75000\n"
    "  5  L3 2 0 1 1.7\n   0.40000   1.10000   0.20000\n";
// Starts with the number of points. The echo in the report leaves that count out, so the tests
// compare it with substr(2), which drops the "3" and its line end.
const std::string kXThetaST =
    "3\n-1.500000E+00   2.500000E-01\n5.000000E-01   5.000000E-01\n2.500000E+00   2.500000E-01\n";

// Its echo: physical lines two at a time, the first line end a tab; the
// eleventh line has no partner.
const std::string kXSTEcho =
    "  1  L3 2 0 1 1.7\t   0.75000  -0.50000   0.25000\n"
    "  2  GR 3 0 1 2 1.7\t   1.25000  -1.00000   0.50000\n"
    "  3  PC 3 0 1 2 1.7\t   0.50000   0.25000   0.00000   0.75000  -0.75000\n"
    "  4  NR 3 0 1 2 1.0\t  -1.00000   0.25000   0.75000\n"
    "   0.50000   0.25000  -0.75000\t  5  L3 2 0 1 1.7\n"
    "   0.40000   1.10000   0.20000\n";

// Matches a run with print_files = 0 only. With copies switched on, each file's contents follow
// its own line, so that test spells the heading out piece by piece.
const std::string kHeading =
    "\n\nWrapper test\n\n"
    "IRT Scale Transformation\n\n"
    "Input files:\n\n"
    "   x.par (item parameters for new form X)\n"
    "   y.par (item parameters for new form Y)\n"
    "   xy.common (pairs of ID's for common items)\n";
// Expected only when both ability files are given: if either name is "NULL", both lines are
// missing from the report, along with the blank line that ends them.
const std::string kDistLines =
    "   x.theta (ability distribution for new form X)\n"
    "   y.theta (ability distribution for old form Y)\n\n";
// Both moment methods are reported in every run that gets as far as the table. The closing
// separator is not included, because rows for Haebara and Stocking-Lord may still follow.
const std::string kTableHead = kSep + "                         A=slope     B=intercept\n" +
                               "Mean/Sigma Method:       2.00000         0.50000\n" +
                               "Mean/Mean Method:        2.00000         0.50000\n";

// The names are relative, so the files land in the current directory; each test creates its
// TempDir before calling this. The names match the defaults of LinkRun.
void write_inputs()
{
    write_file("x.par", kX);
    write_file("y.par", kY);
    write_file("xy.common", kXY);
    write_file("x.theta", kXTheta);
    write_file("y.theta", kYTheta);
}

// The arguments of one wrapper call, with defaults that run the moment methods alone, transform
// nothing ("NL") and copy no input files. A test changes just the fields it is about. The text
// "NULL", not a null pointer, stands for an absent ability file.
struct LinkRun {
    const char* dist_new = "x.theta";
    const char* dist_old = "y.theta";
    int ha = 0, ha_sym = 2, ha_std = 1;
    double ha_a0 = 1.0, ha_b0 = 0.0;
    int sl = 0, sl_sym = 2, sl_std = 1;
    double sl_a0 = 1.0, sl_b0 = 0.0;
    const char* st = "NL";
    int print_files = 0;
    const char* item_new = "x.par";
    const char* item_old = "y.par";
    const char* common = "xy.common";
};

// Returns void because ASSERT_NE leaves the function with a plain return, which would not compile
// in link(), whose result is a string. It is also called directly where a test needs the report of
// a run that ended early.
void link_into(const char* report, const LinkRun& r)
{
    std::FILE* fp = std::fopen(report, "w");
    ASSERT_NE(fp, nullptr);
    sl::Wrapper_IrtLink(fp, "Wrapper test", r.item_new, r.item_old, r.common, r.dist_new,
                        r.dist_old, r.ha, r.ha_sym, r.ha_std, r.ha_a0, r.ha_b0, r.sl, r.sl_sym,
                        r.sl_std, r.sl_a0, r.sl_b0, r.st, r.print_files);
    // The report must be closed before anyone reads it back, so that buffered text has reached the
    // file.
    std::fclose(fp);
}

// Every call writes the same report.out, opened with "w", so a test that calls this in a loop gets
// the text of the latest run alone.
std::string link(const LinkRun& r)
{
    link_into("report.out", r);
    return read_file("report.out");
}

// True for a directory as well as for a file.
bool exists(const char* name)
{
    struct stat s;
    return stat(name, &s) == 0;
}

}  // namespace

// Without rows for the other two methods the table closes right after the mean/mean line. The
// check on NULL.ST makes sure the word "NULL" is not used as a file name.
TEST(IrtLinkReport, MomentMethodsOnly)
{
    TempDir dir;
    write_inputs();
    LinkRun r;
    r.dist_new = "NULL";
    r.dist_old = "NULL";
    EXPECT_EQ(link(r), kHeading + kTableHead + kSep);
    EXPECT_FALSE(exists("x.par.ST"));
    EXPECT_FALSE(exists("NULL.ST"));
}

// The two characteristic-curve methods get different options and starting values, so swapped
// arguments would show in the report. Their minimum lies exactly at (2, 0.5), and an estimate
// within 5e-6 of it prints as 2.00000 and 0.50000. The output files use mean/mean and so do not
// depend on where the minimiser stops.
TEST(IrtLinkReport, AllFourMethodsAndTheTransformedFiles)
{
    TempDir dir;
    write_inputs();
    LinkRun r;
    r.ha = 1;
    r.sl = 1;
    r.sl_sym = 0;
    r.sl_std = 0;
    r.sl_a0 = 1.5;
    r.sl_b0 = -0.25;
    r.st = "MM";
    const std::string expected =
        kHeading + kDistLines +
        "Haebara symmetric option = symmetric\n"
        "Haebara function standardization option = on\n"
        "Haebara starting value for slope (A) =   1.00000\n"
        "Haebara starting value for intercept (B) =   0.00000\n\n"
        "Stocking-Lord symmetric option = old_scale\n"
        "Stocking-Lord function standardization option = off\n"
        "Stocking-Lord starting value for slope (A) =   1.50000\n"
        "Stocking-Lord starting value for intercept (B) =  -0.25000\n\n" +
        kTableHead +
        "Haebara Method:          2.00000         0.50000\n"
        "Stocking-Lord Method:    2.00000         0.50000\n" +
        kSep +
        "\nTransformed Item Paramter Estimates for New Form\nBased on Mean/Mean Method\n"
        "Results stored in file named: x.par.ST\n\n" +
        kXSTEcho + kSep +
        "\nTransformed Ability distribution for New Group\nBased on Mean/Mean Method\n"
        "Results stored in file named: x.theta.ST\n\n" +
        kXThetaST.substr(2) + kSep;
    // Comparing the whole report also fixes the order of its parts: option lines, table, item
    // echo, then distribution echo, with a separator after each of the last three.
    EXPECT_EQ(link(r), expected);
    EXPECT_EQ(read_file("x.par.ST"), kXST);
    EXPECT_EQ(read_file("x.theta.ST"), kXThetaST);
}

TEST(IrtLinkReport, TableClosingAndOptionLabels)
{
    TempDir dir;
    write_inputs();
    // options is the text expected between the distribution lines and the table; methods holds the
    // rows expected after the mean/mean line.
    struct Case {
        int ha, ha_sym, ha_std, sl, sl_sym, sl_std;
        std::string options, methods;
    };
    // A method runs only when its flag is exactly 1: the second case passes sl = 7 and expects
    // neither Stocking-Lord options nor a Stocking-Lord row.
    const Case cases[] = {
        // Stocking-Lord alone: its line, then one separator.
        {0, 2, 1, 1, 1, 0,
         "Stocking-Lord symmetric option = new_scale\n"
         "Stocking-Lord function standardization option = off\n"
         "Stocking-Lord starting value for slope (A) =   1.00000\n"
         "Stocking-Lord starting value for intercept (B) =   0.00000\n\n",
         "Stocking-Lord Method:    2.00000         0.50000\n"},
        // Haebara alone; option 5 is reported as symmetric and 2 as on.
        {1, 5, 2, 7, 0, 0,
         "Haebara symmetric option = symmetric\n"
         "Haebara function standardization option = on\n"
         "Haebara starting value for slope (A) =   1.00000\n"
         "Haebara starting value for intercept (B) =   0.00000\n\n",
         "Haebara Method:          2.00000         0.50000\n"},
        {1, 0, 0, 0, 0, 0,
         "Haebara symmetric option = old_scale\n"
         "Haebara function standardization option = off\n"
         "Haebara starting value for slope (A) =   1.00000\n"
         "Haebara starting value for intercept (B) =   0.00000\n\n",
         "Haebara Method:          2.00000         0.50000\n"},
    };
    for (const Case& c : cases) {
        LinkRun r;
        r.ha = c.ha, r.ha_sym = c.ha_sym, r.ha_std = c.ha_std;
        r.sl = c.sl, r.sl_sym = c.sl_sym, r.sl_std = c.sl_std;
        EXPECT_EQ(link(r), kHeading + kDistLines + c.options + kTableHead + c.methods + kSep);
    }
}

TEST(IrtLinkReport, StandardizationReportedOnIsRunOn)
{
    // ha_std = 2 is reported "on"; the estimate is the standardized one.
    TempDir dir;
    using namespace irt_fixtures;
    // The perturbed fixture forms are needed here. With kX and kY the minimum is at A = 2, B = 0.5
    // whether or not the functions are standardized, so the two settings could not be told apart.
    write_file("x.par", kNewItems);
    write_file("y.par", kOldItems);
    write_file("xy.common", kCommon);
    write_file("x.theta", kNewTheta);
    write_file("y.theta", kOldTheta);
    Linking L(kNewItems, kOldItems, kCommon);
    double A_on, B_on, A_off, B_off;
    // The direct calls must use the symmetric option and starting values that LinkRun passes by
    // default (2, 1.0 and 0.0), otherwise the rows would differ for another reason than
    // standardization.
    sl::link_haebara(&L.st, L.pairs.data(), 2, 1, 1.0, 0.0, &A_on, &B_on);
    sl::link_haebara(&L.st, L.pairs.data(), 2, 0, 1.0, 0.0, &A_off, &B_off);
    char on[80], off[80];
    // Rebuilds the row as the report prints it. By the reference solutions in linking_test.cpp, A
    // is about 1.141578 with standardization and 1.141618 without, so the rows show 1.14158 and
    // 1.14162.
    std::snprintf(on, sizeof on, "Haebara Method:       %10.5f      %10.5f\n", A_on, B_on);
    std::snprintf(off, sizeof off, "Haebara Method:       %10.5f      %10.5f\n", A_off, B_off);
    ASSERT_STRNE(on, off);  // the two settings differ at the fifth decimal
    LinkRun r;
    r.ha = 1;
    r.ha_std = 2;
    const std::string report = link(r);
    EXPECT_NE(report.find("Haebara function standardization option = on\n"), std::string::npos);
    EXPECT_NE(report.find(on), std::string::npos);
}

TEST(IrtLinkReport, CriteriaDoNotOutliveTheWrapper)
{
    // The wrapper releases the common items it linked with; the criteria
    // must not go on reading them.
    TempDir dir;
    write_inputs();
    LinkRun r;
    // A characteristic-curve method has to run, since it is the driver that gives the criteria
    // their inputs. With the moment methods alone the check below would prove nothing about
    // releasing them.
    r.sl = 1;
    (void)link(r);
    // The criteria count from 1: x[1] is the slope and x[2] the intercept, and x[0] is a filler.
    const double x[3] = {0.0, 1.0, 0.0};
    EXPECT_FATAL(sl::sl_criterion(x), literal("sl_criterion() has no inputs"));
}

TEST(IrtLinkReport, InputFilesCopiedIntoTheReport)
{
    TempDir dir;
    write_inputs();
    LinkRun r;
    r.print_files = 1;
    // The copies are framed by a rule of their own, not by kSep. Each input text ends with a line
    // end, so the lower rule starts on a new line.
    const std::string rule(40, '-');
    auto copy = [&](const char* name, const char* text) {
        return std::string("\n\nContents of ") + name + "\n\n" + rule + "\n" + text + rule + "\n";
    };
    // The blank line that ends the list of files comes before the copy of y.theta, not after it,
    // which is why kDistLines cannot be reused here.
    const std::string expected =
        "\n\nWrapper test\n\nIRT Scale Transformation\n\nInput files:\n\n"
        "   x.par (item parameters for new form X)\n" +
        copy("x.par", kX) + "   y.par (item parameters for new form Y)\n" + copy("y.par", kY) +
        "   xy.common (pairs of ID's for common items)\n" + copy("xy.common", kXY) +
        "   x.theta (ability distribution for new form X)\n" + copy("x.theta", kXTheta) +
        "   y.theta (ability distribution for old form Y)\n\n" + copy("y.theta", kYTheta) +
        kTableHead + kSep;
    EXPECT_EQ(link(r), expected);
}

// The new group's file is present and only the old group's is missing, yet the new distribution is
// neither listed nor transformed: the wrapper treats the two files as a pair.
TEST(IrtLinkReport, WithoutAbilityFilesOnlyTheItemFileIsWritten)
{
    TempDir dir;
    write_inputs();
    LinkRun r;
    r.dist_old = "NULL";
    r.st = "MS";
    const std::string report = link(r);
    EXPECT_EQ(report, kHeading + kTableHead + kSep +
                          "\nTransformed Item Paramter Estimates for New Form\nBased on "
                          "Mean/Sigma Method\nResults stored in file named: x.par.ST\n\n" +
                          kXSTEcho + kSep);
    EXPECT_EQ(read_file("x.par.ST"), kXST);
    EXPECT_FALSE(exists("x.theta.ST"));
}

// The Haebara estimate is used on purpose, so the files carry the small error of a minimiser and
// the comparison needs tolerances.
TEST(IrtLinkReport, TransformedFilesReadBack)
{
    TempDir dir;
    write_inputs();
    LinkRun r;
    r.ha = 1;
    r.st = "HA";
    (void)link(r);
    sl::IRT_FORMS st;
    std::FILE* f = std::fopen("x.par.ST", "r");
    ASSERT_NE(f, nullptr);
    auto items = sl::ItemInfoRead(f, "new", &st, "x.par.ST");
    std::fclose(f);
    f = std::fopen("y.par", "r");
    auto old = sl::ItemInfoRead(f, "old", &st, "y.par");
    std::fclose(f);
    // Must hold before the loop, which indexes items from 1. Item 5 is left out of the loop
    // because its old counterpart is a different item.
    ASSERT_EQ(st.n_new_items, 5);
    // The transformed new form is the old form again, to the five decimals
    // written and the minimiser's tolerance.
    for (int i = 1; i <= 4; i++) {
        EXPECT_EQ(items[i].model, old[i].model);
        EXPECT_EQ(items[i].ncat, old[i].ncat);
        EXPECT_EQ(items[i].D, old[i].D);
        // Starts at 0 because b[0] holds the location of a PC item. The tolerance of 1e-5 leaves
        // room for rounding to five decimals, up to 5e-6, plus the error of the estimate.
        for (int k = 0; k <= items[i].ncat; k++) {
            EXPECT_NEAR(items[i].a[k], old[i].a[k], 1e-5) << i << " " << k;
            EXPECT_NEAR(items[i].b[k], old[i].b[k], 1e-5) << i << " " << k;
            EXPECT_NEAR(items[i].c[k], old[i].c[k], 1e-5) << i << " " << k;
            EXPECT_NEAR(items[i].d[k], old[i].d[k], 1e-5) << i << " " << k;
        }
    }
    EXPECT_EQ(items[4].D, 1.0);  // NR given D = 1.7 on the new form
    f = std::fopen("x.theta.ST", "r");
    sl::ThetaInfoRead(f, "new", &st, "x.theta.ST");
    std::fclose(f);
    ASSERT_EQ(st.n_new_theta, 3);
    // The first point, 2 * -1 + 0.5, depends on the estimated A and B and needs a tolerance. The
    // weight is not transformed and 0.5 is written without loss, so it can be compared exactly.
    EXPECT_NEAR(st.new_theta[1], -1.5, 1e-5);
    EXPECT_EQ(st.new_weight[2], 0.5);
}

// ---------------------------------------------------------------------------
// write_st_files
// ---------------------------------------------------------------------------

namespace {

// Calls the writer directly with a chosen A and B, so a layout can be checked without a second
// form or an estimate. The null distribution name leaves the item file as the only output. Needs a
// TempDir, as items.ST is written to the current directory.
std::string st_file(const std::string& items_text, double A, double B)
{
    sl::IRT_FORMS st;
    auto items = irt_fixtures::read_items(items_text, "new", &st);
    sl::write_st_files("items.ST", nullptr, A, B, items.data(), &st);
    return read_file("items.ST");
}

// The expected text of parameters from..to when parameter j is 0.1 j on the input: each becomes
// scale * 0.1 j + shift in ten columns. For example values(2, 10, 1.25, -0.5) starts with 1.25 *
// 0.2 - 0.5 = -0.25. Line ends are left to the caller.
std::string values(int from, int to, double scale, double shift)
{
    std::string out;
    char buf[32];
    for (int j = from; j <= to; j++) {
        std::snprintf(buf, sizeof buf, " %9.5f", scale * (0.1 * j) + shift);
        out += buf;
    }
    return out;
}

}  // namespace

TEST(WriteStFiles, LayoutOfEachModel)
{
    TempDir dir;
    // The worked L3 item: a / A = 1.2 / 1.1, A b + B = -0.45, c = 0.2.
    EXPECT_EQ(st_file("1\n7 l3 2 0 1 1.7\n1.2 -0.5 0.2\n", 1.1, 0.1),
              "1\n  7  L3 2 0 1 1.7\n   1.09091  -0.45000   0.20000\n");
    // L3 is always written as 2 categories scored 0 and 1.
    EXPECT_EQ(st_file("1\n7 L3 2 1 2 1.0\n1 0 0\n", 1, 0),
              "1\n  7  L3 2 0 1 1\n   1.00000   0.00000   0.00000\n");

    // GR with 12 categories: a and b[2..10], then b[11], b[12] (b[j] = 0.1 j).
    std::string gr = "1\n301 GR 12";
    for (int k = 0; k < 12; k++) gr += " " + std::to_string(k);
    gr += " 1.7\n0.9";
    // Category 1 of a GR item has no b, so 12 categories take eleven values, b[2] to b[12].
    for (int j = 2; j <= 12; j++) gr += " " + std::to_string(0.1 * j);
    gr += "\n";
    // The slope is 0.9 / 1.25 = 0.72. With nine b values it fills the first line with ten numbers,
    // and the remaining two go on the next.
    EXPECT_EQ(st_file(gr, 1.25, -0.5), "1\n301  GR 12 0 1 2 3 4 5 6 7 8 9 10 11 1.7\n   0.72000" +
                                           values(2, 10, 1.25, -0.5) + "\n" +
                                           values(11, 12, 1.25, -0.5) + "\n");

    // PC with 12 categories (d[j] = 0.1 j): a, A location + B, d[1..8]; then
    // d[9..12].
    std::string pc = "1\n302 PC 12";
    for (int k = 0; k < 12; k++) pc += " " + std::to_string(k);
    pc += " 1.7\n0.9 0.4";
    for (int j = 1; j <= 12; j++) pc += " " + std::to_string(0.1 * j);
    pc += "\n";
    // The location is 1.25 * 0.4 - 0.5 = 0. The d values are multiplied by A but not shifted by B,
    // hence the shift of 0; a, the location and eight d values again make ten numbers on the line.
    EXPECT_EQ(st_file(pc, 1.25, -0.5),
              "1\n302  PC 12 0 1 2 3 4 5 6 7 8 9 10 11 1.7\n   0.72000   0.00000" +
                  values(1, 8, 1.25, 0) + "\n" + values(9, 12, 1.25, 0) + "\n");

    // NR with 12 categories and D = 1.7 in the input: " 1.0"; slopes 1..10,
    // then 11, 12; intercepts on a new line, 1..10, then 11, 12. With
    // slopes a_j = 0.1 j and intercepts 0.1 j, A = 2 and B = 0.4 give
    // a / A = 0.05 j and c - (B / A) a = 0.08 j.
    std::string nr = "1\n303 NR 12";
    for (int k = 0; k < 12; k++) nr += " " + std::to_string(k);
    nr += " 1.7\n";
    for (int j = 1; j <= 12; j++) nr += " " + std::to_string(0.1 * j);
    // The second run of the same twelve numbers is read as the intercepts, which follow all the
    // slopes.
    for (int j = 1; j <= 12; j++) nr += " " + std::to_string(0.1 * j);
    nr += "\n";
    EXPECT_EQ(st_file(nr, 2.0, 0.4), "1\n303  NR 12 0 1 2 3 4 5 6 7 8 9 10 11 1.0\n" +
                                         values(1, 10, 0.5, 0) + "\n" + values(11, 12, 0.5, 0) +
                                         "\n" + values(1, 10, 0.8, 0) + "\n" +
                                         values(11, 12, 0.8, 0) + "\n");
}

TEST(WriteStFiles, LongAndOddEchoes)
{
    // A GR item with 400 categories writes a first line of more than 998
    // characters; three physical lines after the count leave the last one
    // without a partner. The echo shows every line whole.
    TempDir dir;
    std::string gr = "1\n9 GR 400";
    // The scores alone take 10 * 2 + 90 * 3 + 300 * 4 = 1490 characters with their spaces, well
    // past the 998 that the test needs.
    for (int k = 0; k < 400; k++) gr += " " + std::to_string(k);
    gr += " 1.7\n1.0";
    // The b values rise steadily from -1.98 to 2.00.
    for (int j = 2; j <= 400; j++) gr += " " + std::to_string(-2.0 + 0.01 * j);
    gr += "\n";
    write_file("x.par", gr);
    // Puts the same text together again, so both forms are identical. Mean/mean then gives A = 1
    // and B = 0, and the ability points expected at the end are those of kXTheta unchanged.
    write_file("y.par", "1\n9 GR 400" + gr.substr(std::string("1\n9 GR 400").size()));
    write_file("xy.common", "1\n9 9\n");
    write_file("x.theta", kXTheta);
    write_file("y.theta", kYTheta);
    LinkRun r;
    r.st = "MM";
    const std::string report = link(r);
    const std::string st = read_file("x.par.ST");
    std::vector<std::string> lines;
    std::size_t pos = 0;
    // Splits the written file into lines without their line ends. It relies on the last line being
    // terminated too, since pos moves just past the line end that was found.
    while (pos < st.size()) {
        const std::size_t end = st.find('\n', pos);
        lines.push_back(st.substr(pos, end - pos));
        pos = end + 1;
    }
    ASSERT_GE(lines.size(), 4u);
    ASSERT_GT(lines[1].size(), 998u);
    std::string echo;
    for (std::size_t i = 1; i + 1 < lines.size(); i += 2)
        echo += lines[i] + "\t" + lines[i + 1] + "\n";
    // An even total means an odd number of lines after the count, so the last one stands alone
    // with no tab.
    if (lines.size() % 2 == 0) echo += lines.back() + "\n";
    // Including kSep in the search text proves that the echo ends there and was not cut short or
    // continued.
    EXPECT_NE(report.find("Results stored in file named: x.par.ST\n\n" + echo + kSep),
              std::string::npos);
    // The distribution echo of three points: two lines, then the third.
    EXPECT_NE(report.find("Results stored in file named: x.theta.ST\n\n"
                          "-1.000000E+00   2.500000E-01\n0.000000E+00   5.000000E-01\n"
                          "1.000000E+00   2.500000E-01\n" +
                          kSep),
              std::string::npos);
}

// ---------------------------------------------------------------------------
// Endings
// ---------------------------------------------------------------------------

TEST(IrtLinkEndings, InputFilesThatCannotBeOpened)
{
    TempDir dir;
    write_inputs();
    struct Case {
        LinkRun run;
        const char* message;
    };
    // Each run differs from a working one in a single name, so the message can only come from that
    // file. Neither characteristic-curve method is switched on, which shows that a named ability
    // file must open even when no method needs it.
    LinkRun new_items, old_items, common, dist_new, dist_old;
    new_items.item_new = "missing";
    old_items.item_old = "missing";
    common.common = "missing";
    dist_new.dist_new = "missing";
    dist_old.dist_old = "missing";
    const Case cases[] = {
        {new_items, "can't open file for new form items \n"},
        {old_items, "can't open file for old form items \n"},
        {common, "can't open file for common items\n"},
        {dist_new, "can't open file for new form ability distribution \n"},
        {dist_old, "can't open file for old form ability distribution \n"},
    };
    for (const Case& c : cases) EXPECT_FATAL(link(c.run), literal(c.message));
}

TEST(IrtLinkEndings, CharacteristicCurveMethodsNeedBothAbilityFiles)
{
    TempDir dir;
    write_inputs();
    // Each run lacks a different ability file, so together they show that one missing file of
    // either kind is enough.
    LinkRun ha, sl_run;
    ha.ha = 1;
    ha.dist_old = "NULL";
    sl_run.sl = 1;
    sl_run.dist_new = "NULL";
    // link_into() is used with a report name for each run, because link() would end before
    // returning the text and the partial report is read afterwards.
    EXPECT_FATAL(link_into("ha.out", ha),
                 literal("Haebara results cannot be computed because at least\none of the "
                         "ability distribution files is not present"));
    // The report stops after the mean/mean line.
    EXPECT_EQ(read_file("ha.out"), kHeading +
                                       "Haebara symmetric option = symmetric\n"
                                       "Haebara function standardization option = on\n"
                                       "Haebara starting value for slope (A) =   1.00000\n"
                                       "Haebara starting value for intercept (B) =   0.00000\n\n" +
                                       kTableHead);
    EXPECT_FATAL(link_into("sl.out", sl_run),
                 literal("Stocking-Lord results cannot be computed because at least\none of the "
                         "ability distribution files is not present"));
}

TEST(IrtLinkEndings, TransformationMethodsThatCannotBeUsed)
{
    TempDir dir;
    write_inputs();
    LinkRun bad, ha_not_run, sl_not_run;
    // The codes are case-sensitive: "MS" is accepted elsewhere in these tests, "ms" is not.
    bad.st = "ms";
    ha_not_run.st = "HA";
    // Running the other characteristic-curve method does not help: the method named by st must
    // itself have been run.
    ha_not_run.sl = 1;
    sl_not_run.st = "SL";
    sl_not_run.ha = 1;
    EXPECT_FATAL(link(bad), "invalid scale transformation method");
    EXPECT_FATAL(link(ha_not_run),
                 literal("The new form cannot be transformed by the Haebara method: it was not "
                         "run (ha is not 1)"));
    EXPECT_FATAL(link(sl_not_run),
                 literal("The new form cannot be transformed by the Stocking-Lord method: it "
                         "was not run (sl is not 1)"));
}

TEST(IrtLinkEndings, OutputFilesThatCannotBeOpened)
{
    TempDir dir;
    write_inputs();
    LinkRun r;
    r.st = "MS";
    // A directory under the output name makes opening it for writing fail whatever the user's
    // permissions.
    ASSERT_EQ(mkdir("x.theta.ST", 0755), 0);
    EXPECT_FATAL(link(r), literal("can't open output file for the transformed distribution for "
                                  "the new group\n"));
    // The regular file has to go first, as mkdir fails when the name is taken. The directory
    // x.theta.ST is still in place for the second run, so the message expected there also shows
    // that the item file is opened before the distribution file.
    std::remove("x.par.ST");  // written before the distribution failed
    ASSERT_EQ(mkdir("x.par.ST", 0755), 0);
    EXPECT_FATAL(link(r), literal("can't open output file for the transformed item parameters\n"));
}
