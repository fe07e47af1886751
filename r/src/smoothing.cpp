// Presmoothing fits: beta-binomial, univariate and bivariate log-linear,
// with their fields and reports.
#include "bindings.h"

using namespace Rcpp;
using namespace scorelink;
using namespace scorelink::r;

namespace {

// The handle is on the whole holder, which has the input record beside the fit, because
// cpp_betabin_report needs both. The four-element arrays are passed with their length, the
// distributions without one.
List betabin_fields(const std::shared_ptr<BetaBinFit>& h)
{
    const BB_FIT& f = h->fit;
    return List::create(
        _["ptr"] = make_handle(h), _["nitems"] = f.nitems, _["n"] = f.n, _["nparm"] = f.nparm,
        _["rel"] = f.rel, _["lordk"] = f.lordk, _["parm"] = num(f.parm, 4),
        _["rmoments"] = num(f.rmoments, 4), _["fmoments"] = num(f.fmoments, 4),
        _["tmoments"] = num(f.tmoments, 4), _["lrchi2"] = f.lrchi2, _["pchi2"] = f.pchi2,
        _["nmoments"] = static_cast<int>(f.nmoments), _["density"] = num(f.density),
        _["crfd"] = num(f.crfd), _["prd"] = num(f.prd));
}

List unill_fields(const std::shared_ptr<UniLLFit>& h)
{
    const ULL_FIT& f = h->fit;
    // List::create accepts at most 20 elements and this call uses all of them, so the remaining
    // fields go into b and are appended. A new field belongs in b. nct may be null, and its length
    // is then given as 0 instead of ns.
    List a = List::create(
        _["ptr"] = make_handle(h), _["n"] = f.n, _["ns"] = f.ns, _["min"] = f.min,
        _["inc"] = f.inc, _["c"] = f.c, _["B_raw"] = mat(f.B_raw), _["B"] = mat(f.B),
        _["nct"] = num(f.nct, f.nct ? f.ns : 0), _["mct"] = num(f.mct), _["Beta"] = num(f.Beta),
        _["ap"] = f.ap, _["n_mts"] = num(f.n_mts), _["m_mts"] = num(f.m_mts),
        _["n_mts_raw"] = num(f.n_mts_raw), _["m_mts_raw"] = num(f.m_mts_raw), _["nit"] = f.nit,
        _["max_nit"] = f.max_nit, _["rel_crit"] = f.rel_crit, _["raw_crit"] = f.raw_crit);
    // The trace comes from the holder, not from the library's fit structure; fit_traced has filled
    // it by now if a trace was asked for.
    List b = List::create(_["scale"] = f.scale, _["crit"] = f.crit, _["lrchisq"] = f.lrchisq,
                          _["nzero"] = f.nzero, _["density"] = num(f.density),
                          _["crfd"] = num(f.crfd), _["prd"] = num(f.prd), _["trace"] = h->trace);
    append(a, b);
    return a;
}

List bivll_fields(const std::shared_ptr<BivLLFit>& h)
{
    const BLL_FIT& f = h->fit;
    // The 47 fields are split into lists of 20, 19 and 8 to stay within the 20-element limit of
    // List::create. Appending b and then c to a gives R one flat list in that order.
    List a = List::create(
        _["ptr"] = make_handle(h), _["anchor"] = f.anchor, _["n"] = f.n, _["nsu"] = f.nsu,
        _["minu"] = f.minu, _["incu"] = f.incu, _["nsv"] = f.nsv, _["minv"] = f.minv,
        _["incv"] = f.incv, _["ns"] = f.ns, _["cu"] = f.cu, _["cv"] = f.cv, _["cuv"] = f.cuv,
        _["cpm"] = mat(f.cpm), _["nc"] = f.nc, _["B_raw"] = mat(f.B_raw), _["B"] = mat(f.B),
        _["nct"] = num(f.nct), _["mct"] = num(f.mct), _["Beta"] = num(f.Beta));
    List b = List::create(
        _["ap"] = f.ap, _["n_mts"] = num(f.n_mts), _["m_mts"] = num(f.m_mts),
        _["n_mts_raw"] = num(f.n_mts_raw), _["m_mts_raw"] = num(f.m_mts_raw), _["nit"] = f.nit,
        _["max_nit"] = f.max_nit, _["rel_crit"] = f.rel_crit, _["raw_crit"] = f.raw_crit,
        _["scale"] = f.scale, _["crit"] = f.crit, _["lrchisq"] = f.lrchisq, _["nzero"] = f.nzero,
        _["nsx"] = f.nsx, _["minx"] = f.minx, _["incx"] = f.incx, _["bfd"] = mat(f.bfd),
        _["fd_x"] = num(f.fd_x), _["density_x"] = num(f.density_x));
    List c = List::create(_["crfd_x"] = num(f.crfd_x), _["prd_x"] = num(f.prd_x),
                          _["fd_v"] = num(f.fd_v), _["density_v"] = num(f.density_v),
                          _["crfd_v"] = num(f.crfd_v), _["prd_v"] = num(f.prd_v),
                          _["bdensity"] = mat(f.bdensity), _["trace"] = h->trace);
    append(a, b);
    append(a, c);
    return a;
}

// Runs fit(fp): into a captured trace when trace is set, else without a
// stream.
template <class Fit>
void fit_traced(bool trace, std::string& out, Fit&& fit)
{
    // The captured text replaces out, while the numerical results reach the holder through the
    // references that the callable captured. The guard is taken here only for the untraced run and
    // ends with that branch, before the caller builds its field list.
    if (trace) {
        out = capture(fit);
    } else {
        Library guard;
        fit(nullptr);
    }
}

}  // namespace

// [[Rcpp::export]]
List cpp_smooth_betabin(SEXP x, int nparm, double rel)
{
    auto f = std::make_shared<BetaBinFit>();
    // The record is stored in the holder, not just used for this call, since the report prints
    // from it again later.
    f->x = get_handle<USTATS>(x, "x");
    Library guard;
    Wrapper_Smooth_BetaBin(f->x.get(), nparm, rel, &f->fit);
    return betabin_fields(f);
}

// [[Rcpp::export]]
List cpp_smooth_unill(SEXP x, int c, int scale, int raw_crit, int rel_crit, double crit,
                      bool trace)
{
    auto f = std::make_shared<UniLLFit>();
    f->x = get_handle<USTATS>(x, "x");
    auto fit = [&](std::FILE* fp) {
        Wrapper_Smooth_UniLL(f->x.get(), c, scale, raw_crit, rel_crit, crit, fp, &f->fit);
    };
    // This must run before unill_fields, which reads both the fit and the trace. The lambda refers
    // to locals by reference, which is sound because it is called before this function returns.
    fit_traced(trace, f->trace, fit);
    return unill_fields(f);
}

// [[Rcpp::export]]
List cpp_smooth_bivll(SEXP xv, int anchor, int cu, int cv, IntegerMatrix cross, int scale,
                      int raw_crit, int rel_crit, double crit, bool trace)
{
    auto f = std::make_shared<BivLLFit>();
    f->xv = get_handle<BSTATS>(xv, "x");
    std::vector<int> cpm;
    // Flattens the cross-product pairs row by row: rows (1, 1) and (1, 2) give 1, 1, 1, 2. cuv
    // counts pairs, so it is 2 here, half the number of values stored.
    for (int i = 0; i < cross.nrow(); i++) {
        cpm.push_back(cross(i, 0));
        cpm.push_back(cross(i, 1));
    }
    const int cuv = cross.nrow();
    auto fit = [&](std::FILE* fp) {
        // With no rows in cross, cuv is 0 and a null pointer is passed in place of the empty
        // vector's data.
        Wrapper_Smooth_BivLL(f->xv.get(), anchor, cu, cv, cuv, cpm.empty() ? nullptr : cpm.data(),
                             scale, raw_crit, rel_crit, crit, fp, &f->fit);
    };
    fit_traced(trace, f->trace, fit);
    return bivll_fields(f);
}

// [[Rcpp::export]]
std::string cpp_betabin_report(SEXP fit, std::string title)
{
    auto h = get_handle<BetaBinFit>(fit, "fit");
    return capture(
        [&](std::FILE* fp) { Print_Smooth_BetaBin(fp, title.c_str(), h->x.get(), &h->fit); });
}

// [[Rcpp::export]]
std::string cpp_unill_report(SEXP fit, std::string title, int print_B, int print_mts)
{
    auto h = get_handle<UniLLFit>(fit, "fit");
    return capture([&](std::FILE* fp) {
        Print_Smooth_UniLL(fp, title.c_str(), h->x.get(), &h->fit, print_B, print_mts);
    });
}

// [[Rcpp::export]]
std::string cpp_bivll_report(SEXP fit, std::string title, int print_B, int print_mts,
                             int print_freq, int print_bfd)
{
    // The holder supplies both the bivariate record and its fit, so the report always pairs a fit
    // with the data it was made from. The print options are passed on unchanged.
    auto h = get_handle<BivLLFit>(fit, "fit");
    return capture([&](std::FILE* fp) {
        Print_Smooth_BivLL(fp, title.c_str(), h->xv.get(), &h->fit, print_B, print_mts,
                           print_freq, print_bfd);
    });
}
