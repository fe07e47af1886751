// Readers of score files, the fixed-column converter and the scanners.
#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "scorelink/core.hpp"
#include "support/test_support.hpp"

namespace sl = scorelink;
using sl::testing::read_file;
using sl::testing::TempDir;
using sl::testing::write_file;

// Small score files with known contents go through the readers, the fixed-column converter and the
// column scanners, and the results are compared with values worked out by hand. File names are
// relative, so each test creates its TempDir before the first write_file. Valid input is checked
// through the filled structure, output file or returned count; refused input goes through
// EXPECT_FATAL, which matches the ending message against a pattern. A later test makes such calls
// end under a throwing handler, to check that open files are closed.
TEST(ReadRaw, CountsScoresAtNearestLocation)
{
    TempDir dir;
    // Column 2 holds the score; 1.5 ties up to 2, 0.4 goes to 0; the last
    // line has no line end; a blank line carries no person.
    write_file("raw.dat", "a 1 z\nb 1.5\n\nc 0.4 q\td 3\nd 2");
    sl::USTATS s;
    // The arguments are column 2 on a scale from 0 to 3 in steps of 1, which gives four locations.
    // Columns count from the start of the line, so the "d 3" after the tab in the third line is
    // fields 4 and 5 of that person, not another score.
    sl::ReadRawGet_USTATS("raw.dat", 2, 0, 3, 1, 'X', &s);
    EXPECT_EQ(s.filename, "raw.dat");
    EXPECT_EQ(s.varid, 'X');
    EXPECT_EQ(s.n, 4);
    EXPECT_EQ(s.ncat, 4);
    EXPECT_EQ(s.fd, (std::vector<int>{1, 1, 2, 0}));
    EXPECT_EQ(s.cumfd, (std::vector<int>{1, 2, 4, 4}));
    // The extremes keep the scores as read: 0.4 is counted at location 0 but is still reported as
    // 0.4.
    EXPECT_DOUBLE_EQ(s.data_min, 0.4);
    EXPECT_DOUBLE_EQ(s.data_max, 2.0);
    EXPECT_DOUBLE_EQ(s.rfd[2], 0.5);
    EXPECT_DOUBLE_EQ(s.crfd[3], 1.0);
    // A percentile rank is the percentage below a location plus half the percentage at it: 0 +
    // 25/2 = 12.5 at location 0, and 50 + 50/2 = 75 at location 2.
    EXPECT_DOUBLE_EQ(s.prd[0], 12.5);
    EXPECT_DOUBLE_EQ(s.prd[2], 75.0);
    EXPECT_DOUBLE_EQ(s.mts[0], 1.25);  // moments of the location scores 0, 1, 2, 2
}

TEST(ReadRaw, DataExtremesAreTheScoresReadEvenBeyond10000)
{
    // The extremes start from the first score read, not from 10000 and
    // -10000, so scores that all lie beyond them are reported as they are.
    TempDir dir;
    write_file("high.dat", "20000\n30000\n");
    sl::USTATS s;
    sl::ReadRawGet_USTATS("high.dat", 1, 0, 40000, 10000, 'X', &s);
    EXPECT_DOUBLE_EQ(s.data_min, 20000.0);
    EXPECT_DOUBLE_EQ(s.data_max, 30000.0);

    write_file("low.dat", "-20000 -15000\n-30000 -12000\n");
    sl::BSTATS b;
    // Row scores use steps of 10000 and column scores steps of 1000, both from -40000 to 0. The
    // column scores -15000 and -12000 therefore fall exactly on locations 25 and 28, with no
    // rounding involved.
    sl::ReadRawGet_BSTATS("low.dat", 1, 2, -40000, 0, 10000, -40000, 0, 1000, 'X', 'V', &b);
    EXPECT_DOUBLE_EQ(b.data_min1, -30000.0);
    EXPECT_DOUBLE_EQ(b.data_max1, -20000.0);
    EXPECT_DOUBLE_EQ(b.data_min2, -15000.0);
    EXPECT_DOUBLE_EQ(b.data_max2, -12000.0);

    double lo = 0.0, hi = 0.0;
    // The scanner is given no scale, so the range can come only from the values; it returns how
    // many it read.
    EXPECT_EQ(sl::scan_column_range("low.dat", 2, &lo, &hi), 2);
    EXPECT_DOUBLE_EQ(lo, -15000.0);
    EXPECT_DOUBLE_EQ(hi, -12000.0);
}

// The 150-character name has to survive twice: whole when the file is opened, or no scores would
// be read, and whole in the structure, where a shortened copy would fail the comparison.
TEST(ReadRaw, LongFileNameIsKeptWhole)
{
    TempDir dir;
    const std::string name(150, 'n');
    write_file(name, "1\n2\n");
    sl::USTATS s;
    sl::ReadRawGet_USTATS(name.c_str(), 1, 0, 2, 1, 'X', &s);
    EXPECT_EQ(s.filename, name);
    EXPECT_EQ(s.n, 2);
}

TEST(ReadRawDeath, MessagesAndExitStatus)
{
    TempDir dir;
    write_file("low.dat", "1\n-1\n");
    write_file("high.dat", "1\n2\n9\n");
    write_file("word.dat", "1\nscore\n");
    write_file("short.dat", "1 2\n3\n");
    sl::USTATS s;
    // A leading ^ requires the message to start the output, while patterns without it may match
    // further in. Scores off the scale are reported by person number, malformed lines by line
    // number.
    EXPECT_FATAL(sl::ReadRawGet_USTATS("missing.dat", 1, 0, 5, 1, 'X', &s), "^No file open\n\n");
    EXPECT_FATAL(sl::ReadRawGet_USTATS("low.dat", 1, 0, 5, 1, 'X', &s),
                 "^In file low.dat, for person 2, score = -1.000000 < min\n");
    EXPECT_FATAL(sl::ReadRawGet_USTATS("high.dat", 1, 0, 5, 1, 'X', &s),
                 "^In file high.dat, for person 3, score = 9.000000 > max\n");
    EXPECT_FATAL(sl::ReadRawGet_USTATS("word.dat", 1, 0, 5, 1, 'X', &s),
                 "In file word.dat, line 2: column 1 holds \"score\", which is not a number");
    EXPECT_FATAL(sl::ReadRawGet_USTATS("short.dat", 2, 0, 5, 1, 'X', &s),
                 "In file short.dat, line 2: column 2 is wanted but the line has 1 field");
}

TEST(ReadFd, FrequenciesByScore)
{
    TempDir dir;
    // Scores need not be listed in order; unlisted scores have frequency 0.
    write_file("fd.dat", "2 7 3\n0 1 0\n4 0 0\r\n1 2 1");
    sl::USTATS s;
    sl::ReadFdGet_USTATS("fd.dat", 1, 2, 0, 4, 1, 'Y', &s);
    EXPECT_EQ(s.n, 10);
    EXPECT_EQ(s.fd, (std::vector<int>{1, 2, 7, 0, 0}));
    // Score 4 is listed but has frequency 0, so it does not count as observed and the maximum
    // stays 2.
    EXPECT_DOUBLE_EQ(s.data_min, 0.0);
    EXPECT_DOUBLE_EQ(s.data_max, 2.0);
    EXPECT_DOUBLE_EQ(s.rfd[2], 0.7);
    EXPECT_DOUBLE_EQ(s.dfd[2], 7.0);

    // Frequencies in column 3 of the same file.
    sl::USTATS t;
    // Column 3 is the last field of the line ending in a carriage return and line feed, so the
    // carriage return must not become part of the number "0".
    sl::ReadFdGet_USTATS("fd.dat", 1, 3, 0, 4, 1, 'Y', &t);
    EXPECT_EQ(t.fd, (std::vector<int>{0, 1, 3, 0, 0}));
}

TEST(ReadFdDeath, MessagesAndExitStatus)
{
    TempDir dir;
    // The lines add up to 1 + 2 + 3 = 6 persons, but the second line for score 1 leaves
    // frequencies of 1 and 3, which add up to 4. That mismatch is what ends the call.
    write_file("dup.dat", "0 1\n1 2\n1 3\n");
    write_file("low.dat", "-1 1\n");
    write_file("high.dat", "0 1\n5 1\n");
    write_file("real.dat", "0 1.5\n");
    // The total here is 3 - 2 = 1, still positive and equal to the sum of the stored frequencies,
    // so comparing totals cannot expose the negative entry. It needs a check of its own on the
    // line where it is read.
    write_file("neg.dat", "0 3\n1 -2\n");
    write_file("neg1.dat", "0 3\n1 0\n2 -1\n");
    sl::USTATS s;
    EXPECT_FATAL(sl::ReadFdGet_USTATS("nofile.dat", 1, 2, 0, 4, 1, 'X', &s), "^No file open\n");
    // The later line replaces the frequency while the total counts both.
    EXPECT_FATAL(sl::ReadFdGet_USTATS("dup.dat", 1, 2, 0, 4, 1, 'X', &s),
                 "^\nError somewhere in ReadFdGet_USTATS\\(\\)\n");
    EXPECT_FATAL(sl::ReadFdGet_USTATS("low.dat", 1, 2, 0, 4, 1, 'X', &s),
                 "^In file low.dat, there is at least one score < min\n");
    EXPECT_FATAL(sl::ReadFdGet_USTATS("high.dat", 1, 2, 0, 4, 1, 'X', &s),
                 "^In file high.dat, there is at least one score > max\n");
    EXPECT_FATAL(sl::ReadFdGet_USTATS("real.dat", 1, 2, 0, 4, 1, 'X', &s),
                 "In file real.dat, line 1: column 2 holds \"1.5\", which is not a whole number");
    EXPECT_FATAL(sl::ReadFdGet_USTATS("neg.dat", 1, 2, 0, 4, 1, 'X', &s),
                 "In file neg.dat, line 2: frequency -2 is negative");
    EXPECT_FATAL(sl::ReadFdGet_USTATS("neg1.dat", 1, 2, 0, 4, 1, 'X', &s),
                 "In file neg1.dat, line 3: frequency -1 is negative");
}

TEST(ReadBiv, ColumnsGoToTheirVariablesInEitherOrder)
{
    TempDir dir;
    // Columns: id, v, x.  Rows are x (column 3), columns are v (column 2).
    write_file("xv.dat", "p1 0 2\np2 1 3\np3 1 1\np4 2 4\n");
    sl::BSTATS b;
    // The first column number belongs to the row variable and the second to the column variable,
    // whatever their order in the file. The scales follow in the same order: 0 to 4 for x, then 0
    // to 2 for v.
    sl::ReadRawGet_BSTATS("xv.dat", 3, 2, 0, 4, 1, 0, 2, 1, 'X', 'V', &b);
    EXPECT_EQ(b.n, 4);
    EXPECT_EQ(b.ncat1, 5);
    EXPECT_EQ(b.ncat2, 3);
    EXPECT_EQ(b.fd1, (std::vector<int>{0, 1, 1, 1, 1}));
    EXPECT_EQ(b.fd2, (std::vector<int>{1, 2, 1}));
    // The first person has x = 2 and v = 0. With the columns swapped, this count would land in
    // bfd[0][2] instead.
    EXPECT_EQ(b.bfd[2][0], 1);
    EXPECT_EQ(b.bfd[3][1], 1);
    EXPECT_EQ(b.bfd[1][1], 1);
    EXPECT_EQ(b.bfd[4][2], 1);
    EXPECT_DOUBLE_EQ(b.data_min1, 1.0);
    EXPECT_DOUBLE_EQ(b.data_max2, 2.0);
    // x = 2 3 1 4, v = 0 1 1 2: mean 2.5 and 1, cov = (0+3+1+8)/4 - 2.5 = 0.5,
    // var x = 1.25, var v = 0.5.
    EXPECT_DOUBLE_EQ(b.mts1[0], 2.5);
    EXPECT_DOUBLE_EQ(b.mts2[0], 1.0);
    EXPECT_DOUBLE_EQ(b.cov12, 0.5);
    EXPECT_NEAR(b.corr12, 0.5 / std::sqrt(1.25 * 0.5), 1e-15);
    EXPECT_DOUBLE_EQ(b.bp12[4][2], 0.25);
    EXPECT_DOUBLE_EQ(b.dbfd[4][2], 1.0);
    // One person of four lies below v = 1 and two are at it, so the rank is 25 + 50/2 = 50.
    EXPECT_DOUBLE_EQ(b.prd2[1], 50.0);
}

TEST(ReadBivDeath, MessagesAndExitStatus)
{
    TempDir dir;
    write_file("r.dat", "1 1\n-1 0\n");
    write_file("c.dat", "1 1\n2 3\n");
    write_file("t.dat", "1 1\n2\n");
    sl::BSTATS b;
    EXPECT_FATAL(sl::ReadRawGet_BSTATS("none.dat", 1, 2, 0, 4, 1, 0, 2, 1, 'X', 'V', &b),
                 "^No file open\n");
    EXPECT_FATAL(sl::ReadRawGet_BSTATS("r.dat", 1, 2, 0, 4, 1, 0, 2, 1, 'X', 'V', &b),
                 "^In file r.dat, for person 2, row score = -1.000000 < rmin\n");
    // Lowering rmax to 0.5 makes the first person's row score of 1 fail, so the call ends before
    // it reaches the second person's -1.
    EXPECT_FATAL(sl::ReadRawGet_BSTATS("r.dat", 1, 2, 0, 0.5, 1, 0, 2, 1, 'X', 'V', &b),
                 "^In file r.dat, for person 1, row score = 1.000000 > rmax\n");
    EXPECT_FATAL(sl::ReadRawGet_BSTATS("c.dat", 1, 2, 0, 4, 1, 0, 2, 1, 'X', 'V', &b),
                 "^In file c.dat, for person 2, col score = 3.000000 > cmax\n");
    // The column scale now runs from 2 to 4. The score of 3 that failed above would fit, but the
    // first person's 1 is below the minimum.
    EXPECT_FATAL(sl::ReadRawGet_BSTATS("c.dat", 1, 2, 0, 4, 1, 2, 4, 1, 'X', 'V', &b),
                 "^In file c.dat, for person 1, col score = 1.000000 < cmin\n");
    EXPECT_FATAL(sl::ReadRawGet_BSTATS("t.dat", 1, 2, 0, 4, 1, 0, 2, 1, 'X', 'V', &b),
                 "In file t.dat, line 2: column 2 is wanted but the line has 1 field");
}

TEST(ConvertFixedColumns, WritesTabSeparatedFields)
{
    TempDir dir;
    const std::string items(36, '1');
    write_file("fixed.dat", items + "2512xyz\n" + std::string(36, '0') + " 3 0\n\n" +
                                std::string(36, '0') + " 7 4");
    // Positions count from 1 and include both ends, so these fields take "25" and "12" and leave
    // "xyz" unread. The leading 0 marks a whole-number field.
    const sl::FIXED_FIELD fields[2] = {{0, 37, 38}, {0, 39, 40}};
    sl::convert_fixed_columns("fixed.dat", 2, fields, "out.dat");
    // A tab goes before each field, the first included. Leading blanks are dropped, so " 3"
    // becomes 3, and the blank line produces no output line.
    EXPECT_EQ(read_file("out.dat"), "\t25\t12\n\t3\t0\n\t7\t4\n");

    // A real field is written with six decimals; fields may be wider than 19.
    write_file("real.dat", "ab 2.25" + std::string(20, ' ') + "-3\n");
    // The leading 1 marks a real field. Positions 3 to 7 hold " 2.25"; positions 8 to 29 hold
    // twenty blanks and then -3, a field 22 characters wide.
    const sl::FIXED_FIELD rf[2] = {{1, 3, 7}, {0, 8, 29}};
    sl::convert_fixed_columns("real.dat", 2, rf, "out2.dat");
    EXPECT_EQ(read_file("out2.dat"), "\t2.250000\t-3\n");
}

TEST(ConvertFixedColumnsDeath, RefusesWhatWouldBeGarbage)
{
    TempDir dir;
    // The second line has 38 characters: enough for the first field but not for the second, which
    // ends at position 40.
    write_file("short.dat", std::string(40, '1') + "\n" + std::string(38, '1') + "\n");
    write_file("text.dat", std::string(36, '1') + "ab 3\n");
    const sl::FIXED_FIELD fields[2] = {{0, 37, 38}, {0, 39, 40}};
    EXPECT_FATAL(sl::convert_fixed_columns("nothere.dat", 2, fields, "o.dat"), "^No file open\n");
    EXPECT_FATAL(sl::convert_fixed_columns("short.dat", 2, fields, "o.dat"),
                 "In file short.dat, line 2: the line ends before position 40");
    EXPECT_FATAL(sl::convert_fixed_columns("text.dat", 2, fields, "o.dat"),
                 "In file text.dat, line 1: positions 37-38 hold \"ab\", which is not a whole number");
    // Position 39 belongs to both fields. The data line would also be refused for its "ab", so
    // this message shows that the field layout is checked before any data are converted.
    const sl::FIXED_FIELD overlap[2] = {{0, 37, 39}, {0, 39, 40}};
    EXPECT_FATAL(sl::convert_fixed_columns("text.dat", 2, overlap, "o.dat"),
                 "field 2 \\(positions 39-40\\) does not follow the field before it");
}

TEST(ScanColumn, RangeAndMoments)
{
    TempDir dir;
    write_file("col.dat", "x 1\ny 2\nz 3\nw 6");
    double lo, hi, mts[4];
    EXPECT_EQ(sl::scan_column_range("col.dat", 2, &lo, &hi), 4);
    EXPECT_DOUBLE_EQ(lo, 1.0);
    EXPECT_DOUBLE_EQ(hi, 6.0);
    // The count is returned, and the moments are written in the order mean, s.d., skewness,
    // kurtosis.
    EXPECT_EQ(sl::scan_column_moments("col.dat", 2, mts, &lo, &hi), 4);
    // mean 3; deviations -2 -1 0 3: m2 = 3.5, m3 = 18/4, m4 = 98/4.
    EXPECT_DOUBLE_EQ(mts[0], 3.0);
    EXPECT_DOUBLE_EQ(mts[1], std::sqrt(3.5));
    EXPECT_NEAR(mts[2], 4.5 / (3.5 * std::sqrt(3.5)), 1e-14);
    // Sums of powers are divided by the number of values, not by one less, and 3 is not subtracted
    // from the kurtosis: 24.5 / 12.25 = 2.
    EXPECT_NEAR(mts[3], 24.5 / (3.5 * 3.5), 1e-14);
    EXPECT_FATAL(sl::scan_column_range("absent.dat", 1, &lo, &hi), "^No file open\n");
}

TEST(SkipRestOfLine, StopsAfterLineFeedOrCarriageReturn)
{
    TempDir dir;
    write_file("lines.dat", "abc\rdef\nghi");
    std::FILE* f = std::fopen("lines.dat", "r");
    // The fgetc after each skip both checks the position and consumes a character, so the second
    // skip starts at "ef" and passes the line feed.
    sl::skip_rest_of_line(f);
    EXPECT_EQ(std::fgetc(f), 'd');
    sl::skip_rest_of_line(f);
    EXPECT_EQ(std::fgetc(f), 'g');
    // The last line has no line end, so the skip must also stop at the end of the file or it would
    // never return.
    sl::skip_rest_of_line(f);
    EXPECT_EQ(std::fgetc(f), EOF);
    std::fclose(f);
}

TEST(ReadersUnwinding, EveryReaderClosesItsFilesWhenAHandlerTakesTheEndingOver)
{
    // Each call ends while its file (both files, for the converter) is open;
    // a throwing handler unwinds it, and the files must be closed.
    TempDir dir;
    write_file("word.dat", "p 1\np score\n");
    write_file("low.dat", "p 1\np -1\n");
    write_file("freq.dat", "0 1\n1 x\n");
    write_file("biv.dat", "1 1\n2\n");
    write_file("fixed.dat", std::string(36, '1') + "ab 3\n");
    write_file("items.dat", "101\n1x1\n");
    const sl::FIXED_FIELD fields[2] = {{0, 37, 38}, {0, 39, 40}};
    const sl::FIXED_FIELD items[3] = {{0, 1, 1}, {0, 2, 2}, {0, 3, 3}};
    sl::USTATS s;
    sl::BSTATS b;
    double lo = 0.0, hi = 0.0, mts[4];
    // The message is searched for as plain text, so parentheses stand unescaped here, unlike in
    // the EXPECT_FATAL patterns.
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {"ReadRawGet_USTATS, not a number",
         [&] { sl::ReadRawGet_USTATS("word.dat", 2, 0, 5, 1, 'X', &s); },
         "In file word.dat, line 2: column 2 holds \"score\", which is not a number"},
        {"ReadRawGet_USTATS, below the scale",
         [&] { sl::ReadRawGet_USTATS("low.dat", 2, 0, 5, 1, 'X', &s); }, " < min"},
        {"ReadFdGet_USTATS", [&] { sl::ReadFdGet_USTATS("freq.dat", 1, 2, 0, 4, 1, 'X', &s); },
         "In file freq.dat, line 2: column 2 holds \"x\", which is not a whole number"},
        {"ReadRawGet_BSTATS",
         [&] { sl::ReadRawGet_BSTATS("biv.dat", 1, 2, 0, 4, 1, 0, 2, 1, 'X', 'V', &b); },
         "In file biv.dat, line 2: column 2 is wanted but the line has 1 field"},
        {"convert_fixed_columns",
         [&] { sl::convert_fixed_columns("fixed.dat", 2, fields, "o.dat"); },
         "In file fixed.dat, line 1: positions 37-38 hold \"ab\", which is not a whole number"},
        {"scan_column_range", [&] { sl::scan_column_range("word.dat", 2, &lo, &hi); },
         "In file word.dat, line 2: column 2 holds \"score\""},
        {"scan_column_moments", [&] { sl::scan_column_moments("word.dat", 2, mts, &lo, &hi); },
         "In file word.dat, line 2: column 2 holds \"score\""},
        {"reliability_kr20", [&] { sl::reliability_kr20("items.dat", 3, items); },
         "In file items.dat, line 2: item 2 (positions 2-2) holds \"x\", which is not 0 or 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The helper runs the call and hands back the text of its ending; SCOPED_TRACE adds the
        // reader's name to a failure, and the loop goes on to the remaining readers.
        EXPECT_NE(sl::testing::ending_closing_files(c.call).find(c.message), std::string::npos);
    }
}

TEST(ScanColumn, MomentsBeyondDoublePrecisionAreRefused)
{
    // Deviations of +-a around the mean 0 have s.d. a, skewness 0 and
    // kurtosis 1 at any scale that doubles hold; beyond it (a^4 overflowing,
    // or the square of the variance underflowing) the moments would come out
    // infinite, not numbers, or 0.
    TempDir dir;
    struct Case {
        const char* text;
        double sd;  // 0: refused
    };
    // At 1e70 the fourth power is 1e280, which a double holds, while 1e100 would need 1e400. For 0
    // and 1e-100 the variance is 2.5e-201, still representable, but its square is not; for 0 and
    // 2e-170 the variance itself, 1e-340, already becomes 0.
    const Case cases[] = {
        {"a 1e70\nb -1e70\n", 1e70}, {"a 1e-70\nb -1e-70\n", 1e-70},
        {"a 1e100\nb -1e100\n", 0},  // a^4 overflows
        {"a 1e308\nb 1e308\n", 0},   // the sum overflows
        {"a 0\nb 1e-100\n", 0},      // the variance squared underflows
        {"a 0\nb 2e-170\n", 0},      // the variance underflows: s.d. 0
    };
    for (const Case& c : cases) {
        // The same file name is used for each case, so the new text has to replace the old one
        // completely.
        write_file("col.dat", c.text);
        double lo, hi, mts[4];
        if (c.sd > 0) {
            EXPECT_EQ(sl::scan_column_moments("col.dat", 2, mts, &lo, &hi), 2) << c.text;
            // The two values are exact opposites, so their sum and the sum of their cubed
            // deviations cancel without rounding error, and exact comparison with 0 is justified.
            EXPECT_EQ(mts[0], 0.0) << c.text;
            EXPECT_DOUBLE_EQ(mts[1], c.sd) << c.text;
            EXPECT_EQ(mts[2], 0.0) << c.text;
            EXPECT_NEAR(mts[3], 1.0, 1e-12) << c.text;
        } else {
            EXPECT_FATAL(sl::scan_column_moments("col.dat", 2, mts, &lo, &hi),
                         "In file col.dat: the moments of the [0-9]+ values of column 2 \\(from "
                         ".*\\) are beyond the range of double precision; rescale the values")
                << c.text;
        }
    }
    // Values that do not differ keep an s.d. of 0.
    write_file("col.dat", "a 5\nb 5\n");
    double lo, hi, mts[4];
    // A computed variance of 0 is not enough reason to refuse. Here it is exact because the values
    // are equal, whereas for 0 and 2e-170 it comes from underflow between values that differ.
    EXPECT_EQ(sl::scan_column_moments("col.dat", 2, mts, &lo, &hi), 2);
    EXPECT_EQ(mts[0], 5.0);
    EXPECT_EQ(mts[1], 0.0);
}
