// Raw-to-scale conversion: reading the table, interpolation, rounding and
// limits, the replication rule of the wrapper, and the report layout.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "equate/support.hpp"
#include "scorelink/equate.hpp"
#include "scorelink/scale.hpp"
#include "support/test_support.hpp"

namespace sl = scorelink;
using sl::testing::capture;
using sl::testing::TempDir;
using sl::testing::write_file;

namespace {

// Y's raw scores 0, 1, 2 with the bounding rows -0.5 and 2.5.
const char* kTable = "-0.5 10\n0 12\n1 15\n2 20\n2.5 21\n";

// Row 0 holds the raw scores and row 1 the scale scores. The length of raw sets the width, so ss
// must be at least as long.
sl::Matrix<double> table(std::vector<double> raw, std::vector<double> ss)
{
    sl::Matrix<double> t(2, static_cast<int>(raw.size()));
    for (std::size_t i = 0; i < raw.size(); i++) {
        t[0][i] = raw[i];
        t[1][i] = ss[i];
    }
    return t;
}

// Two methods on X scores 0, 1, 2 with X frequencies 1, 2, 1.
const int kXfd[] = {1, 2, 1};

// Fills by hand the fields that an equating would leave behind, so the conversion is tested
// without running one. n must equal the sum of the frequencies, 1 + 2 + 1 = 4.
void two_method_run(sl::INALL* inall, sl::RAWEQ_RESULTS* r)
{
    const char* labels[] = {"      mean", "    linear"};
    inall->nmeth = 2;
    sl::detail::set_method_names(inall->names, 2, labels, 2);
    inall->min = 0;
    inall->max = 2;
    inall->inc = 1;
    // Only the address is kept; kXfd has static storage, so it outlives every record that points
    // to it.
    inall->xfd = kXfd;
    inall->n = 4;
    r->eraw.assign(2, 3);
    // The first method's scores fall exactly on table rows and the second's fall between them, so
    // the two rows exercise lookup and interpolation.
    const double eq[2][3] = {{0.0, 1.0, 2.0}, {0.25, 1.6, 2.25}};
    for (int k = 0; k < 2; k++)
        for (int j = 0; j < 3; j++) r->eraw[k][j] = eq[k][j];
}

}  // namespace

TEST(ReadRawToSSConvTable, ReadsTheRowsAndIgnoresTheRest)
{
    TempDir dir;
    // Extra fields, a blank line and lines after the last row are not read.
    write_file("t.dat", "-0.5 10 extra\n\n0 12\n1\t15 x y\n2 20\n2.5 21\n3 99\nnot a row\n");
    sl::Matrix<double> yct;
    // Scores 0 to 2 by 1 need three rows plus one below and one above, so reading stops after five
    // and "not a row" is never parsed.
    sl::ReadRawToSSConvTable("t.dat", 0, 2, 1, yct);
    ASSERT_EQ(yct.rows(), 2);
    ASSERT_EQ(yct.cols(), 5);
    const double raw[] = {-0.5, 0, 1, 2, 2.5}, ss[] = {10, 12, 15, 20, 21};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(yct[0][i], raw[i]);
        EXPECT_EQ(yct[1][i], ss[i]);
    }
}

TEST(ReadRawToSSConvTable, MalformedFilesEndTheProgram)
{
    TempDir dir;
    // Each file breaks one rule: four rows instead of five, a word for a number, a missing column,
    // a fall in the third pair of rows and a fall in the first pair.
    write_file("short.dat", "-0.5 10\n0 12\n1 15\n2 20\n");
    write_file("word.dat", "-0.5 10\n0 12\n1 abc\n2 20\n2.5 21\n");
    write_file("one.dat", "-0.5 10\n0 12\n1\n2 20\n2.5 21\n");
    write_file("order.dat", "-0.5 10\n0 12\n2 15\n1 20\n2.5 21\n");
    write_file("first.dat", "0.5 10\n0 12\n1 15\n2 20\n2.5 21\n");
    sl::Matrix<double> yct;
    EXPECT_FATAL(sl::ReadRawToSSConvTable("missing.dat", 0, 2, 1, yct), "^No file open\n\n");
    EXPECT_FATAL(sl::ReadRawToSSConvTable("short.dat", 0, 2, 1, yct),
                 "^end-of-file encountered before expected in ReadRawToSSConvTable\\(\\)\n");
    EXPECT_FATAL(sl::ReadRawToSSConvTable("word.dat", 0, 2, 1, yct),
                 "In file word.dat, line 3: column 2 holds \"abc\", which is not a number");
    EXPECT_FATAL(sl::ReadRawToSSConvTable("one.dat", 0, 2, 1, yct),
                 "In file one.dat, line 3: column 2 is wanted but the line has 1 field");
    // The line reported is the second of the offending pair, the one where the fall shows.
    EXPECT_FATAL(sl::ReadRawToSSConvTable("order.dat", 0, 2, 1, yct),
                 "In file order.dat, line 4: raw score 1 is lower than the raw score 2 before it");
    // The first pair of rows is in order too.
    EXPECT_FATAL(sl::ReadRawToSSConvTable("first.dat", 0, 2, 1, yct),
                 "In file first.dat, line 2: raw score 0 is lower than the raw score 0.5 before "
                 "it");
    // A throwing ending handler unwinds the reader with its file closed, at
    // the end of the file and at a malformed row alike.
    EXPECT_NE(sl::testing::ending_closing_files([&] {
                  sl::ReadRawToSSConvTable("short.dat", 0, 2, 1, yct);
              }).find("end-of-file encountered before expected"),
              std::string::npos);
    EXPECT_NE(sl::testing::ending_closing_files([&] {
                  sl::ReadRawToSSConvTable("word.dat", 0, 2, 1, yct);
              }).find("In file word.dat, line 3: column 2 holds \"abc\""),
              std::string::npos);
}

TEST(EssConvert, InterpolatesAndBoundsByTheTable)
{
    const sl::Matrix<double> yct = table({-0.5, 0, 1, 2, 2.5}, {10, 12, 15, 20, 21});
    // Below and at the first raw score, exactly on rows, between rows, at
    // and above the last raw score.
    const double eq[] = {-1.0, -0.5, 0.0, 0.25, 1.0, 1.6, 2.25, 2.5, 3.0};
    // Worked values: 0.25 lies between (0, 12) and (1, 15), giving 12 + 0.25 * 3 = 12.75; 1.6
    // gives 15 + 0.6 * 5 = 18; 2.25 is halfway from 2 to 2.5, giving 20.5. Scores beyond the ends
    // take the end values 10 and 21.
    const double expected[] = {10, 10, 12, 12.75, 15, 18, 20.5, 21, 21};
    double essu[9], essr[9];
    // The first range, 0 to 8 by 1, counts the nine scores to convert; the second, 0 to 2 by 1,
    // describes the table. The three zeros after yct are digit, low and high.
    sl::ess_convert(0, 8, 1, 0, 2, 1, eq, yct, 0, 0, 0, essu, essr);
    for (int j = 0; j < 9; j++) {
        EXPECT_NEAR(essu[j], expected[j], 1e-12) << j;
        EXPECT_EQ(essr[j], essu[j]) << j;  // no rounding and no limits
    }

    // Scores that fall between rows already passed are still converted by
    // their own rows.
    const double down[] = {3.0, 2.5, 2.25, 1.6, 1.0, 0.25, 0.0, -0.5, -1.0};
    // A search that only moved forward from the last row used would place all but the first few of
    // these wrongly.
    sl::ess_convert(0, 8, 1, 0, 2, 1, down, yct, 0, 0, 0, essu, essr);
    for (int j = 0; j < 9; j++) EXPECT_NEAR(essu[j], expected[8 - j], 1e-12) << j;

    // A score that is not a number stays one.
    const double bad[] = {0.25, NAN};
    // Rounding and the limits 0 to 100 are switched on here, so the test would also notice a NaN
    // being turned into one of the limits.
    sl::ess_convert(0, 1, 1, 0, 2, 1, bad, yct, 1, 0, 100, essu, essr);
    EXPECT_NEAR(essu[0], 12.75, 1e-12);
    // NaN is not equal even to itself, so it has to be tested with isnan.
    EXPECT_TRUE(std::isnan(essu[1]));
    EXPECT_TRUE(std::isnan(essr[1]));
}

TEST(EssConvert, RoundingPositionsAndLimits)
{
    // A table with scale score = raw score passes each value through.
    const sl::Matrix<double> yct = table({-1000, 0, 1000}, {-1000, 0, 1000});
    struct Case {
        int digit, low, high;
        double in, rounded;
    };
    // Digit 1 rounds to units, 2 to tens and 3 to hundreds, with halves going up: 12.5 gives 13
    // and 235 gives 240. Limits apply to rounded scores, so 40.2 gives 36, but digit 0 turns both
    // off and 40.2 stays although high is 36.
    const Case cases[] = {
        {1, 10, 36, 9.7, 10},  {1, 10, 36, 12.5, 13}, {1, 10, 36, 40.2, 36},
        {1, 10, 36, 12.49, 12}, {2, 0, 1000, 234.0, 230}, {2, 0, 1000, 235.0, 240},
        {3, 0, 1000, 349.0, 300}, {0, 10, 36, 40.2, 40.2}, {0, 10, 36, 9.7, 9.7},
    };
    for (const Case& c : cases) {
        double essu, essr;
        // Both ranges are 0 to 0. That is one score to convert, so plain doubles can stand for the
        // arrays, and one table score plus its two bounds, which matches the three columns of yct.
        sl::ess_convert(0, 0, 1, 0, 0, 1, &c.in, yct, c.digit, c.low, c.high, &essu, &essr);
        // Interpolating over steps of 1000 can leave a small rounding error, so the comparison
        // allows for one.
        EXPECT_NEAR(essu, c.in, 1e-9);
        EXPECT_NEAR(essr, c.rounded, 1e-9) << "digit " << c.digit << " score " << c.in;
    }
}

TEST(WrapperESS, ConvertsEveryMethodAndFollowsTheReplicationRule)
{
    TempDir dir;
    write_file("t.dat", kTable);
    sl::INALL inall;
    sl::RAWEQ_RESULTS r;
    two_method_run(&inall, &r);
    sl::SSEQ_RESULTS s;
    // The limits 13 and 19 lie inside the table's range, so both come into play: 12 is raised to
    // 13 and 20 is lowered to 19.
    sl::Wrapper_ESS(&inall, &r, 0, 2, 1, "t.dat", 1, 13, 19, &s);

    // The wrapper records its settings in inall, and the replications further down pass them back
    // from there.
    EXPECT_EQ(inall.minp, 0.0);
    EXPECT_EQ(inall.maxp, 2.0);
    EXPECT_EQ(inall.incp, 1.0);
    EXPECT_EQ(inall.yct_file, "t.dat");
    EXPECT_EQ(inall.ss_digit, 1);
    EXPECT_EQ(inall.ss_low, 13);
    EXPECT_EQ(inall.ss_high, 19);
    ASSERT_EQ(inall.yct.rows(), 2);
    ASSERT_EQ(inall.yct.cols(), 5);
    ASSERT_EQ(s.essu.rows(), 2);
    ASSERT_EQ(s.essu.cols(), 3);

    const double essu[2][3] = {{12, 15, 20}, {12.75, 18, 20.5}};
    // 12.75 rounds to 13 by itself, while 20.5 is above the upper limit and ends at 19.
    const double essr[2][3] = {{13, 15, 19}, {13, 18, 19}};
    // Moments weighted by 1, 2, 1, in exact fractions by tests/scale/oracle_ess.py
    // (rerun with /usr/bin/python3; it checks these constants).
    const double umts[2][4] = {{15.5, 2.8722813232690143, 0.5064077264165755, 2.0578512396694215},
                               {17.3125, 2.8249723449973807, -0.6868545400805974,
                                2.1079298747990163}};
    // The means can be checked by hand: (13 + 2 * 15 + 19) / 4 = 15.5 and (13 + 2 * 18 + 19) / 4 =
    // 17. The variance divides by n, so the first S.D. is the root of 19 / 4.
    const double rmts[2][4] = {{15.5, 2.179449471770337, 0.6520236646847544, 2.0969529085872574},
                               {17.0, 2.345207879911715, -1.0466216984729966, 2.2644628099173554}};
    for (int k = 0; k < 2; k++) {
        for (int j = 0; j < 3; j++) {
            EXPECT_NEAR(s.essu[k][j], essu[k][j], 1e-12);
            EXPECT_EQ(s.essr[k][j], essr[k][j]);
        }
        for (int m = 0; m < 4; m++) {
            EXPECT_NEAR(s.umts[k][m], umts[k][m], 1e-9);
            EXPECT_NEAR(s.rmts[k][m], rmts[k][m], 1e-9);
        }
    }

    // Replication 1: the stored settings are passed back, the table is not
    // read again (the file is gone), the replication's record is sized.
    std::remove("t.dat");
    // A replication number above 0 is what makes the wrapper reuse the table stored in inall
    // instead of opening the file.
    inall.bootrep = 1;
    sl::RAWEQ_RESULTS rb;
    // Every raw score is 1, so every converted score must be 15, which tells the replication apart
    // from the actual data.
    rb.eraw.assign(2, 3, 1.0);
    sl::SSEQ_RESULTS sb;
    // The name argument points into inall.yct_file itself, so the check that follows also shows
    // that the name survives being passed back.
    sl::Wrapper_ESS(&inall, &rb, inall.minp, inall.maxp, inall.incp, inall.yct_file.c_str(),
                    inall.ss_digit, inall.ss_low, inall.ss_high, &sb);
    EXPECT_EQ(inall.yct_file, "t.dat");
    EXPECT_EQ(inall.yct[1][4], 21.0);
    ASSERT_EQ(sb.essu.rows(), 2);
    EXPECT_EQ(sb.essu[1][2], 15.0);
    EXPECT_EQ(s.essu[1][2], 20.5);  // the actual-data scores are untouched

    // Replication 2 overwrites the same arrays.
    const double* row = sb.essu[0];
    // Taken before the second replication. These are addresses, so the comparisons below show that
    // the arrays were reused and not allocated again.
    const double* rrow = sb.essr[1];
    const double* mrow = sb.umts[0];
    // One changed score is enough to show that the second replication rewrites the arrays: raw 2
    // now gives 20, and 19 after the limit.
    rb.eraw[0][0] = 2.0;
    inall.bootrep = 2;
    sl::Wrapper_ESS(&inall, &rb, inall.minp, inall.maxp, inall.incp, inall.yct_file.c_str(),
                    inall.ss_digit, inall.ss_low, inall.ss_high, &sb);
    EXPECT_EQ(sb.essu[0], row);
    EXPECT_EQ(sb.essr[1], rrow);
    EXPECT_EQ(sb.umts[0], mrow);
    EXPECT_EQ(sb.essu[0][0], 20.0);
    EXPECT_EQ(sb.essr[0][0], 19.0);
}

TEST(WrapperESS, ATableInMemoryConvertsAsTheSameTableReadFromAFile)
{
    TempDir dir;
    write_file("t.dat", kTable);
    sl::INALL from_file, in_memory;
    sl::RAWEQ_RESULTS r;
    two_method_run(&from_file, &r);
    // Fills r a second time with the same values, so both conversions start from the same scores.
    two_method_run(&in_memory, &r);
    sl::SSEQ_RESULTS sf, sm;
    sl::Wrapper_ESS(&from_file, &r, 0, 2, 1, "t.dat", 1, 13, 19, &sf);
    const double raw[] = {-0.5, 0, 1, 2, 2.5}, ss[] = {10, 12, 15, 20, 21};
    // This version takes the two columns, their length and a label, and the label goes where the
    // file name would be stored.
    sl::Wrapper_ESS(&in_memory, &r, 0, 2, 1, raw, ss, 5, "table Y", 1, 13, 19, &sm);

    EXPECT_EQ(in_memory.yct_file, "table Y");
    EXPECT_EQ(in_memory.ss_low, 13);
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(in_memory.yct[0][i], raw[i]);
        EXPECT_EQ(in_memory.yct[1][i], ss[i]);
    }
    for (int k = 0; k < 2; k++) {
        for (int j = 0; j < 3; j++) {
            // Exact equality is intended: the same table must lead to the same arithmetic,
            // wherever it came from.
            EXPECT_EQ(sm.essu[k][j], sf.essu[k][j]);
            EXPECT_EQ(sm.essr[k][j], sf.essr[k][j]);
        }
        for (int m = 0; m < 4; m++) EXPECT_EQ(sm.umts[k][m], sf.umts[k][m]);
    }

    // A replication through the file version reuses the stored table.
    in_memory.bootrep = 1;
    sl::SSEQ_RESULTS sb;
    // No file called "table Y" was written, so this call can succeed only by using the table
    // already in inall.
    sl::Wrapper_ESS(&in_memory, &r, 0, 2, 1, in_memory.yct_file.c_str(), 1, 13, 19, &sb);
    EXPECT_EQ(sb.essu[1][1], sf.essu[1][1]);
}

TEST(RawToSSConvTable, TablesThatDoNotFitEndTheProgram)
{
    sl::Matrix<double> yct;
    // The raw scores 2 and 1 are out of order at rows 3 and 4; the array ok has the same scores in
    // order, so the other cases fail for their own reason.
    const double raw[] = {-0.5, 0, 2, 1, 2.5}, ss[] = {10, 12, 15, 20, 21};
    const double nan_ss[] = {10, 12, NAN, 20, 21};
    const double ok[] = {-0.5, 0, 1, 2, 2.5};
    // The arrays hold five values but the call states four; the stated count is what is checked
    // against 3 scores + 2 bounds.
    EXPECT_FATAL(sl::RawToSSConvTable(ok, ss, 4, 0, 2, 1, yct),
                 "^RawToSSConvTable: the conversion table has 4 rows, but the raw scores 0 to 2 "
                 "by 1 need 5 \\(one per score and one below and above them\\)\n");
    EXPECT_FATAL(sl::RawToSSConvTable(raw, ss, 5, 0, 2, 1, yct),
                 "^RawToSSConvTable: raw score 1 in row 4 is lower than the raw score 2 before "
                 "it\n");
    // Rows are counted from 1 in the messages, so the NaN at index 2 is reported as row 3.
    EXPECT_FATAL(sl::RawToSSConvTable(ok, nan_ss, 5, 0, 2, 1, yct),
                 "^RawToSSConvTable: row 3 of the conversion table \\(1, nan\\) is not a pair "
                 "of numbers\n");
    // The arrays refused above with a count of 4 are accepted with 5, which shows that only the
    // count was at fault.
    sl::RawToSSConvTable(ok, ss, 5, 0, 2, 1, yct);
    EXPECT_EQ(yct.cols(), 5);
    EXPECT_EQ(yct[1][2], 15.0);
}

TEST(WrapperESS, WithoutXFrequenciesNoMomentsAreComputed)
{
    TempDir dir;
    write_file("t.dat", kTable);
    sl::INALL inall;
    sl::RAWEQ_RESULTS r;
    two_method_run(&inall, &r);
    // Must come after two_method_run, which sets the pointer.
    inall.xfd = nullptr;
    sl::SSEQ_RESULTS s;
    sl::Wrapper_ESS(&inall, &r, 0, 2, 1, "t.dat", 0, 0, 0, &s);
    EXPECT_NEAR(s.essu[1][0], 12.75, 1e-12);
    for (int k = 0; k < 2; k++)
        for (int m = 0; m < 4; m++) {
            // The moments are present and exactly zero, not left unsized, so code that reads them
            // without frequencies finds zeros.
            EXPECT_EQ(s.umts[k][m], 0.0);
            EXPECT_EQ(s.rmts[k][m], 0.0);
        }
}

TEST(WrapperESS, ResultsSmallerThanTheSettingsEndTheProgram)
{
    TempDir dir;
    write_file("t.dat", kTable);
    sl::INALL inall;
    sl::RAWEQ_RESULTS r;
    two_method_run(&inall, &r);
    // Shrinks the scores after the settings were filled, so nmeth still says 2 while only one row
    // exists. The wrapper has to compare the sizes before it reaches for the second row.
    r.eraw.assign(1, 3);
    sl::SSEQ_RESULTS s;
    EXPECT_FATAL(sl::Wrapper_ESS(&inall, &r, 0, 2, 1, "t.dat", 1, 13, 19, &s),
                 "Wrapper_ESS\\(\\): the equated raw scores hold 1 method\\(s\\) x 3 score\\(s\\), "
                 "but the equating settings call for 2 x 3");
}

TEST(PrintEquatedSS, RoundedAndUnroundedLayout)
{
    TempDir dir;
    write_file("t.dat", kTable);
    sl::INALL inall;
    sl::RAWEQ_RESULTS r;
    two_method_run(&inall, &r);
    sl::SSEQ_RESULTS s;
    sl::Wrapper_ESS(&inall, &r, 0, 2, 1, "t.dat", 1, 13, 19, &s);

    // The line of 63 asterisks closes the unrounded and the rounded section alike.
    const std::string stars(63, '*');
    // The same heading opens all three sections: the conversion table, the unrounded scores and
    // the rounded scores.
    const std::string head = "\n\nSS\n\nName of file containing yct[][]: t.dat\n\n";
    const std::string labels =
        "\n\n                  Method 0:   Method 1:"
        "\nRaw Score (x)          mean      linear"
        "\n";
    // The numbers are those of the WrapperESS test, with the moments cut to five decimals:
    // 2.8722813 prints as 2.87228. In the rounded section the scores print as whole numbers but
    // their moments keep decimals.
    const std::string expected =
        head +
        "Minimum raw score in base form conversion, Y =      0.00000\n"
        "Maximum raw score in base form conversion, Y =      2.00000\n\n"
        "Lowest possible rounded scale score =     13\n"
        "Highest possible rounded scale score =     19\n\n"
        "\nCONVERSION TABLE FOR Y (BASE FORM)\n\n"
        "                         Y | "
        "\n         Raw         Scale | "
        "\n       Score         Score | "
        "\n\n"
        "    -0.50000      10.00000 |\n"
        "     0.00000      12.00000 |\n"
        "     1.00000      15.00000 |\n"
        "     2.00000      20.00000 |\n"
        "     2.50000      21.00000 |\n"
        "\n---------------------------" +
        head + "                  Equated Scale Scores (unrounded)" + labels +
        "\n      0.00000      12.00000    12.75000"
        "\n      1.00000      15.00000    18.00000"
        "\n      2.00000      20.00000    20.50000"
        "\n\n         Mean      15.50000    17.31250"
        "\n         S.D.       2.87228     2.82497"
        "\n         Skew       0.50641    -0.68685"
        "\n         Kurt       2.05785     2.10793"
        "\n\n" + stars +
        head + "                  Equated Scale Scores (rounded)" + labels +
        "\n      0.00000            13          13"
        "\n      1.00000            15          18"
        "\n      2.00000            19          19"
        "\n\n         Mean      15.50000    17.00000"
        "\n         S.D.       2.17945     2.34521"
        "\n         Skew       0.65202    -1.04662"
        "\n         Kurt       2.09695     2.26446"
        "\n\n" + stars;
    // The whole text is compared at once, so a change of even one space or line break in the
    // report fails here.
    EXPECT_EQ(capture([&](std::FILE* fp) { sl::Print_EquatedSS(fp, "SS", &inall, &s); }), expected);
}

TEST(PrintEquatedSS, UnroundedOnlyReplicationWithoutMoments)
{
    TempDir dir;
    write_file("t.dat", kTable);
    sl::INALL inall;
    sl::RAWEQ_RESULTS r;
    two_method_run(&inall, &r);
    inall.xfd = nullptr;
    sl::SSEQ_RESULTS s;
    // This first call reads the table and sizes s. The limits 13 and 19 are passed along with
    // digit 0 to show that they then appear nowhere in the report.
    sl::Wrapper_ESS(&inall, &r, 0, 2, 1, "t.dat", 0, 13, 19, &s);
    // Set between the two calls, so the second reuses both the stored table and the arrays in s,
    // and the report gains its replication line.
    inall.bootrep = 2;
    sl::Wrapper_ESS(&inall, &r, 0, 2, 1, "t.dat", 0, 13, 19, &s);

    const std::string head =
        "\n\nSS\n\nBootstrap relication 2\n\nName of file containing yct[][]: t.dat\n\n";
    // There is no rounded section and there are no lines for the rounded limits. The text stops
    // right after the last score row, without moments or the closing asterisks.
    const std::string expected =
        head +
        "Minimum raw score in base form conversion, Y =      0.00000\n"
        "Maximum raw score in base form conversion, Y =      2.00000\n\n"
        "\nCONVERSION TABLE FOR Y (BASE FORM)\n\n"
        "                         Y | "
        "\n         Raw         Scale | "
        "\n       Score         Score | "
        "\n\n"
        "    -0.50000      10.00000 |\n"
        "     0.00000      12.00000 |\n"
        "     1.00000      15.00000 |\n"
        "     2.00000      20.00000 |\n"
        "     2.50000      21.00000 |\n"
        "\n---------------------------" +
        head + "                  Equated Scale Scores (unrounded)"
               "\n\n                  Method 0:   Method 1:"
               "\nRaw Score (x)          mean      linear"
               "\n"
               "\n      0.00000      12.00000    12.75000"
               "\n      1.00000      15.00000    18.00000"
               "\n      2.00000      20.00000    20.50000";
    EXPECT_EQ(capture([&](std::FILE* fp) { sl::Print_EquatedSS(fp, "SS", &inall, &s); }), expected);
}
