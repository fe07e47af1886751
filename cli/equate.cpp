// equate: observed-score equating of form X to form Y in the random-groups
// (rg), single-group (sg) or common-item non-equivalent groups (cineg)
// design, without presmoothing or with beta-binomial or log-linear
// presmoothing, by kernel or continuized log-linear equating of log-linear
// fits, optionally postsmoothed by cubic splines, with scale scores and
// bootstrap standard errors.
//
// What a run does is one row of the table of procedures below: the design
// and smoothing it serves, the method codes its wrapper takes, the
// presmoothing step, the wrapper call and the print function. A new family
// of equating is one more row, with its options added in add_equate and
// checked in resolve().
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <scorelink/scorelink.hpp>

#include "command.hpp"
#include "files.hpp"
#include "inputs.hpp"
#include "output.hpp"

namespace scorelink::cli {

namespace {

// ---------------------------------------------------------------------------
// Options as given
// ---------------------------------------------------------------------------

struct EquateOptions {
    // Numbers and choices stay text until resolve() has seen them. An empty string means the
    // option was not given, so resolve() can tell a default from a value typed by the user and can
    // refuse an option that the chosen design or smoothing does not use.
    std::string design, x, y, xy;
    InputOptions input;
    std::string xscale, yscale, vscale;
    std::string method, anchor, w1, rv1, rv2, anchor_items;
    bool densities = false;
    std::string smooth, continuize;
    std::string parameters, reliability;
    std::string degrees, design_matrix, criterion, criterion_type, criterion_on;
    // Each string is one term such as "2,1". An empty vector and the single word none differ: the
    // first stands for the default term 1,1, the second for a model without cross products.
    std::vector<std::string> cross;
    std::string postsmooth, prlow, prhigh, se_xy, se_yx, postsmooth_detail;
    ScaleScoreOptions ss;
    std::string boot, seed, threads;
    bool bias = false;
    OutputOptions out;
};

// ---------------------------------------------------------------------------
// Settings after the checks, and the records of the analysis
// ---------------------------------------------------------------------------

// Where an anchor reliability comes from.
enum class RelSource { none, given, kr21, kr20 };

// Declared ahead because the two types refer to each other: the function pointers of Procedure
// take a Settings, and Settings holds a pointer to a Procedure.
struct Settings;

// The records of one analysis; the settings records of the runs point into it.
struct Analysis {
    // The design decides which of these are filled: x and y for random groups, xy for a single
    // group, xv and yv for CINEG. Since the runs point in here, an Analysis has to be declared
    // before the Run that uses it and must not be copied over or moved while that Run is in use.
    USTATS x, y;
    BSTATS xy, xv, yv;
    BB_FIT bbx, bby;
    ULL_FIT ullx, ully;
    BLL_FIT bllxy, bllxv, bllyv;
    // Both stay 0 when no reliability was asked for, which resolve_cineg permits only for methods
    // without modified frequency estimation.
    double rv1 = 0.0, rv2 = 0.0;
};

using PrintEquating = void (*)(std::FILE*, const char*, const INALL*, const RAWEQ_RESULTS*);

// One way of equating: a design and a smoothing with its wrapper.
struct Procedure {
    // The design letter and the two option values together are the key that resolve() looks up, so
    // two rows with the same three values would leave only the later one reachable.
    char design;             // 'R', 'S', 'C'
    const char* smooth;      // value of --smooth
    const char* continuize;  // value of --continuize
    // Each character is one code. The string is searched with strchr, both for a one-letter
    // --method and for the code behind a method name, and its order shows only in the list of an
    // error message.
    const char* methods;  // method codes the wrapper takes
    // The string becomes Settings::codes as it stands, so its length is the number of wrapper
    // calls: "MLE" makes three runs, "LA" two, and "H" a single run.
    const char* all;      // the wrapper calls of --method all
    // Checked when --boot is read, so a row with false here never reaches the bootstrap call in
    // equate_call.
    bool bootstrap;       // Wrapper_BootLoop can resample it
    // Presmoothing: fits the distributions, writes the fit reports and adds
    // the fits to the results file; null without presmoothing.
    void (*presmooth)(Analysis& a, const Settings& s, std::FILE* report, const char* title,
                      Json& fits);
    // Fills inall and r for one code. The print function, the scale scores and the bootstrap all
    // read inall afterwards, so this call comes first in equate_call.
    void (*equate)(const Analysis& a, const Settings& s, char method, INALL* inall,
                   RAWEQ_RESULTS* r);
    PrintEquating print;
    // Postsmoothing (null: not available): the analysis of Y to X (b) from
    // that of X to Y (a),
    // under the settings of the reversed direction; a fit that is not the
    // same with the forms exchanged is made again (its report and results
    // go to report and fits).
    void (*reverse)(const EquateOptions& o, const Analysis& a, const Settings& rs, Analysis& b,
                    std::FILE* report, const char* title, Json& fits);
};

struct Settings {
    // Points into the constant table of procedures, which lives as long as the program, so a copy
    // of the settings such as the one made by reverse_settings may share it.
    const Procedure* proc = nullptr;
    std::string codes;  // one wrapper call per code, in order
    InputLayout input;
    Scale xs, ys, vs;
    // 1 for an internal anchor, 0 for an external one, and 0 as well in the designs without an
    // anchor.
    int anchor = 0;
    double w1 = -1.0;  // outside [0, 1]: weights proportional to the sample sizes
    // Index 0 is population 1 (form X), index 1 population 2 (form Y). A number given by the user
    // waits in rv_given, while kr21 and kr20 are computed only after the data have been read.
    RelSource rv_source[2] = {RelSource::none, RelSource::none};
    double rv_given[2] = {0.0, 0.0};
    std::vector<FIXED_FIELD> anchor_items;
    int anchor_nitems = 0;
    bool densities = false;
    int nparm = 4;
    double rel_x = 0.0, rel_y = 0.0;
    int cx = 0, cy = 0;
    // The pairs lie flat in one array: the terms 1,1 and 2,1 are stored as 1, 1, 2, 1. The length
    // is therefore always even, and code that adds a term must push both powers.
    std::vector<int> cpm;  // u power, v power of each cross product
    // Flags passed on as integers. The value 1 stands for the defaults scaled, raw and relative,
    // and 0 for powers, design and absolute.
    int ll_scale = 1, raw_crit = 1, rel_crit = 1;
    double crit = 0.000001;
    ScaleScoreSetup ss;
    int nboot = 0;
    // Negative by rule: the default is -1 and resolve() refuses 0 and above. The bootstrap calls
    // get the address of a local copy, so the value here remains the one that was given.
    int seed = -1;
    int bias = 0;
    int threads = 0;  // 0: Wrapper_BootLoop; N: Wrapper_BootLoopThreads on N threads
    // Set only when exactly one code was chosen and the procedure has a reverse function.
    // postsmooth() relies on both without testing them again.
    bool postsmooth = false;
    double ps_s = 0.0;
    double prlow = 0.5, prhigh = 99.5;
    int ps_detail = 2;
    bool se_files = false;  // standard errors from --se-xy and --se-yx, not the bootstrap
    std::string title;
};

// Two entries make one term, so an array of 1, 1, 2, 1 counts as 2.
int ncross(const Settings& s) { return static_cast<int>(s.cpm.size() / 2); }
// An empty vector may return any pointer from data(), so the case without cross products is passed
// as an explicit null together with a count of 0.
const int* cross_powers(const Settings& s) { return s.cpm.empty() ? nullptr : s.cpm.data(); }

// Moments and design-matrix choices of the fit reports.
constexpr int fit_print_B = 0, fit_print_mts = 2, fit_print_freq = 0, fit_print_bfd = 2;

// ---------------------------------------------------------------------------
// Presmoothing steps
// ---------------------------------------------------------------------------

void presmooth_betabin(Analysis& a, const Settings& s, std::FILE* report, const char* title,
                       Json& fits)
{
    // Needs a.x and a.y as read_data left them. The two fits are independent, with their own
    // reliabilities but the same number of parameters, and they stay in a, where equate_rg_betabin
    // and reverse_rg pick them up.
    Wrapper_Smooth_BetaBin(&a.x, s.nparm, s.rel_x, &a.bbx);
    Wrapper_Smooth_BetaBin(&a.y, s.nparm, s.rel_y, &a.bby);
    Print_Smooth_BetaBin(report, title, &a.x, &a.bbx);
    Print_Smooth_BetaBin(report, title, &a.y, &a.bby);
    fits["x"] = json_bb_fit(a.bbx);
    fits["y"] = json_bb_fit(a.bby);
}

void presmooth_unill(Analysis& a, const Settings& s, std::FILE* report, const char* title,
                     Json& fits)
{
    // Each form is fitted alone with its own degree, cx for X and cy for Y, under one common
    // convergence rule. Because neither fit depends on the other form, reverse_rg can exchange
    // them later without fitting again.
    Wrapper_Smooth_UniLL(&a.x, s.cx, s.ll_scale, s.raw_crit, s.rel_crit, s.crit, nullptr, &a.ullx);
    Wrapper_Smooth_UniLL(&a.y, s.cy, s.ll_scale, s.raw_crit, s.rel_crit, s.crit, nullptr, &a.ully);
    Print_Smooth_UniLL(report, title, &a.x, &a.ullx, fit_print_B, fit_print_mts);
    Print_Smooth_UniLL(report, title, &a.y, &a.ully, fit_print_B, fit_print_mts);
    fits["x"] = json_ull_fit(a.ullx);
    fits["y"] = json_ull_fit(a.ully);
}

void fit_bivll(const BSTATS* b, int anchor, const Settings& s, std::FILE* report,
               const char* title, BLL_FIT* fit)
{
    // Shared by the single-group and CINEG steps and by the reversed single-group step. Here cx
    // belongs to the first variable of b (with an anchor, to the part of the form that is not
    // common) and cy to the second, so the caller must pass settings whose order matches that of
    // b.
    Wrapper_Smooth_BivLL(b, anchor, s.cx, s.cy, ncross(s), cross_powers(s), s.ll_scale, s.raw_crit,
                         s.rel_crit, s.crit, nullptr, fit);
    Print_Smooth_BivLL(report, title, b, fit, fit_print_B, fit_print_mts, fit_print_freq,
                       fit_print_bfd);
}

void presmooth_bivll_sg(Analysis& a, const Settings& s, std::FILE* report, const char* title,
                        Json& fits)
{
    // The anchor argument is 0 because X and Y are two separate scores here, neither being part of
    // the other.
    fit_bivll(&a.xy, 0, s, report, title, &a.bllxy);
    fits["xy"] = json_bll_fit(a.bllxy);
}

void presmooth_bivll_cg(Analysis& a, const Settings& s, std::FILE* report, const char* title,
                        Json& fits)
{
    // Both populations are fitted with the same degrees and cross products, which is why
    // resolve_loglinear limits cx by the shorter of the two forms.
    fit_bivll(&a.xv, s.anchor, s, report, title, &a.bllxv);
    fit_bivll(&a.yv, s.anchor, s, report, title, &a.bllyv);
    fits["xv"] = json_bll_fit(a.bllxv);
    fits["yv"] = json_bll_fit(a.bllyv);
}

// ---------------------------------------------------------------------------
// Wrapper calls (actual data: replication 0)
// ---------------------------------------------------------------------------

void equate_rg(const Analysis& a, const Settings&, char m, INALL* inall, RAWEQ_RESULTS* r)
{
    Wrapper_RGEquate('R', m, 'N', &a.x, &a.y, 0, inall, r);
}

void equate_sg(const Analysis& a, const Settings&, char m, INALL* inall, RAWEQ_RESULTS* r)
{
    Wrapper_SGEquate('S', m, 'N', &a.xy, 0, inall, r);
}

void equate_cg(const Analysis& a, const Settings& s, char m, INALL* inall, RAWEQ_RESULTS* r)
{
    // A w1 of -1 passes through unchanged and asks for weights proportional to the sample sizes.
    // The reliabilities may be 0 here, because resolve_cineg has already demanded them for the
    // codes F, G and A, which use them.
    Wrapper_CGEquate('C', m, 'N', s.w1, s.anchor, a.rv1, a.rv2, &a.xv, &a.yv, 0, inall, r);
}

void equate_rg_betabin(const Analysis& a, const Settings&, char m, INALL* inall, RAWEQ_RESULTS* r)
{
    Wrapper_RGBetaBin('R', m, 'B', &a.x, &a.y, &a.bbx, &a.bby, 0, inall, r);
}

// The wrappers of log-linear fits take the same arguments in each design:
// equipercentile (Wrapper_RGLogLin, ...), kernel (Wrapper_RGKernel, ...) and
// continuized log-linear equating (Wrapper_RGContLL, ...).
template <auto wrapper>
void equate_rg_fits(const Analysis& a, const Settings&, char m, INALL* inall, RAWEQ_RESULTS* r)
{
    // The wrapper is a template argument, not a parameter, so each instantiation is a plain
    // function whose address fits the equate pointer of a Procedure. Wrappers for the same design
    // have to keep one argument list to share this template.
    wrapper('R', m, 'L', &a.x, &a.y, &a.ullx, &a.ully, 0, inall, r);
}

template <auto wrapper>
void equate_sg_fits(const Analysis& a, const Settings&, char m, INALL* inall, RAWEQ_RESULTS* r)
{
    // One bivariate fit takes the place of the two univariate ones, since the same persons took
    // both forms.
    wrapper('S', m, 'L', &a.xy, &a.bllxy, 0, inall, r);
}

template <auto wrapper>
void equate_cg_fits(const Analysis& a, const Settings& s, char m, INALL* inall, RAWEQ_RESULTS* r)
{
    // Takes both fits and both populations, population 1 first. reverse_cg exchanges the data, the
    // fits and the reliabilities together so that this order still holds for Y to X.
    wrapper('C', m, 'L', s.w1, s.anchor, a.rv1, a.rv2, &a.xv, &a.yv, &a.bllxv, &a.bllyv, 0, inall,
            r);
}

// The kernel wrappers write their diagnostic file "Bmatrix.out" into the
// current directory: they run in a private directory, so that the file
// replaces none of the user's and is removed with it.
template <void (*equate)(const Analysis&, const Settings&, char, INALL*, RAWEQ_RESULTS*)>
void in_scratch_directory(const Analysis& a, const Settings& s, char m, INALL* inall,
                          RAWEQ_RESULTS* r)
{
    // Declared before the directory change, and so destroyed after it, also when equate throws.
    // The program is then no longer meant to be inside the directory when the scratch file goes.
    // The current directory belongs to the whole process, so a relative path opened during the
    // call would be looked up there.
    const ScratchFile diagnostics("Bmatrix.out");
    WorkingDirectory here(std::filesystem::path(diagnostics.path()).parent_path().string());
    equate(a, s, m, inall, r);
    here.restore();
}

// ---------------------------------------------------------------------------
// The Y-to-X direction of postsmoothing
// ---------------------------------------------------------------------------

// Random groups: the two groups and their fits change places.
void reverse_rg(const EquateOptions&, const Analysis& a, const Settings&, Analysis& b, std::FILE*,
                const char*, Json&)
{
    // The whole records are exchanged, including fits that this smoothing did not make, which are
    // simply copied in their initial state. That lets one function serve the rows without
    // presmoothing, with beta-binomial and with log-linear fits.
    b.x = a.y;
    b.y = a.x;
    b.bbx = a.bby;
    b.bby = a.bbx;
    b.ullx = a.ully;
    b.ully = a.ullx;
}

// Single group: the file read with Y first.
void reverse_sg(const EquateOptions& o, const Analysis&, const Settings& rs, Analysis& b,
                std::FILE*, const char*, Json&)
{
    // The data are read a second time instead of being transposed. The settings rs already have
    // the scales and the two columns exchanged, so rs.xs is the scale of Y and the first column is
    // that of Y. Passing the forward settings here would read the scores under the wrong form.
    read_bstats(o.xy, rs.input, rs.xs, rs.ys, 'Y', 'X', &b.xy);
}

// The same, with the bivariate fit of (Y, X).
void reverse_sg_loglin(const EquateOptions& o, const Analysis& a, const Settings& rs, Analysis& b,
                       std::FILE* report, const char* title, Json& fits)
{
    // The data must be in b.xy before the fit, which works on them.
    reverse_sg(o, a, rs, b, report, title, fits);
    // The degrees and powers in rs are exchanged as well, so Y keeps its own degree although it is
    // now the first variable.
    fit_bivll(&b.xy, 0, rs, report, title, &b.bllxy);
    fits["xy"] = json_bll_fit(b.bllxy);
}

// CINEG: population 2 (Y and the anchor) becomes population 1.
void reverse_cg(const EquateOptions&, const Analysis& a, const Settings&, Analysis& b, std::FILE*,
                const char*, Json&)
{
    // The anchor stays the second variable in both records, so the populations change places as
    // wholes and no file is read again. The reliabilities have to follow their populations, and
    // reverse_settings turns the weight w1 round to match.
    b.xv = a.yv;
    b.yv = a.xv;
    b.bllxv = a.bllyv;
    b.bllyv = a.bllxv;
    b.rv1 = a.rv2;
    b.rv2 = a.rv1;
}

// Kernel and continuized log-linear equating have no version of modified
// frequency estimation (the wrappers give its column zeros), so the CINEG
// rows offer frequency estimation (post-stratification), chained equating
// and both; the bootstrap does not replicate them.
const Procedure procedures[] = {
    {'R', "none", "none", "MLE", "MLE", true, nullptr, equate_rg, Print_RGEquate, reverse_rg},
    {'S', "none", "none", "MLE", "MLE", true, nullptr, equate_sg, Print_SGEquate, reverse_sg},
    {'C', "none", "none", "MLEFGCHA", "LA", true, nullptr, equate_cg, Print_CGEquate, reverse_cg},
    {'R', "betabin", "none", "E", "E", true, presmooth_betabin, equate_rg_betabin,
     Print_RGBetaBin, reverse_rg},
    {'R', "loglinear", "none", "E", "E", true, presmooth_unill,
     equate_rg_fits<Wrapper_RGLogLin>, Print_RGLogLin, reverse_rg},
    {'S', "loglinear", "none", "E", "E", true, presmooth_bivll_sg,
     equate_sg_fits<Wrapper_SGLogLin>, Print_SGLogLin, reverse_sg_loglin},
    {'C', "loglinear", "none", "EFGCHA", "A", true, presmooth_bivll_cg,
     equate_cg_fits<Wrapper_CGLogLin>, Print_CGLogLin, reverse_cg},
    {'R', "loglinear", "kernel", "E", "E", false, presmooth_unill,
     in_scratch_directory<equate_rg_fits<Wrapper_RGKernel>>, Print_RGKernel, nullptr},
    {'S', "loglinear", "kernel", "E", "E", false, presmooth_bivll_sg,
     in_scratch_directory<equate_sg_fits<Wrapper_SGKernel>>, Print_SGKernel, nullptr},
    {'C', "loglinear", "kernel", "ECH", "H", false, presmooth_bivll_cg,
     in_scratch_directory<equate_cg_fits<Wrapper_CGKernel>>, Print_CGKernel, nullptr},
    {'R', "loglinear", "loglinear", "E", "E", false, presmooth_unill,
     equate_rg_fits<Wrapper_RGContLL>, Print_RGContLL, nullptr},
    {'S', "loglinear", "loglinear", "E", "E", false, presmooth_bivll_sg,
     equate_sg_fits<Wrapper_SGContLL>, Print_SGContLL, nullptr},
    {'C', "loglinear", "loglinear", "ECH", "H", false, presmooth_bivll_cg,
     equate_cg_fits<Wrapper_CGContLL>, Print_CGContLL, nullptr},
};

// parse_choice accepts just the words in these two lists, so a new smoothing or continuization in
// the table of procedures needs its word here too, or the option value is refused before the
// lookup.
const char* const smoothings[] = {"none", "betabin", "loglinear"};
const char* const continuizations[] = {"none", "kernel", "loglinear"};

bool continuized(const Procedure& p) { return std::strcmp(p.continuize, "none") != 0; }

// ---------------------------------------------------------------------------
// Method names
// ---------------------------------------------------------------------------

// A readable method name and the wrapper code it stands for in the
// random-groups and single-group designs (rs) and in the CINEG design (c);
// null where it does not apply. The linear CINEG call computes Tucker,
// Levine observed-score, Levine true-score and chained linear together, so
// each of those names selects it.
struct MethodName {
    // The codes are strings only so that null can mean not applicable. They hold one character,
    // and method_code tests no more than the first.
    const char* name;
    const char* rs;
    const char* c;
};

const MethodName method_names[] = {
    {"mean", "M", "M"},
    {"linear", "L", "L"},
    {"equipercentile", "E", "A"},
    {"tucker", nullptr, "L"},
    {"levine-observed", nullptr, "L"},
    {"levine-true", nullptr, "L"},
    {"chained-linear", nullptr, "L"},
    {"fe", nullptr, "E"},
    {"frequency-estimation", nullptr, "E"},
    {"mfe", nullptr, "F"},
    {"modified-frequency-estimation", nullptr, "F"},
    {"fe-mfe", nullptr, "G"},
    {"chained-equipercentile", nullptr, "C"},
    {"chained", nullptr, "C"},
    {"fe-chained", nullptr, "H"},
};

// The name of a code in the CSV header of the random-groups and
// single-group designs, whose one method label is "y-equiv".
const char* rs_method_name(const Procedure& p, char code)
{
    // Kernel is tested first because continuized() is true for it as well. What remains for the
    // second test is the continuized log-linear case, named cll.
    if (std::strcmp(p.continuize, "kernel") == 0) return "kernel";
    if (continuized(p)) return "cll";
    return code == 'M' ? "mean" : code == 'L' ? "linear" : "equipercentile";
}

// Every letter other than R and S comes out as cineg, so a fourth design would need its own case
// here.
const char* design_name(char d) { return d == 'R' ? "rg" : d == 'S' ? "sg" : "cineg"; }

// The code m stands for in the design of p, or null when p's wrapper does
// not take it.
const char* method_code(const MethodName& m, const Procedure& p)
{
    // Two conditions have to hold: the name exists in this design, and the wrapper takes its code.
    // With log-linear presmoothing in random groups, for example, "mean" has the code M, but the
    // methods are "E", so the result is null.
    const char* c = p.design == 'C' ? m.c : m.rs;
    return c && std::strchr(p.methods, c[0]) ? c : nullptr;
}

std::string resolve_method(const std::string& text, const Procedure& p)
{
    // Takes the word all, then a single code letter, then a name. In the CINEG design
    // "equipercentile" gives A without smoothing, but with kernel continuization the methods are
    // "ECH" and the same word is refused. A text of several letters such as "EF" is no method.
    if (text.empty()) usage_error("--method", "give the equating method");
    if (text == "all") return p.all;
    std::string codes;
    if (text.size() == 1 && std::strchr(p.methods, text[0])) codes = text;
    for (const MethodName& m : method_names)
        if (text == m.name && method_code(m, p)) codes = method_code(m, p);
    if (!codes.empty()) return codes;

    // The lists are built with the same test that accepts a name, so the message offers just what
    // this procedure takes. For a single group with log-linear presmoothing it reads
    // "equipercentile, all, or a code E".
    std::string names;
    for (const MethodName& m : method_names)
        if (method_code(m, p)) names += std::string(m.name) + ", ";
    std::string letters;
    for (const char* c = p.methods; *c; c++) letters += std::string(letters.empty() ? "" : " ") + *c;
    const std::string with = continuized(p) ? std::string(" with --continuize ") + p.continuize
                                            : std::string(" with --smooth ") + p.smooth;
    // No return follows, so the function depends on usage_error not coming back to its caller.
    usage_error("--method", "'" + text + "' is not a method of --design " + design_name(p.design) +
                                with + "; choose " + names + "all, or a code " + letters);
}

// ---------------------------------------------------------------------------
// Checks of the options
// ---------------------------------------------------------------------------

RelSource resolve_reliability(const char* option, const std::string& text, double* value)
{
    // Writes to value only when the text is a number. For kr21 and kr20 the result merely records
    // the choice, and anchor_reliabilities does the estimate.
    if (text.empty()) return RelSource::none;
    if (text == "kr21") return RelSource::kr21;
    if (text == "kr20") return RelSource::kr20;
    *value = parse_real_in(option, text, 0.0, 1.0);
    // The range given to parse_real_in includes 0, so that value needs a refusal of its own.
    if (*value == 0.0)
        usage_error(option, "a reliability of 0 leaves no modified frequency estimation; give a "
                            "value above 0");
    return RelSource::given;
}

void resolve_cineg(const EquateOptions& o, Settings& s)
{
    if (o.anchor.empty()) usage_error("--anchor", "--design cineg needs internal or external");
    // The word is turned into the 1 or 0 that the wrappers and the bivariate fits take.
    s.anchor = parse_choice("--anchor", o.anchor, {"internal", "external"}) == "internal" ? 1 : 0;
    if (o.vscale.empty()) usage_error("--vscale", "--design cineg needs the scale of the anchor");
    s.vs = parse_scale("--vscale", o.vscale);
    // The score on an internal anchor is part of the total score. An anchor 0..12 has 13 points
    // and fits into a form 0..40 with 41, whereas the reverse would leave no room for a non-common
    // part.
    if (s.anchor && (s.vs.ncat() > s.xs.ncat() || s.vs.ncat() > s.ys.ncat()))
        usage_error("--vscale", "an internal anchor has no more score points than the forms");
    if (!o.w1.empty()) s.w1 = parse_real_in("--w1", o.w1, 0.0, 1.0);

    s.rv_source[0] = resolve_reliability("--rv1", o.rv1, &s.rv_given[0]);
    s.rv_source[1] = resolve_reliability("--rv2", o.rv2, &s.rv_given[1]);
    // Needs s.codes, so the method has to be resolved before this function runs. The word all
    // without smoothing gives "LA" and therefore also demands both reliabilities, because A
    // includes modified frequency estimation.
    const bool mfe = s.codes.find_first_of("FGA") != std::string::npos;
    const char* rv_options[] = {"--rv1", "--rv2"};
    for (int p = 0; p < 2; p++)
        if (mfe && s.rv_source[p] == RelSource::none)
            usage_error(rv_options[p],
                        "modified frequency estimation needs the anchor reliability of population " +
                            std::to_string(p + 1) + ": a number in (0, 1], kr21 or kr20");
    const bool kr20 = s.rv_source[0] == RelSource::kr20 || s.rv_source[1] == RelSource::kr20;
    const bool kr21 = s.rv_source[0] == RelSource::kr21 || s.rv_source[1] == RelSource::kr21;
    // kr20 uses the positions themselves to find the responses, while kr21 uses only how many
    // there are. One list serves both populations, so the anchor items must stand at the same
    // positions in the two files.
    if (!o.anchor_items.empty()) {
        if (!kr20 && !kr21)
            usage_error("--anchor-items", "used only with --rv1 or --rv2 kr20 or kr21");
        s.anchor_items = parse_fields("--anchor-items", o.anchor_items);
        s.anchor_nitems = static_cast<int>(s.anchor_items.size());
    } else if (kr20) {
        usage_error("--anchor-items", "kr20 needs the positions of the anchor items in the --x "
                                      "and --y files");
    } else if (kr21) {
        if (!s.vs.number_correct())
            usage_error("--anchor-items", "kr21 needs the number of anchor items: give "
                                          "--anchor-items or a --vscale 0..K");
        // Without a list the number of items is the highest score of a number-correct anchor:
        // --vscale 0..12 has 13 score points and so 12 items.
        s.anchor_nitems = s.vs.ncat() - 1;
    }
    // Both coefficients contain the factor K/(K-1), which has a zero denominator for a single
    // item.
    if ((kr20 || kr21) && s.anchor_nitems < 2)
        usage_error("--anchor-items", "KR-20 and KR-21 need at least 2 anchor items");

    // This needs its own test, because a continuized procedure can have the code E, which the next
    // check would let through.
    if (o.densities && continuized(*s.proc))
        usage_error("--densities", "synthetic densities belong to equipercentile equating, not "
                                   "to continuized distributions");
    if (o.densities && s.codes.find_first_of("EFGA") == std::string::npos)
        usage_error("--densities", "synthetic densities belong to the methods E, F, G and A");
    s.densities = o.densities;
}

void resolve_betabin(const EquateOptions& o, Settings& s)
{
    // Without the option the value stays at the default of 4.
    if (!o.parameters.empty())
        s.nparm = parse_choice("--parameters", o.parameters, {"2", "4"}) == "2" ? 2 : 4;
    if (!o.reliability.empty()) {
        if (s.nparm == 2) usage_error("--reliability", "used only with --parameters 4");
        // One number serves both forms: "0.9" has no comma, substr then takes the whole text, and
        // Y copies X. "0.9,0.85" gives 0.9 for X and 0.85 for Y.
        const std::size_t comma = o.reliability.find(',');
        s.rel_x = parse_real_in("--reliability", o.reliability.substr(0, comma), 0.0, 1.0);
        s.rel_y = comma == std::string::npos
                      ? s.rel_x
                      : parse_real_in("--reliability", o.reliability.substr(comma + 1), 0.0, 1.0);
    }
    // X is checked first. Since the scale of Y is a copy of that of X when --yscale is absent, an
    // unsuitable --xscale is reported under the option the user really gave.
    const std::pair<const char*, const Scale*> scales[] = {{"--xscale", &s.xs}, {"--yscale", &s.ys}};
    for (const auto& [option, scale] : scales)
        if (!scale->number_correct() || scale->ncat() < 2)
            usage_error(option, "beta-binomial presmoothing needs a number-correct scale 0..K "
                                "(K at least 1, increment 1)");
}

void resolve_loglinear(const EquateOptions& o, Settings& s)
{
    const char design = s.proc->design;
    if (o.degrees.empty()) usage_error("--degrees", "log-linear presmoothing needs the degrees");
    const std::vector<int> deg = parse_int_list("--degrees", o.degrees);
    if (deg.size() > 2) usage_error("--degrees", "give one or two degrees");
    // "6,4" gives 6 and 4, and a single "6" gives 6 for both variables.
    s.cx = deg[0];
    s.cy = deg.size() == 2 ? deg[1] : deg[0];

    // Highest degree each modelled variable allows: its score points - 1.
    int top_x = s.xs.ncat() - 1, top_y = s.ys.ncat() - 1;
    if (design == 'C') {
        const int nv = s.vs.ncat();
        // With an internal anchor the first modelled variable is the total minus the anchor. A
        // form 0..40 has 41 points and an anchor 0..12 has 13, which leaves 41 - 13 + 1 = 29
        // points, the scores 0..28. An external anchor leaves the form its 41 points.
        const int nux = s.anchor ? s.xs.ncat() - nv + 1 : s.xs.ncat();
        const int nuy = s.anchor ? s.ys.ncat() - nv + 1 : s.ys.ncat();
        // One cx is used in both populations, so the shorter non-common part sets the limit. With
        // 29 points in one and 27 in the other the highest degree is 26.
        top_x = std::min(nux, nuy) - 1;
        top_y = nv - 1;
        // The subtraction of score points above counts correctly only when form and anchor advance
        // by the same step.
        if (s.anchor && (s.xs.inc != s.vs.inc || s.ys.inc != s.vs.inc))
            usage_error("--vscale", "with an internal anchor the forms and the anchor share the "
                                    "score increment");
    }
    const char* what = design == 'C' ? "the non-common part and the anchor" : "X and Y";
    if (s.cx < 1 || s.cy < 1 || s.cx > top_x || s.cy > top_y)
        usage_error("--degrees", "the degrees of " + std::string(what) + " lie within 1.." +
                                     std::to_string(top_x) + " and 1.." + std::to_string(top_y));

    if (design == 'R') {
        if (!o.cross.empty()) usage_error("--cross", "cross products belong to two variables");
    } else if (o.cross.empty()) {
        // Without --cross the model has the single term 1,1, so the association of the two
        // variables is modelled unless the user writes none.
        s.cpm = {1, 1};
    } else if (!(o.cross.size() == 1 && o.cross[0] == "none")) {
        // Reached for all lists except the lone word none, which leaves cpm empty. The powers are
        // bounded by the degrees, so cx and cy must already be set and checked at this point.
        for (const std::string& term : o.cross) {
            const std::vector<int> uv = parse_int_list("--cross", term);
            if (uv.size() != 2) usage_error("--cross", "give a term as two powers U,V, not '" + term + "'");
            if (uv[0] < 1 || uv[0] > s.cx || uv[1] < 1 || uv[1] > s.cy)
                usage_error("--cross", "the powers of '" + term + "' lie within 1.." +
                                           std::to_string(s.cx) + " and 1.." + std::to_string(s.cy) +
                                           " (the degrees)");
            // Terms are compared as ordered pairs, so 1,2 and 2,1 are different. The same pair
            // twice would put one column into the design matrix two times, and the separate
            // coefficients could not be determined.
            for (std::size_t t = 0; t < s.cpm.size(); t += 2)
                if (s.cpm[t] == uv[0] && s.cpm[t + 1] == uv[1])
                    usage_error("--cross", "the term '" + term + "' is given twice");
            s.cpm.push_back(uv[0]);
            s.cpm.push_back(uv[1]);
        }
    }
    // The comparison yields true or false, stored as 1 or 0. An absent option leaves the default
    // of 1, as with the two criterion flags below.
    if (!o.design_matrix.empty())
        s.ll_scale = parse_choice("--design-matrix", o.design_matrix, {"scaled", "powers"}) == "scaled";
    if (!o.criterion.empty()) {
        s.crit = parse_real("--criterion", o.criterion);
        if (s.crit <= 0.0) usage_error("--criterion", "must be positive");
    }
    if (!o.criterion_type.empty())
        s.rel_crit =
            parse_choice("--criterion-type", o.criterion_type, {"relative", "absolute"}) == "relative";
    if (!o.criterion_on.empty())
        s.raw_crit = parse_choice("--criterion-on", o.criterion_on, {"raw", "design"}) == "raw";
}

// More threads than this gain nothing on any machine the program runs on.
constexpr int max_threads = 256;

void resolve_postsmoothing(const EquateOptions& o, Settings& s, std::vector<std::string>& inputs)
{
    // Runs after the bootstrap options, since it reads s.nboot. Without --postsmooth the dependent
    // options are refused, so that none of them is silently ignored.
    if (o.postsmooth.empty()) {
        const char* why = "used only with --postsmooth";
        not_with(o.prlow, "--prlow", why);
        not_with(o.prhigh, "--prhigh", why);
        not_with(o.se_xy, "--se-xy", why);
        not_with(o.se_yx, "--se-yx", why);
        not_with(o.postsmooth_detail, "--postsmooth-detail", why);
        return;
    }
    // A null reverse marks the kernel and continuized log-linear rows, for which there is no
    // Y-to-X analysis to smooth.
    if (!s.proc->reverse)
        usage_error("--postsmooth", "smooths equipercentile equivalents, not those of continuized "
                                    "distributions");
    s.postsmooth = true;
    s.ps_s = parse_real("--postsmooth", o.postsmooth);
    if (s.ps_s < 0.0) usage_error("--postsmooth", "the smoothing parameter must not be negative");
    const bool cineg = s.proc->design == 'C';
    // Exactly one code is needed, because postsmooth() works on one run and on codes[0]. The word
    // all gives "MLE" without smoothing in random groups and fails here, but gives "E" with
    // log-linear presmoothing and passes. G, H and A fail although they are one letter, since they
    // combine several equipercentile methods.
    if (s.codes.size() != 1 || !std::strchr(cineg ? "EFC" : "E", s.codes[0]))
        usage_error("--method", cineg ? "postsmoothing needs one of the methods fe, mfe and "
                                        "chained-equipercentile (E, F, C)"
                                      : "postsmoothing needs the method equipercentile (E)");
    // Only the lowest score and the step must agree; the highest may differ, so 0..40 and 0..38 go
    // together.
    if (s.xs.min != s.ys.min || s.xs.inc != s.ys.inc)
        usage_error("--yscale", "postsmoothing needs forms whose scales share the lowest score "
                                "and the increment");
    if (!o.prlow.empty()) s.prlow = parse_real_in("--prlow", o.prlow, 0.0, 100.0);
    if (!o.prhigh.empty()) s.prhigh = parse_real_in("--prhigh", o.prhigh, 0.0, 100.0);
    // Compares the values after the defaults have been applied, so --prlow 99.6 alone fails
    // against the default upper rank of 99.5.
    if (s.prhigh <= s.prlow) usage_error("--prhigh", "must lie above --prlow");
    if (!o.postsmooth_detail.empty())
        s.ps_detail = parse_int_in("--postsmooth-detail", o.postsmooth_detail, 0, 2);

    // The standard errors have exactly one source. The files come as a pair and exclude the
    // bootstrap; without files a bootstrap is required. postsmooth() then chooses by se_files
    // alone.
    if (!o.se_xy.empty() || !o.se_yx.empty()) {
        if (o.se_xy.empty()) usage_error("--se-xy", "--se-yx needs the standard errors of X to Y");
        if (o.se_yx.empty()) usage_error("--se-yx", "--se-xy needs the standard errors of Y to X");
        if (s.nboot > 0)
            usage_error("--se-xy", "the standard errors come from --boot or from --se-xy and "
                                   "--se-yx, not both");
        add_input("--se-xy", o.se_xy, inputs);
        add_input("--se-yx", o.se_yx, inputs);
        s.se_files = true;
    } else if (s.nboot == 0) {
        usage_error("--postsmooth", "needs standard errors of both directions: give --boot N or "
                                    "--se-xy and --se-yx");
    }
}

Settings resolve(const EquateOptions& o, std::vector<std::string>& inputs)
{
    // The order matters. The procedure is found first because it fixes the valid methods, then
    // scales and codes are set, which the checks of the anchor and of the presmoothing read. The
    // files met on the way are collected in inputs for the Outputs object of run_equate.
    Settings s;
    if (o.design.empty()) usage_error("--design", "give the design: rg, sg or cineg");
    const std::string design = parse_choice("--design", o.design, {"rg", "sg", "cineg"});
    const char d = design == "rg" ? 'R' : design == "sg" ? 'S' : 'C';
    const std::string smooth =
        o.smooth.empty() ? "none"
                         : parse_choice("--smooth", o.smooth,
                                        std::vector<std::string>(std::begin(smoothings),
                                                                 std::end(smoothings)));
    const std::string continuize =
        o.continuize.empty()
            ? "none"
            : parse_choice("--continuize", o.continuize,
                           std::vector<std::string>(std::begin(continuizations),
                                                    std::end(continuizations)));
    // Once this has passed, the lookup can fail only for betabin with sg or cineg, since the other
    // combinations of smoothing and continuization have a row in every design.
    if (continuize != "none" && smooth != "loglinear")
        usage_error("--continuize", "continuizes log-linear fits: give --smooth loglinear");
    for (const Procedure& p : procedures)
        if (p.design == d && smooth == p.smooth && continuize == p.continuize) s.proc = &p;
    // For betabin just one row matches, so the message ends in "--design rg".
    if (!s.proc) {
        std::string designs;
        for (const Procedure& p : procedures)
            if (smooth == p.smooth) designs += std::string(designs.empty() ? "" : " and ") + design_name(p.design);
        usage_error("--smooth", smooth + " presmoothing is available with --design " + designs);
    }

    // Data files and scales.
    if (d == 'S') {
        if (o.xy.empty()) usage_error("--xy", "--design sg needs the file of X and Y");
        not_with(o.x, "--x", "--design sg reads both forms from --xy");
        not_with(o.y, "--y", "--design sg reads both forms from --xy");
        add_input("--xy", o.xy, inputs);
    } else {
        if (o.x.empty()) usage_error("--x", "give the data file of form X");
        if (o.y.empty()) usage_error("--y", "give the data file of form Y");
        not_with(o.xy, "--xy", "only --design sg reads --xy");
        add_input("--x", o.x, inputs);
        add_input("--y", o.y, inputs);
    }
    // Random groups need one variable per file. The other designs need two: both forms, or a form
    // and its anchor.
    s.input = resolve_input(o.input, d == 'R' ? 1 : 2, d == 'R');
    if (o.xscale.empty()) usage_error("--xscale", "give the score scale of form X");
    s.xs = parse_scale("--xscale", o.xscale);
    // Without --yscale both forms have the same scale. The copy is made after --xscale has been
    // parsed.
    s.ys = o.yscale.empty() ? s.xs : parse_scale("--yscale", o.yscale);

    s.codes = resolve_method(o.method, *s.proc);

    if (d == 'C') {
        resolve_cineg(o, s);
    } else {
        const char* why = "used only with --design cineg";
        not_with(o.vscale, "--vscale", why);
        not_with(o.anchor, "--anchor", why);
        not_with(o.w1, "--w1", why);
        not_with(o.rv1, "--rv1", why);
        not_with(o.rv2, "--rv2", why);
        not_with(o.anchor_items, "--anchor-items", why);
        if (o.densities) usage_error("--densities", why);
    }

    if (smooth == "betabin") {
        resolve_betabin(o, s);
    } else {
        not_with(o.parameters, "--parameters", "used only with --smooth betabin");
        not_with(o.reliability, "--reliability", "used only with --smooth betabin");
    }
    if (smooth == "loglinear") {
        resolve_loglinear(o, s);
    } else {
        const char* why = "used only with --smooth loglinear";
        not_with(o.degrees, "--degrees", why);
        if (!o.cross.empty()) usage_error("--cross", why);
        not_with(o.design_matrix, "--design-matrix", why);
        not_with(o.criterion, "--criterion", why);
        not_with(o.criterion_type, "--criterion-type", why);
        not_with(o.criterion_on, "--criterion-on", why);
    }

    // Scale scores.
    s.ss = resolve_scale_scores(o.ss, inputs);

    // Bootstrap.
    if (!o.boot.empty()) {
        if (!s.proc->bootstrap)
            usage_error("--boot", continuized(*s.proc)
                                      ? "the bootstrap does not replicate continuized equating"
                                      : "no bootstrap is available for this design and smoothing");
        // A standard error measures the spread between replications, so a single one would not be
        // enough.
        s.nboot = parse_int_in("--boot", o.boot, 2, INT_MAX);
        if (!o.seed.empty()) {
            s.seed = parse_int("--seed", o.seed);
            if (s.seed >= 0)
                usage_error("--seed", "give a negative whole number (it starts the generator)");
        }
        s.bias = o.bias ? 1 : 0;
        // Left at 0 when --threads is absent, which selects Wrapper_BootLoop. A value of 1 is not
        // the same path: it calls Wrapper_BootLoopThreads with one thread.
        if (!o.threads.empty()) s.threads = parse_int_in("--threads", o.threads, 1, max_threads);
    } else {
        not_with(o.seed, "--seed", "used only with --boot");
        not_with(o.threads, "--threads", "used only with --boot");
        if (o.bias) usage_error("--bias", "used only with --boot");
    }
    resolve_postsmoothing(o, s, inputs);

    s.title = title_or(o.out, d == 'S' ? "scorelink equate: " + o.xy
                                       : "scorelink equate: " + o.x + " to " + o.y);
    return s;
}

// ---------------------------------------------------------------------------
// The run
// ---------------------------------------------------------------------------

void read_data(const EquateOptions& o, const Settings& s, Analysis& a, Json& doc)
{
    Json inputs;
    // Fills only the records that the design uses. It has to run before anchor_reliabilities and
    // the presmoothing step, which read them. The default branch is CINEG, the one letter left
    // after R and S.
    switch (s.proc->design) {
    case 'R':
        read_ustats(o.x, s.input, s.xs, 'X', &a.x);
        read_ustats(o.y, s.input, s.ys, 'Y', &a.y);
        inputs["x"] = json_ustats(a.x);
        inputs["y"] = json_ustats(a.y);
        break;
    case 'S':
        read_bstats(o.xy, s.input, s.xs, s.ys, 'X', 'Y', &a.xy);
        inputs["xy"] = json_bstats(a.xy);
        break;
    default:
        read_bstats(o.x, s.input, s.xs, s.vs, 'X', 'V', &a.xv);
        read_bstats(o.y, s.input, s.ys, s.vs, 'Y', 'V', &a.yv);
        inputs["xv"] = json_bstats(a.xv);
        inputs["yv"] = json_bstats(a.yv);
        break;
    }
    doc["inputs"] = inputs;
}

// The anchor reliabilities of the CINEG design: given, or estimated from the
// data of each population.
void anchor_reliabilities(const EquateOptions& o, const Settings& s, Analysis& a, Json& doc)
{
    const BSTATS* pops[] = {&a.xv, &a.yv};
    const std::string* files[] = {&o.x, &o.y};
    double* out[] = {&a.rv1, &a.rv2};
    // Indexed by the numeric value of RelSource, so the words must stay in the order of its
    // enumerators.
    const char* names[] = {"none", "given", "kr21", "kr20"};
    Json rel;
    for (int p = 0; p < 2; p++) {
        double v = 0.0;
        switch (s.rv_source[p]) {
        case RelSource::none: break;
        case RelSource::given: v = s.rv_given[p]; break;
        case RelSource::kr21:
            // Moments 0 and 1 of the second variable, the anchor, are its mean and standard
            // deviation.
            v = reliability_kr21(s.anchor_nitems, pops[p]->mts2[0], pops[p]->mts2[1]);
            break;
        case RelSource::kr20:
            // Goes back to the data file, because KR-20 needs the response to each anchor item and
            // not just the anchor score.
            v = reliability_kr20(files[p]->c_str(), s.anchor_nitems, s.anchor_items.data());
            break;
        }
        // Numbers given by the user were checked in resolve_reliability; an estimate is known only
        // now.
        if (s.rv_source[p] == RelSource::kr21 || s.rv_source[p] == RelSource::kr20) {
            // Written as a negation so that a result that is not a number fails as well. Estimates
            // can really fall outside: KR-21 with 10 items, mean 5 and variance 2 is 10/9 * (1 -
            // 25/20), about -0.28.
            if (!(v > 0.0 && v <= 1.0)) {
                char buf[256];
                std::snprintf(buf, sizeof buf,
                              "the %s estimate of the anchor reliability in population %d is %g, "
                              "outside (0, 1]; give --rv%d as a number",
                              names[static_cast<int>(s.rv_source[p])], p + 1, v, p + 1);
                throw AnalysisError(buf);
            }
        }
        *out[p] = v;
        rel["rv" + std::to_string(p + 1)] = {{"value", v},
                                             {"source", names[static_cast<int>(s.rv_source[p])]}};
    }
    doc["anchor_reliability"] = rel;
}

// The records of one wrapper call and of what follows it.
struct Run {
    // Filled step by step by equate_call. The scale-score records are set only when scale scores
    // are wanted and the bootstrap records only with --boot, so readers test the same conditions
    // before they touch them.
    INALL inall;
    RAWEQ_RESULTS r;
    SSEQ_RESULTS ss;
    BOOT_RAW_SE braw;
    BOOT_SS_SE bss;
};

// One wrapper call on the analysis a and its report, the synthetic
// densities, the scale scores (when scale_scores) and the bootstrap
// standard errors, which draw from *seed.
void equate_call(const Analysis& a, const Settings& s, char code, bool scale_scores,
                 std::FILE* report, const char* title, int* seed, Run& run)
{
    s.proc->equate(a, s, code, &run.inall, &run.r);
    s.proc->print(report, title, &run.inall, &run.r);
    // Tested per code: in a run of "LA" the linear call is passed over and only A gets the extra
    // report.
    if (s.densities && std::strchr("EFGA", code))
        Print_SynthDensities(report, title, &run.inall, &run.r);
    // Equated scores lie on the scale of Y, so the range of form Y is passed and not that of X.
    if (scale_scores)
        equated_scale_scores(s.ss, s.ys.min, s.ys.max, s.ys.inc, &run.inall, &run.r, report, title,
                             &run.ss);
    if (s.nboot > 0) {
        // Null tells the bootstrap that there are no scale scores to replicate, because run.ss was
        // not filled in that case.
        BOOT_SS_SE* bss = scale_scores ? &run.bss : nullptr;
        if (s.threads > 0)
            Wrapper_BootLoopThreads(&run.inall, s.nboot, seed, &run.braw, bss, s.threads);
        else
            Wrapper_BootLoop(&run.inall, s.nboot, seed, &run.braw, bss);
        Print_BootRawSE(report, title, &run.inall, &run.r, &run.braw, s.bias);
        if (scale_scores) Print_BootSSSE(report, title, &run.inall, &run.ss, &run.bss, s.bias);
    }
}

Json json_run(const Settings& s, const Run& run, bool scale_scores)
{
    Json j;
    j["settings"] = json_inall(run.inall);
    j["raw"] = json_raweq(run.inall, run.r);
    if (scale_scores) j["scale"] = json_sseq(run.inall, run.ss);
    if (s.nboot > 0) {
        Json boot;
        // The seed from the settings is reported, not the variable handed to the bootstrap, so
        // that the number in the file can be used to repeat the run.
        boot["seed"] = s.seed;
        // The settings value 0 means that the calling thread works alone, which is reported as 1.
        boot["threads"] = s.threads > 0 ? s.threads : 1;
        boot["raw"] = json_boot_raw(run.inall, run.braw);
        if (scale_scores) boot["scale"] = json_boot_ss(run.inall, run.bss);
        j["bootstrap"] = boot;
    }
    return j;
}

// Adds the columns of one wrapper call to the CSV table.
void add_columns(const Settings& s, char code, const Run& run, ScoreTable& table)
{
    const bool boot = s.nboot > 0;
    // A CINEG call can return several methods, whose labels come from the records; the other
    // designs take their label from the code. For the code E with bootstrap and rounded scale
    // scores the columns are equipercentile, equipercentile_se, equipercentile_ss,
    // equipercentile_ss_se, equipercentile_ss_rounded and equipercentile_ss_rounded_se.
    for (int k = 0; k < run.inall.nmeth; k++) {
        const std::string base =
            s.proc->design == 'C' ? method_label(run.inall, k) : rs_method_name(*s.proc, code);
        table.add(base, run.r.eraw[k]);
        if (boot) table.add(base + "_se", run.braw.bse[k]);
        if (s.ss.wanted) {
            table.add(base + "_ss", run.ss.essu[k]);
            if (boot) table.add(base + "_ss_se", run.bss.bseu[k]);
            // Rounded scale scores are read only when a number of digits above 0 was set.
            if (s.ss.digit > 0) {
                table.add(base + "_ss_rounded", run.ss.essr[k]);
                if (boot) table.add(base + "_ss_rounded_se", run.bss.bser[k]);
            }
        }
    }
}

// Standard errors of one direction's equivalents from a file: a line per
// score of the form equated, in order, holding the score and its standard
// error (blank lines are skipped).
std::vector<double> read_standard_errors(const std::string& file, const char* option,
                                         const Scale& scale)
{
    const OpenInput in(file);
    std::FILE* f = in.fp();
    std::vector<double> se;
    std::string line;
    int lineno = 0;
    // Captures lineno by reference, so a message carries the number of the line being read when it
    // is called.
    const auto fail = [&](const std::string& what) {
        throw AnalysisError("in '" + file + "' (" + option + "), line " + std::to_string(lineno) +
                            ": " + what);
    };
    for (;;) {
        line.clear();
        int c;
        while ((c = std::fgetc(f)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
        // Stops only when nothing was read before the end of the file, so a last line without a
        // newline is still used and the loop ends on the next pass.
        if (c == EOF && line.empty()) break;
        // Blank lines are counted before they are skipped, which keeps the numbers in messages
        // equal to those of an editor.
        lineno++;
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        const char* p = line.c_str();
        char* end = nullptr;
        const double score = std::strtod(p, &end);
        const char* q = end;
        // The second number is sought where the first ended. If there was no first number, end
        // still equals p and the test below reports it.
        const double v = end == p ? 0.0 : std::strtod(q, &end);
        const std::size_t rest = static_cast<std::size_t>(end - p);
        // The line must hold two numbers and nothing but blanks after them: "12 0.35" passes, "12"
        // lacks the second number, and "12 0.35 x" has something left over. A carriage return at
        // the end is accepted.
        if (end == p || end == q || line.find_first_not_of(" \t\r", rest) != std::string::npos)
            fail("expected a score and its standard error, not '" + line + "'");
        // The number of values stored so far is the index of the score expected next, so a
        // missing, repeated or misplaced score is caught at its own line.
        const int i = static_cast<int>(se.size());
        if (i >= scale.ncat())
            fail("more standard errors than the " + std::to_string(scale.ncat()) +
                 " scores of the scale");
        // The tolerance is a millionth of the increment. With steps of 1 a written 12.0000005
        // still counts as 12, while 12.5 does not.
        const double want = index_score(i, scale.min, scale.inc);
        // Written so that a score that is not a number fails it too.
        if (!(std::fabs(score - want) <= 1e-6 * scale.inc)) {
            char buf[128];
            std::snprintf(buf, sizeof buf, "the score %g is not the next score of the scale, %g",
                          score, want);
            fail(buf);
        }
        if (!std::isfinite(v) || v < 0.0)
            fail("the standard error must be a finite number, not below 0");
        se.push_back(v);
    }
    // Too many values were refused inside the loop, so a difference here means that the file ended
    // early.
    if (static_cast<int>(se.size()) != scale.ncat())
        throw AnalysisError("'" + file + "' (" + option + ") holds " + std::to_string(se.size()) +
                            " standard errors; the scale has " + std::to_string(scale.ncat()) +
                            " scores");
    return se;
}

// The settings of the Y-to-X equating: the forms' roles exchanged, the
// synthetic population kept.
Settings reverse_settings(const Settings& s)
{
    Settings r = s;
    std::swap(r.xs, r.ys);
    if (s.proc->design != 'C') {
        // The degrees, cross products, reliabilities and columns belong to
        // X and Y (in CINEG to the non-common part and the anchor).
        std::swap(r.cx, r.cy);
        // A term is a power of X and a power of Y, so 1,2 becomes 2,1 once Y comes first.
        for (std::size_t t = 0; t + 1 < r.cpm.size(); t += 2) std::swap(r.cpm[t], r.cpm[t + 1]);
        std::swap(r.rel_x, r.rel_y);
        // Only a layout with two columns has something to exchange. reverse_sg depends on this to
        // read Y as the first variable.
        if (r.input.cols.size() == 2) std::swap(r.input.cols[0], r.input.cols[1]);
    }
    // w1 is the weight of population 1, and that is now the former population 2: 0.3 becomes 0.7.
    // A value outside the range means proportional weights, which need no change.
    if (s.w1 >= 0.0 && s.w1 <= 1.0) r.w1 = 1.0 - s.w1;
    return r;
}

// Cubic-spline postsmoothing of the X-to-Y equating fwd: the Y-to-X
// equating (its report and standard errors), then Wrapper_Smooth_CubSpl on
// both, its report and the scale scores of the postsmoothed equivalents.
void postsmooth(const EquateOptions& o, const Settings& s, const Analysis& a, Run& fwd,
                std::FILE* report, const char* title, Json& doc, ScoreTable& table)
{
    const Settings rs = reverse_settings(s);
    // Declared before rev, whose records point into it, so that it is also destroyed later.
    Analysis b;
    Json reverse, fits;
    s.proc->reverse(o, a, rs, b, report, title, fits);
    // Only the single-group log-linear step makes a new fit. In the other cases fits stays empty
    // and no key is written.
    if (!fits.empty()) reverse["fits"] = fits;
    const char code = s.codes[0];
    Run rev;
    // The bootstrap starts from the seed given, as that of X to Y did: its
    // standard errors are those of equating Y to X alone.
    int seed = s.seed;
    // No scale scores are computed here: the equivalents of Y lie on the scale of X, and the
    // conversion table belongs to form Y.
    equate_call(b, rs, code, false, report, title, &seed, rev);
    const Json run = json_run(rs, rev, false);
    // Copies the entries one by one so that a "fits" entry already present in reverse is kept
    // beside them.
    for (const auto& [key, value] : run.items()) reverse[key] = value;
    doc["reverse"] = reverse;

    std::vector<double> se_xy, se_yx;
    if (s.se_files) {
        // Each file is checked against the scale of the form being equated, X for the first and Y
        // for the second.
        se_xy = read_standard_errors(o.se_xy, "--se-xy", s.xs);
        se_yx = read_standard_errors(o.se_yx, "--se-yx", s.ys);
    } else {
        // Copies row 0 of the bootstrap standard errors, one value per column. The two directions
        // can differ in length when the forms have different numbers of scores.
        se_xy.assign(fwd.braw.bse[0], fwd.braw.bse[0] + fwd.braw.bse.cols());
        se_yx.assign(rev.braw.bse[0], rev.braw.bse[0] + rev.braw.bse.cols());
    }
    CUBSPL_FIT cub_xy, cub_yx;
    Run ps;
    // The result goes into a Run of its own, because the report below still needs the unsmoothed
    // records of both directions.
    Wrapper_Smooth_CubSpl(s.proc->design, &fwd.inall, &fwd.r, std::span<const double>(se_xy),
                          &cub_xy, &rev.inall, &rev.r, std::span<const double>(se_yx), &cub_yx,
                          s.prlow, s.prhigh, s.ps_s, 0, &ps.inall, &ps.r);
    Print_Smooth_CubSpl(report, title, &fwd.inall, &rev.inall, &ps.inall, &ps.r, s.ps_detail);
    if (s.ss.wanted)
        equated_scale_scores(s.ss, s.ys.min, s.ys.max, s.ys.inc, &ps.inall, &ps.r, report, title,
                             &ps.ss);

    Json j;
    j["se_source"] = s.se_files ? "files" : "bootstrap";
    j["settings"] = json_inall(ps.inall);
    j["raw"] = json_raweq(ps.inall, ps.r);
    j["fits"] = {{"xy", json_cubspl_fit(cub_xy)}, {"yx", json_cubspl_fit(cub_yx)}};
    if (s.ss.wanted) j["scale"] = json_sseq(ps.inall, ps.ss);
    doc["postsmoothing"] = j;

    // These columns join the table with one row per score of X, so what is added here must run
    // over the scores of X. This is why the Y-to-X fit contributes its inverse.
    table.add("postsmoothed", ps.r.eraw[0]);
    table.add("postsmoothed_dy", cub_xy.eeq.data());
    table.add("postsmoothed_dx_inverse", cub_yx.inverse.data());
    if (s.ss.wanted) {
        table.add("postsmoothed_ss", ps.ss.essu[0]);
        if (s.ss.digit > 0) table.add("postsmoothed_ss_rounded", ps.ss.essr[0]);
    }
}

int run_equate(const EquateOptions& o, const std::vector<std::string>& arguments)
{
    std::vector<std::string> inputs;
    // All options are checked before Outputs is created, so a wrong option stops the command
    // without reaching the output stage. resolve() also fills inputs, which Outputs takes next.
    const Settings s = resolve(o, inputs);
    Outputs out(o.out, inputs);
    std::FILE* report = out.report();
    const char* title = s.title.c_str();

    Json doc = json_document("equate", arguments);
    Analysis a;
    read_data(o, s, a, doc);
    // Needs the anchor moments that read_data has just stored, and has to come before the first
    // wrapper call, which takes rv1 and rv2 from a.
    if (s.proc->design == 'C') anchor_reliabilities(o, s, a, doc);
    // The fits are made once and shared by all codes of the loop below.
    if (s.proc->presmooth) {
        Json fits;
        s.proc->presmooth(a, s, report, title, fits);
        doc["fits"] = fits;
    }

    ScoreTable table;
    table.score_rows(s.xs.ncat(), s.xs.min, s.xs.inc);
    Json runs = Json::array();
    std::deque<Run> done;  // a deque: the records stay where they are
    for (char code : s.codes) {
        // Every call starts the generator afresh from the seed given, so
        // that its standard errors do not depend on the calls before it.
        int seed = s.seed;
        Run& run = done.emplace_back();
        equate_call(a, s, code, s.ss.wanted, report, title, &seed, run);
        runs.push_back(json_run(s, run, s.ss.wanted));
        add_columns(s, code, run, table);
    }
    doc["runs"] = runs;
    // Postsmoothing is accepted for a single code only, so the last run is also the only one. The
    // columns it adds go into the same table, which is why finish comes afterwards.
    if (s.postsmooth) postsmooth(o, s, a, done.back(), report, title, doc, table);
    out.finish(doc, table);
    return 0;
}

}  // namespace

Runner add_equate(CLI::App& app)
{
    CLI::App* sub = app.add_subcommand(
        "equate",
        "Equate the raw scores of form X to form Y: random groups (rg), single group (sg) or "
        "common-item non-equivalent groups (cineg), with optional presmoothing, scale scores and "
        "bootstrap standard errors");
    // CLI11 stores the parsed values through references to these members after this function has
    // returned. The pointer captured by the runner below keeps the object alive until then.
    auto o = std::make_shared<EquateOptions>();

    const char* g = "Design and data";
    sub->add_option("--design", o->design,
                    "rg: random groups, one group per form (--x, --y); sg: a single group that "
                    "took both forms (--xy); cineg: common-item non-equivalent groups, each group "
                    "with a total and an anchor score (--x, --y)")
        ->type_name("rg|sg|cineg")
        ->group(g);
    sub->add_option("--x", o->x, "rg: data of form X; cineg: form X and anchor of population 1")
        ->type_name("FILE")
        ->group(g);
    sub->add_option("--y", o->y, "rg: data of form Y; cineg: form Y and anchor of population 2")
        ->type_name("FILE")
        ->group(g);
    sub->add_option("--xy", o->xy, "sg: scores on X and Y of each person (X first in --cols)")
        ->type_name("FILE")
        ->group(g);
    add_input_options(sub, o->input, true);
    sub->add_option("--xscale", o->xscale,
                    "Score scale of form X: MIN..MAX or MIN..MAX:INC (increment 1 when not "
                    "given), e.g. 0..40")
        ->type_name("MIN..MAX[:INC]")
        ->group(g);
    sub->add_option("--yscale", o->yscale, "Score scale of form Y (default: --xscale)")
        ->type_name("MIN..MAX[:INC]")
        ->group(g);
    sub->add_option("--vscale", o->vscale, "cineg: score scale of the anchor, e.g. 0..12")
        ->type_name("MIN..MAX[:INC]")
        ->group(g);

    // The variable is reused as the heading of the help text, so an option added below takes the
    // group that g names at that point.
    g = "Method";
    // The names and codes in this text are written by hand, so a change in method_names or in the
    // table of procedures has to be repeated here.
    sub->add_option("--method", o->method,
                    "rg, sg: mean, linear, equipercentile (codes M, L, E) or all (M, L and E). "
                    "cineg: mean (M) or linear (L) for Tucker, Levine observed, Levine true and "
                    "chained linear together (also selected by tucker, levine-observed, "
                    "levine-true, chained-linear); fe (E: frequency estimation and its "
                    "Braun-Holland line), mfe (F: the same under modified frequency estimation), "
                    "fe-mfe (G), chained-equipercentile (C), fe-chained (H), equipercentile (A: "
                    "all five); all (L and A, two reports). With presmoothing only the "
                    "equipercentile methods")
        ->type_name("METHOD")
        ->group(g);
    sub->add_option("--anchor", o->anchor,
                    "cineg: internal (the anchor items count in the total) or external")
        ->type_name("internal|external")
        ->group(g);
    sub->add_option("--w1", o->w1,
                    "cineg: weight of population 1 in the synthetic population, 0..1 (default: "
                    "proportional to the numbers of persons)")
        ->type_name("W")
        ->group(g);
    sub->add_option("--rv1", o->rv1,
                    "cineg, modified frequency estimation: reliability of the anchor in "
                    "population 1, a number in (0, 1], or kr21 (from the anchor's mean and s.d.) "
                    "or kr20 (from the item responses at --anchor-items)")
        ->type_name("R|kr21|kr20")
        ->group(g);
    sub->add_option("--rv2", o->rv2, "cineg: the same for population 2")
        ->type_name("R|kr21|kr20")
        ->group(g);
    sub->add_option("--anchor-items", o->anchor_items,
                    "cineg, kr20 and kr21: character positions of the anchor items (responses 0 "
                    "or 1) in the --x and --y files, e.g. 3,6,9,12 (kr21 counts them; without "
                    "this option kr21 takes K of --vscale 0..K)")
        ->type_name("P,...")
        ->group(g);
    sub->add_flag("--densities", o->densities,
                  "cineg, methods E, F, G, A: also the report of the synthetic densities")
        ->group(g);

    g = "Presmoothing";
    sub->add_option("--smooth", o->smooth,
                    "none (default); betabin (rg: beta-binomial); loglinear (polynomial "
                    "log-linear: univariate for rg, bivariate for sg and cineg)")
        ->type_name("none|betabin|loglinear")
        ->group(g);
    sub->add_option("--continuize", o->continuize,
                    "With --smooth loglinear: equate the fitted distributions continuized by "
                    "Gaussian kernels (kernel) or as continuous log-linear densities "
                    "(loglinear), instead of by the equipercentile method (none, default). "
                    "Methods: rg, sg equipercentile (E); cineg fe (E: post-stratification), "
                    "chained (C), fe-chained (H) or all (H)")
        ->type_name("none|kernel|loglinear")
        ->group(g);
    sub->add_option("--parameters", o->parameters,
                    "betabin: 2- or 4-parameter beta true-score distribution (default 4)")
        ->type_name("2|4")
        ->group(g);
    sub->add_option("--reliability", o->reliability,
                    "betabin, 4 parameters: reliability (usually KR-20) of X and of Y, for Lord's "
                    "k and the compound binomial error model (default 0: binomial error)")
        ->type_name("RX[,RY]")
        ->group(g);
    sub->add_option("--degrees", o->degrees,
                    "loglinear: polynomial degrees of X and Y (rg, sg) or of the non-common part "
                    "and the anchor (cineg, both populations); one number for both")
        ->type_name("C[,C]")
        ->group(g);
    sub->add_option("--cross", o->cross,
                    "loglinear, sg and cineg: a cross-product term U,V (powers); repeat for more "
                    "terms, or none (default: one term 1,1)")
        ->type_name("U,V")
        ->group(g);
    sub->add_option("--design-matrix", o->design_matrix,
                    "loglinear: scaled (default) or powers of the scores")
        ->type_name("scaled|powers")
        ->group(g);
    // The default is only text here and in the neighbouring options. The effective values are the
    // initial ones in Settings, and the two have to be changed together.
    sub->add_option("--criterion", o->criterion, "loglinear: convergence criterion (default 1e-6)")
        ->type_name("C")
        ->group(g);
    sub->add_option("--criterion-type", o->criterion_type,
                    "loglinear: relative (default) or absolute criterion")
        ->type_name("relative|absolute")
        ->group(g);
    sub->add_option("--criterion-on", o->criterion_on,
                    "loglinear: criterion on the raw-score moments (raw, default) or on the "
                    "moments of the design matrix (design)")
        ->type_name("raw|design")
        ->group(g);

    g = "Postsmoothing";
    sub->add_option("--postsmooth", o->postsmooth,
                    "Cubic-spline postsmoothing of the equipercentile equivalents with smoothing "
                    "parameter S >= 0 (rg, sg: method equipercentile; cineg: fe, mfe or "
                    "chained-equipercentile). Y is also equated to X; the standard errors of both "
                    "directions come from --boot or from --se-xy and --se-yx")
        ->type_name("S")
        ->group(g);
    // The default shown is the initial value of Settings::prlow, kept in step by hand.
    sub->add_option("--prlow", o->prlow,
                    "Percentile rank of the lowest score of the spline range (default 0.5)")
        ->type_name("PR")
        ->group(g);
    sub->add_option("--prhigh", o->prhigh,
                    "Percentile rank of the highest score of the spline range (default 99.5)")
        ->type_name("PR")
        ->group(g);
    sub->add_option("--se-xy", o->se_xy,
                    "Standard errors of the equivalents of X on Y: one line per score of "
                    "--xscale, the score and its standard error")
        ->type_name("FILE")
        ->group(g);
    sub->add_option("--se-yx", o->se_yx,
                    "Standard errors of the equivalents of Y on X: one line per score of "
                    "--yscale, the score and its standard error")
        ->type_name("FILE")
        ->group(g);
    sub->add_option("--postsmooth-detail", o->postsmooth_detail,
                    "Tables of the spline fits in the report: 0 none, 1 the fit of X to Y, 2 "
                    "both fits (default)")
        ->type_name("0|1|2")
        ->group(g);

    add_scale_score_options(sub, o->ss,
                            "Raw-to-scale conversion table of form Y (raw score and scale score "
                            "per line, from below the lowest to above the highest raw score of "
                            "--yscale)");

    g = "Bootstrap";
    sub->add_option("--boot", o->boot, "Bootstrap standard errors from N replications (N >= 2)")
        ->type_name("N")
        ->group(g);
    sub->add_option("--seed", o->seed,
                    "Negative whole number that starts the random generator (default -1)")
        ->type_name("S")
        ->group(g);
    sub->add_option("--threads", o->threads,
                    "Equate the replications on N threads (the standard errors are those of one "
                    "thread, bit for bit; default: the calling thread alone)")
        ->type_name("N")
        ->group(g);
    sub->add_flag("--bias", o->bias,
                  "Also the differences between the equated scores and the bootstrap means")
        ->group(g);

    add_output_options(sub, o->out,
                       "Write the equated-score table to FILE as CSV: one row per raw score of X, "
                       "one column per method (and its standard error and scale scores)");
    return [o](const std::vector<std::string>& arguments) { return run_equate(*o, arguments); };
}

}  // namespace scorelink::cli
