// The replication rule: sizing of records filled across bootstrap
// replications, and the settings a replication relies on.
#include <cstdarg>
#include <cstdio>

#include "core/support.hpp"

namespace scorelink::detail {

// Guards what one bootstrap replication takes over from earlier calls. Storage is sized by a call
// with rep 0 or 1; from rep 2 on it is reused if its dimensions fit, and otherwise the program
// ends. Settings are checked apart from storage: every replication above 0 needs an INALL already
// filled by a rep 0 call.
bool size_at_replication(const char* who, const char* record, int rep, bool sized,
                         const char* purpose, ...)
{
    if (rep <= 1) return true;
    if (sized) return false;
    char text[128];
    va_list ap;
    va_start(ap, purpose);
    std::vsnprintf(text, sizeof text, purpose, ap);
    va_end(ap);
    fatal_format("\n%s: the %s of replication %d was not sized for %s by a call with rep 0 or 1",
                 who, record, rep, text);
}

void size_equating_results(const char* who, char method, int rep, int nmeth, int ncat_x, int ncat_y,
                           RAWEQ_RESULTS* r)
{
    require_pointer(who, "the results record", r);
    // ncat_y of 0 or less means a method without densities, so fxs and gys are neither checked nor
    // sized.
    const bool densities = ncat_y > 0;
    const bool sized = holds(r->eraw, nmeth, ncat_x) && holds(r->mts, nmeth, 4) &&
                       (!densities || (holds(r->fxs, 2, ncat_x) && holds(r->gys, 2, ncat_y)));
    // From rep 2 on a fitting record returns here with its contents untouched; rep 0 or 1 goes on
    // and sets it to zeros.
    if (!size_at_replication(who, "results record", rep, sized, "method '%c'", method)) return;
    r->eraw.assign(nmeth, ncat_x, 0.0);
    r->mts.assign(nmeth, 4, 0.0);
    if (densities) {
        r->fxs.assign(2, ncat_x, 0.0);
        r->gys.assign(2, ncat_y, 0.0);
    }
}

void require_equating_settings(const char* who, const INALL* inall, bool with_xfd)
{
    require_pointer(who, "inall", inall);
    const bool scale = scale_problem(inall->min, inall->max, inall->inc) == nullptr;
    // Each method needs a row of names with room for 12 characters; xfd is demanded only when the
    // caller asks for it.
    if (inall->nmeth < 1 || inall->names.rows() < inall->nmeth || inall->names.cols() < 12 ||
        !scale || (with_xfd && !inall->xfd))
        fatal_format(
            "\n%s: the INALL holds no settings of an equating; an equating wrapper "
            "called with rep 0 writes them",
            who);
}

void require_replication_settings(const char* who, int rep, const INALL* inall, int ncat_x)
{
    require_pointer(who, "inall", inall);
    if (rep < 0)
        fatal_format("\n%s: rep = %d; replications are numbered 0 (the actual data), 1, 2, ...",
                     who, rep);
    // The rep 0 call is the one that writes the settings, so there is nothing to check yet.
    if (rep == 0) return;
    require_equating_settings(who, inall, true);
    // A scale from 0 to 40 in steps of 1 has 41 scores; a replication with any other number ends
    // the program.
    const int ncat = nscores(inall->max, inall->min, inall->inc);
    if (ncat != ncat_x)
        fatal_format(
            "\n%s: replication %d equates %d scores of X, but the settings written with "
            "rep 0 are for %d",
            who, rep, ncat_x, ncat);
}

}  // namespace scorelink::detail
