// Headings of the reports of equating with presmoothed distributions, to
// the character; each ends with the shared equated raw-score table.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scorelink/scorelink.hpp"
#include "support/test_support.hpp"

namespace sl = scorelink;
using sl::testing::capture;
using sl::testing::TempDir;

namespace {

// Renders the expected tail of a report with the library's own table printer, given the same
// settings and results as the report under test. A comparison therefore pins the heading and the
// arguments the report passes on (form letter, single flag, width), while the equated scores
// appear on both sides and are not checked here.
std::string table(const sl::INALL& inall, const sl::RAWEQ_RESULTS& r, char xid, bool single,
                  int width)
{
    return capture([&](std::FILE* fp) { sl::print_equated_raw_table(fp, &inall, &r, xid, single, width); });
}

// Expands a frequency table into one "row column" line per person, because the raw reader counts
// persons itself. Row {5, 3, 1} at i = 0 gives five lines "0 0", three "0 1" and one "0 2"; a zero
// cell writes nothing.
void write_table(const char* name, const std::vector<std::vector<int>>& t)
{
    std::FILE* f = std::fopen(name, "w");
    for (size_t i = 0; i < t.size(); i++)
        for (size_t j = 0; j < t[i].size(); j++)
            for (int k = 0; k < t[i][j]; k++) std::fprintf(f, "%zu %zu\n", i, j);
    std::fclose(f);
}

}  // namespace

TEST(PresmoothedReports, RandomGroups)
{
    TempDir dir;
    // Each line is a score followed by its frequency, so x has 3 + 5 + 4 + 2 = 14 persons and y
    // has 16.
    sl::testing::write_file("x.dat", "0 3\n1 5\n2 4\n3 2\n");
    sl::testing::write_file("y.dat", "0 2\n1 6\n2 5\n3 3\n");
    sl::USTATS x, y;
    // The form letters are P and Q rather than X and Y so that the headings tell fixed text from
    // the letter stored with the data: the beta-binomial report says x and y regardless, the
    // log-linear one says P and Q.
    sl::ReadFdGet_USTATS("x.dat", 1, 2, 0, 3, 1, 'P', &x);
    sl::ReadFdGet_USTATS("y.dat", 1, 2, 0, 3, 1, 'Q', &y);

    sl::BB_FIT bx, by;
    // Both fits are made with 0.0, and only y's value is changed afterwards, so one report shows
    // both wordings of the error model.
    sl::Wrapper_Smooth_BetaBin(&x, 2, 0.0, &bx);
    sl::Wrapper_Smooth_BetaBin(&y, 2, 0.0, &by);
    by.lordk = 0.5;  // shown as compound error
    sl::INALL inall;
    sl::RAWEQ_RESULTS r;
    sl::Wrapper_RGBetaBin('R', 'E', 'B', &x, &y, &bx, &by, 0, &inall, &r);
    // The form without compound error has two spaces before "binomial", where the other has the
    // word "compound". The table takes a lower-case 'x', not the data's letter P.
    EXPECT_EQ(capture([&](std::FILE* fp) { sl::Print_RGBetaBin(fp, "BB", &inall, &r); }),
              "\n\nBB\n\nEquipercentile Equating with Random Groups Design:"
              "\n\nBeta-Binomial Smoothing for x (new form): "
              "\n   2-parameter beta with  binomial error model"
              "\nBeta-Binomial Smoothing for y (old form): "
              "\n   2-parameter beta with compound binomial error model"
              "\n\nInput file for x: x.dat\nInput file for y: y.dat\n\n" +
                  std::string(30, '-') + "\n\n" + table(inall, r, 'x', false, 63));

    sl::ULL_FIT ux, uy;
    // The degrees differ, 2 for x and 3 for y, so a heading that took both from one fit would
    // fail.
    sl::Wrapper_Smooth_UniLL(&x, 2, 1, 0, 0, 1e-9, nullptr, &ux);
    sl::Wrapper_Smooth_UniLL(&y, 3, 1, 0, 0, 1e-9, nullptr, &uy);
    sl::INALL in2;
    sl::RAWEQ_RESULTS r2;
    // Replication 0 has to come first: it records the forms, fits and codes in in2, which the
    // report reads. The call with 3 then supplies the number for the bootstrap line, a line that
    // the reports made after replication 0 do not have.
    sl::Wrapper_RGLogLin('R', 'E', 'L', &x, &y, &ux, &uy, 0, &in2, &r2);
    sl::Wrapper_RGLogLin('R', 'E', 'L', &x, &y, &ux, &uy, 3, &in2, &r2);
    EXPECT_EQ(capture([&](std::FILE* fp) { sl::Print_RGLogLin(fp, "LL", &in2, &r2); }),
              "\n\nLL\n\nBootstrap relication 3\n\n"
              "Equipercentile Equating with Random Groups Design\n"
              "and Polynomial Log-Linear Smoothing"
              "\n\nLog-Linear Smoothing for new form P: "
              "\n   number of degrees of smoothing =  2"
              "\nLog-Linear Smoothing for old form Q: "
              "\n   number of degrees of smoothing =  3"
              "\n\nInput file for new form P: x.dat\nInput file for old form Q: y.dat\n\n" +
                  std::string(30, '-') + "\n\n" + table(in2, r2, 'P', false, 63));
}

TEST(PresmoothedReports, SingleGroup)
{
    TempDir dir;
    // Rows are X and columns are Y. The rows sum to 9, 19 and 14, which gives the 42 persons in
    // the heading.
    write_table("xy.dat", {{5, 3, 1}, {4, 9, 6}, {1, 5, 8}});
    sl::BSTATS xy;
    sl::ReadRawGet_BSTATS("xy.dat", 1, 2, 0, 2, 1, 0, 2, 1, 'X', 'Y', &xy);
    // Cross products are stored flat as pairs of powers: {1, 1, 2, 1} means (1,1) and (2,1),
    // printed as (X1,Y1) and (X2,Y1). The count passed with the array is the number of pairs, 2,
    // not the number of integers.
    const int cpm[4] = {1, 1, 2, 1};
    sl::BLL_FIT fit;
    sl::Wrapper_Smooth_BivLL(&xy, 0, 2, 2, 2, cpm, 1, 0, 0, 1e-9, nullptr, &fit);
    sl::INALL inall;
    sl::RAWEQ_RESULTS r;
    sl::Wrapper_SGLogLin('S', 'E', 'L', &xy, &fit, 0, &inall, &r);
    EXPECT_EQ(capture([&](std::FILE* fp) { sl::Print_SGLogLin(fp, "SG", &inall, &r); }),
              "\n\nSG\n\nInput filename:  xy.dat\n\n"
              "Equipercentile Equating with Single Group Design\n"
              "and Polynomial Log-Linear Smoothing\n\n"
              "Bivariate Log-Linear Smoothing using the Multinomial Model\n\n"
              "Number of score categories for X  = 3\n"
              "Number of score categories for Y  = 3\n"
              " Total number of score categories = 9\n\n"
              "Number of persons (i.e., total of frequencies) =      42\n\n"
              "Polynomial degree for X = 2\n"
              "Polynomial degree for Y = 2\n"
              "Number of cross-products = 2\n"
              "Cross-Product moments:   (X1,Y1),  (X2,Y1) \n\n" +
                  std::string(30, '-') + "\n\n" + table(inall, r, 'X', false, 63));
}

TEST(PresmoothedReports, Cineg)
{
    TempDir dir;
    // V is part of X, so a cell can be filled only when x - v lies in 0..2. That is why x = 0 has
    // nobody with v = 1 and x = 3 has nobody with v = 0. The cells sum to 33 here and to 34 for Y,
    // as the heading states.
    write_table("xv.dat", {{5, 0}, {7, 3}, {4, 8}, {0, 6}});
    write_table("yv.dat", {{2, 0}, {6, 4}, {5, 9}, {0, 8}});
    sl::BSTATS xv, yv;
    sl::ReadRawGet_BSTATS("xv.dat", 1, 2, 0, 3, 1, 0, 1, 1, 'X', 'V', &xv);
    sl::ReadRawGet_BSTATS("yv.dat", 1, 2, 0, 3, 1, 0, 1, 1, 'Y', 'W', &yv);
    const int cpm[2] = {1, 1};
    sl::BLL_FIT fx, fy;
    // With an internal anchor the first degree applies to the non-common score X' = X - V, which
    // is how the heading labels it.
    sl::Wrapper_Smooth_BivLL(&xv, 1, 2, 1, 1, cpm, 1, 0, 0, 1e-9, nullptr, &fx);
    // Y is fitted without cross products, so a null array goes with the count 0. The heading then
    // stops after that count, with no line of moments as X has.
    sl::Wrapper_Smooth_BivLL(&yv, 1, 1, 1, 0, nullptr, 1, 0, 0, 1e-9, nullptr, &fy);

    sl::INALL inall;
    sl::RAWEQ_RESULTS r;
    sl::Wrapper_CGLogLin('C', 'A', 'L', 0.5, 1, 0.6, 0.7, &xv, &yv, &fx, &fy, 0, &inall, &r);
    // The Braun-Holland lines are formatted from the results themselves, index 0 for FE and index
    // 1 for MFE, so the test fixes their layout and place but not their values. The text takes
    // about 240 characters; snprintf would cut anything beyond the buffer, so enlarge it if the
    // lines grow.
    char bh[400];
    std::snprintf(bh, sizeof bh,
                  "\n\nBraun-Holland (BH) Under Frequency Estimation (FE):\n"
                  "    Intercept: b = %12.5f;     Slope: a = %12.5f\n\n"
                  "Braun-Holland (BH) Under Modified Frequency Estimation (MFE):\n"
                  "    Intercept: b = %12.5f;     Slope: a = %12.5f\n\n",
                  r.b[0], r.a[0], r.b[1], r.a[1]);
    // Shared by both reports below, which use the same data, fits and weights; they differ only in
    // what follows the count of Y'W cross products.
    const std::string head =
        "\n\nCG\n\nEquipercentile Equating with CINEG Design (Internal Anchor; w1 = 0.50000)\n"
        "and Polynomial Log-Linear Smoothing\n\n"
        "Input file for XV and pop 1: xv.dat\n"
        "Input file for YW and pop 2: yv.dat\n\n"
        "NOTE: In this output:\n"
        "(1) variables for new form and pop 1 are identified as\n"
        "    X, X', and V, where X = X' + V; i.e., X is the \n"
        "    total score, X' is the non-common-item score, and\n"
        "    V is the common-item score; and\n"
        "(2) variables for old form and pop 2 are identified as\n"
        "    Y, Y', and W, where Y = Y' + W; i.e., Y is the \n"
        "    total score, Y' is the non-common-item score, and\n"
        "    W is the common-item score.\n\n"
        "Number of persons for X =      33\n\n"
        "Number of score categories for X = 4\n"
        "Number of score categories for V = 2\n"
        "Polynomial degree for X' = 2\n"
        "Polynomial degree for V = 1\n"
        "Number of cross-products X'V = 1\n"
        "  Cross-Product moments:   (X'1,V1) "
        "\n\nNumber of persons for Y =      34\n\n"
        "Number of score categories for Y = 4\n"
        "Number of score categories for W = 2\n"
        "Polynomial degree for Y' = 1\n"
        "Polynomial degree for W = 1\n"
        "Number of cross-products Y'W = 0\n";
    // Method 'A' prints both Braun-Holland lines, then a rule and a table that are 75 wide. Method
    // 'H' below goes back to a width of 63.
    EXPECT_EQ(capture([&](std::FILE* fp) { sl::Print_CGLogLin(fp, "CG", &inall, &r); }),
              head + bh + std::string(75, '-') + "\n\n" + table(inall, r, 'X', true, 75));

    // Method 'H' runs Braun-Holland under FE but shows neither its line nor
    // the dashed rule.
    sl::INALL inh;
    sl::RAWEQ_RESULTS rh;
    sl::Wrapper_CGLogLin('C', 'H', 'L', 0.5, 1, 0.6, 0.7, &xv, &yv, &fx, &fy, 0, &inh, &rh);
    EXPECT_EQ(capture([&](std::FILE* fp) { sl::Print_CGLogLin(fp, "CG", &inh, &rh); }),
              head + "\n\n" + table(inh, rh, 'X', true, 63));
}
