// Bivariate log-linear presmoothing of the common-item sample (internal
// anchor) and of the single-group sample (the second form used as an external
// variable). Reads mondatx.dat and vetramathxy.dat from the current
// directory; writes both reports to "loglinear_bivariate.out" and the
// iteration history of the common-item fit to "loglinear_bivariate_trace.out".
#include <cstdio>

#include <scorelink/scorelink.hpp>

#include "sample_data.hpp"

int main()
{
    using namespace scorelink;

    std::FILE* report = examples::open_report("loglinear_bivariate.out");
    std::FILE* trace = examples::open_report("loglinear_bivariate_trace.out");

    // Total score and anchor score of form X.
    BSTATS xv;
    examples::read_common_item_file("mondatx.dat", "mondatx-xv.dat", 'X', &xv);

    // Internal anchor: degree 6 for the non-common part and for the anchor,
    // one cross product (their covariance).
    const int cpm[2] = {1, 1};
    BLL_FIT bllxv;
    Wrapper_Smooth_BivLL(&xv, 1, 6, 6, 1, cpm, 1, 1, 1, 0.000001, trace, &bllxv);
    Print_Smooth_BivLL(report, "Form X and common items, internal anchor", &xv, &bllxv, 0, 2, 0,
                       1);

    // Single group: X and Y of the same persons; Y enters as an external variable.
    BSTATS xy;
    ReadRawGet_BSTATS("vetramathxy.dat", 1, 2, 0, 40, 1, 0, 40, 1, 'X', 'Y', &xy);
    const int cpm_xy[4] = {1, 1, 2, 1};
    BLL_FIT bllxy;
    Wrapper_Smooth_BivLL(&xy, 0, 4, 4, 2, cpm_xy, 1, 0, 0, 0.00001, nullptr, &bllxy);
    Print_Smooth_BivLL(report, "Forms X and Y, single group", &xy, &bllxy, 0, 1, 0, 2);

    std::fclose(trace);
    std::fclose(report);
    return 0;
}
