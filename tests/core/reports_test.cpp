// Layout of the descriptive reports and print helpers, to the character.
#include <string>

#include <gtest/gtest.h>

#include "scorelink/core.hpp"
#include "support/test_support.hpp"

namespace sl = scorelink;
using sl::testing::capture;
using sl::testing::TempDir;
using sl::testing::write_file;

namespace {

// Takes the character first and the count second, the reverse of the std::string constructor it
// calls: rule('-', 3) gives "---". n must not be negative, because the conversion to an unsigned
// size would ask for an enormous string and throw.
std::string rule(char c, int n) { return std::string(n, c); }

}  // namespace

TEST(PrintUnivStats, ExactLayout)
{
    TempDir dir;
    // Each line is a score and its frequency, not a person, so three lines stand for 1 + 2 + 1 = 4
    // persons.
    write_file("f.dat", "0 1\n1 2\n2 1\n");
    sl::USTATS s;
    sl::ReadFdGet_USTATS("f.dat", 1, 2, 0, 2, 1, 'X', &s);
    // Scores 0, 1, 2 with frequencies 1, 2, 1: mean 1, variance 0.5,
    // skewness 0, kurtosis 2; percentile ranks 12.5, 50, 87.5.
    const std::string expected =
        "\n\nTiny\n\n"
        "Input filename:  f.dat\n\n"
        "Variable identifier: X\n\n"
        "Number of persons =      4\n\n"
        "Min score in data =      0.00000\n"
        "Max score in data =      2.00000\n"
        "             Mean =      1.00000\n"
        "             S.D. =      0.70711\n"
        "             Skew =      0.00000\n"
        "             Kurt =      2.00000\n\n"
        "Min score for fd[] =    0.00000\n"
        "Max score for fd[] =    2.00000\n"
        "Increment between scores =    1.00000\n"
        "Number of scores =      3\n\n"
        "       Score  Freq  CFreq    Rel Freq   Cum RFreq   Perc Rank\n\n"
        "     0.00000     1      1     0.25000     0.25000    12.50000\n"
        "     1.00000     2      3     0.50000     0.75000    50.00000\n"
        "     2.00000     1      4     0.25000     1.00000    87.50000\n"
        "\n" + rule('*', 61);
    // capture hands the lambda a FILE* and returns the text written to it. The whole string is
    // compared, so one lost blank or newline fails the test. The S.D. of 0.70711 is the square
    // root of the variance 0.5.
    EXPECT_EQ(capture([&](std::FILE* fp) { sl::Print_UnivStats(fp, "Tiny", &s); }), expected);
}

TEST(PrintBivStats, ExactLayoutWithTables)
{
    TempDir dir;
    // x in 0..1, v in 0..1: persons (0,0), (1,0), (1,1), (1,1).
    write_file("b.dat", "0 0\n1 0\n1 1\n1 1\n");
    sl::BSTATS b;
    // Unlike a frequency file, b.dat has one person per line, with x in column 1 and v in column
    // 2. Each variable then gets its own minimum 0, maximum 1 and increment 1.
    sl::ReadRawGet_BSTATS("b.dat", 1, 2, 0, 1, 1, 0, 1, 1, 'X', 'V', &b);
    // x: mean .75, var .1875; v: mean .5, var .25; cov = 2/4 - .375 = .125.
    const std::string dashes = rule('-', 13 + 16 + 10) + "\n";
    // Same 39 characters as dashes, only split differently. The width is 13 up to and including
    // the first bar, 8 for each of the two columns, and 10 for the closing bar with the margin
    // column.
    const std::string dashes2 = rule('-', 12 + 16 + 11) + "\n";
    const std::string stars = rule('*', 13 + 16 + 10) + "\n";
    // Stops right after the bar of the score line, because the two tables share this heading but
    // finish it with different margin titles, "fd1[]" and "marg".
    const std::string heads =
        "        Loc |       0       1 |\n"
        "Loc   Score |    0.00    1.00 |";
    // The derived figures can be checked by hand: the correlation is .125 / sqrt(.1875 * .25) =
    // .57735, the percentile rank of x = 1 is 100 * (.25 + 1) / 2 = 62.5, and every cell of bp12
    // is the bfd cell divided by 4 persons.
    const std::string expected =
        "\n\nB\n\n"
        "Input filename:  b.dat   \n\n"
        "Number of Persons =      4"
        "\n\nVariable 1 identifier (rows of bfd[][]): X\n\n"
        "Min score in data =      0.00000\n"
        "Max score in data =      1.00000\n"
        "             Mean =      0.75000\n"
        "             S.D. =      0.43301\n"
        "             Skew =     -1.15470\n"
        "             Kurt =      2.33333\n\n"
        " Min score for fd1[] =      0.00000\n"
        " Max score for fd1[] =      1.00000\n\n"
        "       Score  Freq  CFreq    Rel Freq   Cum RFreq   Perc Rank\n\n"
        "     0.00000     1      1     0.25000     0.25000    12.50000\n"
        "     1.00000     3      4     0.75000     1.00000    62.50000\n"
        "\n\nVariable 2 identifier (columns of bfd[][]): V\n\n"
        "Min score in data =      0.00000\n"
        "Max score in data =      1.00000\n"
        "             Mean =      0.50000\n"
        "             S.D. =      0.50000\n"
        "             Skew =      0.00000\n"
        "             Kurt =      1.00000\n\n"
        " Min score for fd2[] =      0.00000\n"
        " Max score for fd2[] =      1.00000\n\n"
        "       Score  Freq\n\n"
        "       Score  Freq  CFreq    Rel Freq   Cum RFreq   Perc Rank\n\n"
        "     0.00000     2      2     0.50000     0.50000    25.00000\n"
        "     1.00000     2      4     0.50000     1.00000    75.00000\n"
        "\n\n Covariance(1,2) =      0.12500"
        "\nCorrelation(1,2) =      0.57735"
        "\n\nBivariate Frequency Distribution bfd[var1][var2]:\n"
        "Loc means location in bfd[var1][var2]\n\n" +
        heads + "   fd1[]\n" + dashes +
        "  0    0.00 |       1       0 |       1\n"
        "  1    1.00 |       1       2 |       3\n" +
        dashes2 + "      fd2[] |       2       2 |       4\n\n" + stars +
        "\n\nBiv Props bp12[var1][var2]\n\n" + heads + "    marg\n" + dashes +
        "  0    0.00 | 0.25000 0.00000 | 0.25000\n"
        "  1    1.00 | 0.25000 0.50000 | 0.75000\n" +
        dashes2 + "     rfd2[] | 0.50000 0.50000 | 1.00000\n\n" + stars;
    EXPECT_EQ(capture([&](std::FILE* fp) { sl::Print_BivStats(fp, "B", &b, 1); }), expected);

    // Without tables the report ends right after the correlation line.
    const std::string short_report =
        capture([&](std::FILE* fp) { sl::Print_BivStats(fp, "B", &b, 0); });
    const std::string tail = "\nCorrelation(1,2) =      0.57735";
    // Must stop the test on failure: the sizes are unsigned, so a report shorter than tail would
    // wrap the subtraction below and make substr throw.
    ASSERT_GE(short_report.size(), tail.size());
    EXPECT_EQ(short_report.substr(short_report.size() - tail.size()), tail);
}

// Fills a BSTATS by hand instead of reading a file, to get a table of 1 row and 13 columns whose
// rules are far wider than those of the two-column case.
TEST(PrintBivStats, RulesGrowByEightPerColumn)
{
    sl::BSTATS b;
    b.filename = "x";
    b.n = 1;
    b.ncat1 = 1;
    // Has to agree with the 13 entries given to the vectors of variable 2 and with the second
    // dimension of bfd and bp12 below.
    b.ncat2 = 13;
    b.min1 = b.min2 = 0;
    b.inc1 = b.inc2 = 1;
    // The single row holds the single person, so its cumulative proportion is 1 and its percentile
    // rank is 50, halfway between 0 and 100.
    b.fd1.assign(1, 1);
    b.cumfd1.assign(1, 1);
    b.rfd1.assign(1, 1);
    b.crfd1.assign(1, 1);
    b.prd1.assign(1, 50);
    // The column margin stays at zero although n is 1; the checks below look at the rules, not at
    // the numbers.
    b.fd2.assign(13, 0);
    b.cumfd2.assign(13, 0);
    b.rfd2.assign(13, 0);
    b.crfd2.assign(13, 0);
    b.prd2.assign(13, 0);
    b.bfd.assign(1, 13, 0);
    b.bp12.assign(1, 13, 0.0);
    const std::string out = capture([&](std::FILE* fp) { sl::Print_BivStats(fp, "t", &b, 1); });
    // 127 = 13 + 13 * 8 + 10. The newlines on both sides of the rule make the length exact, since
    // a longer rule would not match.
    EXPECT_NE(out.find("|   fd1[]\n" + rule('-', 127) + "\n"), std::string::npos);
    EXPECT_NE(out.find("\n" + rule('-', 127) + "\n      fd2[] |"), std::string::npos);
    EXPECT_NE(out.find("\n" + rule('*', 127) + "\n"), std::string::npos);
}

TEST(PrintHelpers, VectorAndMatrixLists)
{
    const double v[] = {1.5, -2.0};
    // The rule of 26 is as wide as a row: 12 characters for the index, counted from 0, and 14 for
    // the value.
    EXPECT_EQ(capture([&](std::FILE* fp) { sl::print_vector_list(fp, "T", v, 2, "i", "v"); }),
              "\n\nT\n\ni  v\n\n           0       1.50000\n           1      -2.00000\n\n" +
                  rule('-', 26));

    sl::Matrix<double> m(2, 1);
    m[0][0] = 3.0;
    m[1][0] = 4.25;
    const std::string expected = "\n\nM\n\nr  c\n\n                 0             3.00000"
                                 "\n                 1             4.25000\n\n" +
                                 rule('-', 38);
    EXPECT_EQ(capture([&](std::FILE* fp) { sl::print_matrix_list(fp, "M", m, 2, 1, "r", "c"); }),
              expected);
    // The same values as an array of row pointers; both overloads have to write identical text.
    const double r0[] = {3.0}, r1[] = {4.25};
    const double* rows[] = {r0, r1};
    EXPECT_EQ(capture([&](std::FILE* fp) { sl::print_matrix_list(fp, "M", rows, 2, 1, "r", "c"); }),
              expected);
}

TEST(PrintHelpers, AppendFileToReport)
{
    TempDir dir;
    write_file("notes.txt", "line one\nline two\n");
    const std::string frame = "\n\nContents of notes.txt\n\n" + rule('-', 40) + "\n";
    EXPECT_EQ(capture([](std::FILE* fp) { sl::append_file_to_report("notes.txt", fp); }),
              frame + "line one\nline two\n" + rule('-', 40) + "\n");
    // gone.txt is not created by this test. A file that cannot be opened still gets its heading
    // and both rules, with one line in place of the contents.
    EXPECT_EQ(capture([](std::FILE* fp) { sl::append_file_to_report("gone.txt", fp); }),
              "\n\nContents of gone.txt\n\n" + rule('-', 40) +
                  "\n(the file could not be opened)\n" + rule('-', 40) + "\n");
}

TEST(PrintHelpers, ShowMatrixAndVectorStartAtFirst)
{
    // Rows and columns run from 1 to 2 here, so the last argument of show_matrix below has to be
    // 1.
    double** m = sl::double_matrix(1, 2, 1, 2);
    m[1][1] = 1;
    m[1][2] = 2;
    m[2][1] = 3;
    m[2][2] = 4;
    // Printing two values from index 1 gives 8 and 7; a 9 in the output would mean that the start
    // index was ignored.
    const double v[] = {9, 8, 7};
    ::testing::internal::CaptureStdout();
    sl::show_matrix(m, 2, 2, 1);
    sl::show_vector(v, 2, 1);
    // Pushes out what stdio still buffers before the captured text is read.
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "\n1.000000 2.000000 \n3.000000 4.000000 \n\n8.000000 7.000000 ");
    // Repeats the four bounds of the allocation.
    sl::drop_double_matrix(m, 1, 2, 1, 2);
}
