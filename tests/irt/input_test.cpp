// Readers of item parameter, common-item and ability distribution files:
// fields as stored, model tokens, matching of common items, and the endings
// for malformed input.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scorelink/irt.hpp"
#include "support/test_support.hpp"
#include "tests/irt/irt_fixtures.hpp"

namespace sl = scorelink;
using irt_fixtures::literal;
using irt_fixtures::read_items;
using irt_fixtures::read_pairs;
using irt_fixtures::read_theta;

// One IRT_FORMS receives the counts of both reads, and the form word picks which count is set. The
// returned vectors count from 1 to match the item numbers in the messages, so six items need seven
// elements and element 0 holds no item.
TEST(ItemInfoRead, StoresEveryModelInFileOrder)
{
    sl::IRT_FORMS st;
    auto items = read_items(irt_fixtures::kNewItems, "new", &st);
    EXPECT_EQ(st.n_new_items, 6);
    // The old count must still be zero after a "new" read; the old form is read at the end of the
    // test into the same st.
    EXPECT_EQ(st.n_old_items, 0);
    // An ASSERT rather than an EXPECT, because the loop below indexes items[1] to items[6] and
    // must not run on a shorter vector.
    ASSERT_EQ(items.size(), 7u);

    struct Expected {
        int id, model, ncat;
        double D;
    };
    // The table counts from 0 while items count from 1, hence expected[i - 1]. Item 5 is the NR
    // item and is the one with D = 1.0.
    const Expected expected[] = {{1, 1, 2, 1.7}, {2, 1, 2, 1.7}, {3, 2, 4, 1.7},
                                 {4, 3, 3, 1.7}, {5, 4, 3, 1.0}, {6, 1, 2, 1.7}};
    for (int i = 1; i <= 6; i++) {
        const sl::IRT_ITEM& it = items[i];
        EXPECT_EQ(it.id, expected[i - 1].id);
        EXPECT_EQ(it.model, expected[i - 1].model);
        EXPECT_EQ(it.ncat, expected[i - 1].ncat);
        EXPECT_EQ(it.D, expected[i - 1].D);
        // All five vectors have ncat + 1 elements whatever the model, even those the model has no
        // use for. Code may therefore index any of them by category number: an L3 item with 2
        // categories has five vectors of length 3.
        for (const auto* v : {&it.scoring, &it.a, &it.b, &it.c, &it.d})
            EXPECT_EQ(v->size(), static_cast<std::size_t>(it.ncat) + 1) << i;
        // Category k scores k - 1 in this fixture, so the four categories of item 3 score 0, 1, 2
        // and 3.
        for (int k = 1; k <= it.ncat; k++) EXPECT_EQ(it.scoring[k], k - 1.0);
    }
    // An L3 item keeps its single a, b and c in slot 2, the slot of its upper category.
    EXPECT_EQ(items[1].a[2], 1.10);
    EXPECT_EQ(items[1].b[2], -0.50);
    EXPECT_EQ(items[1].c[2], 0.20);
    EXPECT_EQ(items[3].a[2], 0.95);
    // Boundaries of a GR item start at slot 2, since the lowest category has no boundary below it.
    // Four categories give the three boundaries b[2] to b[4], with the one slope in a[2].
    EXPECT_EQ(items[3].b[2], -1.10);
    EXPECT_EQ(items[3].b[3], 0.05);
    EXPECT_EQ(items[3].b[4], 1.20);
    // PC: location in b[0], b[k] = b[0] - d[k].
    EXPECT_EQ(items[4].a[2], 0.75);
    EXPECT_EQ(items[4].b[0], 0.30);
    EXPECT_EQ(items[4].d[1], 0.0);
    EXPECT_EQ(items[4].d[2], 0.60);
    EXPECT_EQ(items[4].d[3], -0.60);
    EXPECT_EQ(items[4].b[1], 0.30);
    // The expected value is written as the subtraction itself because EXPECT_EQ compares doubles
    // exactly. The literal -0.30 could differ from 0.30 - 0.60 in the last bit.
    EXPECT_EQ(items[4].b[2], 0.30 - 0.60);
    EXPECT_EQ(items[4].b[3], 0.30 + 0.60);
    // NR: slopes then intercepts.
    const double a5[] = {-0.90, 0.20, 0.70}, c5[] = {-0.30, 0.50, -0.20};
    // Unlike the other models, NR has a slope and an intercept for each category, so slots 1 to 3
    // of both a and c are filled.
    for (int k = 1; k <= 3; k++) {
        EXPECT_EQ(items[5].a[k], a5[k - 1]);
        EXPECT_EQ(items[5].c[k], c5[k - 1]);
    }

    auto old = read_items(irt_fixtures::kOldItems, "old", &st);
    EXPECT_EQ(st.n_old_items, 6);
    // Old form IDs run from 11 to 16, ten more than the position. The pair tests rely on this when
    // they look up an old item at old_id - 10.
    EXPECT_EQ(old[6].id, 16);
}

TEST(ItemInfoRead, FreeFormatAndTheWorkedPcItem)
{
    // Any white space separates tokens; location 0.5 and category
    // parameters 0, 0.3, -0.3 give b = 0.5, 0.2, 0.8.
    sl::IRT_FORMS st;
    // The tokens read as count 1, ID 7, model PC, 3 categories, scores 0 1 2, D = 1.7, slope 1.0,
    // location 0.5 and category parameters 0 0.3 -0.3. The tab, the CRLF, the blank line and the
    // missing final newline must make no difference.
    auto items = read_items("1 7\tPC 3\n0 1 2 1.7 1.0\r\n0.5\n\n0 0.3 -0.3", "new", &st);
    ASSERT_EQ(st.n_new_items, 1);
    EXPECT_EQ(items[1].id, 7);
    // These comparisons allow a few units in the last place, because 0.5 - 0.3 need not round to
    // the same double as the literal 0.2.
    EXPECT_DOUBLE_EQ(items[1].b[1], 0.5);
    EXPECT_DOUBLE_EQ(items[1].b[2], 0.2);
    EXPECT_DOUBLE_EQ(items[1].b[3], 0.8);
}

// Each token is tried in all capitals and in all small letters; mixed case is refused, as the test
// of invalid tokens shows.
TEST(ItemInfoRead, ModelTokensInEitherCase)
{
    struct Case {
        const char* token;
        int model;
    };
    const Case cases[] = {{"L3", 1}, {"l3", 1}, {"GR", 2}, {"gr", 2},
                          {"PC", 3}, {"pc", 3}, {"NR", 4}, {"nr", 4}};
    // Indexed by model number, which starts at 1, so slot 0 is a filler. Each string has the
    // parameter count for 2 categories: a b c for L3, slope and one boundary for GR, slope,
    // location and two category parameters for PC, two slopes and two intercepts for NR.
    const char* params[] = {"", "1.0 0.0 0.2", "1.0 0.0", "1.0 0.0 0.0 0.0", "1 -1 0 0"};
    for (const Case& c : cases) {
        sl::IRT_FORMS st;
        // The parameters must fit the model, or the read would end on a missing parameter before
        // the model number could be compared.
        const std::string text =
            std::string("1\n5 ") + c.token + " 2 0 1 1.7\n" + params[c.model] + "\n";
        auto items = read_items(text, "new", &st);
        EXPECT_EQ(items[1].model, c.model) << c.token;
    }
}

TEST(ItemInfoRead, NrItemsAlwaysHaveScalingConstantOne)
{
    // The D token still has to be present in the file, but its value does not reach the item: 1.7
    // is stored as 1.0 just as 1 is.
    for (const char* D : {"1.7", "1", "1.0"}) {
        sl::IRT_FORMS st;
        auto items = read_items(std::string("1\n5 NR 2 0 1 ") + D + "\n1 -1 0 0\n", "old", &st);
        EXPECT_EQ(items[1].D, 1.0) << D;
    }
}

TEST(ItemInfoRead, InvalidModelTokensEndTheProgram)
{
    // Mixed case, over-long tokens (read whole, never overflowing a field)
    // and other names are rejected with the reader's message.
    const std::string longest(300, 'L');
    // The 300 character token comes last. It must give the same kind of message as the short ones,
    // which shows that token length has no separate ending.
    for (const std::string& token :
         {std::string("Gr"), std::string("L3X"), std::string("X"), std::string("3PL"), longest}) {
        sl::IRT_FORMS st;
        const std::string text = "1\n5 " + token + " 2 0 1 1.7\n1.0 0.0 0.2\n";
        // The expected text is a regular expression, so the dot in the file name is escaped by
        // hand and the token goes through literal. At most the first 40 characters of the token
        // are required; the .* leaves open how much of a longer one is quoted.
        EXPECT_FATAL(read_items(text, "new", &st, "formx.par"),
                     "Invalid value for type of IRT model\nItem parameter file \"formx\\.par\", "
                     "line 2: model \"" +
                         literal(token.substr(0, 40)) + ".*\n")
            << token;
    }
}

TEST(ItemInfoRead, MalformedFilesEndWithTheFileAndLine)
{
    struct Case {
        const char* text;
        const char* message;
    };
    // The cases cover an early end, a token of the wrong type, a category count the model cannot
    // have and a negative count. Integers must be whole tokens, so "2.0" is refused as a number of
    // categories, and "nan" is refused as a parameter although C number parsing would accept it.
    // In the NR case the values 1.0 -1.0 0.0 fill two slopes and intercept 1, so intercept 2 is
    // the one reported.
    const Case cases[] = {
        {"", "Item parameter file \"f.par\" ends at line 1 where the number of items was expected"},
        {"2\n1 L3 2 0 1 1.7\n 1.0 0.0 0.2\n",
         "Item parameter file \"f.par\" ends at line 4 where the ID of item 2 was expected"},
        {"1\n1 L3 2 0 1 1.7\n 1.0 abc 0.2\n",
         "Item parameter file \"f.par\", line 3: the difficulty b of item 1 (ID 1) (a number) "
         "was expected, but \"abc\" was found"},
        {"1\n1 L3 2.0 0 1 1.7\n 1.0 0 0.2\n",
         "Item parameter file \"f.par\", line 2: the number of categories of item 1 (ID 1) (an "
         "integer) was expected, but \"2.0\" was found"},
        {"1\nx1 L3 2 0 1 1.7\n",
         "Item parameter file \"f.par\", line 2: the ID of item 1 (an integer) was expected, but "
         "\"x1\" was found"},
        {"1\n1 GR 3 0 1 2 1.7\n 1.0 0.0 nan\n",
         "Item parameter file \"f.par\", line 3: boundary 3 of item 1 (ID 1) (a number) was "
         "expected, but \"nan\" was found"},
        {"1\n1 NR 2 0 1 1\n 1.0 -1.0 0.0\n",
         "Item parameter file \"f.par\" ends at line 4 where intercept 2 of item 1 (ID 1) was "
         "expected"},
        {"1\n9 L3 3 0 1 2 1.7\n 1.0 0.0 0.2\n",
         "Item parameter file \"f.par\", line 2: item 1 (ID 9) is an L3 item with 3 categories; "
         "an L3 item has exactly 2"},
        {"1\n9 GR 1 0 1.7\n 1.0\n",
         "Item parameter file \"f.par\", line 2: item 1 (ID 9) has 1 categories; an item needs "
         "at least 2"},
        {"1\n9 PC -4 1.7\n",
         "Item parameter file \"f.par\", line 2: item 1 (ID 9) has -4 categories; an item needs "
         "at least 2"},
        {"-1\n",
         "Item parameter file \"f.par\", line 1: the number of items must not be "
         "negative, found -1"},
        // A count far beyond the file ends at the file's end, not in an allocation.
        {"2000000000\n1 L3 2 0 1 1.7\n 1 0 0\n",
         "Item parameter file \"f.par\" ends at line 4 where the ID of item 2 was expected"},
    };
    for (const Case& c : cases) {
        // A new st for each case keeps counts set by one read from reaching the next.
        sl::IRT_FORMS st;
        EXPECT_FATAL(read_items(c.text, "new", &st, "f.par"), literal(c.message)) << c.text;
    }
    // A NUL byte within a number does not end it quietly.
    sl::IRT_FORMS nul;
    // The NUL is appended as a single char because a literal converted to std::string stops at its
    // first NUL. Keeping it apart from the 5 also matters: "\05" would be one octal escape. A
    // C-string conversion of this token would see just "0" and return a valid number.
    EXPECT_FATAL(read_items(std::string("1\n1 L3 2 0 1 1.7\n 1.0 0") + '\0' + "5 0.2\n", "new",
                            &nul, "f.par"),
                 literal("Item parameter file \"f.par\", line 3: the difficulty b of item 1 (ID 1) "
                         "holds a NUL byte; the file must be plain text"));
    // Without a file name the message names the kind of file.
    sl::IRT_FORMS st;
    // The default name leaves out the quoted part of the message; the position and the expected
    // item stay the same.
    EXPECT_FATAL(read_items("1\n", "new", &st),
                 literal("Item parameter file ends at line 2 where the ID of item 1 was expected"));
}

// ---------------------------------------------------------------------------
// Common items
// ---------------------------------------------------------------------------

TEST(ItemPairsRead, PairsInFileOrderWithBothFormsParameters)
{
    // The item reads must come first: read_pairs looks IDs up in both item vectors and takes the
    // same st that their counts were stored in.
    sl::IRT_FORMS st;
    auto nw = read_items(irt_fixtures::kNewItems, "new", &st);
    auto od = read_items(irt_fixtures::kOldItems, "old", &st);
    auto pairs = read_pairs(irt_fixtures::kCommon, nw, od, &st);
    ASSERT_EQ(st.n_common, 5);
    // Pairs count from 1 like items, so five pairs need six elements.
    ASSERT_EQ(pairs.size(), 6u);
    // The IDs are deliberately out of numeric order: pair 1 is 3 with 13. A reader that sorted
    // pairs by ID, or stored them by item position, would fail here.
    const int ids[5][2] = {{3, 13}, {1, 11}, {2, 12}, {5, 15}, {4, 14}};
    for (int r = 1; r <= 5; r++) {
        const sl::IRT_PAIR& p = pairs[r];
        EXPECT_EQ(p.new_id, ids[r - 1][0]);
        EXPECT_EQ(p.old_id, ids[r - 1][1]);
        // New IDs equal their positions in this fixture, so the ID serves directly as the index;
        // old IDs need the 10 taken off.
        const sl::IRT_ITEM& n = nw[p.new_id];
        const sl::IRT_ITEM& o = od[p.old_id - 10];
        // Category count, model, D and scoring are held once per pair, not once per form, because
        // a pair is accepted only when both items agree on them. Comparing with the new item is
        // therefore enough.
        EXPECT_EQ(p.ncat, n.ncat);
        EXPECT_EQ(p.model, n.model);
        EXPECT_EQ(p.D, n.D);
        EXPECT_EQ(p.scoring, n.scoring);
        // All eight parameter vectors are sized for the category count, used by the model or not,
        // as in IRT_ITEM.
        for (const auto* v :
             {&p.new_a, &p.new_b, &p.new_c, &p.new_d, &p.old_a, &p.old_b, &p.old_c, &p.old_d})
            EXPECT_EQ(v->size(), static_cast<std::size_t>(p.ncat) + 1);
        // Every parameter the model uses is copied from its form.
        switch (p.model) {
            case 1:
                EXPECT_EQ(p.new_a[2], n.a[2]);
                EXPECT_EQ(p.new_b[2], n.b[2]);
                EXPECT_EQ(p.new_c[2], n.c[2]);
                EXPECT_EQ(p.old_a[2], o.a[2]);
                EXPECT_EQ(p.old_b[2], o.b[2]);
                EXPECT_EQ(p.old_c[2], o.c[2]);
                break;
            case 2:
                EXPECT_EQ(p.new_a[2], n.a[2]);
                EXPECT_EQ(p.old_a[2], o.a[2]);
                // Slot 1 is left out because a GR item has no boundary for category 1.
                for (int k = 2; k <= p.ncat; k++) {
                    EXPECT_EQ(p.new_b[k], n.b[k]);
                    EXPECT_EQ(p.old_b[k], o.b[k]);
                }
                break;
            case 3:
                EXPECT_EQ(p.new_a[2], n.a[2]);
                EXPECT_EQ(p.old_b[0], o.b[0]);
                // Starts at 0 because a PC item keeps its location in b[0]; losing that slot in
                // the copy would lose the location.
                for (int k = 0; k <= p.ncat; k++) {
                    EXPECT_EQ(p.new_b[k], n.b[k]);
                    EXPECT_EQ(p.old_b[k], o.b[k]);
                    EXPECT_EQ(p.new_d[k], n.d[k]);
                    EXPECT_EQ(p.old_d[k], o.d[k]);
                }
                break;
            // Model 4, NR: both a and c differ by category, so the whole range is compared rather
            // than slot 2 alone.
            default:
                for (int k = 1; k <= p.ncat; k++) {
                    EXPECT_EQ(p.new_a[k], n.a[k]);
                    EXPECT_EQ(p.new_c[k], n.c[k]);
                    EXPECT_EQ(p.old_a[k], o.a[k]);
                    EXPECT_EQ(p.old_c[k], o.c[k]);
                }
        }
    }
}

// The upper limit is inclusive: with six items on each form, six pairs are accepted.
// CountsAndMalformedFiles tests one more than the limit.
TEST(ItemPairsRead, AsManyCommonItemsAsItemsIsAllowed)
{
    sl::IRT_FORMS st;
    auto nw = read_items(irt_fixtures::kNewItems, "new", &st);
    auto od = read_items(irt_fixtures::kOldItems, "old", &st);
    auto pairs = read_pairs("6\n1 11 2 12 3 13 4 14 5 15 6 16\n", nw, od, &st);
    EXPECT_EQ(st.n_common, 6);
    EXPECT_EQ(pairs[6].old_id, 16);
    // The same item in more than one pair is not detected.
    pairs = read_pairs("2\n1 11\n1 11\n", nw, od, &st);
    // A second read into the same st replaces the count, 6 becoming 2, and does not add to it.
    EXPECT_EQ(st.n_common, 2);
}

TEST(ItemPairsRead, MatchingFailures)
{
    // Two new items with ID 1 are harmless until a pair names that ID.
    const std::string dup_new =
        "3\n1 L3 2 0 1 1.7\n 1 0 .2\n1 L3 2 0 1 1.7\n 1 0 .2\n7 L3 2 0 1 1.0\n 1 0 .2\n";
    // Item 15 is the proper partner for new item 7: both are L3 with 2 categories and D = 1.0.
    // Items 12 and 13 each differ from item 7 in a way that a case below needs.
    const std::string olds =
        "5\n11 L3 2 0 1 1.7\n 1 0 .2\n12 GR 2 0 1 1.7\n 1 0\n13 L3 2 0 1 1.7\n 1 0 .2\n"
        "14 L3 2 0 1 1.7\n 1 0 .2\n15 L3 2 0 1 1.0\n 1 0 .2\n";
    const std::string common_items = "Check the input data for common items\n";
    const std::string new_and_old = "Check the input data for new and old items\n";
    struct Case {
        const char* common;
        // The diagnostic that names the mismatch; it comes before the closing text.
        std::string stderr_line;
        // An empty closing marks the case that must succeed; the loop branches on it.
        std::string closing;
    };
    const Case cases[] = {
        {"1\n7 15\n", "", ""},  // no error: ID 1 is never named
        {"2\n7 15\n1 13\n",
         "matching error in common item 2: new item's ID cannot be found or is used more than "
         "once\n",
         common_items + "\nCommon-item file \"c.txt\", line 3: pair 2 (new ID 1, old ID 13)\n"},
        {"1\n8 11\n",
         "matching error in common item 1: new item's ID cannot be found or is used more than "
         "once\n",
         common_items},
        {"1\n7 99\n",
         "matching error in common item 1: old item's ID cannot be found or is used more than "
         "once\n",
         common_items},
        {"1\n7 12\n", "matching error in IRT model between new item 7 and old item 12\n",
         new_and_old},
        // Same model, same categories, D = 1.0 on the new form and 1.7 on the old.
        {"1\n7 13\n", "matching error in scoring function between new item 7 and old item 13\n",
         new_and_old},
    };
    for (const Case& c : cases) {
        sl::IRT_FORMS st;
        auto nw = read_items(dup_new, "new", &st);
        auto od = read_items(olds, "old", &st);
        if (c.closing.empty()) {
            // Size 2 is one pair plus the unused element 0.
            EXPECT_EQ(read_pairs(c.common, nw, od, &st, "c.txt").size(), 2u);
            continue;
        }
        // The group (.|\n)* lets any text, newlines included, stand between the diagnostic and the
        // closing lines, so the test fixes their order but not what is printed between them.
        EXPECT_FATAL(read_pairs(c.common, nw, od, &st, "c.txt"),
                     literal(c.stderr_line) + "(.|\n)*" + literal(c.closing))
            << c.common;
    }

    // Categories differ.
    sl::IRT_FORMS st;
    // These items differ in scoring as well, 0 1 2 against 0 1, yet the category number is
    // reported, so it has to be compared before the scoring function.
    auto nw = read_items("1\n1 GR 3 0 1 2 1.7\n 1 0 1\n", "new", &st);
    auto od = read_items("1\n2 GR 2 0 1 1.7\n 1 0\n", "old", &st);
    EXPECT_FATAL(read_pairs("1 1 2", nw, od, &st),
                 literal("matching error in category number between new item 1 and old item 2\n") +
                     "(.|\n)*" +
                     literal(new_and_old + "\nCommon-item file, line 1: pair 1 (new ID 1, old ID 2)\n"));
}

TEST(ItemPairsRead, CountsAndMalformedFiles)
{
    sl::IRT_FORMS st;
    auto nw = read_items(irt_fixtures::kNewItems, "new", &st);
    // Five old items against six new ones make 5 the limit. A count of 6 would fit the new form
    // alone, which shows that the smaller form decides.
    auto od = read_items(
        "5\n11 L3 2 0 1 1.7 1 0 0\n12 L3 2 0 1 1.7 1 0 0\n13 L3 2 0 1 1.7 1 0 0\n"
        "14 L3 2 0 1 1.7 1 0 0\n15 L3 2 0 1 1.7 1 0 0\n",
        "old", &st);
    // One more than the smaller form ends before any pair is read.
    EXPECT_FATAL(read_pairs("6\n", nw, od, &st),
                 "number of common items must not exceed that of new or old items");
    EXPECT_FATAL(read_pairs("-2\n", nw, od, &st, "c.txt"),
                 literal("Common-item file \"c.txt\", line 1: the number of common items must "
                         "not be negative, found -2"));
    // The file stops in the middle of pair 2: its new ID is there but the old one is not, so the
    // message names the missing half.
    EXPECT_FATAL(read_pairs("2\n1 11\n2\n", nw, od, &st, "c.txt"),
                 literal("Common-item file \"c.txt\" ends at line 4 where the old form's ID of "
                         "common item 2 was expected"));
    EXPECT_FATAL(read_pairs("1\n1 eleven\n", nw, od, &st, "c.txt"),
                 literal("Common-item file \"c.txt\", line 2: the old form's ID of common item 1 "
                         "(an integer) was expected, but \"eleven\" was found"));
}

// ---------------------------------------------------------------------------
// Ability distributions
// ---------------------------------------------------------------------------

TEST(ThetaInfoRead, FillsTheGroupNamed)
{
    // Both groups live in the same st, and the form word chooses which pair of vectors is filled.
    // Reading the old group must leave the new one intact, so both are checked after both reads.
    sl::IRT_FORMS st;
    read_theta(irt_fixtures::kNewTheta, "new", &st);
    read_theta(irt_fixtures::kOldTheta, "old", &st);
    ASSERT_EQ(st.n_new_theta, 9);
    ASSERT_EQ(st.n_old_theta, 7);
    // Points count from 1 here too: 9 points need 10 elements and 7 need 8.
    ASSERT_EQ(st.new_theta.size(), 10u);
    ASSERT_EQ(st.old_weight.size(), 8u);
    EXPECT_EQ(st.new_theta[1], -2.0);
    // A weight above 1 shows that weights are kept as read. Divided by their total, no
    // non-negative weight could exceed 1.
    EXPECT_EQ(st.new_weight[5], 3.5);
    EXPECT_EQ(st.old_theta[7], 2.4);
    EXPECT_EQ(st.old_weight[4], 0.30);

    // One call empties both groups, unlike ItemInfoFree, which is told the form. One vector from
    // each group is checked.
    sl::ThetaInfoFree(&st);
    EXPECT_TRUE(st.new_theta.empty());
    EXPECT_TRUE(st.old_weight.empty());
    sl::ThetaInfoFree(&st);  // nothing left to release: harmless
}

TEST(ThetaInfoRead, MalformedFilesEndWithTheFileAndLine)
{
    struct Case {
        const char* text;
        const char* message;
    };
    // A negative weight ends the read on its own line, before the points after it are read. A zero
    // weight is accepted by itself; the total is judged after the last point, so those messages
    // carry no line number. A count of 0 passes the sign check and ends at the total instead. The
    // token "1e" must be refused whole, although a C conversion would read 1 and stop. The last
    // case sums to 2e308, above the largest double of about 1.8e308, which gives infinity.
    const Case cases[] = {
        {"3\n0 1\n1 -0.5\n2 1\n",
         "Ability distribution file \"t.dat\", line 3: the weight of ability point 2 is "
         "negative (-0.5)"},
        {"2\n0 0\n1 0\n",
         "Ability distribution file \"t.dat\": the weights of the 2 ability points sum to 0; "
         "they need a positive total"},
        {"0\n",
         "Ability distribution file \"t.dat\": the weights of the 0 ability points sum to 0; "
         "they need a positive total"},
        {"3\n0 1\n1 1\n",
         "Ability distribution file \"t.dat\" ends at line 4 where ability "
         "point 3 was expected"},
        {"2\n0 1\n1 1e\n",
         "Ability distribution file \"t.dat\", line 3: the weight of ability "
         "point 2 (a number) was expected, but \"1e\" was found"},
        {"-3\n",
         "Ability distribution file \"t.dat\", line 1: the number of ability points "
         "must not be negative, found -3"},
        // Weights are divided by their total, which must be a number.
        {"2\n0 1e308\n1 1e308\n",
         "Ability distribution file \"t.dat\": the weights of the 2 ability points sum to "
         "more than the largest number; they need a finite total"},
    };
    for (const Case& c : cases) {
        sl::IRT_FORMS st;
        EXPECT_FATAL(read_theta(c.text, "old", &st, "t.dat"), literal(c.message)) << c.text;
    }
}

TEST(IrtFree, ReleasesItemsAndPairs)
{
    sl::IRT_FORMS st;
    auto nw = read_items(irt_fixtures::kNewItems, "new", &st);
    auto od = read_items(irt_fixtures::kOldItems, "old", &st);
    auto pairs = read_pairs(irt_fixtures::kCommon, nw, od, &st);
    sl::ItemPairsFree(&pairs, &st);
    sl::ItemInfoFree(&nw, "new", &st);
    sl::ItemInfoFree(&od, "old", &st);
    EXPECT_TRUE(pairs.empty());
    EXPECT_TRUE(nw.empty());
    EXPECT_TRUE(od.empty());
    // A capacity of 0 shows that the storage was given back. After clear() alone the vectors would
    // be empty too, but would still hold their memory.
    EXPECT_EQ(pairs.capacity(), 0u);
    EXPECT_EQ(nw.capacity(), 0u);
}

TEST(IrtInputUnwinding, TheWrappersCloseTheFileAReaderEndsIn)
{
    // A throwing ending handler unwinds the wrappers out of a reader that
    // ends while the wrapper holds the file open.
    sl::testing::TempDir dir;
    sl::testing::write_file("x.par", irt_fixtures::kNewItems);
    sl::testing::write_file("y.par", irt_fixtures::kOldItems);
    sl::testing::write_file("bad.par", "2\n1 L3 2 0 1 1.7\n 1.0 abc 0.2\n");
    sl::testing::write_file("c.txt", "1\n1 eleven\n");
    sl::testing::write_file("good.txt", irt_fixtures::kCommon);
    sl::testing::write_file("x.theta", irt_fixtures::kNewTheta);
    sl::testing::write_file("bad.theta", "2\n0 1\n1 x\n");
    const std::string bad_items = "Item parameter file \"bad.par\", line 3";
    struct Case {
        const char* name;
        // A std::function without arguments lets calls to two wrappers with different parameters
        // share one table.
        std::function<void()> call;
        std::string message;
    };
    // The lambda equate captures these by reference and the cases reuse them, so they are declared
    // ahead of the table and outlive it.
    sl::IRT_FORMS st;
    sl::IRT_FITDIST nf, of;
    sl::IRT_EQRESULT res;
    sl::IRT_SETUP setup;
    sl::INALL inall;
    sl::RAWEQ_RESULTS r;
    // Just the first item file and the first ability file vary; "y.par" and "x.theta" are well
    // formed, so the ending comes from the file under test.
    auto equate = [&](const char* x, const char* tx) {
        sl::Wrapper_IrtEquate('C', 'A', 0.5, x, "y.par", tx, "x.theta", &nf, &of, &res, &st,
                              nullptr, &setup, &inall, &r);
    };
    // The wrapper needs an output stream, which the test opens and must close itself on the normal
    // path and on the throwing one.
    auto link = [&](const char* x, const char* common, const char* tx) {
        std::FILE* out = std::fopen("link.out", "w");
        try {
            sl::Wrapper_IrtLink(out, "t", x, "y.par", common, tx, "x.theta", 1, 0, 0, 1, 0, 1, 0, 0,
                                1, 0, "NULL", 0);
        } catch (...) {
            std::fclose(out);
            // Rethrown after closing, because the caller has to see the ending itself to compare
            // its message.
            throw;
        }
        std::fclose(out);
    };
    // The readers run one after another, so a case for a later reader needs well-formed files
    // before it: the ability case of Wrapper_IrtLink uses good.txt. The items case passes the
    // malformed c.txt as well and still expects the item message, which fixes that items are read
    // before common items.
    const Case cases[] = {
        {"Wrapper_IrtEquate, items", [&] { equate("bad.par", "x.theta"); }, bad_items},
        {"Wrapper_IrtEquate, ability", [&] { equate("x.par", "bad.theta"); },
         "Ability distribution file \"bad.theta\", line 3"},
        {"Wrapper_IrtLink, items", [&] { link("bad.par", "c.txt", "x.theta"); }, bad_items},
        {"Wrapper_IrtLink, common items", [&] { link("x.par", "c.txt", "x.theta"); },
         "Common-item file \"c.txt\", line 2"},
        {"Wrapper_IrtLink, ability", [&] { link("x.par", "good.txt", "bad.theta"); },
         "Ability distribution file \"bad.theta\", line 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The message is searched for as plain text, not as a regular expression, so it needs no
        // literal().
        EXPECT_NE(sl::testing::ending_closing_files(c.call).find(c.message), std::string::npos);
    }
}
