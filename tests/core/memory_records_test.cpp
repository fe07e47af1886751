// Statistics records built from data in memory: the same records the file
// readers build from the same data, bit for bit, and clear endings for data
// that do not fit the scale.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scorelink/core.hpp"
#include "support/test_support.hpp"

namespace sl = scorelink;
using sl::testing::TempDir;
using sl::testing::write_file;

namespace {

// Every field but the file name, exactly.
void expect_same_margin(const sl::USTATS& a, const sl::USTATS& b)
{
    // The comparisons are exact, with no tolerance: both ways of building a record must do the
    // same arithmetic in the same order. The file name is left out because callers give the built
    // record a label of their own.
    EXPECT_EQ(a.varid, b.varid);
    EXPECT_EQ(a.n, b.n);
    EXPECT_EQ(a.data_min, b.data_min);
    EXPECT_EQ(a.data_max, b.data_max);
    EXPECT_EQ(a.min, b.min);
    EXPECT_EQ(a.max, b.max);
    EXPECT_EQ(a.inc, b.inc);
    EXPECT_EQ(a.ncat, b.ncat);
    EXPECT_EQ(a.fd, b.fd);
    EXPECT_EQ(a.dfd, b.dfd);
    EXPECT_EQ(a.cumfd, b.cumfd);
    EXPECT_EQ(a.rfd, b.rfd);
    EXPECT_EQ(a.crfd, b.crfd);
    EXPECT_EQ(a.prd, b.prd);
    // The moments are compared one by one, so a failure names the index that differs.
    for (int k = 0; k < 4; k++) EXPECT_EQ(a.mts[k], b.mts[k]) << "moment " << k;
}

template <class T>
std::vector<T> cells(const sl::Matrix<T>& m)
{
    // Copies the contiguous storage row after row into a vector, which can be compared and printed
    // as a whole. Widening the row count first keeps the product from overflowing an int.
    return std::vector<T>(m.data(), m.data() + static_cast<std::size_t>(m.rows()) * m.cols());
}

void expect_same_table(const sl::BSTATS& a, const sl::BSTATS& b)
{
    // As for one margin, the comparisons are exact. Scalars and margins are compared before the
    // tables, so a wrong count shows up ahead of the cells that follow from it.
    EXPECT_EQ(a.n, b.n);
    EXPECT_EQ(a.varid1, b.varid1);
    EXPECT_EQ(a.varid2, b.varid2);
    EXPECT_EQ(a.data_min1, b.data_min1);
    EXPECT_EQ(a.data_max1, b.data_max1);
    EXPECT_EQ(a.data_min2, b.data_min2);
    EXPECT_EQ(a.data_max2, b.data_max2);
    EXPECT_EQ(a.ncat1, b.ncat1);
    EXPECT_EQ(a.ncat2, b.ncat2);
    EXPECT_EQ(a.fd1, b.fd1);
    EXPECT_EQ(a.fd2, b.fd2);
    EXPECT_EQ(a.cumfd1, b.cumfd1);
    EXPECT_EQ(a.cumfd2, b.cumfd2);
    EXPECT_EQ(a.rfd1, b.rfd1);
    EXPECT_EQ(a.crfd2, b.crfd2);
    EXPECT_EQ(a.prd1, b.prd1);
    EXPECT_EQ(a.prd2, b.prd2);
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(a.mts1[k], b.mts1[k]) << "moment " << k;
        EXPECT_EQ(a.mts2[k], b.mts2[k]) << "moment " << k;
    }
    // Two tables of different shape but equal cell count would look alike here; the category
    // counts checked above rule that out.
    EXPECT_EQ(cells(a.bfd), cells(b.bfd));
    EXPECT_EQ(cells(a.dbfd), cells(b.dbfd));
    EXPECT_EQ(cells(a.bp12), cells(b.bp12));
    EXPECT_EQ(a.cov12, b.cov12);
    EXPECT_EQ(a.corr12, b.corr12);
}

// The total and anchor scores of a sample common-item file, person by
// person, as the readers see them.
struct CommonItemScores {
    // Entry i of x and entry i of v belong to the same person, in file order. The record read is
    // built from the same lines, so it can serve as the expected result.
    std::vector<double> x, v;
    sl::BSTATS read;
};

CommonItemScores read_mondat(const char* file)
{
    CommonItemScores s;
    // Positions count from 1 and include both ends: 37-38 for the total score and 39-40 for the
    // anchor score.
    const sl::FIXED_FIELD fields[2] = {{0, 37, 38}, {0, 39, 40}};
    // This writes xv.dat to the working directory, so the caller must already hold a TempDir. The
    // file stays there for later reads in the same test.
    sl::convert_fixed_columns((std::string(SCORELINK_DATA_DIR) + "/" + file).c_str(), 2, fields,
                              "xv.dat");
    // Field 1 became column 1 and field 2 column 2. The scales are 0..36 for the total and 0..12
    // for the anchor.
    sl::ReadRawGet_BSTATS("xv.dat", 1, 2, 0, 36, 1, 0, 12, 1, 'X', 'V', &s.read);
    std::FILE* f = std::fopen("xv.dat", "r");
    double x, v;
    // A person counts only when both scores are read; the loop ends at the end of the file or at
    // the first text that is no number.
    while (std::fscanf(f, "%lf %lf", &x, &v) == 2) {
        s.x.push_back(x);
        s.v.push_back(v);
    }
    std::fclose(f);
    return s;
}

}  // namespace

TEST(MemoryRecords, FrequenciesGiveTheRecordOfTheFrequencyReader)
{
    const std::string file = std::string(SCORELINK_DATA_DIR) + "/vetramathfreq.dat";
    sl::USTATS read, built;
    sl::ReadFdGet_USTATS(file.c_str(), 1, 2, 0, 40, 1, 'X', &read);
    // The frequencies just read are fed back in. The scale 0..40 by 1 has 41 locations, and the
    // array length must agree with it.
    sl::FdGet_USTATS("form X", read.fd.data(), 41, 0, 40, 1, 'X', &built);
    // The label given by the caller takes the place of a file name in the record.
    EXPECT_EQ(built.filename, "form X");
    expect_same_margin(read, built);
}

TEST(MemoryRecords, ScoresGiveTheRecordsOfTheRawReaders)
{
    TempDir dir;
    // The temporary directory above must exist first, because this call writes xv.dat.
    const CommonItemScores s = read_mondat("mondatx.dat");
    const int n = static_cast<int>(s.x.size());
    // The person count goes with both arrays into the calls below, so a mismatch must stop the
    // test at once.
    ASSERT_EQ(n, s.read.n);

    sl::BSTATS built;
    sl::RawGet_BSTATS("pop 1", s.x.data(), s.v.data(), n, 0, 36, 1, 0, 12, 1, 'X', 'V', &built);
    EXPECT_EQ(built.filename, "pop 1");
    expect_same_table(s.read, built);

    // The frequency table gives the same record as the persons.
    sl::BSTATS table;
    // The table is passed as one block, row after row: 37 rows for 0..36 and 13 columns for 0..12.
    sl::FdGet_BSTATS("pop 1", s.read.bfd.data(), 37, 13, 0, 36, 1, 0, 12, 1, 'X', 'V', &table);
    expect_same_table(s.read, table);

    sl::USTATS read_x, built_x;
    // Column 1 of the xv.dat left by read_mondat holds the total scores, the same values as s.x.
    sl::ReadRawGet_USTATS("xv.dat", 1, 0, 36, 1, 'X', &read_x);
    sl::RawGet_USTATS("x", s.x.data(), n, 0, 36, 1, 'X', &built_x);
    expect_same_margin(read_x, built_x);
}

TEST(MemoryRecords, ScoresOffTheLocationsAndTablesOnFractionalScales)
{
    // 0.4 goes to location 0 and 1.5 ties up to 2, as in the raw reader;
    // data_min and data_max are the scores as given.
    const double scores[] = {1.0, 1.5, 0.4, 2.0};
    sl::USTATS s;
    sl::RawGet_USTATS("x", scores, 4, 0, 3, 1, 'X', &s);
    // The scores 1.0, 1.5, 0.4 and 2.0 go to locations 1, 2, 0 and 2, which gives one person at 0,
    // one at 1, two at 2 and none at 3.
    EXPECT_EQ(s.fd, (std::vector<int>{1, 1, 2, 0}));
    EXPECT_EQ(s.data_min, 0.4);
    EXPECT_EQ(s.data_max, 2.0);

    // Rows 0, 0.5 and columns 1, 1.5: products 0, 0, 0.5, 0.75 that are not
    // all whole. Persons: (0.5, 1) x 2, (0.5, 1.5) x 1, (0, 1.5) x 1.
    const int bfd[] = {0, 1, 2, 1};
    sl::BSTATS b;
    sl::FdGet_BSTATS("t", bfd, 2, 2, 0, 0.5, 0.5, 1, 1.5, 0.5, 'U', 'V', &b);
    EXPECT_EQ(b.n, 4);
    // Row sums are 0 + 1 = 1 and 2 + 1 = 3; column sums are 0 + 2 = 2 and 1 + 1 = 2.
    EXPECT_EQ(b.fd1, (std::vector<int>{1, 3}));
    EXPECT_EQ(b.fd2, (std::vector<int>{2, 2}));
    // The row with one person at u = 0 is enough to make 0 the smallest observed score.
    EXPECT_EQ(b.data_min1, 0.0);
    EXPECT_EQ(b.data_max2, 1.5);
    // mean u = 0.375, mean v = 1.25, E[uv] = (0.5 + 0.5 + 0.75 + 0) / 4.
    EXPECT_DOUBLE_EQ(b.cov12, 1.75 / 4 - 0.375 * 1.25);
    // Two of the four persons are at (0.5, 1), so the proportion is 2 / 4.
    EXPECT_DOUBLE_EQ(b.bp12[1][0], 0.5);
    EXPECT_EQ(b.varid1, 'U');
}

TEST(MemoryRecordsDeath, DataThatDoNotFitTheScale)
{
    const int fd3[] = {1, 2, 3};
    const int neg[] = {1, -2, 3, 0};
    const int zero[] = {0, 0, 0, 0};
    const double scores[] = {1.0, 4.5, 2.0};
    // A NaN is neither below the minimum nor above the maximum, so two plain comparisons would let
    // it through.
    const double nan_scores[] = {1.0, NAN};
    // As a 2 x 2 table, the negative entry is in row 1, column 0.
    const int table[] = {1, 0, -1, 2};
    sl::USTATS s;
    sl::BSTATS b;
    // The scale 0..3 by 1 has four locations and the array has three entries.
    EXPECT_FATAL(sl::FdGet_USTATS("x", fd3, 3, 0, 3, 1, 'X', &s),
                 "^FdGet_USTATS: 3 frequencies given for the 4 scores 0..3 by 1\n");
    EXPECT_FATAL(sl::FdGet_USTATS("x", neg, 4, 0, 3, 1, 'X', &s),
                 "^FdGet_USTATS: the frequency of score 1 is negative \\(-2\\)\n");
    EXPECT_FATAL(sl::FdGet_USTATS("x", zero, 4, 0, 3, 1, 'X', &s),
                 "^FdGet_USTATS: the frequency distribution holds no persons\n");
    // The array is all zeros as in the case before, yet the message is about the increment: the
    // scale is checked before the persons are counted.
    EXPECT_FATAL(sl::FdGet_USTATS("x", zero, 4, 0, 3, 0, 'X', &s),
                 "^FdGet_USTATS: the scale of the frequencies \\(min 0, max 3, inc 0\\) is not a "
                 "finite rising scale with a positive increment\n");
    EXPECT_FATAL(sl::FdGet_USTATS("x", zero, 4, 3, 0, 1, 'X', &s), "is not a finite rising scale");
    // Persons are numbered from 1, so the second array entry is person 2.
    EXPECT_FATAL(sl::RawGet_USTATS("x", scores, 3, 0, 4, 1, 'X', &s),
                 "^RawGet_USTATS: score 4.5 of person 2 lies outside the scale 0..4 of the "
                 "scores\n");
    EXPECT_FATAL(sl::RawGet_USTATS("x", nan_scores, 2, 0, 4, 1, 'X', &s),
                 "^RawGet_USTATS: score nan of person 2 lies outside");
    // The array is valid, but a count of 0 leaves no persons to build a record from.
    EXPECT_FATAL(sl::RawGet_USTATS("x", scores, 0, 0, 4, 1, 'X', &s),
                 "^RawGet_USTATS: the score array holds no persons\n");
    // One array serves both variables. Its 4.5 fits the row scale 0..5, so the column scale 0..4
    // is the one that refuses it.
    EXPECT_FATAL(sl::RawGet_BSTATS("b", scores, scores, 3, 0, 5, 1, 0, 4, 1, 'X', 'V', &b),
                 "^RawGet_BSTATS: score 4.5 of person 2 lies outside the scale 0..4 of the "
                 "column scores\n");
    // The row scale 0..2 needs three rows. The table also holds a negative entry, so this case
    // fixes the order: shape first, then frequencies.
    EXPECT_FATAL(sl::FdGet_BSTATS("b", table, 2, 2, 0, 2, 1, 0, 1, 1, 'X', 'V', &b),
                 "^FdGet_BSTATS: a table of 2 x 2 frequencies given for the 3 x 2 scores 0..2 by "
                 "1 \\(rows\\) and 0..1 by 1 \\(columns\\)\n");
    // Now the shape fits, and the entry -1 is named by its two scores.
    EXPECT_FATAL(sl::FdGet_BSTATS("b", table, 2, 2, 0, 1, 1, 0, 1, 1, 'X', 'V', &b),
                 "^FdGet_BSTATS: the frequency of scores \\(1, 0\\) is negative \\(-1\\)\n");
}

TEST(MemoryRecordsDeath, NullArraysAndRecordsAndScalesBeyondAnInt)
{
    const int fd[] = {1, 2, 3, 4};
    const double scores[] = {1.0, 2.0};
    sl::USTATS s;
    sl::BSTATS b;
    EXPECT_FATAL(sl::FdGet_USTATS("x", nullptr, 4, 0, 3, 1, 'X', &s),
                 "\nFdGet_USTATS: fd is a null pointer");
    // The input array is valid in this case, so the null record is the only thing to refuse.
    EXPECT_FATAL(sl::FdGet_USTATS("x", fd, 4, 0, 3, 1, 'X', nullptr),
                 "\nFdGet_USTATS: s is a null pointer");
    EXPECT_FATAL(sl::RawGet_USTATS("x", nullptr, 2, 0, 3, 1, 'X', &s),
                 "\nRawGet_USTATS: scores is a null pointer");
    // The row scores are valid here, so the message must name the column argument.
    EXPECT_FATAL(sl::RawGet_BSTATS("b", scores, nullptr, 2, 0, 3, 1, 0, 3, 1, 'X', 'V', &b),
                 "\nRawGet_BSTATS: cols is a null pointer");
    EXPECT_FATAL(sl::FdGet_BSTATS("b", nullptr, 2, 2, 0, 1, 1, 0, 1, 1, 'X', 'V', &b),
                 "\nFdGet_BSTATS: bfd is a null pointer");
    // 0..1e10 by 1 is a finite rising scale whose 10^10 + 1 locations no int counts.
    EXPECT_FATAL(sl::RawGet_USTATS("x", scores, 2, 0, 1e10, 1, 'X', &s),
                 "RawGet_USTATS: the scores \\(min 0, max 1e\\+10, inc 1\\) cannot be used");
}

namespace {

std::string last_message;
// Keeps the message as the handler gets it, then throws so that the ending does not exit the
// process.
void keep_and_throw(const sl::Ending& e)
{
    // The copy must come first because throw_ending does not return.
    last_message = e.message;
    sl::throw_ending(e);
}

}  // namespace

TEST(MemoryRecords, ReadersHandTheWholeMessageOfAScoreOffTheScaleToTheHandler)
{
    TempDir dir;
    // The files of this test each hold a good first line and a score off the scale on the second,
    // so person and line numbers can be checked.
    write_file("raw.dat", "1\n-1\n");
    write_file("fd.dat", "0 1\n9 1\n");
    write_file("xv.dat", "1 1\n2 3\n");
    // Restored by hand at the end of the test. EXPECT_THROW does not leave the test on failure, so
    // the last line is reached.
    const sl::EndingHandler previous = sl::set_ending_handler(keep_and_throw);
    struct Case {
        void (*read)();
        const char* message;
    };
    const Case cases[] = {
        {[] {
             sl::USTATS s;
             sl::ReadRawGet_USTATS("raw.dat", 1, 0, 5, 1, 'X', &s);
         },
         "In file raw.dat, for person 2, score = -1.000000 < min\nOn line 2 the score -1 lies "
         "outside the scale from 0 to 5"},
        {[] {
             sl::USTATS s;
             sl::ReadFdGet_USTATS("fd.dat", 1, 2, 0, 5, 1, 'X', &s);
         },
         "In file fd.dat, there is at least one score > max\nOn line 2 the score 9 lies outside "
         "the scale from 0 to 5"},
        {[] {
             sl::BSTATS b;
             sl::ReadRawGet_BSTATS("xv.dat", 1, 2, 0, 4, 1, 0, 2, 1, 'X', 'V', &b);
         },
         "In file xv.dat, for person 2, col score = 3.000000 > cmax\nOn line 2 the col score 3 "
         "lies outside the scale from 0 to 2"},
    };
    for (const Case& c : cases) {
        // Without this, a case that never reached the handler could pass on the message of the
        // case before it.
        last_message.clear();
        EXPECT_THROW(c.read(), sl::EndingError);
        // The whole text must match, including the second line that gives the line number and the
        // scale.
        EXPECT_EQ(last_message, c.message);
    }
    sl::set_ending_handler(previous);
}
