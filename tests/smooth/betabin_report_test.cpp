// The beta-binomial report, to the character, and the wrapper's checks.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "scorelink/smooth/betabin.hpp"
#include "support/test_support.hpp"

namespace sl = scorelink;
using sl::testing::capture;
using sl::testing::TempDir;
using sl::testing::write_file;

namespace {

// Scores 0..4 with frequencies 3, 7, 10, 6, 4 (30 examinees).
sl::USTATS read_small()
{
    // The frequencies give a mean of (7 + 20 + 18 + 16) / 30 = 2.03333, the value in both reports
    // below. The file name is relative, so callers create their TempDir before calling.
    write_file("bb.dat", "0 3\n1 7\n2 10\n3 6\n4 4\n");
    sl::USTATS x;
    sl::ReadFdGet_USTATS("bb.dat", 1, 2, 0, 4, 1, 'X', &x);
    return x;
}

}  // namespace

// Runs the same data through both error models and compares the whole report, so a changed width,
// blank line or digit fails. The fit must fill the record before the report prints it.
TEST(PrintSmoothBetaBin, ExactLayoutCompoundAndBinomial)
{
    TempDir dir;
    const sl::USTATS x = read_small();
    // The numbers come from a separate implementation of the fit and of the
    // report's formats, tests/smooth/oracle_betabin.py (rerun with
    // /usr/bin/python3; it writes both reports and checks them).
    const std::string compound =
        "\n"
        "\n"
        "Compound fit\n"
        "\n"
        "Input filename:  bb.dat\n"
        "\n"
        "Beta-Binomial Smoothing:  4-parameter beta with compound binomial error model\n"
        "\n"
        "       Number of examinees:     30\n"
        "           Number of items:      4\n"
        "Reliability (usually KR20):      0.70000\n"
        "                  Lord's k:      0.92299\n"
        "     Number of momemts fit:      3\n"
        "\n"
        "***Parameter Estimates for Beta Distribution***\n"
        "\n"
        "      alpha:      0.89876\n"
        "       beta:      1.18087\n"
        "lower limit:      0.13412\n"
        "upper limit:      1.00000\n"
        "\n"
        "***Moments***\n"
        "\n"
        "              Raw      Fitted-Raw              True\n"
        "\n"
        "Mean      2.03333         2.03333           2.03333\n"
        "S.D.      1.16857         1.16857           0.97770\n"
        "Skew      0.06062         0.06062           0.23558\n"
        "Kurt      2.22265         2.10779           3.18587\n"
        "\n"
        "***Chi-Square Statistics for Fitted Distribution***\n"
        "\n"
        "Likelihood ratio:      0.65355\n"
        "         Pearson:      0.65712\n"
        "\n"
        "***Frequencies and Proportions***\n"
        "\n"
        "Score   freq  fitted-freq          prop  fitted-prop  fitted-crfd   fitted-prd\n"
        "\n"
        "    0      3      2.73228       0.10000      0.09108      0.09108      4.55380\n"
        "    1      7      8.07089       0.23333      0.26903      0.36011     22.55907\n"
        "    2     10      8.39367       0.33333      0.27979      0.63989     50.00000\n"
        "    3      6      7.07089       0.20000      0.23570      0.87559     75.77426\n"
        "    4      4      3.73228       0.13333      0.12441      1.00000     93.77954\n"
        "\n"
        "******************************************************************************";
    // The columns can be checked by hand. For score 1: 30 x 0.25489 = 7.647 fitted examinees,
    // 0.09461 + 0.25489 = 0.34950 cumulative, and 100 x (0.09461 + 0.25489 / 2) = 22.205 as
    // percentile rank. Mean, S.D. and Skew agree between raw and fitted because three moments were
    // fitted; Kurt is not, so it differs, 2.22265 against 2.15330.
    const std::string binomial =
        "\n"
        "\n"
        "Binomial fit\n"
        "\n"
        "Input filename:  bb.dat\n"
        "\n"
        "Beta-Binomial Smoothing:  4-parameter beta with  binomial error model\n"
        "\n"
        "       Number of examinees:     30\n"
        "           Number of items:      4\n"
        "Reliability (usually KR20):      0.00000\n"
        "                  Lord's k:      0.00000\n"
        "     Number of momemts fit:      3\n"
        "\n"
        "***Parameter Estimates for Beta Distribution***\n"
        "\n"
        "      alpha:      0.41057\n"
        "       beta:      1.23197\n"
        "lower limit:      0.34448\n"
        "upper limit:      1.00000\n"
        "\n"
        "***Moments***\n"
        "\n"
        "              Raw      Fitted-Raw              True\n"
        "\n"
        "Mean      2.03333         2.03333           2.03333\n"
        "S.D.      1.16857         1.16857           0.69841\n"
        "Skew      0.06062         0.06062           1.03087\n"
        "Kurt      2.22265         2.15330           8.75585\n"
        "\n"
        "***Chi-Square Statistics for Fitted Distribution***\n"
        "\n"
        "Likelihood ratio:      0.23771\n"
        "         Pearson:      0.23776\n"
        "\n"
        "***Frequencies and Proportions***\n"
        "\n"
        "Score   freq  fitted-freq          prop  fitted-prop  fitted-crfd   fitted-prd\n"
        "\n"
        "    0      3      2.83835       0.10000      0.09461      0.09461      4.73059\n"
        "    1      7      7.64659       0.23333      0.25489      0.34950     22.20549\n"
        "    2     10      9.03011       0.33333      0.30100      0.65050     50.00000\n"
        "    3      6      6.64659       0.20000      0.22155      0.87205     76.12784\n"
        "    4      4      3.83835       0.13333      0.12795      1.00000     93.60275\n"
        "\n"
        "******************************************************************************";

    sl::BB_FIT bb;
    // Reliability 0.7 with four parameters gives compound binomial error and a Lord's k of
    // 0.92299.
    sl::Wrapper_Smooth_BetaBin(&x, 4, 0.7, &bb);
    EXPECT_EQ(capture([&](std::FILE* fp) { sl::Print_Smooth_BetaBin(fp, "Compound fit", &x, &bb); }),
              compound);

    // Reliability 0: binomial error, and the empty word leaves two blanks.
    sl::BB_FIT bb0;
    sl::Wrapper_Smooth_BetaBin(&x, 4, 0.0, &bb0);
    const std::string text =
        capture([&](std::FILE* fp) { sl::Print_Smooth_BetaBin(fp, "Binomial fit", &x, &bb0); });
    EXPECT_EQ(text, binomial);
    const std::string closing = "\n\n" + std::string(78, '*');
    // Stops the test when the text is too short; otherwise the unsigned subtraction below would
    // wrap round and substr would throw.
    ASSERT_GE(text.size(), closing.size());
    EXPECT_EQ(text.substr(text.size() - closing.size()), closing);
    // The closing starts with two newlines, so its rule is exactly 78 asterisks long. The
    // character in front belongs to the table, here the 5 of 93.60275.
    EXPECT_NE(text[text.size() - closing.size() - 1], '*');
}

// Reliability 0.8 is printed as given but does not change the error model, which stays binomial
// with a Lord's k of 0. Two moments are fitted, and the limits of the beta are 0 and 1.
TEST(PrintSmoothBetaBin, TwoParameterModelIgnoresReliability)
{
    TempDir dir;
    const sl::USTATS x = read_small();
    sl::BB_FIT bb;
    sl::Wrapper_Smooth_BetaBin(&x, 2, 0.8, &bb);
    const std::string text =
        capture([&](std::FILE* fp) { sl::Print_Smooth_BetaBin(fp, "Two", &x, &bb); });
    EXPECT_NE(text.find("Beta-Binomial Smoothing:  2-parameter beta with  binomial error model\n\n"),
              std::string::npos);
    // One search string covers three lines, so their order is checked too. The leading newline
    // ties the match to the start of a line.
    EXPECT_NE(text.find("\nReliability (usually KR20):      0.80000"
                        "\n                  Lord's k:      0.00000"
                        "\n     Number of momemts fit:      2\n"),
              std::string::npos);
    EXPECT_NE(text.find("\nlower limit:      0.00000\nupper limit:      1.00000\n"),
              std::string::npos);
}

TEST(WrapperSmoothBetaBin, FillsTheRecordFromTheStatistics)
{
    TempDir dir;
    const sl::USTATS x = read_small();
    sl::BB_FIT bb;
    sl::Wrapper_Smooth_BetaBin(&x, 4, 0.7, &bb);
    EXPECT_EQ(bb.n, 30);
    EXPECT_EQ(bb.nitems, 4);
    EXPECT_EQ(bb.nparm, 4);
    // Exact comparison of doubles fits here and for the moments below, since the record must hold
    // the given values unchanged.
    EXPECT_EQ(bb.rel, 0.7);
    for (int i = 0; i < 4; i++) EXPECT_EQ(bb.rmoments[i], x.mts[i]);

    // A record used again gets arrays of the new size.
    write_file("b2.dat", "0 1\n1 4\n2 6\n3 9\n4 7\n5 5\n6 2\n");
    sl::USTATS y;
    sl::ReadFdGet_USTATS("b2.dat", 1, 2, 0, 6, 1, 'Y', &y);
    // bb still holds arrays for scores 0 to 4. The new data run from 0 to 6, which means 6 items
    // and 7 entries in each array; leftover lengths of 5 would show here.
    sl::Wrapper_Smooth_BetaBin(&y, 2, 0.0, &bb);
    EXPECT_EQ(bb.nitems, 6);
    EXPECT_EQ(bb.density.size(), 7u);
    EXPECT_EQ(bb.crfd.size(), 7u);
    EXPECT_EQ(bb.prd.size(), 7u);
    // The last cumulative value sums all seven proportions, so rounding may leave it slightly off
    // 1.
    EXPECT_NEAR(bb.crfd[6], 1.0, 1e-12);
}

// Scores must count correct items, which takes min 0 and inc 1. Each half of the test breaks one
// of the two and keeps the other.
TEST(WrapperSmoothBetaBin, RefusesAScaleOtherThanNumberCorrect)
{
    TempDir dir;
    write_file("s.dat", "1 3\n2 7\n3 10\n4 6\n");
    sl::USTATS from_one;
    sl::ReadFdGet_USTATS("s.dat", 1, 2, 1, 4, 1, 'X', &from_one);
    sl::BB_FIT bb;
    // The pattern is a regular expression, so the dots and parentheses of the message are escaped.
    // Nothing reads bb after a refusal, so one record serves both calls.
    EXPECT_FATAL(sl::Wrapper_Smooth_BetaBin(&from_one, 4, 0.0, &bb),
                 "Beta-binomial smoothing of s\\.dat needs number-correct scores 0, 1, \\.\\.\\., "
                 "number of items \\(min 0, inc 1\\), not min 1, inc 1");
    write_file("h.dat", "0 3\n0.5 7\n1 10\n");
    sl::USTATS halves;
    // Scores 0, 0.5 and 1 start at 0 but step by half a point, which cannot be a count of items.
    sl::ReadFdGet_USTATS("h.dat", 1, 2, 0, 1, 0.5, 'X', &halves);
    EXPECT_FATAL(sl::Wrapper_Smooth_BetaBin(&halves, 2, 0.0, &bb), "not min 0, inc 0\\.5");
}
