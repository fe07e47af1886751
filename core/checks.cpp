// Checks of the arguments and records that calls pass in: score scales,
// codes, pointers, statistics records and equating results. Each ends the
// program with a message naming the function, the argument and its value.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/support.hpp"

namespace scorelink::detail {

// Returns a fixed text for the first rule broken, or null for a usable scale. The caller adds the
// names and values, so the text can be placed inside a longer message.
const char* scale_problem(double min, double max, double inc)
{
    // Finiteness comes first so that the comparisons and the division below never meet a NaN or an
    // infinity as input.
    if (!std::isfinite(min) || !std::isfinite(max) || !std::isfinite(inc))
        return "a bound or the increment is not a finite number";
    if (!(inc > 0.0)) return "the increment must be above 0";
    // Equal bounds are accepted: the quotient is then 0, and 0 + 0.5 truncates to 0, which makes
    // one score location.
    if (min > max) return "the minimum lies above the maximum";
    // nscores truncates (max - min)/inc + 0.5 to an int and adds 1.
    if (!((max - min) / inc + 0.5 < static_cast<double>(INT_MAX)))
        return "the scale has more score locations than an int counts";
    return nullptr;
}

// Returns silently for a usable scale; otherwise the message gives the three numbers with the
// reason from scale_problem.
void check_scale(const char* who, const char* what, double min, double max, double inc)
{
    if (const char* problem = scale_problem(min, max, inc))
        fatal_format("\n%s: %s (min %g, max %g, inc %g) cannot be used: %s", who, what, min, max,
                     inc, problem);
}

// Callers run this before they read through the pointer; name is the argument as the message
// should show it.
void require_pointer(const char* who, const char* name, const void* p)
{
    if (!p) fatal_format("\n%s: %s is a null pointer", who, name);
}

void require_output(const char* who, const std::FILE* fp)
{
    if (!fp)
        fatal_format("\n%s: the output file is a null pointer; open the report file first", who);
}

namespace {

// Why the margin of a statistics record (scale, ncat and the arrays the
// readers size) cannot be used, or null.
const char* margin_problem(double min, double max, double inc, int ncat, std::size_t fd,
                           std::size_t dfd, std::size_t cumfd, std::size_t rfd, std::size_t crfd,
                           std::size_t prd)
{
    // An empty record is recognized by both a zero count and an empty fd, and gets its own reason
    // instead of a complaint about its scale.
    if (ncat == 0 && fd == 0) return "it was never filled";
    if (const char* problem = scale_problem(min, max, inc)) return problem;
    // The count is worked out again from the scale: 0 to 40 by 1 must have ncat 41. scale_problem
    // has to pass first, because nscores divides by inc and converts to an int.
    if (ncat != nscores(max, min, inc)) return "its number of scores does not fit its scale";
    const std::size_t n = static_cast<std::size_t>(ncat);
    // Exact equality is required, so arrays that are too long are refused as well as short ones.
    // Code that indexes them by score up to ncat - 1 then stays inside.
    if (fd != n || dfd != n || cumfd != n || rfd != n || crfd != n || prd != n)
        return "its arrays do not have a value for every score";
    return nullptr;
}

}  // namespace

// Null is tested before the members are read, then the margin, then the number of persons. The
// record is not changed.
void require_ustats(const char* who, const char* name, const USTATS* s)
{
    require_pointer(who, name, s);
    const char* problem =
        margin_problem(s->min, s->max, s->inc, s->ncat, s->fd.size(), s->dfd.size(),
                       s->cumfd.size(), s->rfd.size(), s->crfd.size(), s->prd.size());
    // Asked only when the margin passed, so the message keeps the first reason found.
    if (!problem && s->n < 1) problem = "it counts no persons";
    if (problem)
        fatal_format(
            "\n%s: the USTATS %s holds no score distribution (%s); ReadRawGet_USTATS or "
            "ReadFdGet_USTATS fills it",
            who, name, problem);
}

// Applies the margin test of require_ustats to the row variable and then to the column variable,
// and after that compares the tables with both counts.
void require_bstats(const char* who, const char* name, const BSTATS* b)
{
    require_pointer(who, name, b);
    const char* problem =
        margin_problem(b->min1, b->max1, b->inc1, b->ncat1, b->fd1.size(), b->dfd1.size(),
                       b->cumfd1.size(), b->rfd1.size(), b->crfd1.size(), b->prd1.size());
    if (!problem)
        problem = margin_problem(b->min2, b->max2, b->inc2, b->ncat2, b->fd2.size(), b->dfd2.size(),
                                 b->cumfd2.size(), b->rfd2.size(), b->crfd2.size(), b->prd2.size());
    // Rows belong to variable 1 and columns to variable 2: counts of 37 and 13 need three tables
    // of 37 x 13. A transposed table is refused unless the two counts are equal.
    if (!problem &&
        (b->bfd.rows() != b->ncat1 || b->bfd.cols() != b->ncat2 || b->dbfd.rows() != b->ncat1 ||
         b->dbfd.cols() != b->ncat2 || b->bp12.rows() != b->ncat1 || b->bp12.cols() != b->ncat2))
        problem = "its bivariate tables do not have a cell for every pair of scores";
    if (!problem && b->n < 1) problem = "it counts no persons";
    if (problem)
        fatal_format(
            "\n%s: the BSTATS %s holds no bivariate score distribution (%s); ReadRawGet_BSTATS "
            "fills it",
            who, name, problem);
}

// Both codes must match. The message shows the received ones through CodeText, which writes a
// blank or unprintable character as its number.
void require_codes(const char* who, char design, char smooth, char want_design, char want_smooth)
{
    if (design == want_design && smooth == want_smooth) return;
    fatal_format(
        "\n%s: design code %s with smoothing code %s do not fit this wrapper, which takes "
        "design '%c' and smoothing '%c'",
        who, CodeText(design).text, CodeText(smooth).text, want_design, want_smooth);
}

void require_code(const char* who, const char* what, char code, const char* codes)
{
    // strchr also finds the terminating zero of codes, so a zero code would count as listed
    // without the separate test.
    if (code != '\0' && std::strchr(codes, code)) return;
    char list[64];
    std::size_t k = 0;
    // A pass writes at most three characters and the terminator needs one more, hence the margin
    // of 4. Codes "ABC" become "A, B, C". A list beyond 21 codes is cut in the message, while the
    // test above has used all of codes.
    for (const char* c = codes; *c && k + 4 < sizeof list; c++) {
        if (c != codes) {
            list[k++] = ',';
            list[k++] = ' ';
        }
        list[k++] = *c;
    }
    list[k] = '\0';
    fatal_format("\n%s: %s %s is not one of %s", who, what, CodeText(code).text, list);
}

}  // namespace scorelink::detail

namespace scorelink {

const char* equating_family_name(EquatingFamily f)
{
    switch (f) {
    case EquatingFamily::observed: return "observed-score or presmoothed equating";
    case EquatingFamily::kernel: return "kernel equating";
    case EquatingFamily::continuized: return "continuized log-linear equating";
    case EquatingFamily::postsmoothing: return "cubic-spline postsmoothing";
    case EquatingFamily::irt: return "IRT equating";
    // The value none, like a value outside the enumeration, leaves the switch and gets the text
    // after it.
    case EquatingFamily::none: break;
    }
    return "no wrapper";
}

}  // namespace scorelink

namespace scorelink::detail {

// A record marked none is accepted, so settings that carry no family still print. inall is read
// without a null test; the caller has to make it first.
void require_family(const char* who, const INALL* inall, EquatingFamily family)
{
    if (inall->family == family || inall->family == EquatingFamily::none) return;
    fatal_format("\n%s: the settings were written by %s, not by %s; print them with the report of "
                 "their wrapper",
                 who, equating_family_name(inall->family), equating_family_name(family));
}

// The order counts: null first, then the settings themselves, then the family, and last the two
// codes. A record of another family with the same codes is thus still caught.
void require_report_settings(const char* who, const INALL* inall, char design, char smooth,
                             const char* wrapper, EquatingFamily family)
{
    require_pointer(who, "inall", inall);
    require_equating_settings(who, inall, false);
    require_family(who, inall, family);
    if (inall->design == design && inall->smooth == smooth) return;
    fatal_format(
        "\n%s: the settings are those of design %s with smoothing %s, not those that %s "
        "writes (design '%c', smoothing '%c'); print them with the report of their wrapper",
        who, CodeText(inall->design).text, CodeText(inall->smooth).text, wrapper, design, smooth);
}

// Compares the size of the results with the size the settings call for. inall is not tested here,
// so its scale and pointer must have been checked before.
void require_equated_scores(const char* who, const INALL* inall, const RAWEQ_RESULTS* r)
{
    require_pointer(who, "the results record", r);
    const int nmeth = inall->nmeth;
    const int ncat = nscores(inall->max, inall->min, inall->inc);
    // An empty table is told apart from one of the wrong size, since the user has to do something
    // different in each case.
    if (r->eraw.empty())
        fatal_format(
            "\n%s: the results record holds no equated scores; the equating wrapper "
            "that wrote the settings fills it",
            who);
    // eraw needs one row per method and one column per score, and mts one row per method and 4
    // columns. Two methods on 0 to 40 by 1 need 2 x 41 and 2 x 4.
    if (r->eraw.rows() != nmeth || r->eraw.cols() != ncat || r->mts.rows() != nmeth ||
        r->mts.cols() != 4)
        fatal_format(
            "\n%s: the results record holds %d x %d equated scores, but the settings are "
            "for %d method(s) x %d score(s): it was filled for another method, design or scale",
            who, r->eraw.rows(), r->eraw.cols(), nmeth, ncat);
}

}  // namespace scorelink::detail
