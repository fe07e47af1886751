// CINEG equating of the 36-item form X to form Y through their 12 common
// items (internal anchor) with bivariate log-linear presmoothing: frequency
// estimation, modified frequency estimation, their Braun-Holland lines and
// chained equipercentile equating (method 'A'), scale scores of Y rounded to
// units within 1 .. 36, and 1000 parametric bootstrap replications drawn
// from the two fitted distributions. Reads mondatx.dat, mondaty.dat and
// yctmondat.dat from the current directory and writes
// cineg_loglinear_bootstrap.out there.
#include <cstdio>

#include <scorelink/scorelink.hpp>

#include "sample_data.hpp"

int main()
{
    using namespace scorelink;

    std::FILE* report = examples::open_report("cineg_loglinear_bootstrap.out");

    BSTATS xv, yv;
    examples::read_common_item_file("mondatx.dat", "mondatx-xv.dat", 'X', &xv);
    examples::read_common_item_file("mondaty.dat", "mondaty-yv.dat", 'Y', &yv);

    // Degree 6 for the non-common part and for the anchor, one cross product.
    const int cpm[2] = {1, 1};
    BLL_FIT bllxv, bllyv;
    Wrapper_Smooth_BivLL(&xv, 1, 6, 6, 1, cpm, 1, 1, 1, 0.000001, nullptr, &bllxv);
    Wrapper_Smooth_BivLL(&yv, 1, 6, 6, 1, cpm, 1, 1, 1, 0.000001, nullptr, &bllyv);
    Print_Smooth_BivLL(report, "Population 1: form X and common items", &xv, &bllxv, 0, 1, 0, 2);
    Print_Smooth_BivLL(report, "Population 2: form Y and common items", &yv, &bllyv, 0, 1, 0, 2);

    // Modified frequency estimation needs the anchor reliabilities: KR-21
    // estimates from the anchor scores' means and standard deviations.
    const double rv1 = reliability_kr21(12, xv.mts2[0], xv.mts2[1]);
    const double rv2 = reliability_kr21(12, yv.mts2[0], yv.mts2[1]);

    INALL inall;
    RAWEQ_RESULTS r;
    SSEQ_RESULTS s;
    Wrapper_CGLogLin('C', 'A', 'L', -1.0, 1, rv1, rv2, &xv, &yv, &bllxv, &bllyv, 0, &inall, &r);
    Print_CGLogLin(report, "Mondat X to Y: log-linear presmoothing", &inall, &r);
    Wrapper_ESS(&inall, &r, 0, 36, 1, "yctmondat.dat", 1, 1, 36, &s);
    Print_EquatedSS(report, "Mondat X to Y: scale scores", &inall, &s);

    int seed = -20261221;
    BOOT_RAW_SE braw;
    BOOT_SS_SE bss;
    Wrapper_BootLoop(&inall, 1000, &seed, &braw, &bss);
    Print_BootRawSE(report, "Mondat X to Y: parametric bootstrap", &inall, &r, &braw, 0);
    Print_BootSSSE(report, "Mondat X to Y: parametric bootstrap", &inall, &s, &bss, 0);

    std::fclose(report);
    return 0;
}
