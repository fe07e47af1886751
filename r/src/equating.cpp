// Equatings (one wrapper call each), postsmoothing, scale scores and
// bootstrap standard errors, with their fields and reports.
#include <cstring>
#include <limits>
#include <span>

#include "bindings.h"
#include "bindings/equate.hpp"

using namespace Rcpp;
using namespace scorelink;
using namespace scorelink::r;

namespace {

using RunPtr = std::shared_ptr<Run>;

using bindings::family_name;
using bindings::x_locations;

CharacterVector method_labels(const INALL& inall)
{
    const std::vector<std::string> labels = bindings::method_labels(inall);
    return CharacterVector(labels.begin(), labels.end());
}

// The rows of m for the methods of inall over the X locations.
NumericMatrix method_rows(const scorelink::Matrix<double>& m, const INALL& inall)
{
    // mat clips to the size of m, so a matrix that was never filled gives an empty result instead
    // of a read past its end. With 4 methods and 41 locations, a 10 x 41 m gives 4 x 41.
    return mat(m, inall.nmeth, x_locations(inall));
}

List cubspl_fields(const CUBSPL_FIT& c)
{
    // There is one row fewer than nparm; a record with nparm = 0 gives 0 rows instead of -1.
    const int k = std::max(c.nparm - 1, 0);
    NumericMatrix coef(k, 4);
    // cmat holds the k values of the first column, then the k of the second, and so on: with nparm
    // = 4, k is 3 and coef(1, 2) is cmat[2 * 3 + 1] = cmat[7]. If cmat is shorter than 4k, the
    // copying stops at its end and the remaining cells keep the zero that NumericMatrix starts
    // with.
    for (int j = 0; j < 4; j++)
        for (int i = 0; i < k && static_cast<std::size_t>(j) * k + i < c.cmat.size(); i++)
            coef(i, j) = c.cmat[static_cast<std::size_t>(j) * k + i];
    return List::create(_["ns"] = c.ns, _["s"] = c.s, _["prlow"] = c.prlow, _["prhigh"] = c.prhigh,
                        _["low"] = c.low, _["high"] = c.high, _["nparm"] = c.nparm,
                        _["coefficients"] = coef, _["eeq"] = num(c.eeq),
                        _["inverse"] = num(c.inverse));
}

List fitdist_fields(const IRT_FITDIST& f)
{
    NumericMatrix mts(3, 4);
    for (int g = 0; g < 3; g++)
        for (int k = 0; k < 4; k++) mts(g, k) = f.mts[g][k];
    return List::create(_["raw"] = num(f.raw), _["fd_new_group"] = num(f.fd_new_group),
                        _["fd_old_group"] = num(f.fd_old_group),
                        _["fd_synthetic"] = num(f.fd_synthetic), _["mts"] = mts);
}

}  // namespace

// Builds the list that the equating entry points return. Its ptr shares ownership of the run, so
// the record outlives this call and can be handed back for reports, scale scores, postsmoothing or
// the bootstrap.
List scorelink::r::run_fields(const RunPtr& run)
{
    const Run& r = *run;
    const INALL& in = r.inall;
    // Built in parts because List::create, in its non-variadic form, takes at most 20 elements:
    // the 19 here and the 12 in b would not fit in one call. xfd may be null, and the list then
    // gets an empty vector.
    List a = List::create(
        _["ptr"] = make_handle(run), _["family"] = family_name(r.family),
        _["design"] = id_str(in.design), _["method"] = id_str(in.method),
        _["smooth"] = id_str(in.smooth), _["nmeth"] = in.nmeth, _["names"] = method_labels(in),
        _["xfile"] = in.xfile, _["yfile"] = in.yfile, _["xyfile"] = in.xyfile, _["w1"] = in.w1,
        _["anchor"] = in.anchor, _["rv1"] = in.rv1, _["rv2"] = in.rv2, _["min"] = in.min,
        _["max"] = in.max, _["inc"] = in.inc, _["n"] = in.n,
        _["xfd"] = in.xfd ? IntegerVector(in.xfd, in.xfd + x_locations(in)) : IntegerVector());
    List b = List::create(_["eraw"] = method_rows(r.r.eraw, in), _["mts"] = mat(r.r.mts, in.nmeth, 4),
                          _["a"] = num(r.r.a, 4), _["b"] = num(r.r.b, 4),
                          _["msx"] = num(r.r.msx, 4), _["msy"] = num(r.r.msy, 4),
                          _["ssx"] = num(r.r.ssx, 4), _["ssy"] = num(r.r.ssy, 4),
                          _["gamma1"] = num(r.r.gamma1, 4), _["gamma2"] = num(r.r.gamma2, 4),
                          _["fxs"] = mat(r.r.fxs), _["gys"] = mat(r.r.gys));
    append(a, b);
    // The elements added from here on depend on the family, so R code has to check it before using
    // them; a kernel run has neither set.
    if (r.family == Family::postsmooth)
        append(a, List::create(_["cubspl_xy"] = cubspl_fields(r.cub_xy),
                               _["cubspl_yx"] = cubspl_fields(r.cub_yx)));
    if (r.family == Family::irt)
        append(a, List::create(_["irt_method"] = id_str(r.setup.method),
                               _["theta"] = num(r.result.theta), _["tse"] = num(r.result.tse),
                               _["ose"] = num(r.result.ose), _["low_new"] = r.result.low_new,
                               _["low_old"] = r.result.low_old,
                               _["mts_tse"] = num(r.result.mts_tse, 4),
                               _["mts_ose"] = num(r.result.mts_ose, 4),
                               _["new_form"] = fitdist_fields(r.NewForm),
                               _["old_form"] = fitdist_fields(r.OldForm)));
    return a;
}

namespace {

// The common path of the equatings: fill makes the library call on a new Run. If it throws, the
// shared_ptr frees the half-filled record and no handle reaches R.
template <class Fill>
List make_run(Family family, Fill&& fill)
{
    auto run = std::make_shared<Run>();
    // run_fields reads the family to choose the extra elements, and cpp_run_report and
    // cpp_bootstrap later test it.
    run->family = family;
    Library guard;
    fill(*run);
    return run_fields(run);
}

}  // namespace

// [[Rcpp::export]]
List cpp_equate_rg(SEXP x, SEXP y, std::string method)
{
    auto px = get_handle<USTATS>(x, "x");
    auto py = get_handle<USTATS>(y, "y");
    // at(0) throws on an empty string, which Rcpp reports as an R error; of a longer string just
    // the first character counts.
    return make_run(Family::rg, [&](Run& r) { bindings::run_rg(r, px, py, method.at(0)); });
}

// [[Rcpp::export]]
List cpp_equate_sg(SEXP xy, std::string method)
{
    auto p = get_handle<BSTATS>(xy, "xy");
    return make_run(Family::sg, [&](Run& r) { bindings::run_sg(r, p, method.at(0)); });
}

// [[Rcpp::export]]
List cpp_equate_cg(SEXP xv, SEXP yv, std::string method, double w1, int anchor, double rv1,
                   double rv2)
{
    auto px = get_handle<BSTATS>(xv, "xv");
    auto py = get_handle<BSTATS>(yv, "yv");
    return make_run(Family::cg, [&](Run& r) {
        bindings::run_cg(r, px, py, method.at(0), w1, anchor, rv1, rv2);
    });
}

// [[Rcpp::export]]
List cpp_equate_rg_betabin(SEXP fx, SEXP fy)
{
    // The handle's tag is tied to the type of the fit, so a log-linear fit given here is refused
    // with an R error rather than read as a BB_FIT.
    auto px = get_handle<BetaBinFit>(fx, "the fit of x");
    auto py = get_handle<BetaBinFit>(fy, "the fit of y");
    return make_run(Family::rg_betabin, [&](Run& r) { bindings::run_rg_betabin(r, px, py); });
}

// [[Rcpp::export]]
List cpp_equate_rg_loglin(SEXP fx, SEXP fy)
{
    auto px = get_handle<UniLLFit>(fx, "the fit of x");
    auto py = get_handle<UniLLFit>(fy, "the fit of y");
    return make_run(Family::rg_loglin, [&](Run& r) { bindings::run_rg_loglin(r, px, py); });
}

// [[Rcpp::export]]
List cpp_equate_sg_loglin(SEXP fxy)
{
    auto p = get_handle<BivLLFit>(fxy, "the fit of xy");
    return make_run(Family::sg_loglin, [&](Run& r) { bindings::run_sg_loglin(r, p); });
}

// [[Rcpp::export]]
List cpp_equate_cg_loglin(SEXP fxv, SEXP fyv, std::string method, double w1, int anchor,
                          double rv1, double rv2)
{
    auto px = get_handle<BivLLFit>(fxv, "the fit of xv");
    auto py = get_handle<BivLLFit>(fyv, "the fit of yv");
    return make_run(Family::cg_loglin, [&](Run& r) {
        bindings::run_cg_loglin(r, px, py, method.at(0), w1, anchor, rv1, rv2);
    });
}

// ---------------------------------------------------------------------------
// Kernel and continuized log-linear equating, through the fits' wrappers
// ---------------------------------------------------------------------------

// [[Rcpp::export]]
List cpp_equate_rg_continuized(SEXP fx, SEXP fy, bool kernel)
{
    auto px = get_handle<UniLLFit>(fx, "the fit of x");
    auto py = get_handle<UniLLFit>(fy, "the fit of y");
    // kernel both names the family and steers the call, and the two must agree, because
    // cpp_bootstrap and cpp_run_report judge a run by its family.
    return make_run(kernel ? Family::rg_kernel : Family::rg_cll,
                    [&](Run& r) { bindings::run_rg_continuized(r, px, py, kernel); });
}

// [[Rcpp::export]]
List cpp_equate_sg_continuized(SEXP fxy, bool kernel)
{
    auto p = get_handle<BivLLFit>(fxy, "the fit of xy");
    return make_run(kernel ? Family::sg_kernel : Family::sg_cll,
                    [&](Run& r) { bindings::run_sg_continuized(r, p, kernel); });
}

// Counterbalanced: wx and wy are the weights of group 1 in the distributions
// of X and of Y.
// [[Rcpp::export]]
List cpp_equate_cb_continuized(SEXP f1, SEXP f2, double wx, double wy, bool kernel)
{
    auto p1 = get_handle<BivLLFit>(f1, "fit1");
    auto p2 = get_handle<BivLLFit>(f2, "fit2");
    return make_run(kernel ? Family::cb_kernel : Family::cb_cll, [&](Run& r) {
        r.xy = p1->xv;
        bindings::run_cb_continuized(r, p1, p2, wx, wy, kernel);
    });
}

// [[Rcpp::export]]
List cpp_equate_cg_continuized(SEXP fxv, SEXP fyv, std::string method, double w1, int anchor,
                               double rv1, double rv2, bool kernel)
{
    auto px = get_handle<BivLLFit>(fxv, "the fit of xv");
    auto py = get_handle<BivLLFit>(fyv, "the fit of yv");
    return make_run(kernel ? Family::cg_kernel : Family::cg_cll, [&](Run& r) {
        bindings::run_cg_continuized(r, px, py, method.at(0), w1, anchor, rv1, rv2, kernel);
    });
}

// The delta-method standard errors of a kernel equating, one row per method
// (the reserved MFE column has none: not a number).
// [[Rcpp::export]]
NumericMatrix cpp_kernel_se(SEXP run)
{
    auto p = get_handle<Run>(run, "the equating");
    scorelink::Matrix<double> se;
    Library guard;
    // The helper answers false for a run without such errors; stopping here keeps an unfilled se
    // from reaching R as if it were a result.
    if (!bindings::kernel_standard_errors(*p, se))
        stop("standard errors of equating belong to kernel equating");
    return mat(se);
}

// [[Rcpp::export]]
List cpp_postsmooth(SEXP xy, SEXP yx, NumericVector se_xy, NumericVector se_yx, double prlow,
                    double prhigh, double s)
{
    auto pxy = get_handle<Run>(xy, "xy");
    auto pyx = get_handle<Run>(yx, "yx");
    std::vector<double> exy(se_xy.begin(), se_xy.end()), eyx(se_yx.begin(), se_yx.end());
    return make_run(Family::postsmooth, [&](Run& r) {
        // from_xy and from_yx keep the two source equatings alive with the result. Their settings
        // are copied because the handles give const access, and the wrapper is given the copies.
        r.from_xy = pxy;
        r.from_yx = pyx;
        r.inall_xy = pxy->inall;
        r.inall_yx = pyx->inall;
        r.se_xy = std::move(exy);
        r.se_yx = std::move(eyx);
        // The spans view the run's own vectors, so the moves above must come first. The design is
        // taken from the xy side. Both spline fits and the resulting equating go into the new run,
        // and run_fields then shows the splines as cubspl_xy and cubspl_yx.
        Wrapper_Smooth_CubSpl(r.inall_xy.design, &r.inall_xy, &pxy->r,
                              std::span<const double>(r.se_xy), &r.cub_xy, &r.inall_yx, &pyx->r,
                              std::span<const double>(r.se_yx), &r.cub_yx, prlow, prhigh, s, 0,
                              &r.inall, &r.r);
    });
}

// [[Rcpp::export]]
std::string cpp_run_report(SEXP run, std::string title, int level, bool print_files)
{
    auto p = get_handle<Run>(run, "the equating");
    const Run& r = *p;
    if (r.family == Family::cb_kernel || r.family == Family::cb_cll)
        stop("the library writes no report of counterbalanced equating");
    const char* t = title.c_str();
    return capture([&](std::FILE* fp) { bindings::print_run(fp, r, t, level, print_files); });
}

// [[Rcpp::export]]
std::string cpp_densities_report(SEXP run, std::string title)
{
    auto r = get_handle<Run>(run, "the equating");
    return capture(
        [&](std::FILE* fp) { Print_SynthDensities(fp, title.c_str(), &r->inall, &r->r); });
}

// ---------------------------------------------------------------------------
// Scale scores and bootstrap
// ---------------------------------------------------------------------------

namespace {

// Reads the ScaleRun's own inall, the one Wrapper_ESS was given, and not the run's, so the table
// and the limits listed are those of this conversion.
List scale_fields(const std::shared_ptr<ScaleRun>& s)
{
    const INALL& in = s->inall;
    return List::create(_["ptr"] = make_handle(s), _["essu"] = method_rows(s->s.essu, in),
                        _["essr"] = method_rows(s->s.essr, in),
                        _["umts"] = mat(s->s.umts, in.nmeth, 4),
                        _["rmts"] = mat(s->s.rmts, in.nmeth, 4), _["yct"] = mat(in.yct),
                        _["yct_file"] = in.yct_file, _["minp"] = in.minp, _["maxp"] = in.maxp,
                        _["incp"] = in.incp, _["ss_digit"] = in.ss_digit,
                        _["ss_low"] = in.ss_low, _["ss_high"] = in.ss_high);
}

// The common path of both scale-score entries: convert makes the library call. The ScaleRun shares
// the run but has its own copy of inall, so several conversions of one equating do not overwrite
// each other's settings.
template <class Convert>
List make_scale(SEXP run, Convert&& convert)
{
    auto s = std::make_shared<ScaleRun>();
    s->run = get_handle<Run>(run, "the equating");
    s->inall = s->run->inall;
    Library guard;
    convert(*s);
    return scale_fields(s);
}

}  // namespace

// [[Rcpp::export]]
List cpp_scale_file(SEXP run, double minp, double maxp, double incp, std::string file, int digit,
                    int low, int high)
{
    return make_scale(run, [&](ScaleRun& s) {
        Wrapper_ESS(&s.inall, &s.run->r, minp, maxp, incp, file.c_str(), digit, low, high, &s.s);
    });
}

// [[Rcpp::export]]
List cpp_scale_table(SEXP run, double minp, double maxp, double incp, NumericVector raw,
                     NumericVector ss, std::string name, int digit, int low, int high)
{
    // The wrapper gets a single count for both arrays, so unequal lengths must stop here: with 41
    // raw scores and 40 scale scores it would be told to read 41 from each.
    if (raw.size() != ss.size())
        stop("the conversion table needs one scale score per raw score");
    const std::vector<double> r(raw.begin(), raw.end()), v(ss.begin(), ss.end());
    return make_scale(run, [&](ScaleRun& s) {
        Wrapper_ESS(&s.inall, &s.run->r, minp, maxp, incp, r.data(), v.data(),
                    static_cast<int>(r.size()), name.c_str(), digit, low, high, &s.s);
    });
}

// [[Rcpp::export]]
std::string cpp_scale_report(SEXP scale, std::string title, bool irt_moments)
{
    auto s = get_handle<ScaleRun>(scale, "the scale scores");
    return capture([&](std::FILE* fp) {
        // Both parts go to the same stream, so the IRT moments, when asked for, follow the scale
        // scores in one string. They use the run's NewForm and OldForm, which s->run keeps alive.
        Print_EquatedSS(fp, title.c_str(), &s->inall, &s->s);
        if (irt_moments)
            Print_IrtScaleMoments(fp, &s->inall, &s->s, &s->run->NewForm, &s->run->OldForm);
    });
}

// [[Rcpp::export]]
List cpp_bootstrap(SEXP run, SEXP scale, int nboot, int seed, int threads)
{
    auto b = std::make_shared<BootRun>();
    // The test below relies on the order of Family: rg_kernel and whatever is declared after it
    // are refused, so a new family that can be bootstrapped has to come before it.
    b->run = get_handle<Run>(run, "the equating");
    // The settings of these families carry the codes of the log-linear
    // equipercentile wrappers, which the bootstrap would call instead.
    if (b->run->family >= Family::rg_kernel)
        stop("the bootstrap does not run kernel or continuized log-linear equating");
    if (!Rf_isNull(scale)) {
        b->scale = get_handle<ScaleRun>(scale, "scale_scores");
        // Compares the addresses of the records, not their contents, so scale scores from an
        // identical equating computed a second time are refused too.
        if (b->scale->run != b->run) stop("the scale scores belong to another equating");
    }
    b->inall = b->scale ? b->scale->inall : b->run->inall;
    BOOT_SS_SE* bss = b->scale ? &b->bss : nullptr;
    // The loop takes the seed by address. What it leaves in s goes back as next_seed, from which a
    // caller can go on.
    int s = seed;
    {
        Library guard;
        // 1 selects the plain loop; other values, 0 and negatives included, go to the threaded
        // wrapper as given.
        if (threads == 1)
            Wrapper_BootLoop(&b->inall, nboot, &s, &b->braw, bss);
        else
            Wrapper_BootLoopThreads(&b->inall, nboot, &s, &b->braw, bss, threads);
    }
    const INALL& in = b->inall;
    List out = List::create(_["ptr"] = make_handle(b), _["next_seed"] = s,
                            _["mean"] = method_rows(b->braw.mean, in),
                            _["bse"] = method_rows(b->braw.bse, in),
                            _["ave_bse"] = num(b->braw.ave_bse));
    // Added only when scale scores took part, so a raw-only result has no elements such as meanu;
    // bss is null in just that case.
    if (bss)
        append(out, List::create(_["meanu"] = method_rows(b->bss.meanu, in),
                                 _["bseu"] = method_rows(b->bss.bseu, in),
                                 _["ave_bseu"] = num(b->bss.ave_bseu),
                                 _["meanr"] = method_rows(b->bss.meanr, in),
                                 _["bser"] = method_rows(b->bss.bser, in),
                                 _["ave_bser"] = num(b->bss.ave_bser)));
    return out;
}

// [[Rcpp::export]]
std::string cpp_boot_report(SEXP boot, std::string title, bool bias)
{
    auto b = get_handle<BootRun>(boot, "the bootstrap");
    return capture([&](std::FILE* fp) {
        // The report needs the equating's results beside the bootstrap's, which is why the BootRun
        // has to keep its run and scale.
        Print_BootRawSE(fp, title.c_str(), &b->inall, &b->run->r, &b->braw, bias ? 1 : 0);
        if (b->scale)
            Print_BootSSSE(fp, title.c_str(), &b->inall, &b->scale->s, &b->bss, bias ? 1 : 0);
    });
}
