// CINEG equating of the 36-item form X to form Y through their 12 common
// items (an internal anchor), without smoothing: linear methods (Tucker,
// Levine observed-score, Levine true-score, chained linear) and every
// equipercentile method (frequency estimation, modified frequency
// estimation, their Braun-Holland lines, chained equipercentile), with the
// populations weighted by their sample sizes. Reads mondatx.dat and
// mondaty.dat from the current directory and writes "cineg out".
#include <cstdio>

#include <scorelink/scorelink.hpp>

#include "sample_data.hpp"

int main()
{
    using namespace scorelink;

    BSTATS xv, yv;
    examples::read_common_item_file("mondatx.dat", "mondatx-temp", 'X', &xv);
    examples::read_common_item_file("mondaty.dat", "mondaty-temp", 'Y', &yv);
    std::remove("mondatx-temp");
    std::remove("mondaty-temp");

    // Modified frequency estimation needs the reliabilities of the anchor
    // score in each population; KR-21 estimates them from the anchor's mean
    // and standard deviation (a lower bound of KR-20 for these 12 items).
    const double rv1 = reliability_kr21(12, xv.mts2[0], xv.mts2[1]);
    const double rv2 = reliability_kr21(12, yv.mts2[0], yv.mts2[1]);

    std::FILE* report = examples::open_report("cineg out");

    // w1 = -1: population weights proportional to the sample sizes.
    INALL linear_settings;
    RAWEQ_RESULTS linear_results;
    Wrapper_CGEquate('C', 'L', 'N', -1.0, 1, rv1, rv2, &xv, &yv, 0, &linear_settings,
                     &linear_results);
    Print_CGEquate(report, "Mondat X to Y: linear methods, internal anchor", &linear_settings,
                   &linear_results);

    INALL settings;
    RAWEQ_RESULTS results;
    Wrapper_CGEquate('C', 'A', 'N', -1.0, 1, rv1, rv2, &xv, &yv, 0, &settings, &results);
    Print_CGEquate(report, "Mondat X to Y: equipercentile methods, internal anchor", &settings,
                   &results);
    Print_SynthDensities(report, "Mondat X to Y: synthetic densities", &settings, &results);

    std::fclose(report);
    return 0;
}
