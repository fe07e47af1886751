// The replication rule of every wrapper that the bootstrap calls again: a
// replication on settings that no call with rep 0 wrote, on results or
// resampled copies that no call with rep 0 or 1 sized, or on data of another
// X scale ends the program with a clear message instead of reading or
// writing outside arrays or resizing them silently.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scorelink/scorelink.hpp"
#include "support/test_support.hpp"

namespace sl = scorelink;
using sl::testing::TempDir;
using sl::testing::write_file;

namespace {

// Small data of every kind the wrappers take, with fits of them.
class ReplicationRule : public ::testing::Test {
protected:
    // Builds one filled record of each kind before every test, so a refusal below comes from the
    // settings, results or copies under test and not from the input data. The fits come last
    // because they are made from the records read before them.
    void SetUp() override
    {
        write_file("x.dat", "0 3\n1 6\n2 8\n3 5\n4 2\n");
        write_file("y.dat", "0 2\n1 5\n2 9\n3 6\n4 3\n");
        write_file("x3.dat", "0 3\n1 6\n2 8\n");
        sl::ReadFdGet_USTATS("x.dat", 1, 2, 0, 4, 1, 'X', &x);
        sl::ReadFdGet_USTATS("y.dat", 1, 2, 0, 4, 1, 'Y', &y);
        // Three categories against the five of x, for the tests that switch to another X scale in
        // mid-bootstrap.
        sl::ReadFdGet_USTATS("x3.dat", 1, 2, 0, 2, 1, 'X', &x3);
        std::string xv_lines, yv_lines;
        // Joint counts of the score pairs, 27 persons in all. They are written out as one line per
        // person because the bivariate reader takes raw scores, not frequencies.
        const int cells[3][3] = {{4, 2, 1}, {3, 6, 2}, {1, 3, 5}};
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                for (int k = 0; k < cells[i][j]; k++) {
                    xv_lines += std::to_string(i) + " " + std::to_string(j) + "\n";
                    // The pair is swapped, so Y and V have the transposed table: the two persons
                    // in cells[0][1] give two lines "0 1" for X and two lines "1 0" for Y.
                    yv_lines += std::to_string(j) + " " + std::to_string(i) + "\n";
                }
        write_file("xv.dat", xv_lines);
        write_file("yv.dat", yv_lines);
        // Both variables run from 0 to 2, so xv and yv have 3 x 3 cells and share the same scale
        // of V, as the common-item calls below need.
        sl::ReadRawGet_BSTATS("xv.dat", 1, 2, 0, 2, 1, 0, 2, 1, 'X', 'V', &xv);
        sl::ReadRawGet_BSTATS("yv.dat", 1, 2, 0, 2, 1, 0, 2, 1, 'Y', 'V', &yv);
        sl::Wrapper_Smooth_BetaBin(&x, 2, 0.0, &bbx);
        sl::Wrapper_Smooth_BetaBin(&y, 2, 0.0, &bby);
        sl::Wrapper_Smooth_UniLL(&x, 2, 1, 0, 0, 1e-8, nullptr, &ullx);
        sl::Wrapper_Smooth_UniLL(&y, 2, 1, 0, 0, 1e-8, nullptr, &ully);
        const int cpm[2] = {1, 1};
        sl::Wrapper_Smooth_BivLL(&xv, 0, 2, 2, 1, cpm, 1, 0, 0, 1e-8, nullptr, &bllxv);
        sl::Wrapper_Smooth_BivLL(&yv, 0, 2, 2, 1, cpm, 1, 0, 0, 1e-8, nullptr, &bllyv);
    }

public:
    // Public, because the lambdas in the tables below are not members of a test class; they reach
    // the data through a ReplicationRule reference.
    TempDir dir_;
    sl::USTATS x, y, x3;
    sl::BSTATS xv, yv;
    sl::BB_FIT bbx, bby;
    sl::ULL_FIT ullx, ully;
    sl::BLL_FIT bllxv, bllyv;
};

// One wrapper with its data and codes fixed. The replication number, settings and results stay
// open, so each test can decide which of them is filled, fresh or reused.
struct Case {
    const char* name;
    std::function<void(ReplicationRule&, int rep, sl::INALL*, sl::RAWEQ_RESULTS*)> run;
    // The function name that starts the expected message.
    const char* who;
    // It must match the method code passed inside run, because the message about unsized results
    // quotes it.
    const char* method;  // the method code the results are sized for
};

// Every bootstrappable wrapper, called with the codes the bootstrap passes.
std::vector<Case> wrappers()
{
    using F = ReplicationRule;
    // The lambdas capture nothing and get everything through their arguments, so the table can be
    // built anew in each test. Each passes the same codes whatever rep is, as a replication has to
    // repeat the equating that wrote the settings. A new wrapper that the bootstrap can call again
    // belongs in this list, and all the tests that loop over it then cover it.
    return {
        {"RGEquate",
         [](F& f, int rep, sl::INALL* in, sl::RAWEQ_RESULTS* r) {
             sl::Wrapper_RGEquate('R', 'E', 'N', &f.x, &f.y, rep, in, r);
         },
         "Wrapper_RGEquate", "E"},
        {"SGEquate",
         [](F& f, int rep, sl::INALL* in, sl::RAWEQ_RESULTS* r) {
             sl::Wrapper_SGEquate('S', 'L', 'N', &f.xv, rep, in, r);
         },
         "Wrapper_SGEquate", "L"},
        {"CGEquate",
         [](F& f, int rep, sl::INALL* in, sl::RAWEQ_RESULTS* r) {
             sl::Wrapper_CGEquate('C', 'H', 'N', 0.5, 0, 0.0, 0.0, &f.xv, &f.yv, rep, in, r);
         },
         "Wrapper_CGEquate", "H"},
        {"RGBetaBin",
         [](F& f, int rep, sl::INALL* in, sl::RAWEQ_RESULTS* r) {
             // The smoothed wrappers take the fits in addition to the score records, so a
             // replication needs both to be of the size the settings describe.
             sl::Wrapper_RGBetaBin('R', 'E', 'B', &f.x, &f.y, &f.bbx, &f.bby, rep, in, r);
         },
         "Wrapper_RGBetaBin", "E"},
        {"RGLogLin",
         [](F& f, int rep, sl::INALL* in, sl::RAWEQ_RESULTS* r) {
             sl::Wrapper_RGLogLin('R', 'E', 'L', &f.x, &f.y, &f.ullx, &f.ully, rep, in, r);
         },
         "Wrapper_RGLogLin", "E"},
        {"SGLogLin",
         [](F& f, int rep, sl::INALL* in, sl::RAWEQ_RESULTS* r) {
             sl::Wrapper_SGLogLin('S', 'E', 'L', &f.xv, &f.bllxv, rep, in, r);
         },
         "Wrapper_SGLogLin", "E"},
        {"CGLogLin",
         [](F& f, int rep, sl::INALL* in, sl::RAWEQ_RESULTS* r) {
             sl::Wrapper_CGLogLin('C', 'G', 'L', -1.0, 0, 0.6, 0.7, &f.xv, &f.yv, &f.bllxv,
                                  &f.bllyv, rep, in, r);
         },
         "Wrapper_CGLogLin", "G"},
    };
}

}  // namespace

using ReplicationRuleDeathTest = ReplicationRule;

// Only a call with rep 0 writes settings, so replication 1 is refused as well as 2, although
// replication 1 may size its own results.
TEST_F(ReplicationRuleDeathTest, ReplicationsOnSettingsNeverFilledEnd)
{
    for (const Case& c : wrappers())
        for (int rep : {1, 2}) {
            SCOPED_TRACE(std::string(c.name) + " rep " + std::to_string(rep));
            // Declared inside the loops so that each attempt starts from an empty record.
            sl::INALL never_filled;
            sl::RAWEQ_RESULTS r;
            // At rep 2 the results are unsized too, yet the message is about the settings: they
            // are checked first, since the expected size of the results comes from them.
            EXPECT_FATAL(c.run(*this, rep, &never_filled, &r),
                         std::string(c.who) + ": the INALL holds no settings of an equating");
        }
}

// The settings are good here, so the check of the results record is reached. Replication 2 is the
// first that must find it sized; replication 1 would have sized it.
TEST_F(ReplicationRuleDeathTest, LaterReplicationsOnResultsNeverSizedEnd)
{
    for (const Case& c : wrappers()) {
        SCOPED_TRACE(c.name);
        sl::INALL in;
        // Two records, because the call with rep 0 sizes the one it is given; passing actual again
        // at rep 2 would not be refused.
        sl::RAWEQ_RESULTS actual, never_sized;
        c.run(*this, 0, &in, &actual);
        EXPECT_FATAL(c.run(*this, 2, &in, &never_sized),
                     std::string(c.who) +
                         ": the results record of replication 2 was not sized "
                         "for method '" +
                         c.method + "' by a call with rep 0 or 1");
    }
}

// The accepted order of calls: rep 0 with the record of the actual data, rep 1 with a second
// record, which is sized then, and rep 2 with that same record, which is reused as it stands.
TEST_F(ReplicationRule, TheBootstrapsOwnRecordIsSizedAtRepOneAndReusedLater)
{
    for (const Case& c : wrappers()) {
        SCOPED_TRACE(c.name);
        sl::INALL in;
        sl::RAWEQ_RESULTS actual, replication;
        c.run(*this, 0, &in, &actual);
        // Read after the call with rep 0, which sets it; it then serves as the expected number of
        // rows.
        const int nmeth = in.nmeth;
        c.run(*this, 1, &in, &replication);
        // An assertion that stops the test, because the loops at the end index nmeth rows.
        ASSERT_EQ(replication.eraw.rows(), nmeth);
        const double* storage = replication.eraw.data();
        c.run(*this, 2, &in, &replication);
        // The same address after rep 2 shows that the array was filled in place and not allocated
        // again.
        EXPECT_EQ(replication.eraw.data(), storage);
        // Each wrapper notes the replication it was called with in the settings, where later steps
        // such as Wrapper_ESS find it.
        EXPECT_EQ(in.bootrep, 2);
        // The same data equate alike in every replication.
        for (int k = 0; k < nmeth; k++)
            for (int i = 0; i < replication.eraw.cols(); i++)
                EXPECT_EQ(replication.eraw[k][i], actual.eraw[k][i]) << k << " " << i;
    }
}

// The sizes in the settings come from the actual data, so data of another X scale must be refused
// even at replication 1, when the results could still be sized to fit them.
TEST_F(ReplicationRuleDeathTest, ReplicationsOfAnotherXScaleEnd)
{
    sl::INALL in;
    sl::RAWEQ_RESULTS actual, replication;
    sl::Wrapper_RGEquate('R', 'E', 'N', &x, &y, 0, &in, &actual);
    // x3 has the scores 0 to 2, hence 3 against the 5 of x.
    EXPECT_FATAL(sl::Wrapper_RGEquate('R', 'E', 'N', &x3, &y, 1, &in, &replication),
                 "Wrapper_RGEquate: replication 1 equates 3 scores of X, but the settings "
                 "written with rep 0 are for 5");
    sl::INALL cg;
    // Reusing actual is allowed, since a call with rep 0 sizes its results afresh; the settings
    // are kept apart in cg.
    sl::Wrapper_CGEquate('C', 'E', 'N', 0.5, 0, 0.0, 0.0, &xv, &yv, 0, &cg, &actual);
    sl::BSTATS wide;
    write_file("wide.dat", "0 0\n3 1\n1 2\n");
    // X runs from 0 to 3 here, 4 scores against the 3 of xv, while V keeps its scale 0 to 2, so
    // the X scale is the only mismatch.
    sl::ReadRawGet_BSTATS("wide.dat", 1, 2, 0, 3, 1, 0, 2, 1, 'X', 'V', &wide);
    EXPECT_FATAL(
        sl::Wrapper_CGEquate('C', 'E', 'N', 0.5, 0, 0.0, 0.0, &wide, &yv, 1, &cg, &replication),
        "Wrapper_CGEquate: replication 1 equates 4 scores of X, but the settings "
        "written with rep 0 are for 3");
}

// Wrapper_ESS takes no replication argument but reads bootrep from the settings. The test
// therefore sets that field by hand and walks through the refusals in the order in which the
// checks apply: settings, conversion table, size of the record.
TEST_F(ReplicationRuleDeathTest, ScaleScoresFollowTheRule)
{
    write_file("yct.dat", "-0.5 1\n0 2\n1 3\n2 4\n3 5\n4 6\n4.5 7\n");
    sl::INALL never_filled;
    sl::RAWEQ_RESULTS r;
    sl::SSEQ_RESULTS s;
    EXPECT_FATAL(sl::Wrapper_ESS(&never_filled, &r, 0, 4, 1, "yct.dat", 0, 0, 0, &s),
                 "Wrapper_ESS: the INALL holds no settings of an equating");

    sl::INALL in;
    sl::Wrapper_RGEquate('R', 'E', 'N', &x, &y, 0, &in, &r);
    // The equating left bootrep at 0. Changing it makes the next call look like a replication
    // although no table has been read yet.
    in.bootrep = 1;  // a replication before the actual data's scale scores
    EXPECT_FATAL(sl::Wrapper_ESS(&in, &r, 0, 4, 1, "yct.dat", 0, 0, 0, &s),
                 "Wrapper_ESS: replication 1 needs the conversion table that the call with "
                 "bootrep 0 reads, but the INALL holds none for raw scores 0 to 4 by 1");

    // Back to the actual data, so that this call reads the table and keeps it in the settings; the
    // replications below use it.
    in.bootrep = 0;
    sl::Wrapper_ESS(&in, &r, 0, 4, 1, "yct.dat", 0, 0, 0, &s);
    in.bootrep = 2;
    // The table is present now, so the unsized record is all that is left to refuse.
    sl::SSEQ_RESULTS never_sized;
    EXPECT_FATAL(sl::Wrapper_ESS(&in, &r, 0, 4, 1, "yct.dat", 0, 0, 0, &never_sized),
                 "Wrapper_ESS: the scale-score record of replication 2 was not sized for 1 "
                 "method\\(s\\) x 5 score\\(s\\) by a call with rep 0 or 1");
    sl::SSEQ_RESULTS replication;
    // Replication 1 sizes the fresh record, which is what lets the same call pass at replication
    // 2.
    in.bootrep = 1;
    sl::Wrapper_ESS(&in, &r, 0, 4, 1, "yct.dat", 0, 0, 0, &replication);
    in.bootrep = 2;
    sl::Wrapper_ESS(&in, &r, 0, 4, 1, "yct.dat", 0, 0, 0, &replication);
    // All the calls convert the same equated scores r with the same table, so the values agree
    // exactly.
    EXPECT_EQ(replication.essu[0][2], s.essu[0][2]);
}

// The resampling functions follow the same rule as the wrappers: replication 1 sizes the copy, and
// later ones must find it sized for the record being resampled.
TEST_F(ReplicationRuleDeathTest, ResampledCopiesFollowTheRule)
{
    struct Resample {
        const char* what;
        // Each action declares its own copy, so nothing sized in one case can carry over to the
        // next.
        std::function<void(ReplicationRule&, int* seed)> run;
        const char* message;
    };
    const std::vector<Resample> cases = {
        {"Boot_USTATS",
         [](ReplicationRule& f, int* seed) {
             sl::USTATS copy;
             // Starting at replication 2 skips the call that would have sized the copy.
             sl::Boot_USTATS(&f.x, seed, 2, &copy);
         },
         "Boot_USTATS: the resampled record of replication 2 was not sized for 5 score "
         "categories by a call with rep 0 or 1"},
        {"Boot_BSTATS",
         [](ReplicationRule& f, int* seed) {
             sl::BSTATS copy;
             sl::Boot_BSTATS(&f.xv, seed, 2, &copy);
         },
         "Boot_BSTATS: the resampled record of replication 2 was not sized for 3 x 3 score "
         "categories"},
        {"boot_bb_fit",
         [](ReplicationRule& f, int* seed) {
             sl::BB_FIT copy;
             sl::boot_bb_fit(&f.bbx, seed, 2, &copy);
         },
         "boot_bb_fit: the resampled fit of replication 2 was not sized for 5 score categories"},
        {"boot_ull_fit",
         [](ReplicationRule& f, int* seed) {
             sl::ULL_FIT copy;
             sl::boot_ull_fit(&f.ullx, seed, 2, &copy);
         },
         "boot_ull_fit: the resampled fit of replication 2 was not sized for 5 score categories"},
        {"boot_bll_fit",
         [](ReplicationRule& f, int* seed) {
             sl::BLL_FIT copy;
             sl::boot_bll_fit(&f.bllxv, seed, 2, &copy);
         },
         "boot_bll_fit: the resampled fit of replication 2 was not sized for 3 x 3 cells"},
        // A copy set up for one record is not silently resized for another.
        {"Boot_USTATS of another record",
         [](ReplicationRule& f, int* seed) {
             sl::USTATS copy;
             // Sizes the copy for the 5 categories of x. The next call resamples x3 into it and
             // needs 3, so a copy that was sized, but for another record, is refused as well.
             sl::Boot_USTATS(&f.x, seed, 1, &copy);
             sl::Boot_USTATS(&f.x3, seed, 2, &copy);
         },
         "Boot_USTATS: the resampled record of replication 2 was not sized for 3 score "
         "categories"},
    };
    for (const Resample& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh negative seed for each case, so every one starts the generator anew and none
        // depends on the draws of another.
        int seed = -5;
        EXPECT_FATAL(c.run(*this, &seed), c.message);
    }
}

// Needs no data, so it does without the fixture and its files.
TEST(ReplicationRuleDeath, TheBootstrapNeedsFilledSettings)
{
    sl::INALL never_filled;
    // 'R' with 'N' is a pair the bootstrap supports, so the check of the codes passes and the loop
    // has to notice by other means that no equating wrote the settings. Setting the codes by hand
    // is not enough.
    never_filled.design = 'R';
    never_filled.smooth = 'N';
    sl::BOOT_RAW_SE braw;
    int seed = -1;
    EXPECT_FATAL(sl::Wrapper_BootLoop(&never_filled, 5, &seed, &braw, nullptr),
                 "Wrapper_BootLoop: the INALL holds no settings of an equating");
}
