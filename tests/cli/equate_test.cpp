// scorelink equate: for each design and smoothing the report equals the one
// the library writes for the same wrapper and print calls, byte for byte,
// and the JSON and CSV hold the numbers of the results records.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <span>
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

// These prefixes end in a space so that a case can append its options directly. Their files,
// columns and scales must stay in step with read_rg, read_sg and read_cg, which make the matching
// library calls.
const char* const rg_data =
    "equate --design rg --x vetramathfreq.dat --y vetramathyfreq.dat --format freq "
    "--xscale 0..40 --title T ";
const char* const sg_data =
    "equate --design sg --xy vetramathxy.dat --format raw --xscale 0..40 --title T ";
const char* const cg_data =
    "equate --design cineg --x mondatx.dat --y mondaty.dat --format fixed --fields 37-38,39-40 "
    "--xscale 0..36 --vscale 0..12 --title T ";
// The same twelve positions as anchor_items() builds; change both together, or the program and the
// library compute KR-20 from different items.
const char* const anchor_positions = "3,6,9,12,15,18,21,24,27,30,33,36";

void read_rg(sl::USTATS* x, sl::USTATS* y)
{
    // The numbers repeat rg_data: scores 0 to 40 in steps of 1 for both forms, with the
    // identifiers 'X' and 'Y'.
    sl::ReadFdGet_USTATS("vetramathfreq.dat", 1, 2, 0, 40, 1, 'X', x);
    sl::ReadFdGet_USTATS("vetramathyfreq.dat", 1, 2, 0, 40, 1, 'Y', y);
}

void read_sg(sl::BSTATS* xy)
{
    // Column 1 is X and column 2 is Y, the order the program takes when --cols is not given. The
    // reversed reading, 2 before 1, is made separately where a Y-to-X equating is needed.
    sl::ReadRawGet_BSTATS("vetramathxy.dat", 1, 2, 0, 40, 1, 0, 40, 1, 'X', 'Y', xy);
}

// The two populations of the shipped common-item files.
void read_cg(sl::BSTATS* xv, sl::BSTATS* yv)
{
    sl::testing::read_common_item_file("mondatx.dat", 36, 'X', 'V', xv);
    sl::testing::read_common_item_file("mondaty.dat", 36, 'Y', 'V', yv);
}

// Univariate log-linear fits of X (degree cx) and Y (degree cy) with the
// criterion on the raw-score moments, and their reports.
void fit_unill(std::FILE* f, const sl::USTATS& x, const sl::USTATS& y, int cx, int cy,
               int scale, int rel_crit, double crit, sl::ULL_FIT* ux, sl::ULL_FIT* uy)
{
    // The fixed 1 after scale puts the criterion on raw moments, which is also what the program
    // does without --criterion-on. A scale of 0 corresponds to --design-matrix powers and a
    // rel_crit of 0 to --criterion-type absolute.
    sl::Wrapper_Smooth_UniLL(&x, cx, scale, 1, rel_crit, crit, nullptr, ux);
    sl::Wrapper_Smooth_UniLL(&y, cy, scale, 1, rel_crit, crit, nullptr, uy);
    // Both reports follow both fits, X before Y. The report is compared byte for byte, so this
    // printing order is part of the expectation.
    sl::Print_Smooth_UniLL(f, "T", &x, ux, 0, 2);
    sl::Print_Smooth_UniLL(f, "T", &y, uy, 0, 2);
}

// A bivariate log-linear fit with the scaled design matrix and the default
// criterion, and its report; cpm holds the powers U, V of the ncross cross
// products.
void fit_bivll(std::FILE* f, const sl::BSTATS& b, int anchor, int cu, int cv, int ncross,
               const int* cpm, sl::BLL_FIT* fit)
{
    // anchor is 1 for an internal anchor and 0 for an external one or for a single group. ncross
    // counts pairs, so cpm must hold 2 * ncross integers.
    sl::Wrapper_Smooth_BivLL(&b, anchor, cu, cv, ncross, cpm, 1, 1, 1, 0.000001, nullptr, fit);
    sl::Print_Smooth_BivLL(f, "T", &b, fit, 0, 2, 0, 2);
}

// The fits of both CINEG populations with the one cross product 1,1.
void fit_bivll_cg(std::FILE* f, const sl::BSTATS& xv, const sl::BSTATS& yv, int anchor, int cu,
                  int cv, sl::BLL_FIT* bx, sl::BLL_FIT* by)
{
    // The commands that go with this helper give no --cross, so the single pair 1,1 is the
    // program's default model.
    const int cpm[] = {1, 1};
    fit_bivll(f, xv, anchor, cu, cv, 1, cpm, bx);
    fit_bivll(f, yv, anchor, cu, cv, 1, cpm, by);
}

// A frequency file same.dat on 0..20, for equating a form to itself.
void write_same_freq()
{
    std::string freq;
    // The frequencies are 10 plus a remainder from 0 to 12, for example 10, 17, 11 and 18 for
    // scores 0 to 3. They vary but stay positive, so no score of the form is empty.
    for (int s = 0; s <= 20; s++)
        freq += std::to_string(s) + " " + std::to_string(10 + (7 * s) % 13) + "\n";
    sl::testing::write_file("same.dat", freq);
}

std::vector<sl::FIXED_FIELD> anchor_items()
{
    std::vector<sl::FIXED_FIELD> items;
    // Every third position from 3 to 36 gives twelve items, the count that the KR-20 and KR-21
    // calls are given as 12.
    for (int p = 3; p <= 36; p += 3) {
        sl::FIXED_FIELD f;
        // An item occupies one character, so its first and last columns coincide.
        f.first_col = f.last_col = p;
        items.push_back(f);
    }
    return items;
}

std::size_t ncat(const sl::INALL& inall)
{
    // The count includes both ends of the scale: 0 to 40 in steps of 1 gives 41.
    return static_cast<std::size_t>(sl::nscores(inall.max, inall.min, inall.inc));
}

std::string run_path(int run) { return "/runs/" + std::to_string(run); }

// The numbers of one wrapper call's records that the results file and the
// table must hold. csv_names[k] is the column of method k.
void expect_run(Expected& e, int run, const sl::INALL& inall, const sl::RAWEQ_RESULTS& r,
                const std::vector<std::string>& csv_names, const sl::SSEQ_RESULTS* s = nullptr,
                const sl::BOOT_RAW_SE* braw = nullptr, const sl::BOOT_SS_SE* bss = nullptr)
{
    // Expectations are grouped by which records are passed. A null s, braw or bss means that the
    // command asked for no scale scores or bootstrap, and nothing is then expected for that part.
    const std::string p = run_path(run);
    const std::size_t n = ncat(inall);
    // The settings are taken from the record that the wrapper filled, so the program must report
    // what the library settled on rather than echo the options.
    e.json_number(p + "/settings/w1", inall.w1);
    e.json_number(p + "/settings/rv1", inall.rv1);
    e.json_number(p + "/settings/rv2", inall.rv2);
    e.json_number(p + "/settings/nmeth", inall.nmeth);
    // Four entries are compared whatever nmeth is. check_json also compares lengths, so the
    // program has to write these arrays in full even for a run with one method.
    e.json_numbers(p + "/raw/a", r.a, 4);
    e.json_numbers(p + "/raw/b", r.b, 4);
    e.json_numbers(p + "/raw/gamma1", r.gamma1, 4);
    e.json_numbers(p + "/raw/msy", r.msy, 4);
    // With no rows in fxs the loop adds nothing. gys is indexed with the same row numbers but uses
    // its own column count, since Y may have a different scale.
    for (int row = 0; row < r.fxs.rows(); row++) {
        e.json_numbers(p + "/raw/fxs/" + std::to_string(row), r.fxs[row], r.fxs.cols());
        e.json_numbers(p + "/raw/gys/" + std::to_string(row), r.gys[row], r.gys.cols());
    }
    // csv_names needs at least nmeth entries in the library's method order. A shorter list would
    // be indexed past its end; surplus names are ignored.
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
            // ss_digit is positive when rounding was requested. The JSON holds essr in either
            // case, but the rounded column exists in the table only with rounding.
            if (inall.ss_digit > 0) e.csv_column(csv_names[k] + "_ss_rounded", s->essr[k], n);
        }
        // The table has the standard errors alone; the bootstrap means and the average error are
        // looked up in the JSON.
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
            // Unlike essr above, the rounded standard errors are expected in neither the JSON nor
            // the table unless rounding was requested.
            if (inall.ss_digit > 0) {
                e.json_numbers(b + "/bser", bss->bser[k], n);
                e.csv_column(csv_names[k] + "_ss_rounded_se", bss->bser[k], n);
            }
        }
    }
}

// The order is that of the method index k in the results, because expect_run pairs csv_names[k]
// with row k. The mean methods use these four names as well.
const std::vector<std::string> linear_labels = {"Tucker", "Lev Obs", "Lev True", "ChainedL"};
const std::vector<std::string> equipercentile_labels = {"FE", "BH-FE", "MFE", "BH-MFE",
                                                        "ChainedE"};

}  // namespace

// Each case pairs a command line with the library calls it must amount to. The order of the print
// calls matters as much as their arguments, since the whole report is compared as text.
TEST(CliEquate, ReportJsonAndCsvEqualTheLibrary)
{
    const sl::testing::LibraryCase cases[] = {
        {"rg, all methods, rounded scale scores",
         std::string(rg_data) + "--method all --yct yctmath.dat --round --range 100..150",
         [](std::FILE* f, Expected& e) {
             sl::USTATS x, y;
             read_rg(&x, &y);
             // These names run parallel to the letters in "MLE": k = 0 is 'M', "mean" and /runs/0,
             // and k = 2 is 'E', "equipercentile" and /runs/2.
             const char* names[] = {"mean", "linear", "equipercentile"};
             for (int k = 0; k < 3; k++) {
                 sl::INALL inall;
                 sl::RAWEQ_RESULTS r;
                 sl::SSEQ_RESULTS s;
                 // The unsmoothed design needs a separate wrapper call for each method, so
                 // --method all yields three runs, each with fresh records.
                 sl::Wrapper_RGEquate('R', "MLE"[k], 'N', &x, &y, 0, &inall, &r);
                 sl::Print_RGEquate(f, "T", &inall, &r);
                 // The 1 before the range is the rounding digit. Plain --round means the same as
                 // --round 1, which the next case spells out, and 100 and 150 come from --range.
                 sl::Wrapper_ESS(&inall, &r, 0, 40, 1, "yctmath.dat", 1, 100, 150, &s);
                 sl::Print_EquatedSS(f, "T", &inall, &s);
                 expect_run(e, k, inall, r, {names[k]}, &s);
             }
             // The inputs are written once for the whole command, not per run, so they are
             // registered outside the loop.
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
             // The bootstrap is given inall but no conversion table, so it comes after Wrapper_ESS
             // has worked on inall. Keep that order when a case asks for scale-score errors.
             sl::Wrapper_BootLoop(&inall, 20, &seed, &braw, &bss);
             // The final 1 corresponds to --bias; the cases without that option pass 0 to both
             // bootstrap print calls.
             sl::Print_BootRawSE(f, "T", &inall, &r, &braw, 1);
             sl::Print_BootSSSE(f, "T", &inall, &s, &bss, 1);
             expect_run(e, 0, inall, r, {"equipercentile"}, &s, &braw, &bss);
             // The literal is used instead of the variable because seed was passed by pointer and
             // need not still hold -15.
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
             // The command does not give --parameters, so the 4 pins the default number. The two
             // reliabilities go to X and Y in the order written.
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
             // Without --yct there are no scale scores to resample, hence the null last argument.
             sl::Wrapper_BootLoop(&inall, 5, &seed, &braw, nullptr);
             sl::Print_BootRawSE(f, "T", &inall, &r, &braw, 0);
             expect_run(e, 0, inall, r, {"equipercentile"}, nullptr, &braw);
             e.json_numbers("/fits/x/density", bbx.density.data(), bbx.density.size());
             e.json_number("/fits/y/lordk", bby.lordk);
             // parm is indexed from 0, so the last of the four parameters is parm[3].
             e.json_number("/fits/y/parm/upper", bby.parm[3]);
         }},
        {"rg, two-parameter beta-binomial",
         std::string(rg_data) + "--smooth betabin --parameters 2 --method all",
         [](std::FILE* f, Expected& e) {
             sl::USTATS x, y;
             read_rg(&x, &y);
             sl::BB_FIT bbx, bby;
             // No --reliability is given with --parameters 2, and the library is then called with
             // 0.0 in its place.
             sl::Wrapper_Smooth_BetaBin(&x, 2, 0.0, &bbx);
             sl::Wrapper_Smooth_BetaBin(&y, 2, 0.0, &bby);
             sl::Print_Smooth_BetaBin(f, "T", &x, &bbx);
             sl::Print_Smooth_BetaBin(f, "T", &y, &bby);
             sl::INALL inall;
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_RGBetaBin('R', 'E', 'B', &x, &y, &bbx, &bby, 0, &inall, &r);
             sl::Print_RGBetaBin(f, "T", &inall, &r);
             // With beta-binomial smoothing --method all comes down to the equipercentile method,
             // so one run is expected here and not the three of the unsmoothed case.
             expect_run(e, 0, inall, r, {"equipercentile"});
             e.json_numbers("/fits/y/prd", bby.prd.data(), bby.prd.size());
         }},
        {"rg, univariate log-linear with scaled design",
         std::string(rg_data) + "--smooth loglinear --degrees 6,4 --method equipercentile",
         [](std::FILE* f, Expected& e) {
             sl::USTATS x, y;
             read_rg(&x, &y);
             sl::ULL_FIT ux, uy;
             // --degrees 6,4 means 6 for X and 4 for Y. The two flags of 1 and the criterion
             // 0.000001 are what the program uses when those options are absent.
             fit_unill(f, x, y, 6, 4, 1, 1, 0.000001, &ux, &uy);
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
             // A single number in --degrees serves both forms. The two zeros select raw powers and
             // the absolute criterion, and 1e-8 must be the same double that the program parses
             // from its option.
             fit_unill(f, x, y, 3, 3, 0, 0, 1e-8, &ux, &uy);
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
             // 'S' is the design, 'L' the linear method and 'N' no smoothing, in the same order as
             // in the other unsmoothed wrappers.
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
             // The pairs are stored flat: 1,1 and 2,1 are the two --cross options in order, so the
             // count passed below is 2 and not the array length 4.
             const int cpm[] = {1, 1, 2, 1};
             sl::BLL_FIT bll;
             fit_bivll(f, xy, 0, 4, 4, 2, cpm, &bll);
             sl::INALL inall;
             sl::RAWEQ_RESULTS r;
             sl::SSEQ_RESULTS s;
             sl::Wrapper_SGLogLin('S', 'E', 'L', &xy, &bll, 0, &inall, &r);
             sl::Print_SGLogLin(f, "T", &inall, &r);
             // Without --round the rounding digit is 0 and the range is passed as 0 and 0.
             // ss_digit is then not positive, and expect_run adds no rounded columns.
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
             read_cg(&xv, &yv);
             const auto items = anchor_items();
             // The two reliabilities come from different sources. KR-20 reads the item responses
             // of population 1 again, while KR-21 needs just the number of items and the anchor's
             // mean and standard deviation in population 2.
             const double rv1 = sl::reliability_kr20("mondatx.dat", 12, items.data());
             const double rv2 = sl::reliability_kr21(12, yv.mts2[0], yv.mts2[1]);
             for (int k = 0; k < 2; k++) {
                 // --method all takes two wrapper calls for this design: 'L' gives the linear
                 // methods as run 0, and 'A' the equipercentile methods as run 1. The labels
                 // passed to expect_run switch with it.
                 const char m = "LA"[k];
                 sl::INALL inall;
                 sl::RAWEQ_RESULTS r;
                 sl::SSEQ_RESULTS s;
                 // -1.0 is the weight passed when the command has no --w1. The 1 after it marks
                 // the internal anchor; the external cases pass 0.
                 sl::Wrapper_CGEquate('C', m, 'N', -1.0, 1, rv1, rv2, &xv, &yv, 0, &inall, &r);
                 sl::Print_CGEquate(f, "T", &inall, &r);
                 // The linear run has no synthetic densities in the report, although --densities
                 // applies to the whole command.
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
             read_cg(&xv, &yv);
             sl::INALL inall;
             sl::RAWEQ_RESULTS r;
             // The weight is the given 0.5 and the anchor flag is 0 for external. No reliabilities
             // were asked for, so both are 0.0.
             sl::Wrapper_CGEquate('C', 'M', 'N', 0.5, 0, 0.0, 0.0, &xv, &yv, 0, &inall, &r);
             sl::Print_CGEquate(f, "T", &inall, &r);
             expect_run(e, 0, inall, r, linear_labels);
         }},
        {"cineg, chained equipercentile with bootstrap",
         std::string(cg_data) + "--anchor internal --method chained-equipercentile --boot 10",
         [](std::FILE* f, Expected& e) {
             sl::BSTATS xv, yv;
             read_cg(&xv, &yv);
             sl::INALL inall;
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_CGEquate('C', 'C', 'N', -1.0, 1, 0.0, 0.0, &xv, &yv, 0, &inall, &r);
             sl::Print_CGEquate(f, "T", &inall, &r);
             int seed = -1;  // the program's default seed
             sl::BOOT_RAW_SE braw;
             sl::Wrapper_BootLoop(&inall, 10, &seed, &braw, nullptr);
             sl::Print_BootRawSE(f, "T", &inall, &r, &braw, 0);
             // A single chained method occupies row 0 of the results, so it needs a list of its
             // own; equipercentile_labels has that name at index 4.
             expect_run(e, 0, inall, r, {"ChainedE"}, nullptr, &braw);
         }},
        {"cineg, bivariate log-linear, all equipercentile methods, bootstrap",
         std::string(cg_data) +
             "--anchor internal --smooth loglinear --degrees 6,6 --method equipercentile "
             "--rv1 0.7 --rv2 0.75 --densities --yct yctmondat.dat --round --range 1..36 "
             "--boot 10 --seed -20",
         [](std::FILE* f, Expected& e) {
             sl::BSTATS xv, yv;
             read_cg(&xv, &yv);
             sl::BLL_FIT bx, by;
             // The anchor flag is 1 here and again in the equating call below; both express
             // --anchor internal and have to agree.
             fit_bivll_cg(f, xv, yv, 1, 6, 6, &bx, &by);
             sl::INALL inall;
             sl::RAWEQ_RESULTS r;
             sl::SSEQ_RESULTS s;
             // Unlike the unsmoothed --method all, this is one call covering the equipercentile
             // family, so the command has a single run with the five labels.
             sl::Wrapper_CGLogLin('C', 'A', 'L', -1.0, 1, 0.7, 0.75, &xv, &yv, &bx, &by, 0,
                                  &inall, &r);
             sl::Print_CGLogLin(f, "T", &inall, &r);
             sl::Print_SynthDensities(f, "T", &inall, &r);
             sl::Wrapper_ESS(&inall, &r, 0, 36, 1, "yctmondat.dat", 1, 1, 36, &s);
             sl::Print_EquatedSS(f, "T", &inall, &s);
             int seed = -20;
             sl::BOOT_RAW_SE braw;
             sl::BOOT_SS_SE bss;
             // Both error records are requested because --yct and --boot appear together; the
             // printing order is raw scores first, then scale scores.
             sl::Wrapper_BootLoop(&inall, 10, &seed, &braw, &bss);
             sl::Print_BootRawSE(f, "T", &inall, &r, &braw, 0);
             sl::Print_BootSSSE(f, "T", &inall, &s, &bss, 0);
             expect_run(e, 0, inall, r, equipercentile_labels, &s, &braw, &bss);
             e.json_numbers("/fits/yv/density_x", by.density_x.data(), by.density_x.size());
             // The value was given on the command line, and is expected back as exactly the double
             // nearest 0.7.
             e.json_number("/anchor_reliability/rv1/value", 0.7);
         }},
    };
    sl::testing::expect_cases_same_as_library("equate", cases);
}

TEST(CliEquate, AnchorReliabilitiesAgreeWithAnIndependentComputation)
{
    // From tests/cli/anchor_reliability.py (numpy): KR-20 of the 12 anchor
    // items in population 1 and KR-21 of the anchor score in population 2.
    TempDir dir;
    sl::testing::copy_sample_data();
    // This does not go through expect_same_as_library: the expected numbers come from another
    // computation, so an error shared by the program and the library would still show.
    const auto run = run_cli(std::string(cg_data) + "--anchor internal --method mfe --rv1 kr20 "
                                                    "--rv2 kr21 --anchor-items " +
                             anchor_positions + " --report r.out --json r.json");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto doc = nlohmann::json::parse(read_file("r.json"));
    // The tolerance leaves room for rounding, as another implementation may add the same terms in
    // a different order.
    EXPECT_NEAR(doc["anchor_reliability"]["rv1"]["value"].get<double>(), 0.74432847547541992,
                1e-13);
    EXPECT_EQ(doc["anchor_reliability"]["rv1"]["source"], "kr20");
    EXPECT_NEAR(doc["anchor_reliability"]["rv2"]["value"].get<double>(), 0.75195949879714863,
                1e-13);
    // Exact equality is right here, because the equating must have used the very value that the
    // results file reports as the anchor reliability.
    EXPECT_EQ(doc["runs"][0]["settings"]["rv2"].get<double>(),
              doc["anchor_reliability"]["rv2"]["value"].get<double>());
}

TEST(CliEquate, EachWrapperCallOfAllStartsTheBootstrapFromTheSeed)
{
    // The equipercentile run of --method all has the standard errors of a
    // run of that method alone.
    TempDir dir;
    sl::testing::copy_sample_data();
    // The string ends in "--json " so that the file name can follow at once. No --report is given,
    // so the report goes to standard output, which run_cli collects and this test ignores.
    const std::string base = std::string(rg_data) + "--boot 5 --seed -9 --json ";
    ASSERT_EQ(run_cli(base + "all.json --method all").status, 0);
    ASSERT_EQ(run_cli(base + "one.json --method equipercentile").status, 0);
    const auto all = nlohmann::json::parse(read_file("all.json"));
    const auto one = nlohmann::json::parse(read_file("one.json"));
    // Mean is run 0 and linear run 1, so equipercentile is run 2 of the first file but run 0 of
    // the second. If the random state carried over from one run to the next, the two bootstrap
    // objects would differ.
    EXPECT_EQ(all["runs"][2]["bootstrap"]["raw"], one["runs"][0]["bootstrap"]["raw"]);
}

namespace {

// Standard errors one per score of 0..max, the score and its standard
// error on each line, from se(i).
std::vector<double> write_se_file(const char* name, int max, double (*se)(int))
{
    std::string text;
    std::vector<double> v;
    for (int i = 0; i <= max; i++) {
        char line[64];
        // Seventeen significant digits are enough to restore a double exactly. The program
        // therefore reads the same numbers that this function returns, and results can be compared
        // without a tolerance.
        std::snprintf(line, sizeof line, "%d %.17g\n", i, se(i));
        text += line;
        v.push_back(se(i));
    }
    sl::testing::write_file(name, text);
    return v;
}

// The numbers of the Y-to-X equating and of the postsmoothed equating.
void expect_postsmoothing(Expected& e, const sl::INALL& iyx, const sl::RAWEQ_RESULTS& ryx,
                          const sl::BOOT_RAW_SE* byx, const sl::CUBSPL_FIT& cxy,
                          const sl::CUBSPL_FIT& cyx, const sl::INALL& ips,
                          const sl::RAWEQ_RESULTS& rps, const sl::SSEQ_RESULTS* sps)
{
    // The reverse equating takes Y as its first form, so its results have one entry per Y score,
    // while the postsmoothed results follow the X scale.
    const std::size_t nx = ncat(ips), ny = ncat(iyx);
    e.json_number("/reverse/settings/w1", iyx.w1);
    e.json_number("/reverse/settings/rv1", iyx.rv1);
    e.json_numbers("/reverse/raw/methods/0/eraw", ryx.eraw[0], ny);
    // byx is null when the standard errors came from files, in which case there is no reverse
    // bootstrap to look for.
    if (byx) e.json_numbers("/reverse/bootstrap/raw/methods/0/bse", byx->bse[0], ny);
    e.json_numbers("/postsmoothing/raw/methods/0/eraw", rps.eraw[0], nx);
    e.json_moments("/postsmoothing/raw/methods/0/mts", rps.mts[0]);
    // The two arrays run in parallel: index 0 is the X-to-Y spline under "xy" and index 1 the
    // Y-to-X spline under "yx".
    const sl::CUBSPL_FIT* fits[] = {&cxy, &cyx};
    const char* keys[] = {"xy", "yx"};
    for (int d = 0; d < 2; d++) {
        const std::string p = std::string("/postsmoothing/fits/") + keys[d];
        const sl::CUBSPL_FIT& c = *fits[d];
        // cmat is stored as consecutive blocks of nparm - 1 coefficients. With nparm = 5, k is 4,
        // v0 is entries 0 to 3 and v3 starts at entry 12.
        const std::size_t k = static_cast<std::size_t>(c.nparm - 1);
        e.json_number(p + "/low", c.low);
        e.json_number(p + "/high", c.high);
        e.json_number(p + "/s", c.s);
        e.json_numbers(p + "/se", c.se, c.ns);
        e.json_numbers(p + "/eeq", c.eeq.data(), c.eeq.size());
        e.json_numbers(p + "/cmat/v0", c.cmat.data(), k);
        e.json_numbers(p + "/cmat/v3", c.cmat.data() + 3 * k, k);
    }
    // The inverse is expected for the Y-to-X fit alone: that spline has to be inverted before it
    // can be averaged with the X-to-Y one on the X scale.
    e.json_numbers("/postsmoothing/fits/yx/inverse", cyx.inverse.data(), cyx.inverse.size());
    e.csv_column("postsmoothed", rps.eraw[0], nx);
    // These two columns are the parts and "postsmoothed" is their average. All three have nx rows,
    // so eeq and inverse must hold at least that many values.
    e.csv_column("postsmoothed_dy", cxy.eeq.data(), nx);
    e.csv_column("postsmoothed_dx_inverse", cyx.inverse.data(), nx);
    // sps is null when the command has no conversion table. As in expect_run, the rounded column
    // depends on the rounding digit.
    if (sps) {
        e.json_numbers("/postsmoothing/scale/methods/0/essu", sps->essu[0], nx);
        e.csv_column("postsmoothed_ss", sps->essu[0], nx);
        if (ips.ss_digit > 0) e.csv_column("postsmoothed_ss_rounded", sps->essr[0], nx);
    }
}

std::span<const double> se_row(const sl::BOOT_RAW_SE& b)
{
    // A view of row 0, the single method that gets postsmoothed; no values are copied, so b must
    // outlive the span.
    return std::span<const double>(b.bse[0], static_cast<std::size_t>(b.bse.cols()));
}

// Over scores 0 to 40 this climbs from 0.05 to 0.45 while se_falling drops from 0.45 to 0.25.
// Since the curves differ, exchanging the two files would change the splines.
double se_rising(int i) { return 0.05 + 0.01 * i; }
double se_falling(int i) { return 0.45 - 0.005 * i; }

}  // namespace

// Postsmoothing needs an equating in both directions. These cases build X to Y, then Y to X, then
// the two splines and their average, printing in that order because the report has it.
TEST(CliEquate, PostsmoothingAndThreadsEqualTheLibrary)
{
    const sl::testing::LibraryCase cases[] = {
        {"rg, bootstrap standard errors of both directions, rounded scale scores",
         std::string(rg_data) +
             "--method equipercentile --postsmooth 0.3 --boot 20 --seed -15 --yct yctmath.dat "
             "--round --range 100..150",
         [](std::FILE* f, Expected& e) {
             sl::USTATS x, y;
             read_rg(&x, &y);
             sl::INALL ixy, iyx, ips;
             sl::RAWEQ_RESULTS rxy, ryx, rps;
             sl::SSEQ_RESULTS sxy, sps;
             sl::BOOT_RAW_SE bxy, byx;
             sl::BOOT_SS_SE bssxy;
             sl::Wrapper_RGEquate('R', 'E', 'N', &x, &y, 0, &ixy, &rxy);
             sl::Print_RGEquate(f, "T", &ixy, &rxy);
             sl::Wrapper_ESS(&ixy, &rxy, 0, 40, 1, "yctmath.dat", 1, 100, 150, &sxy);
             sl::Print_EquatedSS(f, "T", &ixy, &sxy);
             int seed = -15;
             sl::Wrapper_BootLoop(&ixy, 20, &seed, &bxy, &bssxy);
             sl::Print_BootRawSE(f, "T", &ixy, &rxy, &bxy, 0);
             sl::Print_BootSSSE(f, "T", &ixy, &sxy, &bssxy, 0);
             // The forms are exchanged in the arguments, so ryx gives X equivalents at the Y
             // scores.
             sl::Wrapper_RGEquate('R', 'E', 'N', &y, &x, 0, &iyx, &ryx);
             sl::Print_RGEquate(f, "T", &iyx, &ryx);
             // The first bootstrap received seed by pointer, so it is set again: the program
             // starts both directions from the seed on the command line.
             seed = -15;
             sl::Wrapper_BootLoop(&iyx, 20, &seed, &byx, nullptr);
             sl::Print_BootRawSE(f, "T", &iyx, &ryx, &byx, 0);
             sl::CUBSPL_FIT cxy, cyx;
             // The order is forward equating, its errors and fit, then the same for the reverse.
             // 0.5 and 99.5 are the percentile-rank limits used without --prlow and --prhigh, and
             // 0.3 is the --postsmooth value.
             sl::Wrapper_Smooth_CubSpl('R', &ixy, &rxy, se_row(bxy), &cxy, &iyx, &ryx,
                                       se_row(byx), &cyx, 0.5, 99.5, 0.3, 0, &ips, &rps);
             // The last argument corresponds to --postsmooth-detail; 2 is the default, and the
             // next two cases set it to 1 and 0.
             sl::Print_Smooth_CubSpl(f, "T", &ixy, &iyx, &ips, &rps, 2);
             // The averaged equating is converted to scale scores like a raw one, with the same
             // table, rounding and range, but from ips and rps.
             sl::Wrapper_ESS(&ips, &rps, 0, 40, 1, "yctmath.dat", 1, 100, 150, &sps);
             sl::Print_EquatedSS(f, "T", &ips, &sps);
             expect_run(e, 0, ixy, rxy, {"equipercentile"}, &sxy, &bxy, &bssxy);
             expect_postsmoothing(e, iyx, ryx, &byx, cxy, cyx, ips, rps, &sps);
         }},
        {"sg, standard errors from files, other range, X-to-Y table only",
         std::string(sg_data) +
             "--method E --postsmooth 0.1 --se-xy sexy.dat --se-yx seyx.dat --prlow 1 "
             "--prhigh 98 --postsmooth-detail 1",
         [](std::FILE* f, Expected& e) {
             // The files are written inside the callback because it runs in the temporary
             // directory before the program does. They stay there as the program's input and are
             // part of the listing made before the run.
             const auto se_xy = write_se_file("sexy.dat", 40, se_rising);
             const auto se_yx = write_se_file("seyx.dat", 40, se_falling);
             sl::BSTATS xy, yx;
             read_sg(&xy);
             // The reversed record is read from the file with the columns and identifiers
             // exchanged, column 2 being Y, instead of being derived from xy.
             sl::ReadRawGet_BSTATS("vetramathxy.dat", 2, 1, 0, 40, 1, 0, 40, 1, 'Y', 'X', &yx);
             sl::INALL ixy, iyx, ips;
             sl::RAWEQ_RESULTS rxy, ryx, rps;
             sl::Wrapper_SGEquate('S', 'E', 'N', &xy, 0, &ixy, &rxy);
             sl::Print_SGEquate(f, "T", &ixy, &rxy);
             sl::Wrapper_SGEquate('S', 'E', 'N', &yx, 0, &iyx, &ryx);
             sl::Print_SGEquate(f, "T", &iyx, &ryx);
             sl::CUBSPL_FIT cxy, cyx;
             // The vectors returned by write_se_file are used directly, so they must live until
             // this call. 1 and 98 come from --prlow and --prhigh.
             sl::Wrapper_Smooth_CubSpl('S', &ixy, &rxy, std::span<const double>(se_xy), &cxy,
                                       &iyx, &ryx, std::span<const double>(se_yx), &cyx, 1, 98,
                                       0.1, 0, &ips, &rps);
             sl::Print_Smooth_CubSpl(f, "T", &ixy, &iyx, &ips, &rps, 1);
             expect_run(e, 0, ixy, rxy, {"equipercentile"});
             // The null pointer reflects that no --boot was given, so the results file has no
             // bootstrap for the reverse direction.
             expect_postsmoothing(e, iyx, ryx, nullptr, cxy, cyx, ips, rps, nullptr);
         }},
        {"cineg, modified frequency estimation, given weight and reliabilities, densities",
         std::string(cg_data) +
             "--anchor internal --method mfe --w1 0.3 --rv1 0.7 --rv2 0.75 --densities "
             "--postsmooth 0.5 --boot 10 --seed -4 --postsmooth-detail 0",
         [](std::FILE* f, Expected& e) {
             sl::BSTATS xv, yv;
             read_cg(&xv, &yv);
             sl::INALL ixy, iyx, ips;
             sl::RAWEQ_RESULTS rxy, ryx, rps;
             sl::BOOT_RAW_SE bxy, byx;
             sl::Wrapper_CGEquate('C', 'F', 'N', 0.3, 1, 0.7, 0.75, &xv, &yv, 0, &ixy, &rxy);
             sl::Print_CGEquate(f, "T", &ixy, &rxy);
             // --densities applies to both directions, so the densities are printed after the
             // forward equating and again after the reverse one.
             sl::Print_SynthDensities(f, "T", &ixy, &rxy);
             int seed = -4;
             sl::Wrapper_BootLoop(&ixy, 10, &seed, &bxy, nullptr);
             sl::Print_BootRawSE(f, "T", &ixy, &rxy, &bxy, 0);
             // Y to X: population 2 first, its weight 1 - 0.3, the
             // reliabilities exchanged.
             sl::Wrapper_CGEquate('C', 'F', 'N', 0.7, 1, 0.75, 0.7, &yv, &xv, 0, &iyx, &ryx);
             sl::Print_CGEquate(f, "T", &iyx, &ryx);
             sl::Print_SynthDensities(f, "T", &iyx, &ryx);
             // Restarted for the reverse bootstrap, as in the first case; continuing from the
             // state left by the forward run would give other errors.
             seed = -4;
             sl::Wrapper_BootLoop(&iyx, 10, &seed, &byx, nullptr);
             sl::Print_BootRawSE(f, "T", &iyx, &ryx, &byx, 0);
             sl::CUBSPL_FIT cxy, cyx;
             sl::Wrapper_Smooth_CubSpl('C', &ixy, &rxy, se_row(bxy), &cxy, &iyx, &ryx,
                                       se_row(byx), &cyx, 0.5, 99.5, 0.5, 0, &ips, &rps);
             sl::Print_Smooth_CubSpl(f, "T", &ixy, &iyx, &ips, &rps, 0);
             // Method 'F' fills two rows, MFE and BH-MFE, so two names are needed; the
             // postsmoothing expectations look at row 0, the MFE row.
             expect_run(e, 0, ixy, rxy, {"MFE", "BH-MFE"}, nullptr, &bxy);
             expect_postsmoothing(e, iyx, ryx, &byx, cxy, cyx, ips, rps, nullptr);
         }},
        {"sg, bivariate log-linear presmoothing refitted with Y first",
         std::string(sg_data) +
             "--smooth loglinear --degrees 4,3 --cross 1,1 --cross 2,1 --method E "
             "--postsmooth 0.2 --boot 5 --seed -7",
         [](std::FILE* f, Expected& e) {
             sl::BSTATS xy, yx;
             read_sg(&xy);
             const int cpm[] = {1, 1, 2, 1};
             sl::BLL_FIT bxyfit, byxfit;
             // X has degree 4 and Y degree 3. The unequal degrees make a forgotten exchange in the
             // reverse fit visible.
             fit_bivll(f, xy, 0, 4, 3, 2, cpm, &bxyfit);
             sl::INALL ixy, iyx, ips;
             sl::RAWEQ_RESULTS rxy, ryx, rps;
             sl::BOOT_RAW_SE bxy, byx;
             sl::Wrapper_SGLogLin('S', 'E', 'L', &xy, &bxyfit, 0, &ixy, &rxy);
             sl::Print_SGLogLin(f, "T", &ixy, &rxy);
             int seed = -7;
             sl::Wrapper_BootLoop(&ixy, 5, &seed, &bxy, nullptr);
             sl::Print_BootRawSE(f, "T", &ixy, &rxy, &bxy, 0);
             sl::ReadRawGet_BSTATS("vetramathxy.dat", 2, 1, 0, 40, 1, 0, 40, 1, 'Y', 'X', &yx);
             // The powers swap places within a pair. The term with X squared times Y, written 2,1
             // in the forward model, becomes 1,2 once Y is the first variable.
             const int cpm_yx[] = {1, 1, 1, 2};
             // The degrees are exchanged as well, 3 for Y and then 4 for X, to fit the same model
             // to the reversed record.
             fit_bivll(f, yx, 0, 3, 4, 2, cpm_yx, &byxfit);
             sl::Wrapper_SGLogLin('S', 'E', 'L', &yx, &byxfit, 0, &iyx, &ryx);
             sl::Print_SGLogLin(f, "T", &iyx, &ryx);
             seed = -7;
             sl::Wrapper_BootLoop(&iyx, 5, &seed, &byx, nullptr);
             sl::Print_BootRawSE(f, "T", &iyx, &ryx, &byx, 0);
             sl::CUBSPL_FIT cxy, cyx;
             sl::Wrapper_Smooth_CubSpl('S', &ixy, &rxy, se_row(bxy), &cxy, &iyx, &ryx,
                                       se_row(byx), &cyx, 0.5, 99.5, 0.2, 0, &ips, &rps);
             sl::Print_Smooth_CubSpl(f, "T", &ixy, &iyx, &ips, &rps, 2);
             expect_run(e, 0, ixy, rxy, {"equipercentile"}, nullptr, &bxy);
             expect_postsmoothing(e, iyx, ryx, &byx, cxy, cyx, ips, rps, nullptr);
             // The reverse fit is stored under the key "xy" too, although its first variable is Y;
             // the /reverse prefix tells the two apart.
             e.json_numbers("/reverse/fits/xy/Beta", byxfit.Beta.data(), byxfit.Beta.size());
         }},
        {"cineg, chained equipercentile, bootstrap on three threads",
         std::string(cg_data) + "--anchor external --method C --boot 12 --seed -30 --threads 3",
         [](std::FILE* f, Expected& e) {
             sl::BSTATS xv, yv;
             read_cg(&xv, &yv);
             sl::INALL inall;
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_CGEquate('C', 'C', 'N', -1.0, 0, 0.0, 0.0, &xv, &yv, 0, &inall, &r);
             sl::Print_CGEquate(f, "T", &inall, &r);
             int seed = -30;
             sl::BOOT_RAW_SE braw;
             // The same thread count is given to the library as to the program, and the results
             // are compared exactly, so they must not depend on how the threads happen to be
             // scheduled.
             sl::Wrapper_BootLoopThreads(&inall, 12, &seed, &braw, nullptr, 3);
             sl::Print_BootRawSE(f, "T", &inall, &r, &braw, 0);
             expect_run(e, 0, inall, r, {"ChainedE"}, nullptr, &braw);
             e.json_number("/runs/0/bootstrap/threads", 3);
         }},
    };
    sl::testing::expect_cases_same_as_library("equate", cases);
}

TEST(CliEquate, PostsmoothingOfAFormEquatedToItselfIsTheIdentity)
{
    // Equipercentile equating of a distribution to itself is the identity,
    // a straight line, which the smoothing spline and its linear
    // continuations keep: dY(x), the inverse dX^-1(x) and their average
    // are x at every score.
    TempDir dir;
    write_same_freq();
    // The lambda has no captures, so it converts to the plain function pointer that write_se_file
    // takes. One file serves both directions, which keeps the two fits alike.
    write_se_file("se.dat", 20, [](int) { return 0.2; });
    const auto run = run_cli(
        "equate --design rg --x same.dat --y same.dat --format freq --xscale 0..20 --method E "
        "--postsmooth 1 --se-xy se.dat --se-yx se.dat --json r.json --report r.out");
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    const auto doc = nlohmann::json::parse(read_file("r.json"));
    const auto& fits = doc["postsmoothing"]["fits"];
    const auto& average = doc["postsmoothing"]["raw"]["methods"][0]["eraw"];
    // Scores 0 to 20 make 21 entries; stopping on another size keeps the loop below from indexing
    // past the array.
    ASSERT_EQ(average.size(), 21u);
    for (int i = 0; i <= 20; i++) {
        // The spline arithmetic brings rounding, so the identity is checked to 1e-8. Checking both
        // parts besides their average matters, as opposite errors in the two would cancel there.
        EXPECT_NEAR(fits["xy"]["eeq"][i].get<double>(), i, 1e-8) << i;
        EXPECT_NEAR(fits["yx"]["inverse"][i].get<double>(), i, 1e-8) << i;
        EXPECT_NEAR(average[i].get<double>(), i, 1e-8) << i;
    }
}

TEST(CliEquate, AStandardErrorFileWhoseScoreIsNotANumberIsRefused)
{
    // A score that is not a number is not the next score of the scale.
    TempDir dir;
    write_same_freq();
    // The well-formed file is kept for --se-yx, so the one fault in the command is in the file
    // given to --se-xy.
    write_se_file("se.dat", 20, [](int) { return 0.2; });
    std::string text = read_file("se.dat");
    // The text up to the first space is the score 0 of the first line, so "0 0.2..." becomes "nan
    // 0.2...". Comparisons with NaN are false except !=, so a check written as a difference above
    // a limit would let it through.
    text.replace(0, text.find(' '), "nan");
    sl::testing::write_file("bad.dat", text);
    const auto run = run_cli(
        "equate --design rg --x same.dat --y same.dat --format freq --xscale 0..20 --method E "
        "--postsmooth 1 --se-xy bad.dat --se-yx se.dat --report r.out");
    // The test wants an orderly refusal with exit status 1. The message must name the file, the
    // option, the line and the expected score.
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.err.find("in 'bad.dat' (--se-xy), line 1: the score nan is not the next score "
                           "of the scale, 0"),
              std::string::npos)
        << run.err;
}

TEST(CliEquate, RefittedBivariateModelOfYThenXIsTheTransposeOfTheFit)
{
    // The log-linear model of (Y, X) with the degrees and cross products
    // exchanged is the model of (X, Y): its fitted frequencies are the
    // transpose, to the convergence criterion.
    TempDir dir;
    sl::testing::copy_sample_data();
    // Postsmoothing is requested because it is what makes the program fit the reversed model; two
    // replications are enough, as the standard errors are not examined.
    const auto run = run_cli(std::string(sg_data) +
                             "--smooth loglinear --degrees 4,3 --cross 1,1 --cross 2,1 --method E "
                             "--postsmooth 0.2 --boot 2 --json r.json --report r.out");
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    const auto doc = nlohmann::json::parse(read_file("r.json"));
    const auto& xy = doc["fits"]["xy"]["bfd"];
    const auto& yx = doc["reverse"]["fits"]["xy"]["bfd"];
    ASSERT_EQ(xy.size(), 41u);
    ASSERT_EQ(yx.size(), 41u);
    // Indices are exchanged on one side, so cell (x, y) meets cell (y, x). The tolerance grows
    // with the frequency: 1e-4 for an empty cell and 1e-3 for a fitted frequency of 9.
    for (std::size_t i = 0; i < 41; i++)
        for (std::size_t j = 0; j < 41; j++)
            EXPECT_NEAR(yx[j][i].get<double>(), xy[i][j].get<double>(),
                        1e-4 * (1.0 + xy[i][j].get<double>()))
                << i << "," << j;
}

TEST(CliEquate, KernelAndContinuizedLogLinearEqualTheLibrary)
{
    // The kernel wrappers write "Bmatrix.out" into the current directory;
    // the library calls here remove theirs, so that the check that the run
    // leaves no file but its outputs also covers the program's.
    const sl::testing::LibraryCase cases[] = {
        {"rg, kernel",
         std::string(rg_data) + "--smooth loglinear --degrees 6,4 --continuize kernel --method E",
         [](std::FILE* f, Expected& e) {
             sl::USTATS x, y;
             read_rg(&x, &y);
             sl::ULL_FIT ux, uy;
             fit_unill(f, x, y, 6, 4, 1, 1, 0.000001, &ux, &uy);
             sl::INALL inall;
             sl::RAWEQ_RESULTS r;
             // The degree 6 and 4 fits are used as in the plain log-linear case; the wrapper and
             // the print call are what --continuize kernel changes.
             sl::Wrapper_RGKernel('R', 'E', 'L', &x, &y, &ux, &uy, 0, &inall, &r);
             sl::Print_RGKernel(f, "T", &inall, &r);
             std::filesystem::remove("Bmatrix.out");
             // With kernel continuization the column is headed "kernel", although the method on
             // the command line is still E.
             expect_run(e, 0, inall, r, {"kernel"});
             e.json_numbers("/fits/y/density", uy.density.data(), uy.density.size());
         }},
        {"sg, kernel, rounded scale scores",
         std::string(sg_data) +
             "--smooth loglinear --degrees 4 --cross 1,1 --cross 2,1 --continuize kernel "
             "--method equipercentile --yct yctmath.dat --round --range 100..150",
         [](std::FILE* f, Expected& e) {
             sl::BSTATS xy;
             read_sg(&xy);
             const int cpm[] = {1, 1, 2, 1};
             sl::BLL_FIT bll;
             fit_bivll(f, xy, 0, 4, 4, 2, cpm, &bll);
             sl::INALL inall;
             sl::RAWEQ_RESULTS r;
             sl::SSEQ_RESULTS s;
             sl::Wrapper_SGKernel('S', 'E', 'L', &xy, &bll, 0, &inall, &r);
             sl::Print_SGKernel(f, "T", &inall, &r);
             // It has to go before the callback ends, since the directory is listed right
             // afterwards; a file present in that listing would mask one left by the program.
             std::filesystem::remove("Bmatrix.out");
             sl::Wrapper_ESS(&inall, &r, 0, 40, 1, "yctmath.dat", 1, 100, 150, &s);
             sl::Print_EquatedSS(f, "T", &inall, &s);
             expect_run(e, 0, inall, r, {"kernel"}, &s);
         }},
        {"cineg, kernel post-stratification and chained, given weight",
         std::string(cg_data) +
             "--anchor internal --smooth loglinear --degrees 6 --continuize kernel --method all "
             "--w1 0.5",
         [](std::FILE* f, Expected& e) {
             sl::BSTATS xv, yv;
             read_cg(&xv, &yv);
             sl::BLL_FIT bx, by;
             fit_bivll_cg(f, xv, yv, 1, 6, 6, &bx, &by);
             sl::INALL inall;
             sl::RAWEQ_RESULTS r;
             // For this family --method all is the single call 'H', which fills two rows:
             // post-stratification under FE and the chained method under ChainedE. The weight 0.5
             // comes from --w1.
             sl::Wrapper_CGKernel('C', 'H', 'L', 0.5, 1, 0.0, 0.0, &xv, &yv, &bx, &by, 0, &inall,
                                  &r);
             sl::Print_CGKernel(f, "T", &inall, &r);
             std::filesystem::remove("Bmatrix.out");
             expect_run(e, 0, inall, r, {"FE", "ChainedE"});
         }},
        {"rg, continuized log-linear with raw powers",
         std::string(rg_data) +
             "--smooth loglinear --degrees 5 --design-matrix powers --continuize loglinear "
             "--method E",
         [](std::FILE* f, Expected& e) {
             sl::USTATS x, y;
             read_rg(&x, &y);
             sl::ULL_FIT ux, uy;
             // The zero selects raw powers, while the criterion remains relative: changing the
             // design matrix does not change the criterion type.
             fit_unill(f, x, y, 5, 5, 0, 1, 0.000001, &ux, &uy);
             sl::INALL inall;
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_RGContLL('R', 'E', 'L', &x, &y, &ux, &uy, 0, &inall, &r);
             sl::Print_RGContLL(f, "T", &inall, &r);
             // Continuized log-linear results go under the heading "cll", again in place of the
             // method's own name.
             expect_run(e, 0, inall, r, {"cll"});
         }},
        {"sg, continuized log-linear",
         std::string(sg_data) + "--smooth loglinear --degrees 3 --continuize loglinear --method E",
         [](std::FILE* f, Expected& e) {
             sl::BSTATS xy;
             read_sg(&xy);
             // No --cross is given, so the default single product 1,1 is expected for a single
             // group as well.
             const int cpm[] = {1, 1};
             sl::BLL_FIT bll;
             fit_bivll(f, xy, 0, 3, 3, 1, cpm, &bll);
             sl::INALL inall;
             sl::RAWEQ_RESULTS r;
             sl::Wrapper_SGContLL('S', 'E', 'L', &xy, &bll, 0, &inall, &r);
             sl::Print_SGContLL(f, "T", &inall, &r);
             expect_run(e, 0, inall, r, {"cll"});
         }},
        {"cineg, continuized log-linear chained equating, external anchor, scale scores",
         std::string(cg_data) +
             "--anchor external --smooth loglinear --degrees 4,5 --continuize loglinear "
             "--method chained --yct yctmondat.dat",
         [](std::FILE* f, Expected& e) {
             sl::BSTATS xv, yv;
             read_cg(&xv, &yv);
             sl::BLL_FIT bx, by;
             // The anchor flag is 0 for the external anchor, and --degrees 4,5 gives 4 for the
             // total score and 5 for the anchor score in both populations.
             fit_bivll_cg(f, xv, yv, 0, 4, 5, &bx, &by);
             sl::INALL inall;
             sl::RAWEQ_RESULTS r;
             sl::SSEQ_RESULTS s;
             sl::Wrapper_CGContLL('C', 'C', 'L', -1.0, 0, 0.0, 0.0, &xv, &yv, &bx, &by, 0, &inall,
                                  &r);
             sl::Print_CGContLL(f, "T", &inall, &r);
             sl::Wrapper_ESS(&inall, &r, 0, 36, 1, "yctmondat.dat", 0, 0, 0, &s);
             sl::Print_EquatedSS(f, "T", &inall, &s);
             // The chained method keeps its own heading for this design, whereas the two designs
             // above use "cll". Rounding was not requested, so the scale scores add one column.
             expect_run(e, 0, inall, r, {"ChainedE"}, &s);
         }},
    };
    sl::testing::expect_cases_same_as_library("equate", cases);
}

TEST(CliEquate, ContinuizedEquatingOfAFormToItselfIsTheIdentity)
{
    // The same distribution continuized the same way on both sides: every
    // score equates to itself, to the precision of the inverse.
    for (const char* c : {"kernel", "loglinear"}) {
        SCOPED_TRACE(c);
        // Declared inside the loop, so the second continuization starts in a new directory and
        // cannot pick up the r.json of the first.
        TempDir dir;
        write_same_freq();
        const auto run = run_cli(std::string("equate --design rg --x same.dat --y same.dat "
                                             "--format freq --xscale 0..20 --smooth loglinear "
                                             "--degrees 4 --method E --json r.json --report r.out "
                                             "--continuize ") +
                                 c);
        ASSERT_EQ(run.status, 0) << run.err << run.out;
        const auto doc = nlohmann::json::parse(read_file("r.json"));
        const auto& eraw = doc["runs"][0]["raw"]["methods"][0]["eraw"];
        ASSERT_EQ(eraw.size(), 21u);
        // The tolerance is much wider than the 1e-8 of the postsmoothing test, because these
        // equivalents come from inverting a continuous distribution numerically.
        for (int i = 0; i <= 20; i++) EXPECT_NEAR(eraw[i].get<double>(), i, 1e-3) << i;
    }
}
