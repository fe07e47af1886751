// Continuized log-linear (CLL) equating: the form X of the random-groups
// sample to form Y through the continuous distributions of degree-6
// univariate log-linear fits, and the 36-item form X of the common-item
// sample to form Y through bivariate fits of (X, V) and (Y, V) (internal
// anchor of 12 items), by frequency estimation through the synthetic
// population and chained equating (method 'H'). Reads vetramathfreq.dat,
// vetramathyfreq.dat, mondatx.dat and mondaty.dat from the current directory
// and writes continuized_loglinear.out there.
#include <cstdio>

#include <scorelink/scorelink.hpp>

#include "sample_data.hpp"

int main()
{
    using namespace scorelink;

    std::FILE* report = examples::open_report("continuized_loglinear.out");

    // Random groups: degree 6, standardized design columns.
    USTATS x, y;
    ReadFdGet_USTATS("vetramathfreq.dat", 1, 2, 0, 40, 1, 'X', &x);
    ReadFdGet_USTATS("vetramathyfreq.dat", 1, 2, 0, 40, 1, 'Y', &y);
    ULL_FIT ullx, ully;
    Wrapper_Smooth_UniLL(&x, 6, 1, 1, 1, 0.000001, nullptr, &ullx);
    Wrapper_Smooth_UniLL(&y, 6, 1, 1, 1, 0.000001, nullptr, &ully);
    Print_Smooth_UniLL(report, "Form X: log-linear fit of degree 6", &x, &ullx, 0, 1);
    Print_Smooth_UniLL(report, "Form Y: log-linear fit of degree 6", &y, &ully, 0, 1);

    INALL rg;
    RAWEQ_RESULTS rg_results;
    Wrapper_RGContLL('R', 'E', 'L', &x, &y, &ullx, &ully, 0, &rg, &rg_results);
    Print_RGContLL(report, "Random groups: continuized log-linear equating", &rg, &rg_results);

    // CINEG: degree 6 for the non-common part and for the anchor, one cross
    // product; frequency estimation with weights proportional to the sample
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
    Wrapper_CGContLL('C', 'H', 'L', -1.0, 1, 0.0, 0.0, &xv, &yv, &bllxv, &bllyv, 0, &cg,
                     &cg_results);
    Print_CGContLL(report, "Mondat X to Y: continuized log-linear equating", &cg, &cg_results);

    std::fclose(report);
    return 0;
}
