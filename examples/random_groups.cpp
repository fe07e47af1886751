// Random-groups equating of the 40-item form X to form Y by mean, linear and
// equipercentile equating, with scale scores of Y (rounded to units and kept
// within 100 .. 150). Reads vetramathfreq.dat, vetramathyfreq.dat and
// yctmath.dat from the current directory and writes random_groups.out there.
#include <cstdio>

#include <scorelink/scorelink.hpp>

#include "sample_data.hpp"

int main()
{
    using namespace scorelink;

    std::FILE* report = examples::open_report("random_groups.out");

    USTATS x, y;
    ReadFdGet_USTATS("vetramathfreq.dat", 1, 2, 0, 40, 1, 'X', &x);
    ReadFdGet_USTATS("vetramathyfreq.dat", 1, 2, 0, 40, 1, 'Y', &y);
    Print_UnivStats(report, "Form X (new form)", &x);
    Print_UnivStats(report, "Form Y (old form)", &y);

    struct Run {
        char method;
        const char* title;
    };
    const Run runs[] = {{'M', "Random groups: mean equating"},
                        {'L', "Random groups: linear equating"},
                        {'E', "Random groups: equipercentile equating"}};
    for (const Run& run : runs) {
        INALL inall;
        RAWEQ_RESULTS r;
        SSEQ_RESULTS s;
        Wrapper_RGEquate('R', run.method, 'N', &x, &y, 0, &inall, &r);
        Print_RGEquate(report, run.title, &inall, &r);
        Wrapper_ESS(&inall, &r, 0, 40, 1, "yctmath.dat", 1, 100, 150, &s);
        Print_EquatedSS(report, run.title, &inall, &s);
    }

    std::fclose(report);
    return 0;
}
