// The wrappers and reports of the two continuized families (kernel and
// continuized log-linear equating), which share one flow and one report
// writer: every case runs through both families' public functions.
//
// The expected reports are composed here from the layouts of the reports
// (title lines, blocks, rules and the equated raw-score table), with the
// numbers the wrappers computed; the equivalents themselves are checked
// against independent models in tests/kernel/ and tests/cll/, and here
// against identities (identical distributions equate to themselves) and the
// equating routines each column comes from.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scorelink/boot.hpp"
#include "scorelink/cll.hpp"
#include "scorelink/kernel.hpp"
#include "scorelink/smooth.hpp"
#include "support/test_support.hpp"

namespace sl = scorelink;
using sl::testing::capture;
using sl::testing::TempDir;
using sl::testing::write_file;

namespace {

// ---------------------------------------------------------------------------
// The two families
// ---------------------------------------------------------------------------

using WrapperRG = void (*)(char, char, char, const sl::USTATS*, const sl::USTATS*,
                           const sl::ULL_FIT*, const sl::ULL_FIT*, int, sl::INALL*,
                           sl::RAWEQ_RESULTS*);
using WrapperSG = void (*)(char, char, char, const sl::BSTATS*, const sl::BLL_FIT*, int, sl::INALL*,
                           sl::RAWEQ_RESULTS*);
using WrapperCB = void (*)(char, char, char, double, double, const sl::BLL_FIT*, const sl::BLL_FIT*,
                           int, sl::INALL*, sl::RAWEQ_RESULTS*);
using WrapperCG = void (*)(char, char, char, double, int, double, double, const sl::BSTATS*,
                           const sl::BSTATS*, const sl::BLL_FIT*, const sl::BLL_FIT*, int,
                           sl::INALL*, sl::RAWEQ_RESULTS*);
using Printer = void (*)(std::FILE*, const char*, const sl::INALL*, const sl::RAWEQ_RESULTS*);

// Gives the kernel routine the signature the family table expects, so that a test can call either
// family's frequency-estimation equating through one pointer. The equivalents are written to eq,
// which needs one element for each score of X.
void kernel_fe(const sl::BLL_FIT* p, const sl::BLL_FIT* q, double w1, double* eq)
{
    sl::kernel_equate_pse(p, q, w1, eq);
}
// Chained equating uses no synthetic population, so unlike the function above it takes no weight.
void kernel_chained(const sl::BLL_FIT* p, const sl::BLL_FIT* q, double* eq)
{
    sl::kernel_equate_chained(p, q, eq);
}
// The continuized log-linear counterpart of kernel_fe, with the same argument order: the fit with
// X, the fit with Y, the weight and the output array.
void cll_fe(const sl::BLL_FIT* p, const sl::BLL_FIT* q, double w1, double* eq)
{
    sl::cll_equate_fe(p, q, w1, eq);
}
// Same signature as kernel_chained, so that the table can hold either one.
void cll_chained(const sl::BLL_FIT* p, const sl::BLL_FIT* q, double* eq)
{
    sl::cll_equate_chained(p, q, eq);
}

// All that differs between the two families. The tests loop over the table and reach wrappers,
// printers and expected texts through it, so a further family would need a row and no new tests.
// Rows are initialised by position.
struct Family {
    const char* name;  // in messages: "CINEG <name> equating"
    const char* stem;  // Wrapper_RG<stem>, ...
    WrapperRG rg;
    WrapperSG sg;
    WrapperCB cb;
    WrapperCG cg;
    Printer print_rg, print_sg, print_cg;
    // The title lines of the three reports.
    const char* rg_line;
    // The title lines are compared character for character, capital letters included. This one
    // ends with its own blank line, whereas the random-groups line does not and gets it from the
    // function that composes the report.
    const char* sg_line;
    // This is a format string, unlike the two lines above, and must keep exactly one %s and one
    // floating-point conversion in this order.
    const char* cg_line;  // with the anchor kind and w1
    // The equating routines of the CINEG columns.
    void (*fe)(const sl::BLL_FIT*, const sl::BLL_FIT*, double, double*);
    void (*chained)(const sl::BLL_FIT*, const sl::BLL_FIT*, double*);
    // How close identical distributions equate to themselves: the inverses
    // stop within 1e-6 (kernel) or 1e-5 (bivariate CLL) of the target
    // probability, and the densities of these fixtures exceed 0.02 at every
    // score, so the equivalents are within 5e-5 and 5e-4 of the scores.
    double identity_tol;
};

const Family kFamilies[] = {
    {"kernel", "Kernel", sl::Wrapper_RGKernel, sl::Wrapper_SGKernel, sl::Wrapper_CBKernel,
     sl::Wrapper_CGKernel, sl::Print_RGKernel, sl::Print_SGKernel, sl::Print_CGKernel,
     "Kernel Equating with Random Groups Design\nand Polynomial Log-Linear Smoothing",
     "kernel Equating with Single Group Design\nand Polynomial Log-Linear Smoothing\n\n",
     "Kernel Equating with CINEG Design (%s Anchor; w1 = %7.5f)\n"
     "and Polynomial Log-Linear Smoothing\n\n",
     kernel_fe, kernel_chained, 5e-5},
    {"continuized log-linear", "ContLL", sl::Wrapper_RGContLL, sl::Wrapper_SGContLL,
     sl::Wrapper_CBContLL, sl::Wrapper_CGContLL, sl::Print_RGContLL, sl::Print_SGContLL,
     sl::Print_CGContLL,
     "CLL Equating with Random Groups Design\nand Polynomial Log-Linear Smoothing",
     "CLL Equating with Single Group Design\nand Polynomial Log-Linear Smoothing\n\n",
     "CLL Equating with CINEG Design (%s Anchor; w1 = %7.5f)\n"
     "and Polynomial Log-Linear Smoothing\n\n",
     cll_fe, cll_chained, 5e-4},
};

// ---------------------------------------------------------------------------
// Data: small forms written to files in the test's temporary directory
// ---------------------------------------------------------------------------

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Text beyond 2047 characters is cut off silently by vsnprintf. Long reports are therefore built
// by joining strings, and only their short pieces go through this function.
std::string format(const char* fmt, ...)
{
    char buf[2048];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// The count must not be negative: the cast would turn -1 into a huge size and the string
// constructor would throw.
std::string repeat(char c, int n)
{
    return std::string(static_cast<std::size_t>(n), c);
}

// Writes one line of score and count for each score, the layout the frequency reader is told to
// expect in columns 1 and 2. Scores start at 0 and step by 1.
void write_frequencies(const char* name, const std::vector<int>& fd)
{
    std::string text;
    for (std::size_t i = 0; i < fd.size(); i++) text += format("%zu %d\n", i, fd[i]);
    write_file(name, text);
}

// One line "i j" per person of cell (i, j).
void write_pairs(const char* name, const std::vector<std::vector<int>>& cells)
{
    // A cell with a count of 3 becomes three identical lines, which the reader of raw pairs
    // tallies back into the same table. A cell with count 0 leaves no line.
    std::string text;
    for (std::size_t i = 0; i < cells.size(); i++)
        for (std::size_t j = 0; j < cells[i].size(); j++)
            for (int k = 0; k < cells[i][j]; k++) text += format("%zu %zu\n", i, j);
    write_file(name, text);
}

// A smooth table of nx x nv counts (at least 1 in each allowed cell); with
// band >= 0 only the cells with 0 <= i - j <= band are allowed (an internal
// anchor: X = U + V with U on 0..band).
std::vector<std::vector<int>> table(int nx, int nv, double mx, double mv, double sx, double sv,
                                    double rho, double scale, int band = -1)
{
    std::vector<std::vector<int>> t(nx, std::vector<int>(nv, 0));
    for (int i = 0; i < nx; i++)
        for (int j = 0; j < nv; j++) {
            // Cells outside the band keep the count 0 of the initial table. With band 3 and four
            // anchor scores, X = 2 allows V = 0, 1, 2, and X = 6 allows only V = 3.
            if (band >= 0 && !(i - j >= 0 && i - j <= band)) continue;
            const double zx = (i - mx) / sx, zv = (j - mv) / sv;
            // A bivariate normal shape, truncated to an integer and raised by 1 so that no allowed
            // cell is empty. For the xv.dat table, X = 3 and V = 1 give 30 * 0.851 = 25.5, hence a
            // count of 26.
            t[i][j] =
                1 + static_cast<int>(scale * std::exp(-(zx * zx - 2 * rho * zx * zv + zv * zv) /
                                                      (2 * (1 - rho * rho))));
        }
    return t;
}

// X 0..6 and V 0..3: external anchors (xv.dat, yv.dat), internal ones
// (xvi.dat, yvi.dat, X = U + V with U 0..3), a single group (xy.dat, X and Y
// 0..6, symmetric) and the random-groups forms (x.dat, y.dat).
void write_data()
{
    // The two external-anchor tables have different means, spreads and correlations, so results
    // for X and Y cannot be swapped unnoticed.
    write_pairs("xv.dat", table(7, 4, 3.0, 1.5, 1.8, 1.1, 0.6, 30));
    write_pairs("yv.dat", table(7, 4, 3.4, 1.8, 1.7, 1.0, 0.55, 26));
    write_pairs("xvi.dat", table(7, 4, 3.0, 1.4, 1.8, 1.1, 0.7, 30, 3));
    write_pairs("yvi.dat", table(7, 4, 3.3, 1.6, 1.7, 1.0, 0.7, 28, 3));
    // Both variables get the same mean, spread and number of scores, which makes cells (i, j) and
    // (j, i) equal.
    write_pairs("xy.dat", table(7, 7, 3.0, 3.0, 1.6, 1.6, 0.7, 20));
    write_frequencies("x.dat", {3, 8, 15, 22, 18, 10, 4});
    write_frequencies("y.dat", {2, 6, 12, 20, 21, 13, 6});
}

// Reads two univariate forms and smooths each one. The settings written by a wrapper refer to
// objects like these, so the instance has to outlive the INALL that was filled from it.
struct RandomGroups {
    sl::USTATS x, y;
    sl::ULL_FIT fx, fy;
    RandomGroups(const char* xfile, const char* yfile)
    {
        sl::ReadFdGet_USTATS(xfile, 1, 2, 0, 6, 1, 'X', &x);
        sl::ReadFdGet_USTATS(yfile, 1, 2, 0, 6, 1, 'Y', &y);
        // Smooths with polynomial degree 3, after the record has been read. The degree reappears
        // in the report as the number of degrees of smoothing.
        sl::Wrapper_Smooth_UniLL(&x, 3, 0, 0, 0, 1e-10, nullptr, &fx);
        sl::Wrapper_Smooth_UniLL(&y, 3, 0, 0, 0, 1e-10, nullptr, &fy);
    }
};

// A symmetric table: with one cross product (1, 1) the model is symmetric
// too and X and Y have the same fitted distribution; the cross products
// (1, 1) and (2, 1) make the fit asymmetric.
struct SingleGroup {
    sl::BSTATS xy;
    sl::BLL_FIT fit;
    // The default of one cross product serves the identity tests, which need equal fitted
    // distributions. The report test asks for two.
    explicit SingleGroup(int cross_products = 1)
    {
        sl::ReadRawGet_BSTATS("xy.dat", 1, 2, 0, 6, 1, 0, 6, 1, 'X', 'Y', &xy);
        // Pairs of exponents, (1, 1) and then (2, 1); the number of cross products passed below
        // decides how many pairs are used.
        const int cpm[4] = {1, 1, 2, 1};
        sl::Wrapper_Smooth_BivLL(&xy, 0, 3, 3, cross_products, cpm, 0, 0, 0, 1e-10, nullptr, &fit);
    }
};

// Holds the two populations of a common-item design, each with its record and its fit. The anchor
// kind is kept as well, so that a test can pass the value the fits were made with.
struct Cineg {
    sl::BSTATS xv, yv;
    sl::BLL_FIT fx, fy;
    int anchor;
    Cineg(const char* xfile, const char* yfile, int internal) : anchor(internal)
    {
        sl::ReadRawGet_BSTATS(xfile, 1, 2, 0, 6, 1, 0, 3, 1, 'X', 'V', &xv);
        sl::ReadRawGet_BSTATS(yfile, 1, 2, 0, 6, 1, 0, 3, 1, 'Y', 'V', &yv);
        const int cpm[2] = {1, 1};
        // The anchor kind goes into the fit itself, and the wrappers later refuse a fit whose kind
        // differs from the one asked for.
        sl::Wrapper_Smooth_BivLL(&xv, internal, 2, 2, 1, cpm, 0, 0, 0, 1e-10, nullptr, &fx);
        // The anchor degree is 1 here but 2 for X. The two blocks of the report therefore differ,
        // and the two fits differ even when both files are the same.
        sl::Wrapper_Smooth_BivLL(&yv, internal, 2, 1, 1, cpm, 0, 0, 0, 1e-10, nullptr, &fy);
    }
};

// ---------------------------------------------------------------------------
// The layouts of the reports
// ---------------------------------------------------------------------------

// The equated raw-score table that closes every report.
std::string score_table(char xid, const sl::INALL& in, const sl::RAWEQ_RESULTS& r,
                        const char* after_labels, int closing)
{
    const int m = in.nmeth;
    // The indent centres the heading over the columns. One method gives (12 - 18) / 2 + 15 = 12
    // blanks, two give 18 and three give 24.
    std::string t = repeat(' ', (m * 12 - 18) / 2 + 15) + "Equated Raw Scores\n\n               ";
    for (int k = 0; k < m; k++) t += format("   Method %d:", k);
    t += format("\nRaw Score (%c)  ", xid);
    for (int k = 0; k < m; k++) t += format("  %s", in.names[k]);
    t += after_labels;
    // Adding 0.5 before the cast rounds to the nearest integer, so an increment that is not exact
    // in binary cannot lose the last score. For 0 to 6 by 1 this gives 6, and the loop prints
    // seven rows.
    const int last = static_cast<int>((in.max - in.min) / in.inc + 0.5);
    for (int i = 0; i <= last; i++) {
        t += format("\n %12.5f  ", in.min + i * in.inc);
        for (int k = 0; k < m; k++) t += format("%12.5f", r.eraw[k][i]);
    }
    // The first heading opens with an extra line break, which sets the moments off from the
    // scores; the others follow on consecutive lines.
    const char* heads[4] = {"\n\n         Mean  ", "\n         S.D.  ", "\n         Skew  ",
                            "\n         Kurt  "};
    for (int j = 0; j < 4; j++) {
        t += heads[j];
        for (int k = 0; k < m; k++) t += format("%12.5f", r.mts[k][j]);
    }
    return t + "\n\n" + repeat('*', closing);
}

std::string opening(const char* title, int bootrep)
{
    // The replication line appears only for replications above 0, so a report on the data
    // themselves goes straight from the title to the design line.
    return format("\n\n%s\n\n", title) +
           (bootrep > 0 ? format("Bootstrap relication %d\n\n", bootrep) : std::string());
}

std::string rg_report(const Family& f, const char* title, const sl::INALL& in,
                      const sl::RAWEQ_RESULTS& r)
{
    // The degrees of smoothing are read from the fits the settings point to, while the input file
    // names are fixed. The function thus fits only reports made from x.dat and y.dat.
    return opening(title, in.bootrep) + f.rg_line +
           format(
               "\n\nLog-Linear Smoothing for new form X: "
               "\n   number of degrees of smoothing = %2d"
               "\nLog-Linear Smoothing for old form Y: "
               "\n   number of degrees of smoothing = %2d",
               in.ullx->c, in.ully->c) +
           "\n\nInput file for new form X: x.dat\nInput file for old form Y: y.dat\n\n" +
           repeat('-', 30) + "\n\n" + score_table('X', in, r, "\n\n", 63);
}

std::string sg_report(const Family& f, const char* title, const sl::INALL& in,
                      const sl::RAWEQ_RESULTS& r)
{
    const sl::BLL_FIT& b = *in.bllxy;
    // The shared opening cannot be used here, because this report puts the input file name between
    // the title and the replication line.
    return format("\n\n%s\n\nInput filename:  xy.dat\n\n", title) +
           (in.bootrep > 0 ? format("Bootstrap relication %d\n\n", in.bootrep) : std::string()) +
           f.sg_line + "Bivariate Log-Linear Smoothing using the Multinomial Model\n\n" +
           format(
               "Number of score categories for X  = %d\n"
               "Number of score categories for Y  = %d\n"
               " Total number of score categories = %d\n\n",
               b.nsu, b.nsv, b.ns) +
           format("Number of persons (i.e., total of frequencies) = %7d\n\n", b.n) +
           format("Polynomial degree for X = %d\nPolynomial degree for Y = %d\n", b.cu, b.cv) +
           "Number of cross-products = 2\nCross-Product moments:   (X1,Y1),  (X2,Y1) " + "\n\n" +
           repeat('-', 30) + "\n\n" + score_table('X', in, r, "\n\n", 63);
}

// Describes one population of the common-item report. The label u is two characters wide in both
// anchor kinds, \" X\" or \"X'\", which keeps the lines aligned.
std::string population(const char* lead, char id, const char* u, const sl::BLL_FIT& b)
{
    std::string s = format("%sNumber of persons for %c = %7d\n\n", lead, id, b.n) +
                    format("Number of score categories for %c = %d\n", id, b.nsx) +
                    format("Number of score categories for V = %d\n", b.nsv) +
                    format("Polynomial degree for %s = %d\n", u, b.cu) +
                    format("Polynomial degree for V = %d\n", b.cv) +
                    format("Number of cross-products %sV = %d\n", u, b.cuv);
    // Names only the first cross product, which suffices because the fits used for these reports
    // have exactly one.
    if (b.cuv > 0) s += format("  Cross-Product moments:   (%s1,V1) ", u);
    return s;
}

std::string cg_report(const Family& f, const char* title, char method, const sl::INALL& in,
                      const sl::RAWEQ_RESULTS& r)
{
    const bool internal = in.anchor == 1;
    // The width is shared by the dashes above the table and the asterisks that close it; only the
    // method with three columns needs the wider rule.
    const int width = method == 'A' ? 75 : 63;
    const bool rule = method != 'C' && method != 'H';
    std::string s = opening(title, in.bootrep) +
                    format(f.cg_line, internal ? "Internal" : "External", in.w1) +
                    format("Input file for XV and pop 1: %s\n", in.xfile.c_str()) +
                    format("Input file for YV and pop 2: %s\n\n", in.yfile.c_str());
    if (internal)
        s += "NOTE: In this output:\n"
             "(1) variables for new form and pop 1 are identified as\n"
             "    X, X', and V, where X = X' + V; i.e., X is the \n"
             "    total score, X' is the non-common-item score, and\n"
             "    V is the common-item score; and\n"
             "(2) variables for old form and pop 2 are identified as\n"
             "    Y, Y', and V, where Y = Y' + V; i.e., Y is the \n"
             "    total score, Y' is the non-common-item score, and\n"
             "    V is the common-item score.\n\n";
    else
        s += "NOTE: In this output:\n"
             "(1) variables for new form and pop 1 are identified as\n"
             "    X and V, where X does not include V;\n"
             "(2) variables for old form and pop 2 are identified as\n"
             "    Y and V, where Y does not include V.\n\n";
    s += population("", 'X', internal ? "X'" : " X", *in.bllxv);
    s += population("\n\n", 'Y', internal ? "Y'" : " Y", *in.bllyv);
    // Even without the dashed rule the blank line before the table stays, so methods 'C' and 'H'
    // differ from the others by that row of dashes alone.
    return s + (rule ? repeat('-', width) : std::string()) + "\n\n" +
           score_table('X', in, r, "\n", width);
}

class ContinuizedWrappers : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the files are written afresh and a test
    // may overwrite them without touching the next one. The temporary directory is a member and
    // exists before this runs.
    void SetUp() override { write_data(); }
    TempDir dir_;
};

TEST_F(ContinuizedWrappers, RandomGroupsReportOfTheDataAndOfAReplication)
{
    RandomGroups d("x.dat", "y.dat");
    for (const Family& f : kFamilies) {
        SCOPED_TRACE(f.name);
        sl::INALL in;
        sl::RAWEQ_RESULTS r0, r1;
        // Replication 0 writes the settings into the INALL as well as the results. The expected
        // report is then composed from those same two records, so this test checks the layout and
        // not the equivalents.
        f.rg('R', 'E', 'L', &d.x, &d.y, &d.fx, &d.fy, 0, &in, &r0);
        EXPECT_EQ(capture([&](std::FILE* fp) { f.print_rg(fp, "RG title", &in, &r0); }),
                  rg_report(f, "RG title", in, r0));
        // A replication number of 1 may come with a fresh results record, which the call sizes
        // itself; the settings are those of the call above.
        f.rg('R', 'E', 'L', &d.x, &d.y, &d.fx, &d.fy, 1, &in, &r1);
        ASSERT_EQ(in.bootrep, 1);
        EXPECT_EQ(capture([&](std::FILE* fp) { f.print_rg(fp, "RG title", &in, &r1); }),
                  rg_report(f, "RG title", in, r1));
    }
}

TEST_F(ContinuizedWrappers, SingleGroupReportOfTheDataAndOfAReplication)
{
    // Two cross products are required, because the expected report states their number and names
    // as fixed text.
    SingleGroup d(2);
    for (const Family& f : kFamilies) {
        SCOPED_TRACE(f.name);
        sl::INALL in;
        sl::RAWEQ_RESULTS r0, r1;
        f.sg('S', 'E', 'L', &d.xy, &d.fit, 0, &in, &r0);
        EXPECT_EQ(in.anchor, 0);
        EXPECT_EQ(capture([&](std::FILE* fp) { f.print_sg(fp, "SG title", &in, &r0); }),
                  sg_report(f, "SG title", in, r0));
        // Replication 2 does not size a results record, so the one filled by replication 0 is
        // passed again.
        f.sg('S', 'E', 'L', &d.xy, &d.fit, 2, &in, &r0);
        EXPECT_EQ(capture([&](std::FILE* fp) { f.print_sg(fp, "SG title", &in, &r0); }),
                  sg_report(f, "SG title", in, r0));
    }
}

// Every method code, both anchor kinds: the rule before the table only for
// 'E', 'F', 'G' and 'A', 75 characters wide for 'A'; the headings indented
// by 12 blanks for one method, 18 for two, 24 for three.
TEST_F(ContinuizedWrappers, CinegReportsOfEveryMethodAndAnchor)
{
    // One data set for each anchor kind, because the fit and the wrapper must agree on it.
    const Cineg external("xv.dat", "yv.dat", 0), internal("xvi.dat", "yvi.dat", 1);
    for (const Family& f : kFamilies)
        for (const Cineg* d : {&external, &internal})
            for (char method : {'E', 'F', 'G', 'C', 'H', 'A'}) {
                SCOPED_TRACE(std::string(f.name) + " " + method + " anchor " +
                             std::to_string(d->anchor));
                sl::INALL in;
                sl::RAWEQ_RESULTS r;
                // Both reliabilities are non-zero because 'F', 'G' and 'A' contain the MFE column,
                // which is refused without them. The other codes get the same values so that one
                // call serves all six.
                f.cg('C', method, 'L', 0.4, d->anchor, 0.6, 0.7, &d->xv, &d->yv, &d->fx, &d->fy, 0,
                     &in, &r);
                const std::string report =
                    capture([&](std::FILE* fp) { f.print_cg(fp, "CG title", &in, &r); });
                EXPECT_EQ(report, cg_report(f, "CG title", method, in, r));
                // Written out as numbers instead of reusing the formula of score_table, so that a
                // mistake in that formula cannot hide one in the printer. The entry for 0 methods
                // only fills the index.
                const int indent[] = {0, 12, 18, 24};  // by the number of methods
                // The two line breaks in front pin the exact indent: with more or fewer blanks the
                // text would not be found.
                EXPECT_NE(report.find("\n\n" + repeat(' ', indent[in.nmeth]) + "Equated Raw"),
                          std::string::npos);
            }
}

// ---------------------------------------------------------------------------
// The CINEG method table, the MFE column and the weight w1
// ---------------------------------------------------------------------------

TEST_F(ContinuizedWrappers, CinegColumnsComeFromTheirEquatingsAndMfeIsZero)
{
    // The three integers give the row in which each kind of equating appears, with -1 for a kind
    // the method does not include. Method 'H' has FE in row 0 and chained in row 1, for example.
    const struct {
        char method;
        std::vector<std::string> labels;
        int fe, mfe, chained;
    } cases[] = {
        {'E', {"        FE"}, 0, -1, -1},
        {'F', {"       MFE"}, -1, 0, -1},
        {'G', {"        FE", "       MFE"}, 0, 1, -1},
        {'C', {"  ChainedE"}, -1, -1, 0},
        {'H', {"        FE", "  ChainedE"}, 0, -1, 1},
        {'A', {"        FE", "       MFE", "  ChainedE"}, 0, 1, 2},
    };
    const Cineg d("xvi.dat", "yvi.dat", 1);
    const int n = d.xv.ncat1;
    for (const Family& f : kFamilies) {
        std::vector<double> fe(n), chained(n);
        // The weight must equal the w1 passed to the wrapper below, since the columns are compared
        // without a tolerance.
        f.fe(&d.fx, &d.fy, 0.4, fe.data());
        f.chained(&d.fx, &d.fy, chained.data());
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(f.name) + " " + c.method);
            sl::INALL in;
            sl::RAWEQ_RESULTS r;
            f.cg('C', c.method, 'L', 0.4, 1, 0.6, 0.7, &d.xv, &d.yv, &d.fx, &d.fy, 0, &in, &r);
            const int nmeth = static_cast<int>(c.labels.size());
            // Stops here on a mismatch, because the loops below index names and rows by this
            // count.
            ASSERT_EQ(in.nmeth, nmeth);
            ASSERT_EQ(r.eraw.rows(), nmeth);
            ASSERT_EQ(r.eraw.cols(), n);
            EXPECT_EQ(r.fxs.rows(), 2);
            EXPECT_EQ(r.gys.cols(), d.yv.ncat1);
            for (int k = 0; k < nmeth; k++) {
                EXPECT_EQ(std::string(in.names[k]), c.labels[k]) << k;
                for (int i = 0; i < n; i++) {
                    // Picks the source of the column by its row number. A row that is neither FE
                    // nor chained is the MFE row, for which zeros are expected.
                    const double expected = k == c.fe ? fe[i] : k == c.chained ? chained[i] : 0.0;
                    EXPECT_EQ(r.eraw[k][i], expected) << k << " " << i;
                }
                // The moments of this row are zeros as well, not the moments of a column of
                // equated scores, so the weighted check below is skipped for it.
                if (k == c.mfe) {
                    for (int j = 0; j < 4; j++) EXPECT_EQ(r.mts[k][j], 0.0) << j;
                    continue;
                }
                // Mean and s.d. of the equated scores weighted by X's frequencies.
                double sum = 0.0, sq = 0.0;
                for (int i = 0; i < n; i++) sum += d.xv.fd1[i] * r.eraw[k][i];
                const double mean = sum / d.xv.n;
                for (int i = 0; i < n; i++) sq += d.xv.fd1[i] * std::pow(r.eraw[k][i] - mean, 2);
                EXPECT_NEAR(r.mts[k][0], mean, 1e-12);
                // The sum of squares is divided by n and not by n - 1, in line with the
                // descriptive moments of the records.
                EXPECT_NEAR(r.mts[k][1], std::sqrt(sq / d.xv.n), 1e-12);
            }
            for (int i = 0; i < n; i++) EXPECT_EQ(r.fxs[0][i] + r.fxs[1][i], 0.0);
        }
    }
}

TEST_F(ContinuizedWrappers, WeightOutsideTheUnitIntervalAsksForTheSampleSizes)
{
    const Cineg d("xv.dat", "yv.dat", 0);
    // The weight that makes the synthetic population proportional to the two samples: the share of
    // the X group in all persons.
    const double proportional = static_cast<double>(d.xv.n) / (d.xv.n + d.yv.n);
    // One value on each side of the unit interval must be replaced, while the end points 0 and 1
    // are proper weights and must be kept as given.
    const struct {
        double w1, expected;
    } cases[] = {{-1.0, proportional}, {1.5, proportional}, {0.0, 0.0}, {1.0, 1.0}, {0.25, 0.25}};
    for (const Family& f : kFamilies) {
        std::vector<double> fe(d.xv.ncat1);
        // The reference column, equated directly with the proportional weight. It shows that the
        // replaced weight is used in the equating and not only stored and printed.
        f.fe(&d.fx, &d.fy, proportional, fe.data());
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(f.name) + " " + std::to_string(c.w1));
            sl::INALL in;
            sl::RAWEQ_RESULTS r;
            f.cg('C', 'E', 'L', c.w1, 0, 0.6, 0.7, &d.xv, &d.yv, &d.fx, &d.fy, 0, &in, &r);
            EXPECT_EQ(in.w1, c.expected);
            const std::string report =
                capture([&](std::FILE* fp) { f.print_cg(fp, "t", &in, &r); });
            EXPECT_NE(report.find(format("Anchor; w1 = %7.5f)", c.expected)), std::string::npos);
            // An exact comparison of doubles is enough, because the table holds copies of the same
            // variable.
            if (c.expected == proportional) {
                for (int i = 0; i < d.xv.ncat1; i++) EXPECT_EQ(r.eraw[0][i], fe[i]) << i;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Identities: identical distributions equate to themselves
// ---------------------------------------------------------------------------

void expect_identity(const sl::RAWEQ_RESULTS& r, int row, int n, double tol)
{
    // The row index doubles as the raw score, which holds only for scales that start at 0 with
    // increment 1, as all forms here do.
    for (int i = 0; i < n; i++) EXPECT_NEAR(r.eraw[row][i], i, tol) << "row " << row << " " << i;
}

TEST_F(ContinuizedWrappers, IdenticalDistributionsEquateToThemselvesInEveryDesign)
{
    // Replaces the file the fixture wrote, and must come before the records are read in the next
    // statement.
    write_frequencies("y.dat", {3, 8, 15, 22, 18, 10, 4});  // X's frequencies
    RandomGroups rg("x.dat", "y.dat");
    SingleGroup sg;  // X and Y alike
    // The same file serves both groups, but the two fits still differ in the degree for the
    // anchor. That is why the call below passes the X fit twice.
    const Cineg cg("xv.dat", "xv.dat", 0);
    for (const Family& f : kFamilies) {
        SCOPED_TRACE(f.name);
        sl::INALL in;
        sl::RAWEQ_RESULTS r;
        f.rg('R', 'E', 'L', &rg.x, &rg.y, &rg.fx, &rg.fy, 0, &in, &r);
        expect_identity(r, 0, 7, f.identity_tol);
        // This call also prepares the next one: it leaves the X scale, frequencies and n of the
        // single-group data in the INALL, and the counterbalanced wrapper reads them from there.
        f.sg('S', 'E', 'L', &sg.xy, &sg.fit, 0, &in, &r);
        expect_identity(r, 0, 7, f.identity_tol);
        // Both groups alike, whatever the weights.
        for (const double w : {0.0, 0.3, 1.0}) {
            // With the same fit in both positions, each weighted mixture of the two is that fit
            // again, so the weights cannot change the result.
            f.cb('S', 'E', 'L', w, 1.0 - w, &sg.fit, &sg.fit, 0, &in, &r);
            expect_identity(r, 0, 7, f.identity_tol);
        }
        sl::INALL cin;
        f.cg('C', 'A', 'L', 0.5, 0, 0.6, 0.7, &cg.xv, &cg.yv, &cg.fx, &cg.fx, 0, &cin, &r);
        expect_identity(r, 0, 7, f.identity_tol);
        // Row 1 is skipped on purpose: it is the MFE column, which holds zeros and would fail the
        // identity.
        expect_identity(r, 2, 7, f.identity_tol);
    }
}

// ---------------------------------------------------------------------------
// The replication rule
// ---------------------------------------------------------------------------

TEST_F(ContinuizedWrappers, ReplicationsKeepTheSettingsAndReuseTheirArrays)
{
    // The second data set swaps the two files, so its fits, counts and file names all differ from
    // those of the first, and a setting taken from the wrong call would show.
    const Cineg d("xv.dat", "yv.dat", 0), other("yv.dat", "xv.dat", 0);
    for (const Family& f : kFamilies) {
        SCOPED_TRACE(f.name);
        sl::INALL in;
        sl::RAWEQ_RESULTS r0, r1;
        f.cg('C', 'H', 'L', 0.4, 0, 0.6, 0.7, &d.xv, &d.yv, &d.fx, &d.fy, 0, &in, &r0);
        // A replication on other fits with another weight and reliabilities:
        // the settings stay.
        f.cg('C', 'H', 'L', 0.9, 0, 0.0, 0.0, &other.xv, &other.yv, &other.fx, &other.fy, 1, &in,
             &r1);
        EXPECT_EQ(in.bootrep, 1);
        EXPECT_EQ(in.w1, 0.4);
        EXPECT_EQ(in.rv1, 0.6);
        EXPECT_EQ(in.xfile, "xv.dat");
        // The settings hold a pointer to the frequencies of the first data set and not a copy, so
        // that record must stay alive while the INALL is in use.
        EXPECT_EQ(in.xfd, d.xv.fd1.data());
        EXPECT_EQ(in.bllxv, &d.fx);
        // The replication equates the other fits with the settings' weight.
        std::vector<double> fe(7);
        // Uses 0.4 from the settings and not the 0.9 passed to the replication. The fits, by
        // contrast, are those of the replication call.
        f.fe(&other.fx, &other.fy, 0.4, fe.data());
        for (int i = 0; i < 7; i++) EXPECT_EQ(r1.eraw[0][i], fe[i]) << i;
        const double* arrays = r1.eraw.data();
        // Back to the original fits, now as replication 2 and with the record that replication 1
        // sized. An unchanged address shows that the arrays are filled again and not reallocated.
        f.cg('C', 'H', 'L', 0.4, 0, 0.6, 0.7, &d.xv, &d.yv, &d.fx, &d.fy, 2, &in, &r1);
        EXPECT_EQ(r1.eraw.data(), arrays);
        EXPECT_EQ(in.bootrep, 2);
        for (int k = 0; k < 2; k++)
            for (int i = 0; i < 7; i++) EXPECT_EQ(r1.eraw[k][i], r0.eraw[k][i]);
    }
}

// ---------------------------------------------------------------------------
// Counterbalanced: the caller's X scale
// ---------------------------------------------------------------------------

TEST_F(ContinuizedWrappers, CounterbalancedUsesTheCallersScaleAndFrequencies)
{
    SingleGroup d;
    for (const Family& f : kFamilies) {
        SCOPED_TRACE(f.name);
        sl::INALL in;
        // This wrapper receives no score record, so the caller must supply scale, frequencies and
        // n before the call; without them it is refused.
        in.min = d.xy.min1;
        in.max = d.xy.max1;
        in.inc = d.xy.inc1;
        in.xfd = d.xy.fd1.data();
        in.n = d.xy.n;
        sl::RAWEQ_RESULTS r, r1;
        // Weights 1 and 0 are the extreme allowed pair, and both positions hold the same fit.
        f.cb('S', 'E', 'L', 1.0, 0.0, &d.fit, &d.fit, 0, &in, &r);
        EXPECT_EQ(in.design, 'S');
        EXPECT_EQ(in.anchor, 0);
        EXPECT_EQ(in.nmeth, 1);
        EXPECT_EQ(std::string(in.names[0]), "   y-equiv");
        EXPECT_EQ(in.xfd, d.xy.fd1.data());
        // Fields the other wrappers fill from their records remain empty here, since there is
        // nothing to fill them from.
        EXPECT_TRUE(in.xfile.empty() && in.x == nullptr && in.bllxy == nullptr);
        ASSERT_EQ(r.eraw.cols(), 7);
        double sum = 0.0;
        for (int i = 0; i < 7; i++) sum += d.xy.fd1[i] * r.eraw[0][i];
        // The mean is weighted by the frequencies the caller put into the INALL, which shows that
        // the wrapper reads them from there.
        EXPECT_NEAR(r.mts[0][0], sum / d.xy.n, 1e-12);
        // A replication reads the same settings.
        f.cb('S', 'E', 'L', 1.0, 0.0, &d.fit, &d.fit, 1, &in, &r1);
        for (int i = 0; i < 7; i++) EXPECT_EQ(r1.eraw[0][i], r.eraw[0][i]);
        // The codes are the caller's: stored as given.
        sl::INALL coded = in;
        f.cb('B', 'K', 'X', 1.0, 0.0, &d.fit, &d.fit, 0, &coded, &r1);
        EXPECT_EQ(coded.design, 'B');
        EXPECT_EQ(coded.method, 'K');
        EXPECT_EQ(coded.smooth, 'X');
    }
}

// ---------------------------------------------------------------------------
// Input that is refused
// ---------------------------------------------------------------------------

TEST_F(ContinuizedWrappers, RefusedInput)
{
    RandomGroups rg("x.dat", "y.dat");
    // Eight scores, 0 to 7, against seven for the other forms. The record is passed later with
    // fits of seven scores to provoke a mismatch of scales.
    write_frequencies("y8.dat", {2, 6, 12, 20, 21, 13, 6, 3});
    sl::USTATS y8;
    sl::ReadFdGet_USTATS("y8.dat", 1, 2, 0, 7, 1, 'Y', &y8);
    SingleGroup sg;
    const Cineg ext("xv.dat", "yv.dat", 0), in_("xvi.dat", "yvi.dat", 1);
    // A second form on a longer anchor, 0..4.
    write_pairs("yv5.dat", table(7, 5, 3.4, 2.0, 1.7, 1.2, 0.5, 26));
    sl::BSTATS yv5;
    sl::ReadRawGet_BSTATS("yv5.dat", 1, 2, 0, 6, 1, 0, 4, 1, 'Y', 'V', &yv5);
    const int cpm[2] = {1, 1};
    sl::BLL_FIT fy5;
    sl::Wrapper_Smooth_BivLL(&yv5, 0, 2, 1, 1, cpm, 0, 0, 0, 1e-10, nullptr, &fy5);
    // A single-group fit of X with a longer Y.
    write_pairs("xy8.dat", table(7, 8, 3.0, 3.5, 1.8, 1.8, 0.6, 15));
    sl::BSTATS xy8;
    sl::ReadRawGet_BSTATS("xy8.dat", 1, 2, 0, 6, 1, 0, 7, 1, 'X', 'Y', &xy8);
    sl::BLL_FIT f8;
    sl::Wrapper_Smooth_BivLL(&xy8, 0, 2, 2, 1, cpm, 0, 0, 0, 1e-10, nullptr, &f8);

    // Internal-anchor data fitted as if the anchor were external.
    sl::BLL_FIT xvi_external;
    // The data satisfy the internal-anchor rule and the scales match, so the anchor kind stored in
    // the fit is the only thing wrong with it.
    sl::Wrapper_Smooth_BivLL(&in_.xv, 0, 2, 2, 1, cpm, 0, 0, 0, 1e-10, nullptr, &xvi_external);

    for (const Family& f : kFamilies) {
        SCOPED_TRACE(f.name);
        const std::string s = f.stem;
        // Stays without settings throughout the refusals below. The later checks for an INALL that
        // holds no settings of an equating depend on this, so no successful call may be given this
        // object.
        sl::INALL in;
        sl::RAWEQ_RESULTS r;
        // Codes of another design or smoothing; null records and fits never made.
        EXPECT_FATAL(f.rg('S', 'E', 'L', &rg.x, &rg.y, &rg.fx, &rg.fy, 0, &in, &r),
                     "Wrapper_RG" + s +
                         ": design code 'S' with smoothing code 'L' do not fit "
                         "this wrapper, which takes design 'R' and smoothing 'L'");
        EXPECT_FATAL(f.sg('S', 'E', 'N', &sg.xy, &sg.fit, 0, &in, &r),
                     "Wrapper_SG" + s + ": design code 'S' with smoothing code 'N'");
        EXPECT_FATAL(
            f.cg('R', 'E', 'L', 0.5, 0, 0.6, 0.7, &ext.xv, &ext.yv, &ext.fx, &ext.fy, 0, &in, &r),
            "Wrapper_CG" + s + ": design code 'R'");
        EXPECT_FATAL(f.rg('R', 'E', 'L', &rg.x, &rg.y, &rg.fx, nullptr, 0, &in, &r),
                     "Wrapper_RG" + s + ": ully is a null pointer");
        // Default-constructed and never smoothed, so the pointer is valid but there is no fitted
        // distribution behind it.
        const sl::ULL_FIT unmade;
        EXPECT_FATAL(f.rg('R', 'E', 'L', &rg.x, &rg.y, &unmade, &rg.fy, 0, &in, &r),
                     "Wrapper_RG" + s +
                         ": the fit ullx holds no fitted distribution; "
                         "Wrapper_Smooth_UniLL makes it");
        const sl::BLL_FIT unmade2;
        EXPECT_FATAL(
            f.cg('C', 'E', 'L', 0.5, 0, 0.6, 0.7, &ext.xv, &ext.yv, &ext.fx, &unmade2, 0, &in, &r),
            "Wrapper_CG" + s +
                ": the fit bllyv holds no fitted distribution; "
                "Wrapper_Smooth_BivLL makes it");
        EXPECT_FATAL(f.cb('S', 'E', 'L', 0.5, 0.5, nullptr, &sg.fit, 0, &in, &r),
                     "Wrapper_CB" + s + ": fit1 is a null pointer");
        const sl::BSTATS unread;
        EXPECT_FATAL(f.sg('S', 'E', 'L', &unread, &sg.fit, 0, &in, &r),
                     "Wrapper_SG" + s + ": the BSTATS xy holds no bivariate score distribution");
        EXPECT_FATAL(
            f.cg('C', 'E', 'L', 0.5, 2, 0.6, 0.7, &ext.xv, &ext.yv, &ext.fx, &ext.fy, 0, &in, &r),
            "Wrapper_CG" + s + ": anchor = 2; use 1 for an internal anchor");
        // Unlike a number outside the unit interval, which asks for proportional weights, a value
        // that is not a number is refused.
        EXPECT_FATAL(f.cg('C', 'E', 'L', std::nan(""), 0, 0.6, 0.7, &ext.xv, &ext.yv, &ext.fx,
                          &ext.fy, 0, &in, &r),
                     "Wrapper_CG" + s + ": w1 = nan");
        // Method codes outside the table, and MFE without reliabilities.
        for (char code : {'Z', 'L', 'M', 'e'})
            EXPECT_FATAL(f.cg('C', code, 'L', 0.5, 0, 0.6, 0.7, &ext.xv, &ext.yv, &ext.fx, &ext.fy,
                              0, &in, &r),
                         format("Method code '%c' is not a method of CINEG %s equating: use E, F, "
                                "G, C, H or A",
                                code, f.name));
        // These are the three codes whose columns include MFE. One zero is enough for the refusal;
        // here it is the second reliability.
        for (char code : {'F', 'G', 'A'})
            EXPECT_FATAL(f.cg('C', code, 'L', 0.5, 0, 0.6, 0.0, &ext.xv, &ext.yv, &ext.fx, &ext.fy,
                              0, &in, &r),
                         "MFE cannot be conducted since rv1 == 0 or rv2 == 0");
        // Fits of other scales than their statistics records, or than each other.
        EXPECT_FATAL(f.rg('R', 'E', 'L', &rg.x, &y8, &rg.fx, &rg.fy, 0, &in, &r),
                     "Wrapper_RG" + s +
                         ": the scores of ully \\(7 from 0 by 1\\) are not those of y \\(8 from 0 "
                         "by 1\\)");
        // The message is matched as a pattern, so .* stands for the description of the scale, and
        // literal brackets are escaped in the neighbouring cases.
        EXPECT_FATAL(f.rg('R', 'E', 'L', &y8, &rg.y, &rg.fx, &rg.fy, 0, &in, &r),
                     "Wrapper_RG" + s + ": the scores of ullx .* are not those of x");
        EXPECT_FATAL(f.sg('S', 'E', 'L', &xy8, &sg.fit, 0, &in, &r),
                     "Wrapper_SG" + s +
                         ": the scores of the second variable of bllxy \\(7 from 0 by 1\\) are "
                         "not those of variable 2 of xy \\(8 from 0 by 1\\)");
        // Record and fit agree on their scales here, so only the anchor kind of the fit can cause
        // the refusal.
        EXPECT_FATAL(f.sg('S', 'E', 'L', &in_.xv, &in_.fx, 0, &in, &r),
                     "Wrapper_SG" + s +
                         ": bllxy is a fit with an internal anchor, but the "
                         "single-group design equates X to Y");
        EXPECT_FATAL(
            f.cg('C', 'E', 'L', 0.5, 0, 0.6, 0.7, &ext.xv, &ext.yv, &ext.fx, &in_.fy, 0, &in, &r),
            "Wrapper_CG" + s +
                ": bllyv is a fit with an internal anchor, but anchor = 0 "
                "\\(external\\) is asked for");
        EXPECT_FATAL(f.cg('C', 'E', 'L', 0.5, 1, 0.6, 0.7, &in_.xv, &in_.yv, &xvi_external, &in_.fy,
                          0, &in, &r),
                     "Wrapper_CG" + s +
                         ": bllxv is a fit with an external anchor, but anchor = 1 "
                         "\\(internal\\) is asked for");
        // The record still has four anchor scores while the fit has five, which triggers the check
        // of a fit against its own record.
        EXPECT_FATAL(
            f.cg('C', 'E', 'L', 0.5, 0, 0.6, 0.7, &ext.xv, &ext.yv, &ext.fx, &fy5, 0, &in, &r),
            "Wrapper_CG" + s +
                ": the scores of the second variable of bllyv \\(5 from 0 "
                "by 1\\) are not those of variable 2 of yv \\(4");
        // Now the longer fit comes with its own record, so that check passes and the comparison of
        // the two anchors is reached.
        EXPECT_FATAL(
            f.cg('C', 'E', 'L', 0.5, 0, 0.6, 0.7, &ext.xv, &yv5, &ext.fx, &fy5, 0, &in, &r),
            "Wrapper_CG" + s +
                ": the scores of the second variable of bllyv \\(5 from 0 "
                "by 1\\) are not those of the second variable of bllxv");
        EXPECT_FATAL(f.cb('S', 'E', 'L', 0.5, 0.5, &sg.fit, &f8, 0, &in, &r),
                     "Wrapper_CB" + s +
                         ": the scores of the second variable of fit2 \\(8 from 0 "
                         "by 1\\) are not those of the second variable of fit1");
        // Only the first weight is out of range. Unlike w1 above, a weight outside the unit
        // interval has no special meaning here.
        EXPECT_FATAL(
            f.cb('S', 'E', 'L', 1.5, 0.5, &sg.fit, &sg.fit, 0, &in, &r),
            "Wrapper_CB" + s + ": the weights wx = 1.5 and wy = 0.5 must lie in \\[0, 1\\]");
        // The counterbalanced design without the caller's X scale, or with another.
        EXPECT_FATAL(f.cb('S', 'E', 'L', 0.5, 0.5, &sg.fit, &sg.fit, 0, &in, &r),
                     "Wrapper_CB" + s +
                         ": the INALL holds no X scale, xfd and n: set min, max and "
                         "inc");
        // A complete scale, frequencies and n, so the earlier refusal does not apply; its eight
        // scores do not match the seven of the fit.
        sl::INALL scaled;
        scaled.min = 0;
        scaled.max = 7;
        scaled.inc = 1;
        scaled.xfd = y8.fd.data();
        scaled.n = y8.n;
        EXPECT_FATAL(f.cb('S', 'E', 'L', 0.5, 0.5, &sg.fit, &sg.fit, 0, &scaled, &r),
                     "Wrapper_CB" + s +
                         ": the scores of the X scale of the INALL \\(8 from 0 by "
                         "1\\) are not those of fit1's first variable \\(7");
        // Replications without settings or without results of rep 0 or 1.
        EXPECT_FATAL(f.rg('R', 'E', 'L', &rg.x, &rg.y, &rg.fx, &rg.fy, 1, &in, &r),
                     "Wrapper_RG" + s + ": the INALL holds no settings of an equating");
        EXPECT_FATAL(f.cb('S', 'E', 'L', 0.5, 0.5, &sg.fit, &sg.fit, 3, &in, &r),
                     "Wrapper_CB" + s + ": the INALL holds no settings of an equating");
        // Holds the settings of a successful common-item equating. The second results record below
        // is never filled, so that settings and results can be tested apart.
        sl::INALL done;
        sl::RAWEQ_RESULTS r0, never;
        // Has to succeed, since the refusals after it rely on valid settings and a valid results
        // record.
        f.cg('C', 'C', 'L', 0.5, 0, 0.6, 0.7, &ext.xv, &ext.yv, &ext.fx, &ext.fy, 0, &done, &r0);
        // Only replications 0 and 1 size the results record, so starting one at replication 2 is
        // refused even though the settings are good.
        EXPECT_FATAL(f.cg('C', 'C', 'L', 0.5, 0, 0.6, 0.7, &ext.xv, &ext.yv, &ext.fx, &ext.fy, 2,
                          &done, &never),
                     "Wrapper_CG" + s +
                         ": the results record of replication 2 was not sized for "
                         "method 'C' by a call with rep 0 or 1");
        // Reports of settings or results that no wrapper wrote, or of another
        // design, or to no file.
        EXPECT_FATAL(f.print_rg(stdout, "t", &in, &r),
                     "Print_RG" + s + ": the INALL holds no settings of an equating");
        // Settings and results are both valid but belong to another design, so the code stored in
        // the settings must be what the printer checks.
        EXPECT_FATAL(f.print_sg(stdout, "t", &done, &r0),
                     "Print_SG" + s +
                         ": the settings are those of design 'C' with smoothing 'L', "
                         "not those that Wrapper_SG" +
                         s + " writes");
        // The settings pass, so the empty results record is what gets refused.
        EXPECT_FATAL(f.print_cg(stdout, "t", &done, &never),
                     "Print_CG" + s + ": the results record holds no equated scores");
        EXPECT_FATAL(f.print_cg(nullptr, "t", &done, &r0),
                     "Print_CG" + s + ": the output file is a null pointer");
        // The settings carry their family: the log-linear presmoothed report
        // and the bootstrap (which would replicate presmoothed equipercentile
        // equating under these labels) refuse them, and this family's report
        // refuses the settings of a presmoothed equating of the same design.
        const std::string family = std::string(f.name) + " equating";
        EXPECT_FATAL(sl::Print_CGLogLin(stdout, "t", &done, &r0),
                     "Print_CGLogLin: the settings were written by " + family +
                         ", not by observed-score or presmoothed equating");
        sl::BOOT_RAW_SE braw;
        int seed = -1;
        EXPECT_FATAL(sl::Wrapper_BootLoop(&done, 10, &seed, &braw, nullptr),
                     "Wrapper_BootLoop: the settings were written by " + family +
                         ", which the bootstrap does not replicate");
        sl::INALL loglin;
        sl::RAWEQ_RESULTS rl;
        // A valid equating of the same design, method and smoothing codes on the same fits. The
        // codes alone cannot tell it apart, so the refusal below must rest on the family recorded
        // in the settings.
        sl::Wrapper_CGLogLin('C', 'C', 'L', 0.5, 0, 0.6, 0.7, &ext.xv, &ext.yv, &ext.fx, &ext.fy,
                             0, &loglin, &rl);
        EXPECT_FATAL(f.print_cg(stdout, "t", &loglin, &rl),
                     "Print_CG" + s +
                         ": the settings were written by observed-score or presmoothed "
                         "equating, not by " +
                         family);
    }
}

}  // namespace
