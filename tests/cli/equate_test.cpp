// scorelink equate: for each design and smoothing the report equals the one
// the library writes for the same wrapper and print calls, byte for byte,
// and the JSON and CSV hold the numbers of the results records.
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
using sl::testing::capture;
using sl::testing::Expected;
using sl::testing::read_file;
using sl::testing::run_cli;
using sl::testing::TempDir;

namespace {

const char* const rg_data =
    "equate --design rg --x vetramathfreq.dat --y vetramathyfreq.dat --format freq "
    "--xscale 0..40 --title T ";
const char* const sg_data =
    "equate --design sg --xy vetramathxy.dat --format raw --xscale 0..40 --title T ";
const char* const cg_data =
    "equate --design cineg --x mondatx.dat --y mondaty.dat --format fixed --fields 37-38,39-40 "
    "--xscale 0..36 --vscale 0..12 --title T ";
const char* const anchor_positions = "3,6,9,12,15,18,21,24,27,30,33,36";

void read_rg(sl::USTATS* x, sl::USTATS* y)
{
    sl::ReadFdGet_USTATS("vetramathfreq.dat", 1, 2, 0, 40, 1, 'X', x);
    sl::ReadFdGet_USTATS("vetramathyfreq.dat", 1, 2, 0, 40, 1, 'Y', y);
}

void read_sg(sl::BSTATS* xy)
{
    sl::ReadRawGet_BSTATS("vetramathxy.dat", 1, 2, 0, 40, 1, 0, 40, 1, 'X', 'Y', xy);
}

void read_cg_population(const char* file, char id, sl::BSTATS* b)
{
    sl::testing::read_common_item_file(file, 36, id, 'V', b);
}

std::vector<sl::FIXED_FIELD> anchor_items()
{
    std::vector<sl::FIXED_FIELD> items;
    for (int p = 3; p <= 36; p += 3) {
        sl::FIXED_FIELD f;
        f.first_col = f.last_col = p;
        items.push_back(f);
    }
    return items;
}

std::size_t ncat(const sl::INALL& inall)
{
    return static_cast<std::size_t>(sl::nscores(inall.max, inall.min, inall.inc));
}

std::string run_path(int run) { return "/runs/" + std::to_string(run); }

// The numbers of one wrapper call's records that the results file and the
// table must hold. csv_names[k] is the column of method k.
void expect_run(Expected& e, int run, const sl::INALL& inall, const sl::RAWEQ_RESULTS& r,
                const std::vector<std::string>& csv_names, const sl::SSEQ_RESULTS* s = nullptr,
                const sl::BOOT_RAW_SE* braw = nullptr, const sl::BOOT_SS_SE* bss = nullptr)
{
    const std::string p = run_path(run);
    const std::size_t n = ncat(inall);
    e.json_number(p + "/settings/w1", inall.w1);
    e.json_number(p + "/settings/rv1", inall.rv1);
    e.json_number(p + "/settings/rv2", inall.rv2);
    e.json_number(p + "/settings/nmeth", inall.nmeth);
    e.json_numbers(p + "/raw/a", r.a, 4);
    e.json_numbers(p + "/raw/b", r.b, 4);
    e.json_numbers(p + "/raw/gamma1", r.gamma1, 4);
    e.json_numbers(p + "/raw/msy", r.msy, 4);
    for (int row = 0; row < r.fxs.rows(); row++) {
        e.json_numbers(p + "/raw/fxs/" + std::to_string(row), r.fxs[row], r.fxs.cols());
        e.json_numbers(p + "/raw/gys/" + std::to_string(row), r.gys[row], r.gys.cols());
    }
    for (int k = 0; k < inall.nmeth; k++) {
        const std::string m = p + "/raw/methods/" + std::to_string(k);
        e.json_numbers(m + "/eraw", r.eraw[k], n);
        e.json_moments(m + "/mts", r.mts[k]);
        e.csv_column(csv_names[k], r.eraw[k], n);
        if (s) {
            const std::string q = p + "/scale/methods/" + std::to_string(k);
            e.json_numbers(q + "/essu", s->essu[k], n);
            e.json_numbers(q + "/essr", s->essr[k], n);
            e.json_moments(q + "/umts", s->umts[k]);
            e.json_moments(q + "/rmts", s->rmts[k]);
            e.csv_column(csv_names[k] + "_ss", s->essu[k], n);
            if (inall.ss_digit > 0) e.csv_column(csv_names[k] + "_ss_rounded", s->essr[k], n);
        }
        if (braw) {
            const std::string b = p + "/bootstrap/raw/methods/" + std::to_string(k);
            e.json_numbers(b + "/mean", braw->mean[k], n);
            e.json_numbers(b + "/bse", braw->bse[k], n);
            e.json_number(b + "/ave_bse", braw->ave_bse[k]);
            e.csv_column(csv_names[k] + "_se", braw->bse[k], n);
        }
        if (bss) {
            const std::string b = p + "/bootstrap/scale/methods/" + std::to_string(k);
            e.json_numbers(b + "/bseu", bss->bseu[k], n);
            e.json_number(b + "/ave_bseu", bss->ave_bseu[k]);
            e.csv_column(csv_names[k] + "_ss_se", bss->bseu[k], n);
            if (inall.ss_digit > 0) {
                e.json_numbers(b + "/bser", bss->bser[k], n);
                e.csv_column(csv_names[k] + "_ss_rounded_se", bss->bser[k], n);
            }
        }
    }
}

const std::vector<std::string> linear_labels = {"Tucker", "Lev Obs", "Lev True", "ChainedL"};
const std::vector<std::string> equipercentile_labels = {"FE", "BH-FE", "MFE", "BH-MFE",
                                                        "ChainedE"};

}  // namespace

TEST(CliEquate, ReportJsonAndCsvEqualTheLibrary)
{
    const sl::testing::LibraryCase cases[] = {
        {"rg, all methods, rounded scale scores",
         std::string(rg_data) + "--method all --yct yctmath.dat --round --range 100..150",
         [](std::FILE* f, Expected& e) {
             sl::USTATS x, y;
             read_rg(&x, &y);
             const char* names[] = {"mean", "linear", "equipercentile"};
             for (int k = 0; k < 3; k++) {
                 sl::INALL inall;
                 sl::RAWEQ_RESULTS r;
                 sl::SSEQ_RESULTS s;
                 sl::Wrapper_RGEquate('R', "MLE"[k], 'N', &x, &y, 0, &inall, &r);
                 sl::Print_RGEquate(f, "T", &inall, &r);
                 sl::Wrapper_ESS(&inall, &r, 0, 40, 1, "yctmath.dat", 1, 100, 150, &s);
                 sl::Print_EquatedSS(f, "T", &inall, &s);
                 expect_run(e, k, inall, r, {names[k]}, &s);
             }
             e.json_ints("/inputs/x/fd", x.fd);
             e.json_ints("/inputs/y/fd", y.fd);
         }},
        {"rg, equipercentile by code, bootstrap with bias",
         std::string(rg_data) +
             "--method E --yct yctmath.dat --round 1 --range 100..150 --boot 20 --seed -15 --bias",
         [](std::FILE* f, Expected& e) {
             sl::USTATS x, y;
             read_rg(&x, &y);
             sl::INALL inall;
             sl::RAWEQ_RESULTS r;
             sl::SSEQ_RESULTS s;
             sl::Wrapper_RGEquate('R', 'E', 'N', &x, &y, 0, &inall, &r);
             sl::Print_RGEquate(f, "T", &inall, &r);
             sl::Wrapper_ESS(&inall, &r, 0, 40, 1, "yctmath.dat", 1, 100, 150, &s);
             sl::Print_EquatedSS(f, "T", &inall, &s);
             int seed = -15;
             sl::BOOT_RAW_SE braw;
             sl::BOOT_SS_SE bss;
             sl::Wrapper_BootLoop(&inall, 20, &seed, &braw, &bss);
             sl::Print_BootRawSE(f, "T", &inall, &r, &braw, 1);
             sl::Print_BootSSSE(f, "T", &inall, &s, &bss, 1);
             expect_run(e, 0, inall, r, {"equipercentile"}, &s, &braw, &bss);
             e.json_number("/runs/0/bootstrap/seed", -15);
             e.json_number("/runs/0/bootstrap/raw/nboot", 20);
         }},
        {"rg, four-parameter beta-binomial with compound binomial error",
         std::string(rg_data) +
             "--smooth betabin --reliability 0.91,0.90 --method equipercentile --boot 5 --seed -2",
         [](std::FILE* f, Expected& e) {
             sl::USTATS x, y;
             read_rg(&x, &y);
             sl::BB_FIT bbx, bby;
             sl::Wrapper_Smooth_BetaBin(&x, 4, 0.91, &bbx);
             sl::Wrapper_Smooth_BetaBin(&y, 4, 0.90, &bby);
             sl::Print_Smooth_BetaBin(f, "T", &x, &bbx);
             sl::Print_Smooth_BetaBin(f, "T", &y, &bby);
             sl::INALL inall;
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_RGBetaBin('R', 'E', 'B', &x, &y, &bbx, &bby, 0, &inall, &r);
             sl::Print_RGBetaBin(f, "T", &inall, &r);
             int seed = -2;
             sl::BOOT_RAW_SE braw;
             sl::Wrapper_BootLoop(&inall, 5, &seed, &braw, nullptr);
             sl::Print_BootRawSE(f, "T", &inall, &r, &braw, 0);
             expect_run(e, 0, inall, r, {"equipercentile"}, nullptr, &braw);
             e.json_numbers("/fits/x/density", bbx.density.data(), bbx.density.size());
             e.json_number("/fits/y/lordk", bby.lordk);
             e.json_number("/fits/y/parm/upper", bby.parm[3]);
         }},
        {"rg, two-parameter beta-binomial",
         std::string(rg_data) + "--smooth betabin --parameters 2 --method all",
         [](std::FILE* f, Expected& e) {
             sl::USTATS x, y;
             read_rg(&x, &y);
             sl::BB_FIT bbx, bby;
             sl::Wrapper_Smooth_BetaBin(&x, 2, 0.0, &bbx);
             sl::Wrapper_Smooth_BetaBin(&y, 2, 0.0, &bby);
             sl::Print_Smooth_BetaBin(f, "T", &x, &bbx);
             sl::Print_Smooth_BetaBin(f, "T", &y, &bby);
             sl::INALL inall;
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_RGBetaBin('R', 'E', 'B', &x, &y, &bbx, &bby, 0, &inall, &r);
             sl::Print_RGBetaBin(f, "T", &inall, &r);
             expect_run(e, 0, inall, r, {"equipercentile"});
             e.json_numbers("/fits/y/prd", bby.prd.data(), bby.prd.size());
         }},
        {"rg, univariate log-linear with scaled design",
         std::string(rg_data) + "--smooth loglinear --degrees 6,4 --method equipercentile",
         [](std::FILE* f, Expected& e) {
             sl::USTATS x, y;
             read_rg(&x, &y);
             sl::ULL_FIT ux, uy;
             sl::Wrapper_Smooth_UniLL(&x, 6, 1, 1, 1, 0.000001, nullptr, &ux);
             sl::Wrapper_Smooth_UniLL(&y, 4, 1, 1, 1, 0.000001, nullptr, &uy);
             sl::Print_Smooth_UniLL(f, "T", &x, &ux, 0, 2);
             sl::Print_Smooth_UniLL(f, "T", &y, &uy, 0, 2);
             sl::INALL inall;
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_RGLogLin('R', 'E', 'L', &x, &y, &ux, &uy, 0, &inall, &r);
             sl::Print_RGLogLin(f, "T", &inall, &r);
             expect_run(e, 0, inall, r, {"equipercentile"});
             e.json_numbers("/fits/x/Beta", ux.Beta.data(), ux.Beta.size());
             e.json_numbers("/fits/y/density", uy.density.data(), uy.density.size());
         }},
        {"rg, log-linear with raw powers and an absolute criterion",
         std::string(rg_data) +
             "--smooth loglinear --degrees 3 --design-matrix powers --criterion-type absolute "
             "--criterion-on raw --criterion 1e-8 --method E",
         [](std::FILE* f, Expected& e) {
             sl::USTATS x, y;
             read_rg(&x, &y);
             sl::ULL_FIT ux, uy;
             sl::Wrapper_Smooth_UniLL(&x, 3, 0, 1, 0, 1e-8, nullptr, &ux);
             sl::Wrapper_Smooth_UniLL(&y, 3, 0, 1, 0, 1e-8, nullptr, &uy);
             sl::Print_Smooth_UniLL(f, "T", &x, &ux, 0, 2);
             sl::Print_Smooth_UniLL(f, "T", &y, &uy, 0, 2);
             sl::INALL inall;
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_RGLogLin('R', 'E', 'L', &x, &y, &ux, &uy, 0, &inall, &r);
             sl::Print_RGLogLin(f, "T", &inall, &r);
             expect_run(e, 0, inall, r, {"equipercentile"});
         }},
        {"sg, linear with bootstrap",
         std::string(sg_data) + "--method linear --boot 10 --seed -3",
         [](std::FILE* f, Expected& e) {
             sl::BSTATS xy;
             read_sg(&xy);
             sl::INALL inall;
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_SGEquate('S', 'L', 'N', &xy, 0, &inall, &r);
             sl::Print_SGEquate(f, "T", &inall, &r);
             int seed = -3;
             sl::BOOT_RAW_SE braw;
             sl::Wrapper_BootLoop(&inall, 10, &seed, &braw, nullptr);
             sl::Print_BootRawSE(f, "T", &inall, &r, &braw, 0);
             expect_run(e, 0, inall, r, {"linear"}, nullptr, &braw);
             e.json_ints("/inputs/xy/fd2", xy.fd2);
         }},
        {"sg, bivariate log-linear, two cross products, unrounded scale scores, bootstrap",
         std::string(sg_data) +
             "--smooth loglinear --degrees 4 --cross 1,1 --cross 2,1 --method E --yct yctmath.dat "
             "--boot 10 --seed -7",
         [](std::FILE* f, Expected& e) {
             sl::BSTATS xy;
             read_sg(&xy);
             const int cpm[] = {1, 1, 2, 1};
             sl::BLL_FIT bll;
             sl::Wrapper_Smooth_BivLL(&xy, 0, 4, 4, 2, cpm, 1, 1, 1, 0.000001, nullptr, &bll);
             sl::Print_Smooth_BivLL(f, "T", &xy, &bll, 0, 2, 0, 2);
             sl::INALL inall;
             sl::RAWEQ_RESULTS r;
             sl::SSEQ_RESULTS s;
             sl::Wrapper_SGLogLin('S', 'E', 'L', &xy, &bll, 0, &inall, &r);
             sl::Print_SGLogLin(f, "T", &inall, &r);
             sl::Wrapper_ESS(&inall, &r, 0, 40, 1, "yctmath.dat", 0, 0, 0, &s);
             sl::Print_EquatedSS(f, "T", &inall, &s);
             int seed = -7;
             sl::BOOT_RAW_SE braw;
             sl::BOOT_SS_SE bss;
             sl::Wrapper_BootLoop(&inall, 10, &seed, &braw, &bss);
             sl::Print_BootRawSE(f, "T", &inall, &r, &braw, 0);
             sl::Print_BootSSSE(f, "T", &inall, &s, &bss, 0);
             expect_run(e, 0, inall, r, {"equipercentile"}, &s, &braw, &bss);
             e.json_numbers("/fits/xy/fd_x", bll.fd_x.data(), bll.fd_x.size());
             e.json_numbers("/fits/xy/Beta", bll.Beta.data(), bll.Beta.size());
         }},
        {"cineg, all methods, KR-20 and KR-21, densities, rounded scale scores",
         std::string(cg_data) + "--anchor internal --method all --rv1 kr20 --rv2 kr21 " +
             "--anchor-items " + anchor_positions +
             " --densities --yct yctmondat.dat --round --range 1..36",
         [](std::FILE* f, Expected& e) {
             sl::BSTATS xv, yv;
             read_cg_population("mondatx.dat", 'X', &xv);
             read_cg_population("mondaty.dat", 'Y', &yv);
             const auto items = anchor_items();
             const double rv1 = sl::reliability_kr20("mondatx.dat", 12, items.data());
             const double rv2 = sl::reliability_kr21(12, yv.mts2[0], yv.mts2[1]);
             for (int k = 0; k < 2; k++) {
                 const char m = "LA"[k];
                 sl::INALL inall;
                 sl::RAWEQ_RESULTS r;
                 sl::SSEQ_RESULTS s;
                 sl::Wrapper_CGEquate('C', m, 'N', -1.0, 1, rv1, rv2, &xv, &yv, 0, &inall, &r);
                 sl::Print_CGEquate(f, "T", &inall, &r);
                 if (m == 'A') sl::Print_SynthDensities(f, "T", &inall, &r);
                 sl::Wrapper_ESS(&inall, &r, 0, 36, 1, "yctmondat.dat", 1, 1, 36, &s);
                 sl::Print_EquatedSS(f, "T", &inall, &s);
                 expect_run(e, k, inall, r, k == 0 ? linear_labels : equipercentile_labels, &s);
             }
             e.json_number("/anchor_reliability/rv1/value", rv1);
             e.json_number("/anchor_reliability/rv2/value", rv2);
             e.json_ints("/inputs/xv/fd2", xv.fd2);
         }},
        {"cineg, mean methods, external anchor, given weight",
         std::string(cg_data) + "--anchor external --method mean --w1 0.5",
         [](std::FILE* f, Expected& e) {
             sl::BSTATS xv, yv;
             read_cg_population("mondatx.dat", 'X', &xv);
             read_cg_population("mondaty.dat", 'Y', &yv);
             sl::INALL inall;
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_CGEquate('C', 'M', 'N', 0.5, 0, 0.0, 0.0, &xv, &yv, 0, &inall, &r);
             sl::Print_CGEquate(f, "T", &inall, &r);
             expect_run(e, 0, inall, r, linear_labels);
         }},
        {"cineg, chained equipercentile with bootstrap",
         std::string(cg_data) + "--anchor internal --method chained-equipercentile --boot 10",
         [](std::FILE* f, Expected& e) {
             sl::BSTATS xv, yv;
             read_cg_population("mondatx.dat", 'X', &xv);
             read_cg_population("mondaty.dat", 'Y', &yv);
             sl::INALL inall;
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_CGEquate('C', 'C', 'N', -1.0, 1, 0.0, 0.0, &xv, &yv, 0, &inall, &r);
             sl::Print_CGEquate(f, "T", &inall, &r);
             int seed = -1;  // the program's default seed
             sl::BOOT_RAW_SE braw;
             sl::Wrapper_BootLoop(&inall, 10, &seed, &braw, nullptr);
             sl::Print_BootRawSE(f, "T", &inall, &r, &braw, 0);
             expect_run(e, 0, inall, r, {"ChainedE"}, nullptr, &braw);
         }},
        {"cineg, bivariate log-linear, all equipercentile methods, bootstrap",
         std::string(cg_data) +
             "--anchor internal --smooth loglinear --degrees 6,6 --method equipercentile "
             "--rv1 0.7 --rv2 0.75 --densities --yct yctmondat.dat --round --range 1..36 "
             "--boot 10 --seed -20",
         [](std::FILE* f, Expected& e) {
             sl::BSTATS xv, yv;
             read_cg_population("mondatx.dat", 'X', &xv);
             read_cg_population("mondaty.dat", 'Y', &yv);
             const int cpm[] = {1, 1};
             sl::BLL_FIT bx, by;
             sl::Wrapper_Smooth_BivLL(&xv, 1, 6, 6, 1, cpm, 1, 1, 1, 0.000001, nullptr, &bx);
             sl::Print_Smooth_BivLL(f, "T", &xv, &bx, 0, 2, 0, 2);
             sl::Wrapper_Smooth_BivLL(&yv, 1, 6, 6, 1, cpm, 1, 1, 1, 0.000001, nullptr, &by);
             sl::Print_Smooth_BivLL(f, "T", &yv, &by, 0, 2, 0, 2);
             sl::INALL inall;
             sl::RAWEQ_RESULTS r;
             sl::SSEQ_RESULTS s;
             sl::Wrapper_CGLogLin('C', 'A', 'L', -1.0, 1, 0.7, 0.75, &xv, &yv, &bx, &by, 0,
                                  &inall, &r);
             sl::Print_CGLogLin(f, "T", &inall, &r);
             sl::Print_SynthDensities(f, "T", &inall, &r);
             sl::Wrapper_ESS(&inall, &r, 0, 36, 1, "yctmondat.dat", 1, 1, 36, &s);
             sl::Print_EquatedSS(f, "T", &inall, &s);
             int seed = -20;
             sl::BOOT_RAW_SE braw;
             sl::BOOT_SS_SE bss;
             sl::Wrapper_BootLoop(&inall, 10, &seed, &braw, &bss);
             sl::Print_BootRawSE(f, "T", &inall, &r, &braw, 0);
             sl::Print_BootSSSE(f, "T", &inall, &s, &bss, 0);
             expect_run(e, 0, inall, r, equipercentile_labels, &s, &braw, &bss);
             e.json_numbers("/fits/yv/density_x", by.density_x.data(), by.density_x.size());
             e.json_number("/anchor_reliability/rv1/value", 0.7);
         }},
    };
    for (const sl::testing::LibraryCase& c : cases) {
        SCOPED_TRACE(c.name);
        sl::testing::expect_same_as_library("equate", c.args, c.library);
    }
}

TEST(CliEquate, AnchorReliabilitiesAgreeWithAnIndependentComputation)
{
    // From tests/cli/anchor_reliability.py (numpy): KR-20 of the 12 anchor
    // items in population 1 and KR-21 of the anchor score in population 2.
    TempDir dir;
    sl::testing::copy_sample_data();
    const auto run = run_cli(std::string(cg_data) + "--anchor internal --method mfe --rv1 kr20 "
                                                    "--rv2 kr21 --anchor-items " +
                             anchor_positions + " --report r.out --json r.json");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto doc = nlohmann::json::parse(read_file("r.json"));
    EXPECT_NEAR(doc["anchor_reliability"]["rv1"]["value"].get<double>(), 0.74432847547541992,
                1e-13);
    EXPECT_EQ(doc["anchor_reliability"]["rv1"]["source"], "kr20");
    EXPECT_NEAR(doc["anchor_reliability"]["rv2"]["value"].get<double>(), 0.75195949879714863,
                1e-13);
    EXPECT_EQ(doc["runs"][0]["settings"]["rv2"].get<double>(),
              doc["anchor_reliability"]["rv2"]["value"].get<double>());
}

TEST(CliEquate, EachWrapperCallOfAllStartsTheBootstrapFromTheSeed)
{
    // The equipercentile run of --method all has the standard errors of a
    // run of that method alone.
    TempDir dir;
    sl::testing::copy_sample_data();
    const std::string base = std::string(rg_data) + "--boot 5 --seed -9 --json ";
    ASSERT_EQ(run_cli(base + "all.json --method all").status, 0);
    ASSERT_EQ(run_cli(base + "one.json --method equipercentile").status, 0);
    const auto all = nlohmann::json::parse(read_file("all.json"));
    const auto one = nlohmann::json::parse(read_file("one.json"));
    EXPECT_EQ(all["runs"][2]["bootstrap"]["raw"], one["runs"][0]["bootstrap"]["raw"]);
}
