// Kernel equating with log-linear presmoothing: the form X of the
// random-groups sample to form Y through degree-6 univariate fits, with the
// delta-method standard errors of the equated scores in a table of this
// program's own; and the 36-item form X of the common-item sample to form Y
// through bivariate fits of (X, V) and (Y, V) (internal anchor of 12 items)
// by post-stratification and chained equating (method 'H'). Reads
// vetramathfreq.dat, vetramathyfreq.dat, mondatx.dat and mondaty.dat from the
// current directory and writes kernel_equating.out there (the standard-error
// routine also writes its diagnostic file Bmatrix.out).
#include <cstdio>
#include <vector>

#include <scorelink/scorelink.hpp>

#include "sample_data.hpp"

int main()
{
    using namespace scorelink;

    std::FILE* report = examples::open_report("kernel_equating.out");

    // Random groups: degree 6, standardized design columns.
    USTATS x, y;
    ReadFdGet_USTATS("vetramathfreq.dat", 1, 2, 0, 40, 1, 'X', &x);
    ReadFdGet_USTATS("vetramathyfreq.dat", 1, 2, 0, 40, 1, 'Y', &y);
    ULL_FIT ullx, ully;
    Wrapper_Smooth_UniLL(&x, 6, 1, 1, 1, 0.000001, nullptr, &ullx);
    Wrapper_Smooth_UniLL(&y, 6, 1, 1, 1, 0.000001, nullptr, &ully);

    INALL rg;
    RAWEQ_RESULTS rg_results;
    Wrapper_RGKernel('R', 'E', 'L', &x, &y, &ullx, &ully, 0, &rg, &rg_results);
    Print_RGKernel(report, "Random groups: kernel equating", &rg, &rg_results);

    // The standard errors of the same equating, beside its equated scores.
    std::vector<double> xs(ullx.ns), ys(ully.ns), eq(ullx.ns), se(ullx.ns);
    for (int i = 0; i < ullx.ns; i++) xs[i] = ullx.min + i * ullx.inc;
    for (int i = 0; i < ully.ns; i++) ys[i] = ully.min + i * ully.inc;
    kernel_see_rg(ullx.ns, ullx.c, ullx.n, xs.data(), ullx.density.data(), ully.ns, ully.c, ully.n,
                  ys.data(), ully.density.data(), eq.data(), se.data());
    std::fprintf(report, "\n\nRandom groups: kernel equating with standard errors\n\n");
    std::fprintf(report, "  Raw Score (X)      y-equiv         S.E.\n\n");
    for (int i = 0; i < ullx.ns; i++)
        std::fprintf(report, "   %12.5f %12.5f %12.5f\n", xs[i], rg_results.eraw[0][i], se[i]);

    // CINEG: degree 6 for the non-common part and for the anchor, one cross
    // product; post-stratification with weights proportional to the sample
    // sizes, and chained equating.
    BSTATS xv, yv;
    examples::read_common_item_file("mondatx.dat", "mondatx-xv.dat", 'X', &xv);
    examples::read_common_item_file("mondaty.dat", "mondaty-yv.dat", 'Y', &yv);
    const int cpm[2] = {1, 1};
    BLL_FIT bllxv, bllyv;
    Wrapper_Smooth_BivLL(&xv, 1, 6, 6, 1, cpm, 1, 1, 1, 0.000001, nullptr, &bllxv);
    Wrapper_Smooth_BivLL(&yv, 1, 6, 6, 1, cpm, 1, 1, 1, 0.000001, nullptr, &bllyv);

    INALL cg;
    RAWEQ_RESULTS cg_results;
    Wrapper_CGKernel('C', 'H', 'L', -1.0, 1, 0.0, 0.0, &xv, &yv, &bllxv, &bllyv, 0, &cg,
                     &cg_results);
    Print_CGKernel(report, "Mondat X to Y: kernel equating", &cg, &cg_results);

    std::fclose(report);
    return 0;
}
