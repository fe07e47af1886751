// Layout of the CINEG reports, to the character.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scorelink/equate.hpp"
#include "support/test_support.hpp"

namespace sl = scorelink;
using sl::testing::capture;
using sl::testing::TempDir;
using sl::testing::write_file;

namespace {

using Table = std::vector<std::vector<int>>;

// Turns a table of counts into a raw data file with one line "x v" per person, then reads it back
// into b. Row 1 of kTx, {2, 4, 1}, writes "1 0" twice, "1 1" four times and "1 2" once. The table
// needs at least one row, and row 0 sets the number of V locations, so the rows must be equally
// long.
void load(const Table& t, const char* fname, sl::BSTATS* b)
{
    std::string text;
    for (std::size_t x = 0; x < t.size(); x++)
        for (std::size_t v = 0; v < t[x].size(); v++)
            for (int k = 0; k < t[x][v]; k++)
                text += std::to_string(x) + " " + std::to_string(v) + "\n";
    write_file(fname, text);
    // Scores start at 0 with increment 1, so the maximum is the number of locations minus 1: the
    // four rows of kTx give 0..3. The identifiers are 'X' and 'V' for the Y tables too.
    sl::ReadRawGet_BSTATS(fname, 1, 2, 0, static_cast<double>(t.size() - 1), 1, 0,
                          static_cast<double>(t[0].size() - 1), 1, 'X', 'V', b);
}

// X 0..3 and Y 0..4 with an external anchor V 0..2.
const Table kTx = {{3, 1, 0}, {2, 4, 1}, {1, 3, 2}, {0, 2, 3}};
// The counts add up to 22 persons in kTx and 23 here. These sizes matter for the reports with w1 =
// -1, whose printed weight is 22 / 45 = 0.48889.
const Table kTy = {{2, 1, 0}, {3, 2, 0}, {1, 3, 1}, {0, 2, 3}, {0, 1, 4}};
// The same scales with an internal anchor, part of the total score: V <= X
// and X - V at most 1 (population 1) or 2 (population 2).
const Table kTxI = {{3, 0, 0}, {2, 4, 0}, {0, 3, 2}, {0, 0, 3}};
// The internal tables hold 17 persons in kTxI and 21 here. The zeros mark the combinations that
// the two conditions above rule out, such as V = 1 with a total score of 0.
const Table kTyI = {{2, 0, 0}, {3, 2, 0}, {1, 3, 1}, {0, 2, 3}, {0, 0, 4}};

// Expected reports written independently from the formulas of the
// literature and the report layouts, with rv1 = 0.62 and rv2 = 0.71; the "F"
// reports swap the populations so that X has more locations than Y, and the
// internal-anchor report (mean) equates kTxI to kTyI. They are
// written and checked by tests/equate/oracle_cineg_reports.py (rerun with
// /usr/bin/python3).
const char* const kCgMean =
    "\n"
    "\n"
    "***************************************************************\n"
    "\n"
    "CG mean\n"
    "\n"
    "Mean Equating with CINEG Design (Internal Anchor; w1 = 0.50000)\n"
    "\n"
    "Input file for xv and pop 1: txi.dat\n"
    "Input file for yv and pop 2: tyi.dat\n"
    "\n"
    "                  Method 0:   Method 1:   Method 2:   Method 3:\n"
    "                     Tucker     Lev Obs    Lev True    ChainedL\n"
    "\n"
    "          msx       1.52297     1.54087\n"
    "          msy       2.12972     2.10064\n"
    "\n"
    "       gamma1       1.10000     1.47594     1.47594     1.27418\n"
    "       gamma2       1.27586     1.88649     1.88649     1.55142\n"
    "\n"
    "      inter b       0.60675     0.55977     0.54022     0.58534\n"
    "      slope a       1.00000     1.00000     1.00000     1.00000\n"
    "---------------------------------------------------------------\n"
    "\n"
    "                              Equated Raw Scores\n"
    "\n"
    "                  Method 0:   Method 1:   Method 2:   Method 3:\n"
    "Raw Score (x)        Tucker     Lev Obs    Lev True    ChainedL\n"
    "\n"
    "      0.00000       0.60675     0.55977     0.54022     0.58534\n"
    "      1.00000       1.60675     1.55977     1.54022     1.58534\n"
    "      2.00000       2.60675     2.55977     2.54022     2.58534\n"
    "      3.00000       3.60675     3.55977     3.54022     3.58534\n"
    "\n"
    "         Mean       2.07734     2.03036     2.01081     2.05592\n"
    "         S.D.       0.97725     0.97725     0.97725     0.97725\n"
    "         Skew       0.08244     0.08244     0.08244     0.08244\n"
    "         Kurt       2.00788     2.00788     2.00788     2.00788\n"
    "\n"
    "***************************************************************";

// Unlike the mean report, it has rows ssx and ssy, because the slope is no longer fixed at 1. In
// the Lev Obs column the slope is 1.30569 / 1.06530, about 1.22565, and score 3 becomes 0.11726 +
// 3 * 1.22565 = 3.79421. Skewness and kurtosis agree across the columns because a linear function
// with a positive slope leaves them unchanged.
const char* const kCgLinear =
        "\n"
        "\n"
        "***************************************************************\n"
        "\n"
        "CG linear\n"
        "\n"
        "Linear Equating with CINEG Design (External Anchor; w1 = 0.50000)\n"
        "\n"
        "Input file for xv and pop 1: tx.dat\n"
        "Input file for yv and pop 2: ty.dat\n"
        "\n"
        "                  Method 0:   Method 1:   Method 2:   Method 3:\n"
        "                     Tucker     Lev Obs    Lev True    ChainedL\n"
        "\n"
        "          msx       1.58169     1.61157\n"
        "          msy       2.11840     2.09248\n"
        "          ssx       1.04248     1.06530\n"
        "          ssy       1.32421     1.30569\n"
        "\n"
        "       gamma1       0.83333     1.52066     1.52066     1.39805\n"
        "       gamma2       1.27673     1.87293     1.87293     1.72842\n"
        "\n"
        "      inter b       0.10926     0.11726     0.10758     0.11296\n"
        "      slope a       1.27026     1.22565     1.23165     1.23630\n"
        "---------------------------------------------------------------\n"
        "\n"
        "                              Equated Raw Scores\n"
        "\n"
        "                  Method 0:   Method 1:   Method 2:   Method 3:\n"
        "Raw Score (x)        Tucker     Lev Obs    Lev True    ChainedL\n"
        "\n"
        "      0.00000       0.10926     0.11726     0.10758     0.11296\n"
        "      1.00000       1.37951     1.34291     1.33924     1.34927\n"
        "      2.00000       2.64977     2.56856     2.57089     2.58557\n"
        "      3.00000       3.92002     3.79421     3.80255     3.82188\n"
        "\n"
        "         Mean       2.07238     2.01145     2.01105     2.02362\n"
        "         S.D.       1.31158     1.26552     1.27172     1.27652\n"
        "         Skew       0.00205     0.00205     0.00205     0.00205\n"
        "         Kurt       1.84262     1.84262     1.84262     1.84262\n"
        "\n"
        "***************************************************************";

// The Braun-Holland columns follow from the lines printed above them: under BH-FE, score 1 becomes
// 0.08598 + 1.28585 = 1.37183. That slope is in turn the ratio of the synthetic standard
// deviations in kSdAll, 1.333090256 / 1.036739640. The weight is 22 / 45, from the numbers of
// persons.
const char* const kCgAll =
        "\n"
        "\n"
        "***************************************************************************\n"
        "\n"
        "CG all\n"
        "\n"
        "Equipercentile Equating with CINEG Design (External Anchor; w1 = 0.48889)\n"
        "\n"
        "Input file for xv and pop 1: tx.dat\n"
        "Input file for yv and pop 2: ty.dat\n"
        "\n"
        "Braun-Holland (BH) Under Frequency Estimation (FE):\n"
        "    Intercept: b =      0.08598;     Slope: a =      1.28585\n"
        "\n"
        "Braun-Holland (BH) Under Modified Frequency Estimation (MFE):\n"
        "    Intercept: b =      0.08270;     Slope: a =      1.27496\n"
        "\n"
        "---------------------------------------------------------------------------\n"
        "\n"
        "                                    Equated Raw Scores\n"
        "\n"
        "                  Method 0:   Method 1:   Method 2:   Method 3:   Method 4:\n"
        "Raw Score (x)            FE       BH-FE         MFE      BH-MFE    ChainedE\n"
        "\n"
        "      0.00000       0.14636     0.08598     0.15012     0.08270     0.16667\n"
        "      1.00000       1.35652     1.37183     1.34349     1.35766     1.37000\n"
        "      2.00000       2.66891     2.65768     2.62536     2.63262     2.54000\n"
        "      3.00000       3.90732     3.94352     3.88331     3.90758     3.83333\n"
        "\n"
        "         Mean       2.07414     2.07320     2.05335     2.05309     2.03015\n"
        "         S.D.       1.30376     1.32768     1.29199     1.31643     1.25694\n"
        "         Skew       0.01683     0.00205     0.03549     0.00205     0.05063\n"
        "         Kurt       1.79846     1.84262     1.81034     1.84262     1.87256\n"
        "\n"
        "***************************************************************************";

// Uses the same data as kCgAll but with w1 = 0.5, so the FE and BH-FE columns shift slightly, for
// instance from 0.14636 to 0.14628 at score 0. The ChainedE column is identical in both reports,
// since it does not depend on the weight. With three columns the rules are 63 characters long.
const char* const kCgFeChained =
        "\n"
        "\n"
        "***************************************************************\n"
        "\n"
        "CG H\n"
        "\n"
        "Equipercentile Equating with CINEG Design (External Anchor; w1 = 0.50000)\n"
        "\n"
        "Input file for xv and pop 1: tx.dat\n"
        "Input file for yv and pop 2: ty.dat\n"
        "\n"
        "---------------------------------------------------------------\n"
        "\n"
        "                        Equated Raw Scores\n"
        "\n"
        "                  Method 0:   Method 1:   Method 2:\n"
        "Raw Score (x)            FE       BH-FE    ChainedE\n"
        "\n"
        "      0.00000       0.14628     0.08575     0.16667\n"
        "      1.00000       1.35616     1.37152     1.37000\n"
        "      2.00000       2.66811     2.65728     2.54000\n"
        "      3.00000       3.90701     3.94305     3.83333\n"
        "\n"
        "         Mean       2.07372     2.07285     2.03015\n"
        "         S.D.       1.30365     1.32759     1.25694\n"
        "         Skew       0.01722     0.00205     0.05063\n"
        "         Kurt       1.79865     1.84262     1.87256\n"
        "\n"
        "***************************************************************";

// With the populations swapped, X is the longer scale and the table has five rows. Score 0 gets a
// negative equated score, which is a valid result here. Under BH-MFE, score 1 becomes -0.03944 +
// 0.77145 = 0.73201.
const char* const kCgMfe =
        "\n"
        "\n"
        "***************************************************************\n"
        "\n"
        "CG F\n"
        "\n"
        "Equipercentile Equating with CINEG Design (External Anchor; w1 = 0.50000)\n"
        "\n"
        "Input file for xv and pop 1: ty.dat\n"
        "Input file for yv and pop 2: tx.dat\n"
        "\n"
        "Braun-Holland (BH) Under Modified Frequency Estimation (MFE):\n"
        "    Intercept: b =     -0.03944;     Slope: a =      0.77145\n"
        "\n"
        "---------------------------------------------------------------\n"
        "\n"
        "                  Equated Raw Scores\n"
        "\n"
        "                  Method 0:   Method 1:\n"
        "Raw Score (x)           MFE      BH-MFE\n"
        "\n"
        "      0.00000      -0.09615    -0.03944\n"
        "      1.00000       0.76385     0.73201\n"
        "      2.00000       1.48534     1.50347\n"
        "      3.00000       2.25895     2.27492\n"
        "      4.00000       3.07902     3.04637\n"
        "\n"
        "         Mean       1.63684     1.63763\n"
        "         S.D.       1.04818     1.03382\n"
        "         Skew      -0.10406    -0.10246\n"
        "         Kurt       1.88537     1.81229\n"
        "\n"
        "***************************************************************";

// Two blocks, one for each kind of frequency estimation, separated by a row of asterisks and both
// starting with the title. Their last columns repeat the FE and MFE columns of kCgAll. The
// relative frequencies of Y add up to 1 once the location on the extra line is included:
// 0.797530864 for scores 0 to 3 plus 0.20247 for score 4.
const char* const kSdAll =
        "\n"
        "\n"
        "SD all\n"
        "\n"
        "Synthetic Densities and Equated Scores Under\n"
        "Frequency Estimation (w1 = 0.48889)\n"
        "\n"
        "Input file for xv and pop 1: tx.dat\n"
        "Input file for yv and pop 2: ty.dat\n"
        "\n"
        "      Raw (x)           fxs      Raw (y)           gys          FE\n"
        "\n"
        "      0.00000   0.175555556      0.00000   0.135802469     0.14636\n"
        "      1.00000   0.309629630      1.00000   0.227160494     1.35652\n"
        "      2.00000   0.274814815      2.00000   0.224074074     2.66891\n"
        "      3.00000   0.240000000      3.00000   0.210493827     3.90732               \n"
        "      4.00000       0.20247\n"
        "\n"
        "       Mean     1.579259259                2.116666667\n"
        "       S.D.     1.036739640                1.333090256\n"
        "       Skew    -0.038517043               -0.045130147\n"
        "       Kurt     1.829317591                1.822112488\n"
        "\n"
        "Sum of RF's     1.000000000                1.000000000\n"
        "\n"
        "***************************************************************\n"
        "\n"
        "SD all\n"
        "\n"
        "Synthetic Densities and Equated Scores Under\n"
        "Modified Frequency Estimation (w1 = 0.48889)\n"
        "\n"
        "Input file for xv and pop 1: tx.dat\n"
        "Input file for yv and pop 2: ty.dat\n"
        "\n"
        "      Raw (x)           fxs      Raw (y)           gys         MFE\n"
        "\n"
        "      0.00000   0.177295570      0.00000   0.136355626     0.15012\n"
        "      1.00000   0.304035407      1.00000   0.228760485     1.34349\n"
        "      2.00000   0.273770892      2.00000   0.226839115     2.62536\n"
        "      3.00000   0.244898130      3.00000   0.209486398     3.88331               \n"
        "      4.00000       0.19856\n"
        "\n"
        "       Mean     1.586271582                2.105131415\n"
        "       S.D.     1.042566360                1.329229204\n"
        "       Skew    -0.050814699               -0.034092738\n"
        "       Kurt     1.815352040                1.830137452\n"
        "\n"
        "Sum of RF's     1.000000000                1.000000000\n"
        "\n"
        "***************************************************************";

const char* const kSdMfe =
        "\n"
        "\n"
        "SD F\n"
        "\n"
        "Synthetic Densities and Equated Scores Under\n"
        "Modified Frequency Estimation (w1 = 0.50000)\n"
        "\n"
        "Input file for xv and pop 1: ty.dat\n"
        "Input file for yv and pop 2: tx.dat\n"
        "\n"
        "      Raw (x)           fxs      Raw (y)           gys         MFE\n"
        "\n"
        "      0.00000   0.138485518      0.00000   0.171456980    -0.09615\n"
        "      1.00000   0.230240021      1.00000   0.311343286     0.76385\n"
        "      2.00000   0.219020281      2.00000   0.276181007     1.48534\n"
        "      3.00000   0.209325266      3.00000   0.241018728     2.25895\n"
        "      4.00000   0.202928914                                 3.07902\n"
        "\n"
        "       Mean     2.107972036                1.586761481\n"
        "       S.D.     1.339240477                1.033162069\n"
        "       Skew    -0.036465608               -0.043625647\n"
        "       Kurt     1.807478631                1.837212339\n"
        "\n"
        "Sum of RF's     1.000000000                1.000000000\n"
        "\n"
        "***************************************************************";

// One block, although kCgFeChained has three columns for the same run: there is no density for
// chained equating. The last column repeats the FE column of that report, 0.14628 to 3.90701.
const char* const kSdFeChained =
        "\n"
        "\n"
        "SD H\n"
        "\n"
        "Synthetic Densities and Equated Scores Under\n"
        "Frequency Estimation (w1 = 0.50000)\n"
        "\n"
        "Input file for xv and pop 1: tx.dat\n"
        "Input file for yv and pop 2: ty.dat\n"
        "\n"
        "      Raw (x)           fxs      Raw (y)           gys          FE\n"
        "\n"
        "      0.00000   0.175691700      0.00000   0.135924462     0.14628\n"
        "      1.00000   0.309815547      1.00000   0.227382521     1.35616\n"
        "      2.00000   0.274769433      2.00000   0.224225955     2.66811\n"
        "      3.00000   0.239723320      3.00000   0.210337066     3.90701               \n"
        "      4.00000       0.20213\n"
        "\n"
        "       Mean     1.578524374                2.115365613\n"
        "       S.D.     1.036660003                1.332902169\n"
        "       Skew    -0.037628255               -0.043842430\n"
        "       Kurt     1.829544133                1.822467486\n"
        "\n"
        "Sum of RF's     1.000000000                1.000000000\n"
        "\n"
        "***************************************************************";


// One equating run together with the report expected from it. A nonzero anchor selects the
// internal-anchor tables, and swapped is then ignored. A negative w1 asks for weights proportional
// to the numbers of persons, as the printed 0.48889 shows. The texts are not owned; they point to
// string literals.
struct Report {
    char method;
    int anchor;
    double w1;
    bool swapped;
    const char* title;
    const char* expected;
};

// Holds the input and the results of a run, so that a test calls run first and then prints from
// in_ and r_. GoogleTest builds a new fixture for each test, so nothing carries over between
// tests, but the cases looped over inside one test do share these objects.
class CinegReports : public ::testing::Test {
protected:
    // The file names matter beyond this function, because the reports print them as the input
    // files of the two populations.
    void SetUp() override
    {
        load(kTx, "tx.dat", &tx_);
        load(kTy, "ty.dat", &ty_);
        load(kTxI, "txi.dat", &txi_);
        load(kTyI, "tyi.dat", &tyi_);
    }
    // Equates the tables chosen by c and leaves the results in in_ and r_. With rep = 0 there is a
    // single call on the actual data. With rep = 3 there are three calls, numbered 0, 1 and 3, and
    // r_ ends up with the results of the last one. The title and the expected text of c are not
    // read.
    void run(const Report& c, int rep = 0)
    {
        // x is population 1 and y population 2. Swapping exchanges the external tables, which
        // makes X the longer scale with scores 0..4.
        const sl::BSTATS* x = c.anchor ? &txi_ : (c.swapped ? &ty_ : &tx_);
        const sl::BSTATS* y = c.anchor ? &tyi_ : (c.swapped ? &tx_ : &ty_);
        // A replication follows the actual-data call and the first replication.
        if (rep > 0) sl::Wrapper_CGEquate('C', c.method, 'N', c.w1, c.anchor, 0.62, 0.71, x, y, 0,
                                          &in_, &r0_);
        // The condition is rep > 1, not rep > 0, so that replication 1 is not run twice when it is
        // itself the one asked for; the last call below then does it.
        if (rep > 1) sl::Wrapper_CGEquate('C', c.method, 'N', c.w1, c.anchor, 0.62, 0.71, x, y, 1,
                                          &in_, &r_);
        sl::Wrapper_CGEquate('C', c.method, 'N', c.w1, c.anchor, 0.62, 0.71, x, y, rep, &in_, &r_);
    }
    TempDir dir_;
    sl::BSTATS tx_, ty_, txi_, tyi_;
    sl::INALL in_;
    // r0_ receives the results of the actual-data call when replications follow, which keeps them
    // apart from those of the replications in r_.
    sl::RAWEQ_RESULTS r_, r0_;
};

}  // namespace

TEST_F(CinegReports, EquatedRawScoresExactLayout)
{
    const Report cases[] = {
        {'M', 1, 0.5, false, "CG mean", kCgMean},
        {'L', 0, 0.5, false, "CG linear", kCgLinear},
        {'A', 0, -1.0, false, "CG all", kCgAll},      // five columns, 75-character rules
        {'H', 0, 0.5, false, "CG H", kCgFeChained},   // no Braun-Holland lines
        {'F', 0, 0.5, true, "CG F", kCgMfe},          // only the MFE line
    };
    // The cases reuse in_ and r_ without clearing them. Since 'H' with three columns and 'F' with
    // two come after 'A' with five, the test also shows that nothing left from a wider run gets
    // into a later report.
    for (const Report& c : cases) {
        SCOPED_TRACE(c.method);
        run(c);
        EXPECT_EQ(capture([&](std::FILE* fp) { sl::Print_CGEquate(fp, c.title, &in_, &r_); }),
                  c.expected);
    }
}

TEST_F(CinegReports, SyntheticDensitiesExactLayout)
{
    const Report cases[] = {
        // both blocks; the extra Y location starts a new line after 15 blanks
        {'A', 0, -1.0, false, "SD all", kSdAll},
        // the MFE block only, with the equated scores of row 0; X has the extra location
        {'F', 0, 0.5, true, "SD F", kSdMfe},
        // frequency estimation runs for 'H', so its block is written
        {'H', 0, 0.5, false, "SD H", kSdFeChained},
    };
    // Same reuse as in the layout test above: 'F' and 'H' print one block each even though the run
    // before them was 'A', which prints two.
    for (const Report& c : cases) {
        SCOPED_TRACE(c.method);
        run(c);
        EXPECT_EQ(
            capture([&](std::FILE* fp) { sl::Print_SynthDensities(fp, c.title, &in_, &r_); }),
            c.expected);
    }
}

TEST_F(CinegReports, BraunHollandLinesFollowTheMethod)
{
    // Not a substring of the MFE heading below, where "Modified" stands between "Under" and
    // "Frequency", so a search for one line cannot find the other.
    const std::string fe = "Braun-Holland (BH) Under Frequency Estimation (FE):\n";
    const std::string mfe = "Braun-Holland (BH) Under Modified Frequency Estimation (MFE):\n";
    const struct {
        char method;
        bool has_fe, has_mfe;
    } cases[] = {{'E', true, false}, {'F', false, true}, {'G', true, true},
                 {'C', false, false}, {'H', false, false}, {'A', true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        // The title and the expected text are empty because run does not use them; the title
        // printed is the "T" passed below.
        run({c.method, 0, 0.5, false, "", ""});
        const std::string out =
            capture([&](std::FILE* fp) { sl::Print_CGEquate(fp, "T", &in_, &r_); });
        // Comparing the search result with the flag checks both directions: the line has to be
        // there for 'E' and has to be missing for 'H', even though 'H' has a BH-FE column.
        EXPECT_EQ(out.find(fe) != std::string::npos, c.has_fe);
        EXPECT_EQ(out.find(mfe) != std::string::npos, c.has_mfe);
        const int width = c.method == 'A' ? 75 : 63;
        // The opening is two newlines, the rule and two newlines, hence width + 4 characters: 67,
        // or 79 for 'A'. The newline after the rule makes its length exact.
        EXPECT_EQ(out.substr(0, width + 4), "\n\n" + std::string(width, '*') + "\n\n");
        // The report ends with a blank line and the rule, without a final newline, so the last
        // width + 2 characters are compared.
        EXPECT_EQ(out.substr(out.size() - width - 2), "\n\n" + std::string(width, '*'));
    }
}

TEST_F(CinegReports, ReplicationReportCarriesItsNumber)
{
    // Runs the actual data, replication 1 and then replication 3, and the number of the last call
    // is the one the report must show.
    run({'C', 0, 0.5, false, "", ""}, 3);
    const std::string out =
        capture([&](std::FILE* fp) { sl::Print_CGEquate(fp, "Boot", &in_, &r_); });
    // In a replication report an extra line with the number comes between the title and the design
    // line; in the reports of the actual data above, the design line follows the title directly.
    const std::string head = "\n\n" + std::string(63, '*') +
                             "\n\nBoot\n\nBootstrap relication 3\n\n"
                             "Equipercentile Equating with CINEG Design (External Anchor; "
                             "w1 = 0.50000)\n\n";
    // Compares the head and leaves out the rest, whose layout the exact tests above cover.
    EXPECT_EQ(out.substr(0, head.size()), head);
}

using CinegReportsDeathTest = CinegReports;

// Uses the same fixture under a second name, because GoogleTest runs suites whose names end in
// DeathTest before the others.
TEST_F(CinegReportsDeathTest, SyntheticDensitiesRefuseMethodsWithoutThem)
{
    // These are the codes whose methods involve no frequency estimation: the two linear ones and
    // chained equating on its own.
    for (char m : {'M', 'L', 'C'}) {
        SCOPED_TRACE(m);
        // The equating itself must succeed for these methods. It runs outside EXPECT_FATAL, so an
        // error raised here is not mistaken for the refusal expected from the print function.
        run({m, 0, 0.5, false, "", ""});
        // The pattern is anchored at both ends, so the message must match as a whole, including
        // its newlines and the method code, which is inserted from m on each pass.
        EXPECT_FATAL(sl::Print_SynthDensities(stdout, "T", &in_, &r_),
                     std::string("^\nNot meaningful to call this function\nPrint_SynthDensities: "
                                 "method '") +
                         m +
                         "' has no synthetic densities; methods E, F, G, H and A have "
                         "them\n\n\nType return to exit\n$");
    }
}
