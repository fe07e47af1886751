// Single-group equating: 2000 examinees took both 40-item forms. Equates X
// to Y by mean, linear and equipercentile equating and converts the results
// to scale scores of Y (rounded to units, 100 .. 150). Reads vetramathxy.dat
// (columns 1 and 2: X and Y scores) and yctmath.dat from the current
// directory and writes single_group.out there.
#include <cstdio>

#include <scorelink/scorelink.hpp>

#include "sample_data.hpp"

int main()
{
    using namespace scorelink;

    std::FILE* report = examples::open_report("single_group.out");

    BSTATS xy;
    ReadRawGet_BSTATS("vetramathxy.dat", 1, 2, 0, 40, 1, 0, 40, 1, 'X', 'Y', &xy);
    Print_BivStats(report, "Forms X and Y taken by one group", &xy, 0);

    struct Run {
        char method;
        const char* title;
    };
    const Run runs[] = {{'M', "Single group: mean equating"},
                        {'L', "Single group: linear equating"},
                        {'E', "Single group: equipercentile equating"}};
    for (const Run& run : runs) {
        INALL inall;
        RAWEQ_RESULTS r;
        SSEQ_RESULTS s;
        Wrapper_SGEquate('S', run.method, 'N', &xy, 0, &inall, &r);
        Print_SGEquate(report, run.title, &inall, &r);
        Wrapper_ESS(&inall, &r, 0, 40, 1, "yctmath.dat", 1, 100, 150, &s);
        Print_EquatedSS(report, run.title, &inall, &s);
    }

    std::fclose(report);
    return 0;
}
