// The continuized log-linear wrappers and reports: the shared flow of the
// continuized families with the CLL equating functions and title lines.
#include "scorelink/cll/wrappers.hpp"

#include <vector>

#include "cll/cll_detail.hpp"
#include "smooth/continuized_wrappers.hpp"

namespace scorelink {

namespace {

// cll_equate_rg on [min, max] of each fit, with the fits' coefficients on
// the raw-score scale.
void equate_rg(const ULL_FIT* ullx, const double* x, const ULL_FIT* ully, const double*, double* eq)
{
    // One coefficient vector for each fit: b[0] for ullx and b[1] for ully, in the order of fits
    // below.
    std::vector<double> b[2];
    const ULL_FIT* fits[2] = {ullx, ully};
    for (int k = 0; k < 2; k++) {
        const ULL_FIT* f = fits[k];
        // The design matrix matters only when scale is not 0; then B_raw needs at least ns rows
        // and c columns. With scale 0 its size is not looked at.
        const bool columns = f->scale == 0 || (f->B_raw.rows() >= f->ns && f->B_raw.cols() >= f->c);
        // Beta may be longer than c but not shorter. A negative c would pass that comparison, so
        // it is refused by a test of its own.
        if (f->c < 0 || static_cast<int>(f->Beta.size()) < f->c || !columns)
            detail::fatal_format(
                "\nWrapper_RGContLL: %s holds %d coefficients and a %d x %d design for degree %d "
                "and %d score categories",
                k == 0 ? "ullx" : "ully", static_cast<int>(f->Beta.size()), f->B_raw.rows(),
                f->B_raw.cols(), f->c, f->ns);
        detail::cll_coefficients(f, b[k]);
    }
    // The upper bound is the last score location, ns - 1 steps above min: 41 categories from 0 by
    // 1 give the interval 0 to 40. The results go to eq for the ullx->ns scores in x, so eq needs
    // room for that many values.
    cll_equate_rg(ullx->min, ullx->min + (ullx->ns - 1) * ullx->inc, ullx->c + 1, b[0].data(),
                  ully->min, ully->min + (ully->ns - 1) * ully->inc, ully->c + 1, b[1].data(),
                  ullx->ns, x, eq);
}

// Gives the table below a plain function of the signature its single-group entry takes; the eq
// pointer is handed on as it came.
void equate_sg(const BLL_FIT* fit, double* eq)
{
    cll_equate_sg(fit, eq);
}

// The weights wx and wy are passed on unchanged and unchecked, in the same order as the fits.
void equate_cb(const BLL_FIT* fit1, const BLL_FIT* fit2, double wx, double wy, double* eq)
{
    cll_equate_cb(fit1, fit2, wx, wy, eq);
}

void equate_fe(const BLL_FIT* fit_xv, const BLL_FIT* fit_yv, double w1, double* eq)
{
    cll_equate_fe(fit_xv, fit_yv, w1, eq);
}

// Unlike equate_fe, chained equating takes no weight w1, only the two fits.
void equate_chained(const BLL_FIT* fit_xv, const BLL_FIT* fit_yv, double* eq)
{
    cll_equate_chained(fit_xv, fit_yv, eq);
}

// The entries are matched by position. The five functions have different signatures, so a swap
// among them does not compile, but the strings would change places unnoticed. The CINEG title is a
// printf format: its %s takes the anchor text and its %7.5f takes w1, so both conversions must
// stay in that order.
const detail::ContinuizedFamily kContLL = {
    "ContLL",
    EquatingFamily::continuized,
    "continuized log-linear",
    "CLL Equating with Random Groups Design\nand Polynomial Log-Linear Smoothing",
    "CLL Equating with Single Group Design\nand Polynomial Log-Linear Smoothing\n\n",
    "CLL Equating with CINEG Design (%s Anchor; w1 = %7.5f)\n"
    "and Polynomial Log-Linear Smoothing\n\n",
    equate_rg,
    equate_sg,
    equate_cb,
    equate_fe,
    equate_chained,
};

}  // namespace

// Checks nothing itself: codes, records and fits go to the shared flow as they are, and kContLL is
// what makes the run a CLL one.
void Wrapper_RGContLL(char design, char method, char smooth, const USTATS* x, const USTATS* y,
                      const ULL_FIT* ullx, const ULL_FIT* ully, int rep, INALL* inall,
                      RAWEQ_RESULTS* r)
{
    detail::continuized_rg(kContLL, design, method, smooth, x, y, ullx, ully, rep, inall, r);
}

void Wrapper_SGContLL(char design, char method, char smooth, const BSTATS* xy, const BLL_FIT* bllxy,
                      int rep, INALL* inall, RAWEQ_RESULTS* r)
{
    detail::continuized_sg(kContLL, design, method, smooth, xy, bllxy, rep, inall, r);
}

void Wrapper_CBContLL(char design, char method, char smooth, double wx, double wy,
                      const BLL_FIT* fit1, const BLL_FIT* fit2, int rep, INALL* inall,
                      RAWEQ_RESULTS* r)
{
    detail::continuized_cb(kContLL, design, method, smooth, wx, wy, fit1, fit2, rep, inall, r);
}

// Here w1, rv1 and rv2 are all doubles around the int anchor, so a changed argument order would
// still compile; keep it equal to that of continuized_cg.
void Wrapper_CGContLL(char design, char method, char smooth, double w1, int anchor, double rv1,
                      double rv2, const BSTATS* xv, const BSTATS* yv, const BLL_FIT* bllxv,
                      const BLL_FIT* bllyv, int rep, INALL* inall, RAWEQ_RESULTS* r)
{
    detail::continuized_cg(kContLL, design, method, smooth, w1, anchor, rv1, rv2, xv, yv, bllxv,
                           bllyv, rep, inall, r);
}

// The report has to be given the same kContLL as the wrapper, since its titles and its family come
// from there.
void Print_RGContLL(std::FILE* fp, const char* tt, const INALL* inall, const RAWEQ_RESULTS* r)
{
    detail::print_continuized_rg(fp, tt, kContLL, inall, r);
}

void Print_SGContLL(std::FILE* fp, const char* tt, const INALL* inall, const RAWEQ_RESULTS* r)
{
    detail::print_continuized_sg(fp, tt, kContLL, inall, r);
}

void Print_CGContLL(std::FILE* fp, const char* tt, const INALL* inall, const RAWEQ_RESULTS* r)
{
    detail::print_continuized_cg(fp, tt, kContLL, inall, r);
}

}  // namespace scorelink
