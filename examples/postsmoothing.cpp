// Cubic-spline postsmoothing of random-groups equipercentile equating of the
// 40-item forms: X is equated to Y and Y to X, 500 nonparametric bootstrap
// replications of each give the standard errors of the equivalents, and the
// splines are fitted over the scores with percentile ranks from 0.5 to 99.5
// at s = 0.1 and s = 0.3. Reads vetramathfreq.dat and vetramathyfreq.dat from
// the current directory and writes postsmoothing.out there.
#include <cstdio>
#include <span>

#include <scorelink/scorelink.hpp>

#include "sample_data.hpp"

int main()
{
    using namespace scorelink;

    std::FILE* report = examples::open_report("postsmoothing.out");

    USTATS x, y;
    ReadFdGet_USTATS("vetramathfreq.dat", 1, 2, 0, 40, 1, 'X', &x);
    ReadFdGet_USTATS("vetramathyfreq.dat", 1, 2, 0, 40, 1, 'Y', &y);

    // Both directions of the unsmoothed equating.
    INALL inall_xy, inall_yx;
    RAWEQ_RESULTS r_xy, r_yx;
    Wrapper_RGEquate('R', 'E', 'N', &x, &y, 0, &inall_xy, &r_xy);
    Wrapper_RGEquate('R', 'E', 'N', &y, &x, 0, &inall_yx, &r_yx);
    Print_RGEquate(report, "Random groups: X equated to Y", &inall_xy, &r_xy);
    Print_RGEquate(report, "Random groups: Y equated to X", &inall_yx, &r_yx);

    // Bootstrap standard errors of each direction's equivalents.
    int seed = -15235;
    BOOT_RAW_SE braw_xy, braw_yx;
    Wrapper_BootLoop(&inall_xy, 500, &seed, &braw_xy, nullptr);
    Wrapper_BootLoop(&inall_yx, 500, &seed, &braw_yx, nullptr);
    const std::span<const double> se_xy(braw_xy.bse[0], braw_xy.bse.cols());
    const std::span<const double> se_yx(braw_yx.bse[0], braw_yx.bse.cols());

    // The postsmoothed equatings, with both fits in the report.
    for (double s : {0.1, 0.3}) {
        CUBSPL_FIT cub_xy, cub_yx;
        INALL inall;
        RAWEQ_RESULTS r;
        Wrapper_Smooth_CubSpl('R', &inall_xy, &r_xy, se_xy, &cub_xy, &inall_yx, &r_yx, se_yx,
                              &cub_yx, 0.5, 99.5, s, 0, &inall, &r);
        char title[64];
        std::snprintf(title, sizeof title, "Random groups: cubic-spline postsmoothing, s = %.1f",
                      s);
        Print_Smooth_CubSpl(report, title, &inall_xy, &inall_yx, &inall, &r, 2);
    }

    std::fclose(report);
    return 0;
}
