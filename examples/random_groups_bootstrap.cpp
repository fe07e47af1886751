// Bootstrap standard errors of random-groups equipercentile equating of the
// 40-item form X to form Y: 500 nonparametric replications of both groups,
// standard errors of the equated raw scores and of the unrounded and rounded
// scale scores. Reads vetramathfreq.dat, vetramathyfreq.dat and yctmath.dat
// from the current directory and writes random_groups_bootstrap.out there.
#include <cstdio>

#include <scorelink/scorelink.hpp>

#include "sample_data.hpp"

int main()
{
    using namespace scorelink;

    std::FILE* report = examples::open_report("random_groups_bootstrap.out");

    USTATS x, y;
    ReadFdGet_USTATS("vetramathfreq.dat", 1, 2, 0, 40, 1, 'X', &x);
    ReadFdGet_USTATS("vetramathyfreq.dat", 1, 2, 0, 40, 1, 'Y', &y);

    INALL inall;
    RAWEQ_RESULTS r;
    SSEQ_RESULTS s;
    Wrapper_RGEquate('R', 'E', 'N', &x, &y, 0, &inall, &r);
    Print_RGEquate(report, "Random groups: equipercentile equating", &inall, &r);
    Wrapper_ESS(&inall, &r, 0, 40, 1, "yctmath.dat", 1, 100, 150, &s);
    Print_EquatedSS(report, "Random groups: equipercentile equating", &inall, &s);

    // A negative seed starts the generator's sequence afresh: the same seed
    // gives the same standard errors on every run.
    int seed = -15235;
    BOOT_RAW_SE braw;
    BOOT_SS_SE bss;
    Wrapper_BootLoop(&inall, 500, &seed, &braw, &bss);
    Print_BootRawSE(report, "Random groups: bootstrap standard errors", &inall, &r, &braw, 1);
    Print_BootSSSE(report, "Random groups: bootstrap standard errors", &inall, &s, &bss, 0);

    std::fclose(report);
    return 0;
}
