// The CINEG method table against the method tables of the observed-score
// and presmoothed wrappers (Braun-Holland columns after FE and MFE) and of
// the continuized (kernel and continuized log-linear) wrappers, whose 'H'
// puts chained equating in column 1 and whose 'A' has three columns.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "equate/support.hpp"

namespace sl = scorelink;
using sl::detail::CinegFamily;
using sl::detail::find_cineg_method;

namespace {

// One row of the expected table. The fields fe to chained are column numbers, that is, positions
// in labels, and -1 means that the method has no such column.
struct Expected {
    CinegFamily family;
    char code;
    std::vector<std::string> labels;
    int fe, bh_fe, mfe, bh_mfe, chained;
    bool fe_line, mfe_line, rule;
    int width;
};

// Every label is padded on the left to 10 characters. These strings and kLinear must stay above
// kTable: objects in one source file are constructed in order of definition, and kTable copies
// them.
const std::string FE = "        FE", BHFE = "     BH-FE", MFE = "       MFE", BHMFE = "    BH-MFE",
                  CE = "  ChainedE";
const std::vector<std::string> kLinear = {"    Tucker", "   Lev Obs", "  Lev True", "  ChainedL"};

// The same code can place a method differently in the two families: under 'G' MFE is column 2 for
// observed, after FE and BH-FE, but column 1 for continuized. The width is 75 for 'A' in both
// families, even with three columns, and 63 otherwise.
const Expected kTable[] = {
    {CinegFamily::observed, 'M', kLinear, -1, -1, -1, -1, -1, false, false, true, 63},
    {CinegFamily::observed, 'L', kLinear, -1, -1, -1, -1, -1, false, false, true, 63},
    {CinegFamily::observed, 'E', {FE, BHFE}, 0, 1, -1, -1, -1, true, false, true, 63},
    {CinegFamily::observed, 'F', {MFE, BHMFE}, -1, -1, 0, 1, -1, false, true, true, 63},
    {CinegFamily::observed, 'G', {FE, BHFE, MFE, BHMFE}, 0, 1, 2, 3, -1, true, true, true, 63},
    {CinegFamily::observed, 'C', {CE}, -1, -1, -1, -1, 0, false, false, false, 63},
    // 'H' computes the Braun-Holland line under FE but shows neither line nor rule.
    {CinegFamily::observed, 'H', {FE, BHFE, CE}, 0, 1, -1, -1, 2, false, false, false, 63},
    {CinegFamily::observed, 'A', {FE, BHFE, MFE, BHMFE, CE}, 0, 1, 2, 3, 4, true, true, true, 75},
    {CinegFamily::continuized, 'E', {FE}, 0, -1, -1, -1, -1, false, false, true, 63},
    {CinegFamily::continuized, 'F', {MFE}, -1, -1, 0, -1, -1, false, false, true, 63},
    {CinegFamily::continuized, 'G', {FE, MFE}, 0, -1, 1, -1, -1, false, false, true, 63},
    {CinegFamily::continuized, 'C', {CE}, -1, -1, -1, -1, 0, false, false, false, 63},
    {CinegFamily::continuized, 'H', {FE, CE}, 0, -1, -1, -1, 1, false, false, false, 63},
    {CinegFamily::continuized, 'A', {FE, MFE, CE}, 0, -1, 1, -1, 2, false, false, true, 75},
};

}  // namespace

TEST(CinegMethods, EveryCodeOfBothFamiliesMatchesItsTable)
{
    for (const Expected& e : kTable) {
        // Names the code and the family in a failure message, since all rows share the same
        // checks.
        SCOPED_TRACE(std::string(1, e.code) +
                     (e.family == CinegFamily::observed ? " observed" : " continuized"));
        const sl::detail::CinegMethod* m = find_cineg_method(e.family, e.code);
        // Ends the test on a null result, which the lines below would dereference.
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->code, e.code);
        EXPECT_EQ(m->linear, e.code == 'M' || e.code == 'L');
        // Also an ASSERT, because the loop below indexes e.labels up to m->nmeth and would run
        // past its end if the counts differed.
        ASSERT_EQ(m->nmeth, static_cast<int>(e.labels.size()));
        for (int k = 0; k < m->nmeth; k++) EXPECT_EQ(m->labels[k], e.labels[k]) << k;
        EXPECT_EQ(m->fe, e.fe);
        EXPECT_EQ(m->bh_fe, e.bh_fe);
        EXPECT_EQ(m->mfe, e.mfe);
        EXPECT_EQ(m->bh_mfe, e.bh_mfe);
        EXPECT_EQ(m->chained, e.chained);
        EXPECT_EQ(m->fe_line, e.fe_line);
        EXPECT_EQ(m->mfe_line, e.mfe_line);
        EXPECT_EQ(m->rule, e.rule);
        EXPECT_EQ(m->width, e.width);
    }
}

TEST(CinegMethods, CodesOutsideAFamilyAreNotFound)
{
    // 'M' and 'L' are valid codes, but of the observed family only. The lower-case 'e' here and
    // 'a' below show that the lookup is case-sensitive.
    for (char code : {'M', 'L', 'X', '\0', 'e'})
        EXPECT_EQ(find_cineg_method(CinegFamily::continuized, code), nullptr) << code;
    for (char code : {'X', 'B', '\0', 'a'})
        EXPECT_EQ(find_cineg_method(CinegFamily::observed, code), nullptr) << code;
}
