// scorelink irt-link and irt-equate: the report (and the transformed .ST
// files) equal those the library writes for the same wrapper and print
// calls, byte for byte; the JSON and CSV hold the numbers of the library's
// records and methods; known transformations and identical forms give the
// values they must.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/cli_support.hpp"
#include "scorelink/scorelink.hpp"
#include "support/test_support.hpp"

namespace sl = scorelink;
using sl::testing::Expected;
using sl::testing::read_file;
using sl::testing::run_cli;
using sl::testing::TempDir;
using sl::testing::write_file;

namespace {

// The sample forms and title shared by the irt-link runs on the sample data. The string ends in a
// space so that options can be appended, and its title must stay the "T" given to the library
// calls, or the reports would differ.
const char* const link_files =
    "irt-link --x-items irt_items_x.dat --y-items irt_items_y.dat --common irt_common_xy.dat "
    "--title T ";
// Kept apart from link_files because the moment methods are also run without ability
// distributions, while the Haebara and Stocking-Lord runs need them.
const char* const theta_files = "--x-theta irt_theta_x.dat --y-theta irt_theta_y.dat ";

// A, B of the four methods as the library computes them from the files.
struct LinkConstants {
    // In each pair element 0 is the slope A and element 1 the intercept B.
    double ms[2], mm[2], ha[2], sl[2];
};

// A sample file open for reading for the length of the expression that
// makes it.
struct OpenFile {
    std::FILE* fp;
    // fp is null when the file cannot be opened, so a test that depends on the file checks fp
    // before reading.
    explicit OpenFile(const char* name) : fp(std::fopen(name, "r")) {}
    ~OpenFile()
    {
        // fclose must not be given the null pointer that a failed fopen leaves.
        if (fp) std::fclose(fp);
    }
    // A copy would hold the same FILE and close it a second time.
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
};

// Both forms and their common items are read into one st, from which the constants are computed.
// Each criterion method has its own scale choice (0 old, 1 new, 2 symmetric), standardization flag
// and start A, B; without theta these eight arguments go unused.
LinkConstants library_constants(bool theta, int ha_sym, int ha_std, double ha_a0, double ha_b0,
                                int sl_sym, int sl_std, double sl_a0, double sl_b0)
{
    sl::IRT_FORMS st;
    // The temporary OpenFile lives to the end of the full expression, so the file stays open
    // during the read and is closed straight after it.
    auto x = sl::ItemInfoRead(OpenFile("irt_items_x.dat").fp, "new", &st);
    auto y = sl::ItemInfoRead(OpenFile("irt_items_y.dat").fp, "old", &st);
    // The pairs are read against the items of both forms, so this must follow the two ItemInfoRead
    // calls.
    auto pairs = sl::ItemPairsRead(OpenFile("irt_common_xy.dat").fp, x.data(), y.data(), &st);
    // The braces zero all the constants, so ha and sl hold 0 when the criterion methods are
    // skipped.
    LinkConstants c{};
    sl::StMeanSigma(&st, pairs.data(), &c.ms[0], &c.ms[1]);
    sl::StMeanMean(&st, pairs.data(), &c.mm[0], &c.mm[1]);
    if (theta) {
        // Both distributions must be in st before the two criterion methods run, since these get
        // them through st alone.
        sl::ThetaInfoRead(OpenFile("irt_theta_x.dat").fp, "new", &st);
        sl::ThetaInfoRead(OpenFile("irt_theta_y.dat").fp, "old", &st);
        sl::link_haebara(&st, pairs.data(), ha_sym, ha_std, ha_a0, ha_b0, &c.ha[0], &c.ha[1]);
        sl::link_stocking_lord(&st, pairs.data(), sl_sym, sl_std, sl_a0, sl_b0, &c.sl[0], &c.sl[1]);
    }
    return c;
}

void expect_constants(Expected& e, const char* key, const double* ab)
{
    // The key "haebara", for example, gives the path /constants/haebara/A for ab[0]; ab must point
    // to two values.
    e.json_number(std::string("/constants/") + key + "/A", ab[0]);
    e.json_number(std::string("/constants/") + key + "/B", ab[1]);
}

// The .ST files of the sample forms, made as irt-link --transform
// stocking-lord makes them (the report goes elsewhere).
void make_transformed_files()
{
    // The temporary file is removed when it is closed, so the unwanted report leaves nothing among
    // the files of the test.
    std::FILE* scratch = std::tmpfile();
    // Each criterion method takes five settings: use it, scale, standardize, start A, start B.
    // Here Haebara is off (0) and Stocking-Lord on (1), symmetric (2) and standardized (1),
    // starting from A = 1, B = 0. "SL" chooses the constants that transform the new form.
    sl::Wrapper_IrtLink(scratch, "T", "irt_items_x.dat", "irt_items_y.dat", "irt_common_xy.dat",
                        "irt_theta_x.dat", "irt_theta_y.dat", 0, 2, 1, 1.0, 0.0, 1, 2, 1, 1.0, 0.0,
                        "SL", 0);
    std::fclose(scratch);
}

// The records of one Wrapper_IrtEquate call.
struct IrtCall {
    // The records outlive the call because the print functions, the scale-score wrapper and
    // expect_irt_run read them afterwards.
    sl::IRT_FITDIST x, y;
    sl::IRT_EQRESULT result;
    sl::IRT_FORMS st;
    sl::IRT_SETUP setup;
    sl::INALL inall;
    sl::RAWEQ_RESULTS r;
    // The theta names may be null for true-score equating, and xfd is null when no observed
    // frequencies of X are given.
    void equate(char design, char method, double w1, const char* x_items, const char* y_items,
                const char* x_theta, const char* y_theta, const int* xfd)
    {
        sl::Wrapper_IrtEquate(design, method, w1, x_items, y_items, x_theta, y_theta, &x, &y,
                              &result, &st, xfd, &setup, &inall, &r);
    }
};

// The numbers of one IRT equating that the results file and table hold.
void expect_irt_run(Expected& e, const sl::INALL& inall, const sl::RAWEQ_RESULTS& r,
                    const sl::IRT_EQRESULT& result, const sl::IRT_FITDIST& x,
                    const sl::IRT_FITDIST& y, const sl::SSEQ_RESULTS* s)
{
    // 'T' is true-score equating, 'O' observed-score equating and 'A' both; the choice decides
    // which parts of the results are checked.
    const char m = inall.method;
    // Equivalents are listed by the raw scores of X, so X's count sets the length even of the
    // Y-scale results.
    const std::size_t n = static_cast<std::size_t>(x.nRaws);
    // The CSV column names stand in the order of the rows of r.eraw. For 'A', row 0 is true_score
    // and row 1 observed_score, so nmeth must not exceed the length of this list.
    const std::vector<std::string> names =
        m == 'T'   ? std::vector<std::string>{"true_score"}
        : m == 'O' ? std::vector<std::string>{"observed_score"}
                   : std::vector<std::string>{"true_score", "observed_score"};
    for (int k = 0; k < inall.nmeth; k++) {
        const std::string p = "/runs/0/raw/methods/" + std::to_string(k);
        e.json_numbers(p + "/eraw", r.eraw[k], n);
        // Moments of the equated raw scores are expected only when the call has frequencies of X
        // to weight them with.
        if (inall.xfd) e.json_moments(p + "/mts", r.mts[k]);
        e.csv_column(names[k], r.eraw[k], n);
        // s is null for a run without a conversion table, which then has no scale-score part to
        // check.
        if (s) {
            const std::string q = "/runs/0/scale/methods/" + std::to_string(k);
            e.json_numbers(q + "/essu", s->essu[k], n);
            e.json_numbers(q + "/essr", s->essr[k], n);
            e.csv_column(names[k] + "_ss", s->essu[k], n);
            // The JSON rounded scores are compared either way, but the CSV has a rounded column
            // only when rounding was asked for.
            if (inall.ss_digit > 0) e.csv_column(names[k] + "_ss_rounded", s->essr[k], n);
        }
    }
    e.json_number("/runs/0/settings/w1", inall.w1);
    e.json_number("/runs/0/settings/nmeth", inall.nmeth);
    // Written as "not O" so that 'A' passes this test and the one for observed scores below.
    if (m != 'O') {
        e.json_numbers("/runs/0/result/theta", result.theta.data(), n);
        e.json_numbers("/runs/0/result/tse", result.tse.data(), n);
        e.json_number("/runs/0/result/low_new", result.low_new);
        e.csv_column("theta", result.theta.data(), n);
    }
    if (m != 'T') {
        e.json_numbers("/runs/0/result/ose", result.ose.data(), n);
        e.json_moments("/runs/0/result/mts_ose", result.mts_ose);
        const sl::IRT_FITDIST* fits[] = {&x, &y};
        const char* keys[] = {"x", "y"};
        for (int f = 0; f < 2; f++) {
            const std::string p = std::string("/runs/0/fits/") + keys[f];
            // X and Y may have different numbers of raw scores, so each fit is compared over its
            // own length and not over n.
            const std::size_t nf = static_cast<std::size_t>(fits[f]->nRaws);
            e.json_numbers(p + "/raw", fits[f]->raw.data(), nf);
            e.json_numbers(p + "/fd_new_group", fits[f]->fd_new_group.data(), nf);
            e.json_numbers(p + "/fd_old_group", fits[f]->fd_old_group.data(), nf);
            e.json_numbers(p + "/fd_synthetic", fits[f]->fd_synthetic.data(), nf);
            // Element 0 of mts is the new group and element 2 the synthetic group.
            e.json_moments(p + "/mts/new_group", fits[f]->mts[0]);
            e.json_moments(p + "/mts/synthetic", fits[f]->mts[2]);
        }
    }
    // These moments are checked only with both methods; a run with 'T' alone is given no ability
    // distributions here.
    if (m == 'A') e.json_moments("/runs/0/result/mts_tse", result.mts_tse);
}

// The constant of a method in a report line "Name Method:   A   B".
double report_constant(const std::string& report, const std::string& line_start, int which)
{
    // The first match is used. From "Haebara Method:   1.2   0.3" the scan starts after the colon,
    // and which = 0 gives 1.2, any other value 0.3.
    const std::size_t at = report.find(line_start);
    // A value far from any constant, so that a missing line fails the comparison instead of
    // passing as 0.
    if (at == std::string::npos) return -1e300;
    double a = 0.0, b = 0.0;
    std::sscanf(report.c_str() + at + line_start.size(), "%lf %lf", &a, &b);
    return which == 0 ? a : b;
}

}  // namespace

// Each case pairs a command line with a function that makes the same calls on the library, writes
// the expected report to f and adds the expected numbers and files to e. The settings in the two
// must agree, defaults included.
TEST(CliIrtLink, ReportFilesJsonAndCsvEqualTheLibrary)
{
    const sl::testing::LibraryCase cases[] = {
        {"all four methods, symmetric standardized criteria, Stocking-Lord files",
         std::string(link_files) + theta_files +
             "--haebara --stocking-lord --transform stocking-lord",
         [](std::FILE* f, Expected& e) {
             // Haebara and Stocking-Lord are both on with 2, 1, 1.0, 0.0, which are the values
             // used when the command line gives no criterion, standardization or start.
             sl::Wrapper_IrtLink(f, "T", "irt_items_x.dat", "irt_items_y.dat", "irt_common_xy.dat",
                                 "irt_theta_x.dat", "irt_theta_y.dat", 1, 2, 1, 1.0, 0.0, 1, 2, 1,
                                 1.0, 0.0, "SL", 0);
             e.written_file("irt_items_x.dat.ST");
             e.written_file("irt_theta_x.dat.ST");
             // The constants are computed apart from the wrapper, with the same settings, because
             // the wrapper call hands none back.
             const LinkConstants c = library_constants(true, 2, 1, 1.0, 0.0, 2, 1, 1.0, 0.0);
             expect_constants(e, "mean_sigma", c.ms);
             expect_constants(e, "mean_mean", c.mm);
             expect_constants(e, "haebara", c.ha);
             expect_constants(e, "stocking_lord", c.sl);
             e.json_number("/transformed/A", c.sl[0]);
             e.json_number("/transformed/B", c.sl[1]);
             // The CSV has one row for each method that ran, in this order: mean/sigma, mean/mean,
             // Haebara, Stocking-Lord.
             const double a[] = {c.ms[0], c.mm[0], c.ha[0], c.sl[0]};
             const double b[] = {c.ms[1], c.mm[1], c.ha[1], c.sl[1]};
             e.csv_column("A", a, 4);
             e.csv_column("B", b, 4);
             // 15 common items and 41 ability points are counts in the sample files, so these
             // numbers change with that data.
             e.json_number("/forms/n_common", 15);
             e.json_number("/forms/n_new_theta", 41);
         }},
        {"options of each criterion, mean/mean files, input files copied",
         std::string(link_files) + theta_files +
             "--haebara --haebara-criterion old-scale --haebara-standardize off "
             "--haebara-start 1.1,0.2 --stocking-lord --stocking-lord-criterion new-scale "
             "--transform MM --print-files",
         [](std::FILE* f, Expected& e) {
             // The options map to numbers: old-scale is 0 and standardize off is 0 for Haebara,
             // new-scale is 1 for Stocking-Lord. Stocking-Lord keeps its default standardization
             // (1) and start (1, 0), and the last 1 stands for --print-files.
             sl::Wrapper_IrtLink(f, "T", "irt_items_x.dat", "irt_items_y.dat", "irt_common_xy.dat",
                                 "irt_theta_x.dat", "irt_theta_y.dat", 1, 0, 0, 1.1, 0.2, 1, 1, 1,
                                 1.0, 0.0, "MM", 1);
             e.written_file("irt_items_x.dat.ST");
             e.written_file("irt_theta_x.dat.ST");
             const LinkConstants c = library_constants(true, 0, 0, 1.1, 0.2, 1, 1, 1.0, 0.0);
             expect_constants(e, "haebara", c.ha);
             expect_constants(e, "stocking_lord", c.sl);
             // The transformation uses the mean/mean constants although both criterion methods ran
             // as well.
             e.json_number("/transformed/A", c.mm[0]);
             e.json_number("/options/haebara/sym", 0);
             e.json_number("/options/haebara/a0", 1.1);
             e.json_number("/options/stocking_lord/std", 1);
         }},
        {"moment methods only, mean/sigma item file without ability distributions",
         std::string(link_files) + "--transform mean-sigma",
         [](std::FILE* f, Expected& e) {
             // The text "NULL", not a null pointer, tells the wrapper that there is no
             // distribution file. Both methods that need one are switched off.
             sl::Wrapper_IrtLink(f, "T", "irt_items_x.dat", "irt_items_y.dat", "irt_common_xy.dat",
                                 "NULL", "NULL", 0, 2, 1, 1.0, 0.0, 0, 2, 1, 1.0, 0.0, "MS", 0);
             // Without a distribution of the new group there is no transformed theta file to
             // expect.
             e.written_file("irt_items_x.dat.ST");
             const LinkConstants c = library_constants(false, 0, 0, 0, 0, 0, 0, 0, 0);
             expect_constants(e, "mean_sigma", c.ms);
             expect_constants(e, "mean_mean", c.mm);
             // The temporary vector lives until the call returns. Two methods ran, so the column
             // has two rows.
             e.csv_column("A", std::vector<double>{c.ms[0], c.mm[0]}.data(), 2);
         }},
        {"Stocking-Lord alone, no files", std::string(link_files) + theta_files + "--stocking-lord",
         [](std::FILE* f, Expected& e) {
             // "NL" means that no form is transformed, which is also what the command line does
             // without --transform.
             sl::Wrapper_IrtLink(f, "T", "irt_items_x.dat", "irt_items_y.dat", "irt_common_xy.dat",
                                 "irt_theta_x.dat", "irt_theta_y.dat", 0, 2, 1, 1.0, 0.0, 1, 2, 1,
                                 1.0, 0.0, "NL", 0);
             const LinkConstants c = library_constants(true, 2, 1, 1.0, 0.0, 2, 1, 1.0, 0.0);
             expect_constants(e, "stocking_lord", c.sl);
             // Haebara did not run, so Stocking-Lord moves up to the third row.
             e.csv_column("B", std::vector<double>{c.ms[1], c.mm[1], c.sl[1]}.data(), 3);
         }},
    };
    sl::testing::expect_cases_same_as_library("irt-link", cases);
}

// Compares the JSON with the numbers printed in the report of the same run, so a method's
// constants filed under another method's key would show.
TEST(CliIrtLink, ConstantsAreThoseOfTheReport)
{
    TempDir dir;
    sl::testing::copy_sample_data();
    const auto run = run_cli(std::string(link_files) + theta_files +
                             "--haebara --stocking-lord --report r.out --json r.json");
    // Stops here on failure, since the output files read next might not exist.
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string report = read_file("r.out");
    const auto doc = nlohmann::json::parse(read_file("r.json"));
    const std::pair<const char*, const char*> lines[] = {
        {"mean_sigma", "Mean/Sigma Method:"},
        {"mean_mean", "Mean/Mean Method:"},
        {"haebara", "Haebara Method:"},
        {"stocking_lord", "Stocking-Lord Method:"}};
    for (const auto& [key, line] : lines) {
        SCOPED_TRACE(key);
        // The tolerance is half a unit of the fifth decimal, the most that rounding to five
        // decimals can move a printed value.
        EXPECT_NEAR(doc["constants"][key]["A"].get<double>(), report_constant(report, line, 0),
                    0.5e-5);
        EXPECT_NEAR(doc["constants"][key]["B"].get<double>(), report_constant(report, line, 1),
                    0.5e-5);
    }
}

TEST(CliIrtLink, KnownTransformationByEveryMethodAndCriterion)
{
    // The new form's parameters are the old form's on a scale with
    // theta_old = 1.2 theta_new + 0.3: a* = 1.2 a, b* = (b - 0.3) / 1.2.
    // Every method gives A = 1.2 and B = 0.3, and the new form transformed
    // to the old scale has the old form's parameters.
    const char* const y_items =
        "4\n"
        "1 L3 2 0 1 1.7\n1.0 -0.9 0.2\n"
        "2 L3 2 0 1 1.7\n0.8 0.3 0.15\n"
        "3 L3 2 0 1 1.7\n1.5 1.5 0.25\n"
        "4 GR 3 0 1 2 1.7\n0.9 -0.3 0.9\n";
    // Item 11 is item 1 moved: a = 1.2 * 1.0 = 1.2 and b = (-0.9 - 0.3) / 1.2 = -1.0. Both
    // thresholds of item 14 follow the same rule, -0.3 to -0.5 and 0.9 to 0.5; the lower
    // asymptotes do not change.
    const char* const x_items =
        "4\n"
        "11 L3 2 0 1 1.7\n1.2 -1.0 0.2\n"
        "12 L3 2 0 1 1.7\n0.96 0.0 0.15\n"
        "13 L3 2 0 1 1.7\n1.8 1.0 0.25\n"
        "14 GR 3 0 1 2 1.7\n1.08 -0.5 0.5\n";
    // Each pair gives the ID in the new form first and then the ID in the old form.
    const char* const common = "4\n11 1\n12 2\n13 3\n14 4\n";
    // The same points and weights serve both groups. The items fit exactly, so each criterion is
    // zero at A = 1.2, B = 0.3 whatever the weights.
    const char* const theta = "5\n-2 0.1\n-1 0.2\n0 0.4\n1 0.2\n2 0.1\n";
    // The last set starts Haebara below both true constants and Stocking-Lord above both, so that
    // neither minimization begins at the answer.
    const char* const options[] = {
        "",
        "--haebara-criterion old-scale --stocking-lord-criterion old-scale",
        "--haebara-criterion new-scale --stocking-lord-criterion new-scale",
        "--haebara-standardize off --stocking-lord-standardize off --haebara-start 0.8,-0.5 "
        "--stocking-lord-start 1.5,0.5",
    };
    for (const char* opt : options) {
        SCOPED_TRACE(opt);
        // A new directory for each option set keeps the .ST files of one run from being read as
        // those of the next.
        TempDir dir;
        write_file("x.par", x_items);
        write_file("y.par", y_items);
        write_file("common.dat", common);
        write_file("tx.dat", theta);
        write_file("ty.dat", theta);
        const auto run = run_cli(std::string("irt-link --x-items x.par --y-items y.par --common "
                                             "common.dat --x-theta tx.dat --y-theta ty.dat "
                                             "--haebara --stocking-lord --transform haebara "
                                             "--report r.out --json r.json ") +
                                 opt);
        ASSERT_EQ(run.status, 0) << run.err << run.out;
        const auto doc = nlohmann::json::parse(read_file("r.json"));
        // The moment methods are closed formulas, so nearly full double precision is required.
        for (const char* m : {"mean_sigma", "mean_mean"}) {
            EXPECT_NEAR(doc["constants"][m]["A"].get<double>(), 1.2, 1e-12) << m;
            EXPECT_NEAR(doc["constants"][m]["B"].get<double>(), 0.3, 1e-12) << m;
        }
        // These constants come from an iterative minimization, which stops near the minimum; hence
        // the wider tolerance.
        for (const char* m : {"haebara", "stocking_lord"}) {
            EXPECT_NEAR(doc["constants"][m]["A"].get<double>(), 1.2, 1e-5) << m;
            EXPECT_NEAR(doc["constants"][m]["B"].get<double>(), 0.3, 1e-5) << m;
        }
        EXPECT_EQ(doc["transformed"]["items"], "x.par.ST");

        sl::IRT_FORMS st;
        // Held in a named object, unlike the temporaries elsewhere, so that it can be tested for
        // null before the read.
        const OpenFile moved_file("x.par.ST");
        ASSERT_NE(moved_file.fp, nullptr);
        const auto moved = sl::ItemInfoRead(moved_file.fp, "new", &st);
        const auto old = sl::ItemInfoRead(OpenFile("y.par").fp, "old", &st);
        ASSERT_EQ(st.n_new_items, 4);
        // The item records count from 1, and the thresholds run from category 2 to ncat: b[2] for
        // a three-parameter item, b[2] and b[3] for the graded item with three categories.
        for (int i = 1; i <= 4; i++) {
            EXPECT_NEAR(moved[i].a[2], old[i].a[2], 1e-5) << i;
            for (int k = 2; k <= old[i].ncat; k++)
                EXPECT_NEAR(moved[i].b[k], old[i].b[k], 1e-5) << i;
        }
        // The new group's points on the old scale: 1.2 theta + 0.3.
        const OpenFile theta_file("tx.dat.ST");
        ASSERT_NE(theta_file.fp, nullptr);
        sl::ThetaInfoRead(theta_file.fp, "new", &st);
        ASSERT_EQ(st.n_new_theta, 5);
        // The points also count from 1, so i - 3 gives -2 to 2. Point 1 must become 1.2 * -2 + 0.3
        // = -2.1.
        for (int i = 1; i <= 5; i++) EXPECT_NEAR(st.new_theta[i], 1.2 * (i - 3) + 0.3, 1e-4) << i;
    }
}

TEST(CliIrtEquate, ReportJsonAndCsvEqualTheLibrary)
{
    const sl::testing::LibraryCase cases[] = {
        {"both methods on the linked forms, rounded scale scores",
         "irt-equate --x-items irt_items_x.dat.ST --y-items irt_items_y.dat --x-theta "
         "irt_theta_x.dat.ST --y-theta irt_theta_y.dat --method both --w1 0.5 --yct yctirt.dat "
         "--round --range 100..150 --title T",
         [](std::FILE* f, Expected& e) {
             // The sample data has no .ST files, and the command line of this case names them too,
             // so they are made before anything else.
             make_transformed_files();
             IrtCall c;
             c.equate('C', 'A', 0.5, "irt_items_x.dat.ST", "irt_items_y.dat", "irt_theta_x.dat.ST",
                      "irt_theta_y.dat", nullptr);
             sl::Print_IrtEquate(f, "T", &c.inall, &c.r, 0);
             sl::SSEQ_RESULTS s;
             // The raw scale 0..50 by 1 goes with the table, then 1 is the rounding digit and 100
             // and 150 limit the rounded scores. It needs the equated scores already in c.r.
             sl::Wrapper_ESS(&c.inall, &c.r, 0, 50, 1, "yctirt.dat", 1, 100, 150, &s);
             // The reports are compared byte for byte, so the prints must keep this order:
             // equating, scale scores, moments.
             sl::Print_EquatedSS(f, "T", &c.inall, &s);
             sl::Print_IrtScaleMoments(f, &c.inall, &s, &c.x, &c.y);
             expect_irt_run(e, c.inall, c.r, c.result, c.x, c.y, &s);
             e.json_number("/runs/0/forms/max_old", c.st.max_old);
         }},
        {"true-score equating with X's observed frequencies",
         "irt-equate --x-items irt_items_x.dat --y-items irt_items_y.dat --method true "
         "--x-data xfreq.dat --format freq --title T",
         [](std::FILE* f, Expected& e) {
             write_file("xfreq.dat", "3 2\n10 5\n20 9\n21 4\n35 7\n50 1\n");
             sl::USTATS xs;
             // Columns 1 and 2 hold score and frequency on the scale 0..50. The counts in the file
             // add up to 28 examinees.
             sl::ReadFdGet_USTATS("xfreq.dat", 1, 2, 0, 50, 1, 'X', &xs);
             IrtCall c;
             // Without --w1 and --design the command line uses 0.5 and 'C'. xs is declared before
             // c and stays alive while the frequencies are in use.
             c.equate('C', 'T', 0.5, "irt_items_x.dat", "irt_items_y.dat", nullptr, nullptr,
                      xs.fd.data());
             sl::Print_IrtEquate(f, "T", &c.inall, &c.r, 0);
             expect_irt_run(e, c.inall, c.r, c.result, c.x, c.y, nullptr);
             e.json_ints("/inputs/x/fd", xs.fd);
         }},
        {"observed-score equating, weight 1, design shown, files copied, unrounded scale scores",
         "irt-equate --x-items irt_items_x.dat --y-items irt_items_y.dat --x-theta "
         "irt_theta_x.dat --y-theta irt_theta_y.dat --method O --w1 1 --design rg --print-files "
         "--yct yctirt.dat --title T",
         [](std::FILE* f, Expected& e) {
             IrtCall c;
             c.equate('R', 'O', 1.0, "irt_items_x.dat", "irt_items_y.dat", "irt_theta_x.dat",
                      "irt_theta_y.dat", nullptr);
             sl::Print_IrtEquate(f, "T", &c.inall, &c.r, 1);
             sl::SSEQ_RESULTS s;
             // The rounding digit 0 turns rounding off, so the limits 0, 0 have no effect and no
             // rounded CSV column is expected.
             sl::Wrapper_ESS(&c.inall, &c.r, 0, 50, 1, "yctirt.dat", 0, 0, 0, &s);
             sl::Print_EquatedSS(f, "T", &c.inall, &s);
             sl::Print_IrtScaleMoments(f, &c.inall, &s, &c.x, &c.y);
             expect_irt_run(e, c.inall, c.r, c.result, c.x, c.y, &s);
         }},
    };
    sl::testing::expect_cases_same_as_library("irt-equate", cases);
}

// Y's items and group are given for both sides, so each equating function must be the identity,
// whatever weight the synthetic group uses.
TEST(CliIrtEquate, IdenticalFormsAndGroupsEquateEachScoreToItself)
{
    TempDir dir;
    sl::testing::copy_sample_data();
    const auto run = run_cli(
        "irt-equate --x-items irt_items_y.dat --y-items irt_items_y.dat --x-theta "
        "irt_theta_y.dat --y-theta irt_theta_y.dat --method both --json r.json --report r.out");
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    const auto doc = nlohmann::json::parse(read_file("r.json"));
    const auto& result = doc["runs"][0]["result"];
    const auto& scores = doc["runs"][0]["raw"]["scores"];
    // 51 raw scores, 0 to 50; checked first because the loop indexes the result arrays by position
    // in this list.
    ASSERT_EQ(scores.size(), 51u);
    for (std::size_t i = 0; i < scores.size(); i++) {
        const double x = scores[i].get<double>();
        // The true scores are found to the root finder's tolerance on theta.
        EXPECT_NEAR(result["tse"][i].get<double>(), x, 1e-3) << i;
        EXPECT_NEAR(result["ose"][i].get<double>(), x, 1e-9) << i;
    }
    // Exact equality is right here, as both sides are the same computation on the same input.
    const auto& fx = doc["runs"][0]["fits"]["x"]["fd_synthetic"];
    const auto& fy = doc["runs"][0]["fits"]["y"]["fd_synthetic"];
    EXPECT_EQ(fx, fy);
}
