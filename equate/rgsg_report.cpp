// Reports of random-groups and single-group equating.
#include <cstdio>

#include "equate/support.hpp"

namespace scorelink {

namespace {

// The heading lines of mean, linear and equipercentile equating in one design.
struct DesignLines {
    const char* mean;
    const char* linear;
    const char* equipercentile;
};

const DesignLines kRandomGroups = {"Mean Equating with Random Groups Design",
                                   "Linear Equating with Random Groups Design",
                                   "Equipercentile Equating with Random Groups Design"};
const DesignLines kSingleGroup = {"Mean Equating with Single Groups Design",
                                  "Linear Equating with Single Groups Design",
                                  "Equipercentile Equating with Single Groups Design"};

// Title, replication line and the design line of the method ('M', 'L' or
// 'E', as the wrappers allow).
void print_heading(std::FILE* fp, const char* title, const INALL* inall, const DesignLines& lines)
{
    detail::print_title_and_replication(fp, title, inall->bootrep);
    const char method = inall->method;
    std::fprintf(
        fp, "%s",
        method == 'M' ? lines.mean : (method == 'L' ? lines.linear : lines.equipercentile));
}

// Slope and intercept (not for equipercentile equating), the rule and the table.
void print_rest(std::FILE* fp, const INALL* inall, const RAWEQ_RESULTS* r)
{
    if (inall->method != 'E') {
        std::fprintf(fp, "      inter b  %12.5f\n", r->b[0]);
        std::fprintf(fp, "      slope a  %12.5f\n", r->a[0]);
    }
    detail::print_ruled_table(fp, 27, inall, r, 'x', false, 63);
}

// The settings of the report's wrapper and results of their scale, checked
// before anything is written.
void check_report(const char* who, std::FILE* fp, const INALL* inall, char design,
                  const char* wrapper, const RAWEQ_RESULTS* r)
{
    detail::require_output(who, fp);
    detail::require_report_settings(who, inall, design, 'N', wrapper);
    detail::require_code(who, "the settings' method code", inall->method, "MLE");
    detail::require_equated_scores(who, inall, r);
}

}  // namespace

void Print_RGEquate(std::FILE* fp, const char* title, const INALL* inall, const RAWEQ_RESULTS* r)
{
    check_report("Print_RGEquate", fp, inall, 'R', "Wrapper_RGEquate", r);
    print_heading(fp, title, inall, kRandomGroups);
    detail::print_xy_input_files(fp, inall);
    print_rest(fp, inall, r);
}

void Print_SGEquate(std::FILE* fp, const char* title, const INALL* inall, const RAWEQ_RESULTS* r)
{
    check_report("Print_SGEquate", fp, inall, 'S', "Wrapper_SGEquate", r);
    print_heading(fp, title, inall, kSingleGroup);
    std::fprintf(fp, "\n\nInput file for x and y: %s\n\n", inall->xyfile.c_str());
    print_rest(fp, inall, r);
}

namespace detail {

void print_xy_input_files(std::FILE* fp, const INALL* inall)
{
    std::fprintf(fp, "\n\nInput file for x: %s\n", inall->xfile.c_str());
    std::fprintf(fp, "Input file for y: %s\n\n", inall->yfile.c_str());
}

}  // namespace detail

}  // namespace scorelink
