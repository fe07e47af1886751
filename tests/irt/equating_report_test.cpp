// The IRT equating report and the scale-score moments against the exact
// layouts, on one-item forms whose every value is known by hand: an L3
// item with a = 1, b = 0, c = 0, D = 1 and one ability point at theta 0,
// where both categories have probability 1/2. So the fitted distributions
// are (1/2, 1/2) on raw scores 0, 1 (mean 1/2, s.d. 1/2, skewness 0,
// kurtosis 1), the true-score equivalents are 0 (on the line, theta -99)
// and 1 (the highest score, theta 99), the observed-score equivalents
// 0 and 1 (percentile ranks 25 and 75). With X frequencies 3, 1 the
// equated scores have mean 1/4, s.d. sqrt(3)/4 = 0.43301, skewness
// 2/sqrt(3) = 1.15470 and kurtosis 7/3.
#include <string>

#include <gtest/gtest.h>

#include "scorelink/irt.hpp"
#include "scorelink/scale.hpp"
#include "support/test_support.hpp"
#include "tests/irt/irt_fixtures.hpp"

namespace sl = scorelink;
using irt_fixtures::literal;
using scorelink::testing::capture;
using scorelink::testing::TempDir;
using scorelink::testing::write_file;

namespace {

// Equates two one-item forms small enough to work by hand and compares the printed text character
// by character. The Equating constructor writes the inputs to a temporary directory and runs the
// wrapper once; its records then feed report(), or scale_moments(), which must convert to scale
// scores before it prints. The expected texts are joined from the constants below, with ruled()
// between sections. Each test builds its own Equating, so method and frequencies can vary without
// shared state.
const char* const kX = "1\n1 L3 2 0 1 1.0\n 1.0 0.0 0.0\n";
// The layout is the number of items, then ID, type, number of categories, their scores and D, then
// a, b and c. Only the ID differs from kX, so both forms have the same curve and a raw score
// equates to itself.
const char* const kY = "1\n5 L3 2 0 1 1.0\n 1.0 0.0 0.0\n";
// One point, at theta 0 with weight 1. Both groups use it, so their distributions and the
// synthetic one agree at any w1.
const char* const kTheta = "1\n0.0 1.0\n";
// Raw scores -0.5, 0, 1, 1.5 of Y and their scale scores.
const char* const kYct = "-0.5 95\n0 99.5\n1 140.5\n1.5 150\n";
// Score 0 comes first: swapped counts would give mean 3/4 instead of 1/4.
const int kXfd[2] = {3, 1};

// Must stay above the constants that join it, since they are initialized in order of definition.
const std::string kRule(56, '-');

// Fits method 'A' alone: 'O' has another title, and 'T' also lacks the weight and the ability
// files, so their tests spell out their own openings.
const std::string kOpeningA =
    "\n\nIRT test\n\n"
    "IRT True Score Equating and Observed Score Equating"
    "\n\nInput Design = C (ignored)"
    "\n\nName of file containing item parameter estimates for X: x.par"
    "\nName of file containing item parameter estimates for Y: y.par"
    "\n\nw1 = weight for new group that took X = 0.50000\n"
    "\nName of file containing theta distribtion for X: x.theta"
    "\nName of file containing theta distribtion for Y: y.theta"
    "\n\nNumber of score categories for the new form  = 2\n"
    "Number of score categories for the old form  = 2\n";

// Ends without a newline because ruled() starts the next section with its own.
const std::string kTableA =
    "                    Equated Raw Scores"
    "\n\n                  Method 0:    Method 1:       theta for"
    "\nRaw Score (X)    IRT Tr Scr  IRT Ob Scr       IRT Tr Scr"
    "\n\n"
    "\n      0.00000       0.00000     0.00000        -99.00000"
    "\n      1.00000       1.00000     1.00000         99.00000";

// Shared by 'A' and 'O', as nothing here depends on the equating method. The kurtosis is (1/16) /
// (1/4)^2 = 1. The closing line has 57 dashes, one more than kRule, so it is built separately.
const std::string kFittedTail =
    "Relative Frequency Distributions for New Form X\n"
    "          Using IRT Fitted Distributions\n\n"
    "Raw Score (X)       grp 1       grp 2       grp s\n"
    "      0.00000     0.50000     0.50000     0.50000\n"
    "      1.00000     0.50000     0.50000     0.50000\n"
    "\n\nRelative Frequency Distributions for Old Form Y\n"
    "          Using IRT Fitted Distributions\n\n"
    "Raw Score (Y)       grp 1       grp 2       grp s\n"
    "      0.00000     0.50000     0.50000     0.50000\n"
    "      1.00000     0.50000     0.50000     0.50000\n"
    "\n" +
    kRule +
    "\n\nRaw Score Moments (based on IRT fitted distributions)\n\n"
    " Group Form        mean         sd       skew       kurt\n\n"
    "   1     X       0.50000    0.50000    0.00000    1.00000\n"
    "   2     X       0.50000    0.50000    0.00000    1.00000\n"
    "   s     X       0.50000    0.50000    0.00000    1.00000\n\n"
    "   1     Y       0.50000    0.50000    0.00000    1.00000\n"
    "   2     Y       0.50000    0.50000    0.00000    1.00000\n"
    "   s     Y       0.50000    0.50000    0.00000    1.00000\n\n" +
    std::string(57, '-');

// An empty block leaves the bare rule that closes a true-score report.
std::string ruled(const std::string& block)
{
    return "\n\n" + kRule + "\n\n" + block;
}

// Everything one equating call fills, run in a directory holding the files.
struct Equating {
    // Exists before the constructor body writes the files by relative name, and stays until the
    // object goes, so later calls still find them.
    TempDir dir;
    sl::IRT_FITDIST nf, of;
    sl::IRT_EQRESULT res;
    sl::IRT_FORMS st;
    // inall holds the address of this record, so a copied Equating would still refer to the
    // original's setup.
    sl::IRT_SETUP setup;
    sl::INALL inall;
    sl::RAWEQ_RESULTS r;
    // Not filled by the constructor; Wrapper_ESS does that.
    sl::SSEQ_RESULTS s;

    Equating(char method, const int* xfd)
    {
        write_file("x.par", kX);
        write_file("y.par", kY);
        write_file("x.theta", kTheta);
        write_file("y.theta", kTheta);
        write_file("yct.dat", kYct);
        // 'A' and 'O' need the ability files to fit distributions; 'T' is given null names.
        const bool observed = method != 'T';
        sl::Wrapper_IrtEquate('C', method, 0.5, "x.par", "y.par", observed ? "x.theta" : nullptr,
                              observed ? "y.theta" : nullptr, &nf, &of, &res, &st, xfd, &setup,
                              &inall, &r);
    }
    std::string report(int print_files = 0)
    {
        return capture(
            [&](std::FILE* fp) { sl::Print_IrtEquate(fp, "IRT test", &inall, &r, print_files); });
    }
    // Reads yct.dat at the time of the call, so a test may replace the file after the equating has
    // run.
    std::string scale_moments(int ss_digit, int ss_low, int ss_high)
    {
        // Raw scores 0 to 1 in steps of 1 make two scores, which must equal the old form's nRaws
        // or the printing ends with an error.
        sl::Wrapper_ESS(&inall, &r, 0, 1, 1, "yct.dat", ss_digit, ss_low, ss_high, &s);
        return capture([&](std::FILE* fp) { sl::Print_IrtScaleMoments(fp, &inall, &s, &nf, &of); });
    }
};

}  // namespace

TEST(IrtEquateReport, BothMethodsWithFrequencies)
{
    Equating e('A', kXfd);
    // The kurtosis by xfd: deviations -1/4 and 3/4 with weights 3/4 and 1/4 give a fourth moment
    // of 84/1024 and a squared variance of 36/1024, so 84/36 = 2.33333.
    const std::string want = kOpeningA + "\n" + kRule + "\n\n" + kTableA +
                             ruled(
                                 "Moments based on actual frequency dist for new form\n"
                                 "\n\n         Mean       0.25000     0.25000"
                                 "\n         S.D.       0.43301     0.43301"
                                 "\n         Skew       1.15470     1.15470"
                                 "\n         Kurt       2.33333     2.33333") +
                             ruled(
                                 "Moments based on IRT fitted dist for new form\n"
                                 "\n\n         Mean       0.50000     0.50000"
                                 "\n         S.D.       0.50000     0.50000"
                                 "\n         Skew       0.00000     0.00000"
                                 "\n         Kurt       1.00000     1.00000") +
                             ruled(kFittedTail);
    EXPECT_EQ(e.report(), want);
}

TEST(IrtEquateReport, TrueScoresAloneEndAfterTheTable)
{
    Equating e('T', nullptr);
    // With neither frequencies nor fitted distributions there are no moments to print, so the rule
    // follows the table directly.
    const std::string want =
        "\n\nIRT test\n\n"
        "IRT True Score Equating\n\n"
        "\n\nInput Design = C (ignored)"
        "\n\nName of file containing item parameter estimates for X: x.par"
        "\nName of file containing item parameter estimates for Y: y.par"
        "\n\nNumber of score categories for the new form  = 2\n"
        "Number of score categories for the old form  = 2\n"
        "\n" +
        kRule +
        "\n\n"
        "              Equated Raw Scores"
        "\n\n                  Method 0:       theta for"
        "\nRaw Score (X)    IRT Tr Scr       IRT Tr Scr"
        "\n\n"
        "\n      0.00000       0.00000        -99.00000"
        "\n      1.00000       1.00000         99.00000" +
        ruled("");
    EXPECT_EQ(e.report(), want);
    // A 'T' run has no fitted distributions to weight the scale scores with. The anchors at both
    // ends allow no text around the message.
    EXPECT_FATAL(e.scale_moments(1, 100, 136),
                 "^" + literal("This function should not be called when method=='T'") +
                     "\n\n\nType return to exit\n$");
}

TEST(IrtEquateReport, ObservedScoresAloneWithFrequencies)
{
    Equating e('O', kXfd);
    // Observed scores are Method 1 beside true scores but Method 0 alone, and the theta column
    // goes because it belongs to the true scores.
    const std::string want =
        "\n\nIRT test\n\n"
        "IRT Observed Score Equating\n\n"
        "\n\nInput Design = C (ignored)"
        "\n\nName of file containing item parameter estimates for X: x.par"
        "\nName of file containing item parameter estimates for Y: y.par"
        "\n\nw1 = weight for new group that took X = 0.50000\n"
        "\nName of file containing theta distribtion for X: x.theta"
        "\nName of file containing theta distribtion for Y: y.theta"
        "\n\nNumber of score categories for the new form  = 2\n"
        "Number of score categories for the old form  = 2\n"
        "\n" +
        kRule +
        "\n\n"
        "              Equated Raw Scores"
        "\n\n                  Method 0:"
        "\nRaw Score (X)    IRT Ob Scr"
        "\n\n"
        "\n      0.00000       0.00000"
        "\n      1.00000       1.00000" +
        ruled(
            "Moments based on actual frequency dist for new form\n"
            "\n\n         Mean       0.25000"
            "\n         S.D.       0.43301"
            "\n         Skew       1.15470"
            "\n         Kurt       2.33333") +
        ruled(
            "Moments based on IRT fitted dist for new form\n"
            "\n\n         Mean       0.50000"
            "\n         S.D.       0.50000"
            "\n         Skew       0.00000"
            "\n         Kurt       1.00000") +
        ruled(kFittedTail);
    EXPECT_EQ(e.report(), want);
}

TEST(IrtEquateReport, WithoutFrequenciesNoActualMoments)
{
    Equating e('A', nullptr);
    const std::string report = e.report();
    EXPECT_EQ(report.find("Moments based on actual frequency dist"), std::string::npos);
    // Finding the fitted block right after the table shows that nothing took the place of the
    // missing one; the search above would also succeed on an empty report.
    EXPECT_NE(report.find(kTableA + ruled("Moments based on IRT fitted dist for new form\n")),
              std::string::npos);
}

TEST(IrtEquateReport, InputFilesCopiedIntoTheReport)
{
    Equating e('A', nullptr);
    // The text must end in a newline, as kX, kY and kTheta do, for the closing dashes to start a
    // line of their own.
    auto copy = [](const char* name, const char* text) {
        return std::string("\n\nContents of ") + name + "\n\n" + std::string(40, '-') + "\n" +
               text + std::string(40, '-') + "\n";
    };
    const std::string want =
        "\n\nName of file containing item parameter estimates for X: x.par" + copy("x.par", kX) +
        "\nName of file containing item parameter estimates for Y: y.par" + copy("y.par", kY) +
        "\n\nw1 = weight for new group that took X = 0.50000\n"
        "\nName of file containing theta distribtion for X: x.theta" +
        copy("x.theta", kTheta) + "\nName of file containing theta distribtion for Y: y.theta" +
        copy("y.theta", kTheta) + "\n\nNumber of score categories";
    // A search is enough here, because the rest of the report is compared in full by the tests
    // above.
    EXPECT_NE(e.report(1).find(want), std::string::npos);
}

TEST(IrtScaleMoments, BothMethodsUnroundedAndRounded)
{
    // Y's scale scores 99.5 and 140.5 weighted 1/2 each: mean 120, s.d.
    // 20.5; rounded to units within 100..136: 100 and 136, mean 118, s.d.
    // 18. The equated raw scores 0 and 1 have the same scale scores.
    Equating e('A', nullptr);
    // The direction in which the halves are rounded does not matter: 99 or 100 ends at the lower
    // limit 100, and 140 or 141 at the upper limit 136.
    const std::string want =
        "\n\nScale Score Moments (based on IRT fitted distributions)\n"
        "   TX means based on Form X IRT true score equating\n"
        "   OX means based on Form X IRT observed score equating\n\n"
        " Group Form        mean         sd       skew       kurt\n\n"
        " Unrounded:\n\n"
        "   2     Y     120.00000   20.50000    0.00000    1.00000\n"
        "   1    TX     120.00000   20.50000    0.00000    1.00000\n"
        "   1    OX     120.00000   20.50000    0.00000    1.00000"
        "\n\n Rounded:\n\n"
        "   2     Y     118.00000   18.00000    0.00000    1.00000\n"
        "   1    TX     118.00000   18.00000    0.00000    1.00000\n"
        "   1    OX     118.00000   18.00000    0.00000    1.00000\n\n" +
        std::string(63, '*');
    EXPECT_EQ(e.scale_moments(1, 100, 136), want);
}

TEST(IrtScaleMoments, ObservedScoresAloneAndRoundingAtTenths)
{
    // With ss_digit 0 Wrapper_ESS leaves the equated scale scores as they
    // are, while Y's are still rounded, to tenths: 99.44 and 140.56 become
    // 99.4 and 140.6 (mean 120, s.d. 20.6).
    Equating e('O', nullptr);
    // Replaces the table written by the constructor; the equating itself never took this file. The
    // unrounded s.d. is (140.56 - 99.44) / 2 = 20.56.
    write_file("yct.dat", "-0.5 95\n0 99.44\n1 140.56\n1.5 150\n");
    // The limits 0 and 1000 are wide enough to leave these scores unclipped, so rounding alone
    // changes them.
    const std::string got = e.scale_moments(0, 0, 1000);
    // 'O' has no true-score column, hence no TX row.
    EXPECT_EQ(got.find("   1    TX"), std::string::npos);
    // Starting from the block's heading ties the row to that block, so the unrounded and rounded Y
    // rows cannot be mistaken for each other.
    EXPECT_NE(got.find(" Unrounded:\n\n   2     Y     120.00000   20.56000"), std::string::npos);
    EXPECT_NE(got.find(" Rounded:\n\n   2     Y     120.00000   20.60000"), std::string::npos);
    EXPECT_NE(got.find("\n   1    OX     120.00000   20.56000"), std::string::npos);
    // Two newlines and 63 asterisks make the 65 characters.
    EXPECT_EQ(got.substr(got.size() - 65), "\n\n" + std::string(63, '*'));
}

TEST(IrtScaleMoments, AConversionTableOfAnotherForm)
{
    // One raw score more than the old form: the table belongs to another
    // form (or Wrapper_ESS was not called with this form's scale).
    Equating e('A', nullptr);
    // Raw scores 0, 1 and 2, with end rows half a point beyond them.
    write_file("yct3.dat", "-0.5 95\n0 99.5\n1 140.5\n2 145\n2.5 150\n");
    // The conversion itself accepts 0 to 2; the mismatch of 3 scores with nRaws = 2 comes out when
    // the moments are printed.
    sl::Wrapper_ESS(&e.inall, &e.r, 0, 2, 1, "yct3.dat", 1, 100, 136, &e.s);
    EXPECT_FATAL(sl::Print_IrtScaleMoments(stdout, &e.inall, &e.s, &e.nf, &e.of),
                 "^" +
                     literal("OldForm->nRaws = 2 but\nnscores(pinall->maxp,pinall->minp,"
                             "pinall->incp) = 3\nThey should be equal.  One possible explanation "
                             "is\nthat Wrapper_ESS() was not called previously") +
                     "\n\nType return to exit\n$");
    // Without Wrapper_ESS at all.
    Equating fresh('O', nullptr);
    // The range in inall was never set, so the count in the message is 0 rather than 3.
    EXPECT_FATAL(sl::Print_IrtScaleMoments(stdout, &fresh.inall, &fresh.s, &fresh.nf, &fresh.of),
                 literal("OldForm->nRaws = 2 but\nnscores(pinall->maxp,pinall->minp,"
                         "pinall->incp) = 0\n"));
}
