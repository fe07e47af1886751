// KR-20 and KR-21 reliability estimates against hand-computed values.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scorelink/core.hpp"
#include "support/test_support.hpp"

namespace sl = scorelink;
using sl::testing::TempDir;
using sl::testing::write_file;

namespace {

std::vector<sl::FIXED_FIELD> single_positions(const std::vector<int>& positions)
{
    std::vector<sl::FIXED_FIELD> fields;
    for (int p : positions) {
        sl::FIXED_FIELD f;
        f.first_col = p;
        f.last_col = p;
        fields.push_back(f);
    }
    return fields;
}

}  // namespace

TEST(ReliabilityKr21, HandComputedValues)
{
    struct Case {
        int k;
        double mean, sd, expected;
    };
    // k/(k-1) (1 - mean (k - mean)/(k sd^2)), worked by hand.
    const Case cases[] = {
        {10, 6.0, 2.0, 10.0 / 9.0 * (1.0 - 24.0 / 40.0)},  // 4/9
        {2, 1.0, 1.0, 1.0},                                 // 2 (1 - 1/2)
        {4, 2.0, 1.0, 4.0 / 3.0 * (1.0 - 4.0 / 4.0)},       // binomial variance: 0
        {4, 2.0, 0.5, 4.0 / 3.0 * (1.0 - 4.0 / 1.0)},       // below the binomial: -4
    };
    for (const Case& c : cases)
        EXPECT_NEAR(sl::reliability_kr21(c.k, c.mean, c.sd), c.expected, 1e-15)
            << c.k << " " << c.mean << " " << c.sd;
    EXPECT_DOUBLE_EQ(sl::reliability_kr21(10, 6.0, 2.0), 4.0 / 9.0);
}

TEST(ReliabilityKr20, HandComputedValues)
{
    struct Case {
        const char* text;
        std::vector<int> positions;
        double expected;
    };
    const Case cases[] = {
        // Guttman pattern of three items at positions 3, 5, 7 among other
        // characters: p = 3/4, 2/4, 1/4, sum pq = 10/16; totals 3, 2, 1, 0
        // with variance 1.25; KR-20 = 3/2 (1 - 0.625/1.25) = 0.75. The blank
        // line carries no person and the last line has no line end.
        {"ab1x1y1z\nab1x1y0z\n\nab1x0y0z\r\nab0x0y0z", {3, 5, 7}, 0.75},
        // Two items that always agree: p = 1/2 each, sum pq = 1/2, totals
        // 2, 2, 0, 0 with variance 1: KR-20 = 2 (1 - 0.5) = 1.
        {"11\n11\n00\n00\n", {1, 2}, 1.0},
        // Two unrelated items, patterns 10, 01, 11, 00: sum pq = 1/2, totals
        // 1, 1, 2, 0 with variance 1/2: KR-20 = 2 (1 - 1) = 0.
        {"10\n01\n11\n00\n", {1, 2}, 0.0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file("items.dat", c.text);
        const auto fields = single_positions(c.positions);
        EXPECT_NEAR(sl::reliability_kr20("items.dat", static_cast<int>(fields.size()),
                                         fields.data()),
                    c.expected, 1e-15)
            << c.text;
    }
}

TEST(ReliabilityKr20, EqualsKr21WhenItemsAreEquallyDifficult)
{
    // Five items, each answered correctly by 3 of 6 persons; the fifth is
    // a field of two characters, a blank and the response.
    TempDir dir;
    write_file("items.dat", "1111 1\n1100 1\n1010 1\n0101 0\n0011 0\n0000 0\n");
    std::vector<sl::FIXED_FIELD> fields = single_positions({1, 2, 3, 4});
    sl::FIXED_FIELD wide;
    wide.first_col = 5;
    wide.last_col = 6;
    fields.push_back(wide);
    // Totals 5, 3, 3, 2, 2, 0.
    const double totals[] = {5, 3, 3, 2, 2, 0};
    double mean = 0.0, var = 0.0;
    for (double t : totals) mean += t / 6.0;
    for (double t : totals) var += (t - mean) * (t - mean) / 6.0;
    const double kr20 = sl::reliability_kr20("items.dat", 5, fields.data());
    // Every p is 1/2, so sum pq = 5/4 and KR-20 = KR-21.
    EXPECT_NEAR(kr20, 5.0 / 4.0 * (1.0 - 1.25 / var), 1e-14);
    EXPECT_NEAR(kr20, sl::reliability_kr21(5, mean, std::sqrt(var)), 1e-14);
}

TEST(ReliabilityDeath, MessagesNameTheFileAndLine)
{
    TempDir dir;
    write_file("bad.dat", "101\n1x1\n");
    write_file("short.dat", "101\n10\n");
    write_file("empty.dat", "\n  \n");
    const auto three = single_positions({1, 2, 3});
    EXPECT_FATAL(sl::reliability_kr20("bad.dat", 3, three.data()),
                 "In file bad.dat, line 2: item 2 \\(positions 2-2\\) holds \"x\", which is not "
                 "0 or 1");
    EXPECT_FATAL(sl::reliability_kr20("short.dat", 3, three.data()),
                 "In file short.dat, line 2: the line ends before position 3");
    EXPECT_FATAL(sl::reliability_kr20("empty.dat", 3, three.data()),
                 "In file empty.dat: no item responses to estimate KR-20 from");
    EXPECT_FATAL(sl::reliability_kr20("missing.dat", 3, three.data()), "No file open");
    EXPECT_FATAL(sl::reliability_kr20("bad.dat", 1, three.data()),
                 "reliability_kr20: 1 item given; the estimate needs at least 2 items");
    EXPECT_FATAL(sl::reliability_kr21(1, 0.5, 0.5),
                 "reliability_kr21: 1 item given; the estimate needs at least 2 items");
    const auto backwards = single_positions({3, 2});
    EXPECT_FATAL(sl::reliability_kr20("bad.dat", 2, backwards.data()),
                 "reliability_kr20: field 2 \\(positions 2-2\\) does not follow the field before");
}
