// The kernel-equating wrappers and reports: the shared flow of the
// continuized families with the kernel equating routines and title lines.
#include "scorelink/kernel/wrappers.hpp"

#include <vector>

#include "scorelink/kernel.hpp"
#include "smooth/continuized_wrappers.hpp"

namespace scorelink {

namespace {

// The equivalents of kernel_see_rg; its standard errors are discarded.
void equate_rg(const ULL_FIT* ullx, const double* x, const ULL_FIT* ully, const double* y,
               double* eq)
{
    // kernel_see_rg reads ns probabilities through a bare pointer, so a shorter density vector
    // would be read past its end. A longer one passes, and only its first ns entries are used.
    for (const ULL_FIT* f : {ullx, ully})
        if (static_cast<int>(f->density.size()) < f->ns)
            detail::fatal_format(
                "\nWrapper_RGKernel: %s holds %d fitted probabilities for %d score categories",
                f == ullx ? "ullx" : "ully", static_cast<int>(f->density.size()), f->ns);
    // kernel_see_rg writes one standard error and one equivalent per X score point, so both this
    // scratch vector and the caller's eq need ullx->ns places.
    std::vector<double> se(ullx->ns);
    kernel_see_rg(ullx->ns, ullx->c, ullx->n, x, ullx->density.data(), ully->ns, ully->c, ully->n,
                  y, ully->density.data(), eq, se.data());
}

// The equivalents of kernel_see_cb; its standard errors are discarded.
void equate_cb(const BLL_FIT* fit1, const BLL_FIT* fit2, double wx, double wy, double* eq)
{
    // The order matters: wx weights fit1's X margin against fit2's, while wy weights fit2's Y
    // margin against fit1's. With wx = wy = 1, X comes from fit1 alone and Y from fit2 alone; with
    // both at 0.5, each margin is a plain average.
    const double weights[2] = {wx, wy};
    std::vector<double> se(fit1->nsx);
    kernel_see_cb(fit1, fit2, weights, eq, se.data());
}

// Initialised by position, so entries must keep the field order of ContinuizedFamily. The
// random-groups and counterbalanced entries are the local adapters, which drop the standard
// errors. The CINEG title is a printf format taking a string and then a double, so w1 = 0.5 would
// show as 0.50000; the other titles hold no conversions.
const detail::ContinuizedFamily kKernel = {
    "Kernel",
    EquatingFamily::kernel,
    "kernel",
    "Kernel Equating with Random Groups Design\nand Polynomial Log-Linear Smoothing",
    "kernel Equating with Single Group Design\nand Polynomial Log-Linear Smoothing\n\n",
    "Kernel Equating with CINEG Design (%s Anchor; w1 = %7.5f)\n"
    "and Polynomial Log-Linear Smoothing\n\n",
    equate_rg,
    kernel_equate_sg,
    equate_cb,
    kernel_equate_pse,
    kernel_equate_chained,
};

}  // namespace

void Wrapper_RGKernel(char design, char method, char smooth, const USTATS* x, const USTATS* y,
                      const ULL_FIT* ullx, const ULL_FIT* ully, int rep, INALL* inall,
                      RAWEQ_RESULTS* r)
{
    detail::continuized_rg(kKernel, design, method, smooth, x, y, ullx, ully, rep, inall, r);
}

void Wrapper_SGKernel(char design, char method, char smooth, const BSTATS* xy, const BLL_FIT* bllxy,
                      int rep, INALL* inall, RAWEQ_RESULTS* r)
{
    detail::continuized_sg(kKernel, design, method, smooth, xy, bllxy, rep, inall, r);
}

// wx and wy are adjacent doubles, so swapping them compiles silently but changes which group
// dominates each margin.
void Wrapper_CBKernel(char design, char method, char smooth, double wx, double wy,
                      const BLL_FIT* fit1, const BLL_FIT* fit2, int rep, INALL* inall,
                      RAWEQ_RESULTS* r)
{
    detail::continuized_cb(kKernel, design, method, smooth, wx, wy, fit1, fit2, rep, inall, r);
}

// anchor is an int between doubles; a misplaced weight or reliability argument would convert
// implicitly instead of failing to compile.
void Wrapper_CGKernel(char design, char method, char smooth, double w1, int anchor, double rv1,
                      double rv2, const BSTATS* xv, const BSTATS* yv, const BLL_FIT* bllxv,
                      const BLL_FIT* bllyv, int rep, INALL* inall, RAWEQ_RESULTS* r)
{
    detail::continuized_cg(kKernel, design, method, smooth, w1, anchor, rv1, rv2, xv, yv, bllxv,
                           bllyv, rep, inall, r);
}

void Print_RGKernel(std::FILE* fp, const char* tt, const INALL* inall, const RAWEQ_RESULTS* r)
{
    detail::print_continuized_rg(fp, tt, kKernel, inall, r);
}

void Print_SGKernel(std::FILE* fp, const char* tt, const INALL* inall, const RAWEQ_RESULTS* r)
{
    detail::print_continuized_sg(fp, tt, kKernel, inall, r);
}

// Takes the same kKernel table as the wrappers, which keeps titles and equating routines together.
void Print_CGKernel(std::FILE* fp, const char* tt, const INALL* inall, const RAWEQ_RESULTS* r)
{
    detail::print_continuized_cg(fp, tt, kKernel, inall, r);
}

}  // namespace scorelink
