// The report layouts of equating with log-linear fits are pieces that the
// kernel and continuized log-linear reports call with their own title
// lines: written with the kernel reports' title lines and the continuized
// method table, they give the kernel reports exactly (expected texts written
// from the kernel reports' layout, not from the library's pieces).
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "smooth/support.hpp"
#include "support/test_support.hpp"

namespace sl = scorelink;
using sl::testing::capture;
using sl::testing::TempDir;
using sl::testing::write_file;

namespace {

// n must not be negative: the cast would turn -1 into a huge length and the string constructor
// would throw.
std::string repeat(char c, int n)
{
    return std::string(static_cast<std::size_t>(n), c);
}

// The equated raw-score table of the kernel reports for X scores 0, 1, 2:
// heading indented by (nmeth*12 - 18)/2 + 15 blanks, method numbers, labels,
// after_labels, the rows, the moments and the closing asterisks.
std::string table(char xid, const std::vector<std::string>& labels, const char* after_labels,
                  const std::vector<std::vector<double>>& eraw,
                  const std::vector<std::vector<double>>& mts, int closing)
{
    // The number of labels sets the number of methods; eraw and mts are indexed by method first
    // and need at least that many rows, with 3 scores and 4 moments in each.
    const int m = static_cast<int>(labels.size());
    // One method gives (12 - 18)/2 + 15 = 12 blanks, two give 18 and three give 24. The 15 blanks
    // that end this string stand above the score column, which is 15 characters wide in every line
    // below.
    std::string t = repeat(' ', (m * 12 - 18) / 2 + 15) + "Equated Raw Scores\n\n               ";
    char buf[64];
    for (int k = 0; k < m; k++) t += "   Method " + std::to_string(k) + ":";
    t += std::string("\nRaw Score (") + xid + ")  ";
    // Labels are passed already padded to 10 characters, so with these two blanks they fill the
    // same 12 columns as "   Method 0:" and the %12.5f values.
    for (const std::string& l : labels) t += "  " + l;
    // Each row begins with its own line break, so "\n" here leaves one blank line before the first
    // row and "\n\n" leaves two.
    t += after_labels;
    for (int i = 0; i < 3; i++) {
        std::snprintf(buf, sizeof buf, "\n %12.5f  ", static_cast<double>(i));
        t += buf;
        for (int k = 0; k < m; k++) {
            std::snprintf(buf, sizeof buf, "%12.5f", eraw[k][i]);
            t += buf;
        }
    }
    // Each heading is 15 characters after its line breaks, matching the score column, and the
    // order is that of the four columns of mts.
    const char* heads[4] = {"\n\n         Mean  ", "\n         S.D.  ", "\n         Skew  ",
                            "\n         Kurt  "};
    for (int j = 0; j < 4; j++) {
        t += heads[j];
        for (int k = 0; k < m; k++) {
            std::snprintf(buf, sizeof buf, "%12.5f", mts[k][j]);
            t += buf;
        }
    }
    // The text ends on the last asterisk with no line break, so a report that adds one fails the
    // comparison.
    return t + "\n\n" + repeat('*', closing);
}

// Replaces the results with chosen values, so that the tables are known.
void set_results(sl::RAWEQ_RESULTS* r, const std::vector<std::vector<double>>& eraw,
                 const std::vector<std::vector<double>>& mts)
{
    // Call this after the equating wrapper, which is handed the same record for its own results.
    // Both matrices are resized to one row per method, so their shape follows eraw and not the
    // method count in the wrapper's settings.
    const int m = static_cast<int>(eraw.size());
    r->eraw.assign(m, 3);
    r->mts.assign(m, 4);
    for (int k = 0; k < m; k++) {
        for (int i = 0; i < 3; i++) r->eraw[k][i] = eraw[k][i];
        for (int j = 0; j < 4; j++) r->mts[k][j] = mts[k][j];
    }
}

// Writes one "row column" line per person, so cells holds counts: a first row of {4, 2, 1} becomes
// four lines "0 0", two lines "0 1" and one line "0 2". The total of the cells is the number of
// persons that the report must show.
void write_pairs(const char* name, const int (&cells)[3][3])
{
    std::string lines;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            for (int k = 0; k < cells[i][j]; k++)
                lines += std::to_string(i) + " " + std::to_string(j) + "\n";
    write_file(name, lines);
}

// One row per method, scores across. These values and the moments below are multiples of 1/8, so
// they are exact in binary and print in five decimals without rounding.
const std::vector<std::vector<double>> kEraw = {
    {0.25, 1.25, 2.0}, {0.5, 1.0, 1.75}, {0.125, 1.5, 2.25}};
const std::vector<std::vector<double>> kMts = {
    {1.0, 0.5, -0.25, 2.5}, {1.125, 0.625, 0.0, 1.75}, {0.875, 0.75, 0.375, 3.0}};

}  // namespace

// Real fits and a real wrapper call fill inall with the file names and degrees that the report
// prints; only the numbers of the tables are then replaced. No replication number is set, and the
// expected text has no replication line.
TEST(KernelLayouts, RandomGroupsWithTheKernelTitleLine)
{
    TempDir dir;
    write_file("x.dat", "0 3\n1 5\n2 2\n");
    write_file("y.dat", "0 2\n1 5\n2 4\n");
    sl::USTATS x, y;
    sl::ReadFdGet_USTATS("x.dat", 1, 2, 0, 2, 1, 'X', &x);
    sl::ReadFdGet_USTATS("y.dat", 1, 2, 0, 2, 1, 'Y', &y);
    sl::ULL_FIT fx, fy;
    // The degree 2 of both fits is what the two "number of degrees of smoothing" lines must show.
    sl::Wrapper_Smooth_UniLL(&x, 2, 1, 0, 0, 1e-10, nullptr, &fx);
    sl::Wrapper_Smooth_UniLL(&y, 2, 1, 0, 0, 1e-10, nullptr, &fy);
    sl::INALL inall;
    sl::RAWEQ_RESULTS r;
    sl::Wrapper_RGLogLin('R', 'E', 'L', &x, &y, &fx, &fy, 0, &inall, &r);
    set_results(&r, {kEraw[0]}, {kMts[0]});

    const std::string expected =
        "\n\nKernel RG\n\n"
        "Kernel Equating with Random Groups Design\nand Polynomial Log-Linear Smoothing"
        "\n\nLog-Linear Smoothing for new form X: "
        "\n   number of degrees of smoothing =  2"
        "\nLog-Linear Smoothing for old form Y: "
        "\n   number of degrees of smoothing =  2"
        "\n\nInput file for new form X: x.dat\n"
        "Input file for old form Y: y.dat\n\n" +
        repeat('-', 30) + "\n\n" + table('X', {"   y-equiv"}, "\n\n", {kEraw[0]}, {kMts[0]}, 63);
    // This title ends without a line break because the expected text takes the blank line after it
    // from the layout itself; the single-group title below has to bring its own.
    EXPECT_EQ(capture([&](std::FILE* fp) {
                  sl::detail::print_rg_loglinear_report(
                      fp, "Kernel RG",
                      "Kernel Equating with Random Groups Design\n"
                      "and Polynomial Log-Linear Smoothing",
                      &inall, &r);
              }),
              expected);
}

TEST(KernelLayouts, SingleGroupReplicationWithTheKernelTitleLine)
{
    TempDir dir;
    // The cells add up to 27 persons on a 3 by 3 grid, which gives the 27 persons and 9 categories
    // in the expected text.
    write_pairs("xy.dat", {{4, 2, 1}, {3, 6, 2}, {1, 3, 5}});
    sl::BSTATS xy;
    sl::ReadRawGet_BSTATS("xy.dat", 1, 2, 0, 2, 1, 0, 2, 1, 'X', 'Y', &xy);
    // One cross-product with power 1 for each variable, printed as (X1,Y1).
    const int cpm[2] = {1, 1};
    sl::BLL_FIT fit;
    sl::Wrapper_Smooth_BivLL(&xy, 0, 2, 2, 1, cpm, 1, 0, 0, 1e-10, nullptr, &fit);
    sl::INALL inall;
    sl::RAWEQ_RESULTS r;
    sl::Wrapper_SGLogLin('S', 'E', 'L', &xy, &fit, 0, &inall, &r);
    // Set after the wrapper call, which works on the same record, so that the replication line
    // appears with the number 3.
    inall.bootrep = 3;
    set_results(&r, {kEraw[1]}, {kMts[1]});

    // The input file comes before the replication line in this design.
    const std::string expected =
        "\n\nKernel SG\n\n"
        "Input filename:  xy.dat\n\n"
        "Bootstrap relication 3\n\n"
        "kernel Equating with Single Group Design\nand Polynomial Log-Linear Smoothing\n\n"
        "Bivariate Log-Linear Smoothing using the Multinomial Model\n\n"
        "Number of score categories for X  = 3\n"
        "Number of score categories for Y  = 3\n"
        " Total number of score categories = 9\n\n"
        "Number of persons (i.e., total of frequencies) =      27\n\n"
        "Polynomial degree for X = 2\n"
        "Polynomial degree for Y = 2\n"
        "Number of cross-products = 1\n"
        "Cross-Product moments:   (X1,Y1) "
        "\n\n" +
        repeat('-', 30) + "\n\n" + table('X', {"   y-equiv"}, "\n\n", {kEraw[1]}, {kMts[1]}, 63);
    EXPECT_EQ(capture([&](std::FILE* fp) {
                  // The title carries its two closing line breaks, since the next piece starts
                  // directly with "Bivariate".
                  sl::detail::print_sg_loglinear_report(fp, "Kernel SG",
                                                        "kernel Equating with Single Group Design\n"
                                                        "and Polynomial Log-Linear Smoothing\n\n",
                                                        &inall, &r);
              }),
              expected);
}

// CINEG with the continuized method table: 'H' has FE in column 0 and
// chained equating in column 1 and no rule; 'A' three columns, a rule of 75
// dashes and 75 closing asterisks. Neither shows a Braun-Holland line.
TEST(KernelLayouts, CinegWithTheContinuizedMethodTable)
{
    TempDir dir;
    write_pairs("xv.dat", {{4, 2, 1}, {3, 6, 2}, {1, 3, 5}});
    // These cells add up to 24 persons against 27 in the other group. The expected weight is
    // therefore the share of population 1, 27 / (27 + 24) = 0.52941, although the wrapper is
    // called with -1.0.
    write_pairs("yv.dat", {{2, 2, 1}, {2, 5, 3}, {1, 2, 6}});
    sl::BSTATS xv, yv;
    sl::ReadRawGet_BSTATS("xv.dat", 1, 2, 0, 2, 1, 0, 2, 1, 'X', 'V', &xv);
    sl::ReadRawGet_BSTATS("yv.dat", 1, 2, 0, 2, 1, 0, 2, 1, 'Y', 'V', &yv);
    const int cpm[2] = {1, 1};
    sl::BLL_FIT fx, fy;
    sl::Wrapper_Smooth_BivLL(&xv, 0, 2, 2, 1, cpm, 1, 0, 0, 1e-10, nullptr, &fx);
    // The second fit differs on purpose from the first: degree 1 for V and no cross-products,
    // hence the null list. The expected text then has no moments line for Y, so both forms of that
    // block are compared.
    sl::Wrapper_Smooth_BivLL(&yv, 0, 2, 1, 0, nullptr, 1, 0, 0, 1e-10, nullptr, &fy);

    // Shared by both methods; only the rule, the labels and the closing width vary between the
    // cases.
    const std::string heading =
        "Kernel Equating with CINEG Design (External Anchor; w1 = 0.52941)\n"
        "and Polynomial Log-Linear Smoothing\n\n"
        "Input file for XV and pop 1: xv.dat\n"
        "Input file for YV and pop 2: yv.dat\n\n"
        "NOTE: In this output:\n"
        "(1) variables for new form and pop 1 are identified as\n"
        "    X and V, where X does not include V;\n"
        "(2) variables for old form and pop 2 are identified as\n"
        "    Y and V, where Y does not include V.\n\n"
        "Number of persons for X =      27\n\n"
        "Number of score categories for X = 3\n"
        "Number of score categories for V = 3\n"
        "Polynomial degree for  X = 2\n"
        "Polynomial degree for V = 2\n"
        "Number of cross-products  XV = 1\n"
        "  Cross-Product moments:   ( X1,V1) "
        "\n\nNumber of persons for Y =      24\n\n"
        "Number of score categories for Y = 3\n"
        "Number of score categories for V = 3\n"
        "Polynomial degree for  Y = 2\n"
        "Polynomial degree for V = 1\n"
        "Number of cross-products  YV = 0\n";
    // The labels are written out here and not taken from the method table, so a wrong name or
    // order in that table makes the comparison fail. The width serves for the asterisks and, where
    // rule is set, for the dashes.
    const struct {
        char method;
        std::vector<std::string> labels;
        int width;
        bool rule;
    } cases[] = {
        {'H', {"        FE", "  ChainedE"}, 63, false},
        {'A', {"        FE", "       MFE", "  ChainedE"}, 75, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        sl::INALL inall;
        sl::RAWEQ_RESULTS r;
        sl::Wrapper_CGLogLin('C', c.method, 'L', -1.0, 0, 0.6, 0.7, &xv, &yv, &fx, &fy, 0, &inall,
                             &r);
        // The settings a kernel wrapper writes for the code.
        const sl::detail::CinegMethod* m =
            sl::detail::find_cineg_method(sl::detail::CinegFamily::continuized, c.method);
        // Stops the test before m is dereferenced if the table has no entry for the code.
        ASSERT_NE(m, nullptr);
        // The names, the count and the replication number are overwritten after the wrapper call,
        // so the report sees the continuized table's settings in place of those the wrapper
        // stored.
        sl::detail::set_method_names(inall.names, 5, m->labels, m->nmeth);
        inall.nmeth = m->nmeth;
        inall.bootrep = 2;
        // 'H' takes the first two rows of the chosen values and 'A' all three. The count must not
        // exceed 3, the rows available, and must equal the number of labels, because table reads
        // one row per label.
        const int n = m->nmeth;
        const std::vector<std::vector<double>> eraw(kEraw.begin(), kEraw.begin() + n);
        const std::vector<std::vector<double>> mts(kMts.begin(), kMts.begin() + n);
        set_results(&r, eraw, mts);

        // Here the replication line comes before the title and the input files. Without a rule,
        // the empty string still leaves the two line breaks that precede the table.
        const std::string expected = "\n\nKernel CG\n\nBootstrap relication 2\n\n" + heading +
                                     (c.rule ? repeat('-', c.width) : std::string()) + "\n\n" +
                                     table('X', c.labels, "\n", eraw, mts, c.width);
        // The title is a format string: the report fills in External and the weight, which %7.5f
        // prints as 0.52941. The family passed is the one used for the lookup above, so names and
        // layout come from the same table.
        EXPECT_EQ(capture([&](std::FILE* fp) {
                      sl::detail::print_cineg_loglinear_report(
                          fp, "Kernel CG",
                          "Kernel Equating with CINEG Design (%s Anchor; w1 = %7.5f)\n"
                          "and Polynomial Log-Linear Smoothing\n\n",
                          sl::detail::CinegFamily::continuized, &inall, &r);
                  }),
                  expected);
    }
}
