// Reports of random-groups and single-group equating.
#include <cstdio>

#include "equate/support.hpp"
#include "scorelink/equate.hpp"
#include "scorelink/equate/rgsg.hpp"

namespace scorelink {

namespace {

void print_title(std::FILE* fp, const char* title, const INALL* inall)
{
    std::fprintf(fp, "\n\n%s\n\n", title);
    if (inall->bootrep > 0) std::fprintf(fp, "Bootstrap relication %d\n\n", inall->bootrep);
}

// Slope and intercept (not for equipercentile equating), the rule and the table.
void print_rest(std::FILE* fp, const INALL* inall, const RAWEQ_RESULTS* r)
{
    if (inall->method != 'E') {
        std::fprintf(fp, "      inter b  %12.5f\n", r->b[0]);
        std::fprintf(fp, "      slope a  %12.5f\n", r->a[0]);
    }
    detail::print_chars(fp, '-', 27);
    std::fprintf(fp, "\n\n");
    print_equated_raw_table(fp, inall, r);
}

}  // namespace

void Print_RGEquate(std::FILE* fp, const char* title, const INALL* inall, const RAWEQ_RESULTS* r)
{
    print_title(fp, title, inall);
    if (inall->method == 'M')
        std::fprintf(fp, "Mean Equating with Random Groups Design");
    else if (inall->method == 'L')
        std::fprintf(fp, "Linear Equating with Random Groups Design");
    else
        std::fprintf(fp, "Equipercentile Equating with Random Groups Design");
    std::fprintf(fp, "\n\nInput file for x: %s\n", inall->xfile.c_str());
    std::fprintf(fp, "Input file for y: %s\n\n", inall->yfile.c_str());
    print_rest(fp, inall, r);
}

void Print_SGEquate(std::FILE* fp, const char* title, const INALL* inall, const RAWEQ_RESULTS* r)
{
    print_title(fp, title, inall);
    if (inall->method == 'M')
        std::fprintf(fp, "Mean Equating with Single Groups Design");
    else if (inall->method == 'L')
        std::fprintf(fp, "Linear Equating with Single Groups Design");
    else
        std::fprintf(fp, "Equipercentile Equating with Single Groups Design");
    std::fprintf(fp, "\n\nInput file for x and y: %s\n\n", inall->xyfile.c_str());
    print_rest(fp, inall, r);
}

}  // namespace scorelink
