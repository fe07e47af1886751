// Univariate log-linear presmoothing of the form X frequencies at degrees
// 2, 4 and 6. Reads vetramathfreq.dat from the current directory; writes the
// three reports to "loglinear_univariate.out" and the iteration history of
// the degree-6 fit to "loglinear_univariate_trace.out".
#include <cstdio>

#include <scorelink/scorelink.hpp>

#include "sample_data.hpp"

int main()
{
    using namespace scorelink;

    USTATS x;
    ReadFdGet_USTATS("vetramathfreq.dat", 1, 2, 0, 40, 1, 'X', &x);

    std::FILE* report = examples::open_report("loglinear_univariate.out");
    std::FILE* trace = examples::open_report("loglinear_univariate_trace.out");

    // Degree 2, scaled design, absolute criterion on the moments of B.
    ULL_FIT fit2;
    Wrapper_Smooth_UniLL(&x, 2, 1, 0, 0, 0.00001, nullptr, &fit2);
    Print_Smooth_UniLL(report, "Form X, degree 2 (scaled design)", &x, &fit2, 1, 2);

    // Degree 4, raw powers, relative criterion on the central moments.
    ULL_FIT fit4;
    Wrapper_Smooth_UniLL(&x, 4, 0, 1, 1, 0.000001, nullptr, &fit4);
    Print_Smooth_UniLL(report, "Form X, degree 4 (raw powers)", &x, &fit4, 0, 1);

    // Degree 6, scaled design, relative criterion on the central moments,
    // with the iteration trace.
    ULL_FIT fit6;
    Wrapper_Smooth_UniLL(&x, 6, 1, 1, 1, 0.000001, trace, &fit6);
    Print_Smooth_UniLL(report, "Form X, degree 6 (scaled design)", &x, &fit6, 0, 2);

    std::fclose(trace);
    std::fclose(report);
    return 0;
}
