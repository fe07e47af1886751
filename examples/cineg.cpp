// CINEG equating of the 36-item form X to form Y through their 12 common
// items (an internal anchor), without smoothing: linear methods (Tucker,
// Levine observed-score, Levine true-score, chained linear) and every
// equipercentile method (frequency estimation, modified frequency
// estimation, their Braun-Holland lines, chained equipercentile), with the
// populations weighted by their sample sizes. Reads mondatx.dat and
// mondaty.dat from the current directory and writes "cineg out".
#include <cstdio>

#include <scorelink/scorelink.hpp>

namespace {

// KR-21 reliability of a k-item number-correct score from its mean and
// standard deviation: k/(k - 1) * (1 - mean (k - mean) / (k var)).
double kr21(int k, const double* mts)
{
    const double mean = mts[0];
    const double var = mts[1] * mts[1];
    return k / (k - 1.0) * (1.0 - mean * (k - mean) / (k * var));
}

}  // namespace

int main()
{
    using namespace scorelink;

    // Total score in columns 37-38, anchor score in columns 39-40.
    FIXED_FIELD fields[2];
    fields[0].is_real = 0;
    fields[0].first_col = 37;
    fields[0].last_col = 38;
    fields[1].is_real = 0;
    fields[1].first_col = 39;
    fields[1].last_col = 40;
    convert_fixed_columns("mondatx.dat", 2, fields, "mondatx-temp");
    convert_fixed_columns("mondaty.dat", 2, fields, "mondaty-temp");

    BSTATS xv, yv;
    ReadRawGet_BSTATS("mondatx-temp", 1, 2, 0, 36, 1, 0, 12, 1, 'X', 'V', &xv);
    ReadRawGet_BSTATS("mondaty-temp", 1, 2, 0, 36, 1, 0, 12, 1, 'Y', 'V', &yv);
    std::remove("mondatx-temp");
    std::remove("mondaty-temp");

    // Modified frequency estimation needs the reliabilities of the anchor
    // score in each population; KR-21 estimates them from the anchor's mean
    // and standard deviation (a lower bound of KR-20 for these 12 items).
    const double rv1 = kr21(12, xv.mts2);
    const double rv2 = kr21(12, yv.mts2);

    std::FILE* report = std::fopen("cineg out", "w");
    if (!report)
        fatal_exit("The report file \"cineg out\" cannot be created in the current directory");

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
