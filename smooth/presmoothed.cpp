// Equipercentile equating with presmoothed distributions.
#include "scorelink/smooth/presmoothed.hpp"

#include "equate/support.hpp"

namespace scorelink {

namespace {

// Ends the program unless the fit `name` was made by `smoother` (its
// cumulative proportions and percentile ranks cover its ncat_fit categories)
// and fits the record `record` of ncat score locations.
void require_fit(const char* who, const char* name, const char* smoother, int ncat_fit,
                 std::size_t ncrfd, std::size_t nprd, const char* record, int ncat)
{
    // A zero or negative category count becomes 0 before the cast, because a negative int turned
    // into std::size_t would be a huge number. The next test then reports k == 0 as a fit that was
    // not made. A fit of 41 categories passes only if both its arrays have 41 entries.
    const std::size_t k = ncat_fit > 0 ? static_cast<std::size_t>(ncat_fit) : 0;
    if (k == 0 || ncrfd != k || nprd != k)
        detail::fatal_format("\n%s: the fit %s holds no fitted distribution; %s makes it", who,
                             name, smoother);
    // This runs after the size test, so the message about other data is given only for a complete
    // fit. The equality matters because the equating gets the record's category count together
    // with bare pointers into the fit's arrays.
    if (ncat_fit != ncat)
        detail::fatal_format(
            "\n%s: the fit %s has %d score categories, but %s has %d: it is a fit of other data",
            who, name, ncat_fit, record, ncat);
}

// A bivariate log-linear fit of the BSTATS `record` with the given anchor:
// made (the margins and, for CINEG, the joint proportions the equating reads
// have its nsx x nsv cells) and of the record's nsx x nsv scores.
void require_bll_fit(const char* who, const char* name, const BLL_FIT* fit, const char* record,
                     const BSTATS* b, int anchor, bool joint)
{
    detail::require_pointer(who, name, fit);
    // The joint table is tested only when joint is true, since the single-group equating reads
    // nothing but the margins prd_x and crfd_v.
    const bool made =
        detail::sized_for(fit->prd_x, fit->nsx) && detail::sized_for(fit->crfd_x, fit->nsx) &&
        detail::sized_for(fit->crfd_v, fit->nsv) &&
        (!joint || (fit->bdensity.rows() == fit->nsx && fit->bdensity.cols() == fit->nsv));
    if (!made)
        detail::fatal_format(
            "\n%s: the fit %s holds no fitted distribution; Wrapper_Smooth_BivLL makes it", who,
            name);
    // Both dimensions must agree: a 41 x 21 fit stops here for a 41 x 13 record, although the X
    // margins match.
    if (fit->nsx != b->ncat1 || fit->nsv != b->ncat2)
        detail::fatal_format(
            "\n%s: the fit %s has %d x %d score categories, but %s has %d x %d: it is a fit of "
            "other data",
            who, name, fit->nsx, fit->nsv, record, b->ncat1, b->ncat2);
    // Two fits of equal size can differ in their anchor setting, which the dimension test cannot
    // notice.
    if (fit->anchor != anchor)
        detail::fatal_format(
            "\n%s: the fit %s was made with anchor = %d, but this equating has "
            "anchor = %d",
            who, name, fit->anchor, anchor);
}

// The checks of the random-groups wrappers: their codes and both records.
void check_random_groups(const char* who, char design, char method, char smooth, char own_smooth,
                         const USTATS* x, const USTATS* y)
{
    // own_smooth is the code of the calling wrapper, 'B' for beta-binomial and 'L' for log-linear.
    // The records are checked below before the wrappers read their ncat.
    detail::require_codes(who, design, smooth, 'R', own_smooth);
    detail::require_code(who, "method code", method, "E");
    detail::require_ustats(who, "x", x);
    detail::require_ustats(who, "y", y);
}

// Random groups: settings of the actual-data call and the equating itself.
int random_groups(const char* who, char design, char method, char smooth, const USTATS* x,
                  const USTATS* y, const double* fitted_prd_x, const double* fitted_crfd_y, int rep,
                  INALL* inall, RAWEQ_RESULTS* r)
{
    inall->bootrep = rep;
    // Only the actual-data call, rep 0, stores the settings. A replication changes nothing but
    // bootrep here and works with the score range that inall already holds, so rep 0 has to come
    // first.
    if (rep == 0) detail::store_random_groups_settings(design, method, smooth, x, y, inall);
    // Sizing comes after the settings, because the number of X locations is computed from inall's
    // range, and before r->eraw[0] and r->mts[0] are handed out below.
    detail::size_equating_results(who, method, rep, 1, nscores(inall->max, inall->min, inall->inc),
                                  0, r);
    // The Y scale and Y's cumulative proportions come first, then X's percentile ranks: each X
    // score gets the Y score of equal percentile rank. Swapped forms would still compile and would
    // equate in the other direction.
    equipercentile_equate(y->ncat, y->min, y->inc, fitted_crfd_y, x->ncat, fitted_prd_x,
                          r->eraw[0]);
    // The moments weight the equated scores by the record's own X frequencies, not by the fitted
    // ones, so smoothing affects them only through eraw.
    return freq_moments(inall->min, inall->max, inall->inc, r->eraw[0], x->fd.data(), r->mts[0]);
}

}  // namespace

// Uses the percentile ranks of bbx and the cumulative proportions of bby. The fits passed as
// arguments are the ones equated at each rep, while inall keeps those of rep 0.
int Wrapper_RGBetaBin(char design, char method, char smooth, const USTATS* x, const USTATS* y,
                      const BB_FIT* bbx, const BB_FIT* bby, int rep, INALL* inall, RAWEQ_RESULTS* r)
{
    const char* who = "Wrapper_RGBetaBin";
    check_random_groups(who, design, method, smooth, 'B', x, y);
    detail::require_pointer(who, "bbx", bbx);
    detail::require_pointer(who, "bby", bby);
    // A test of nitems items has the scores 0 to nitems, hence the + 1: 40 items give 41
    // categories.
    require_fit(who, "bbx", "Wrapper_Smooth_BetaBin", bbx->nitems + 1, bbx->crfd.size(),
                bbx->prd.size(), "x", x->ncat);
    require_fit(who, "bby", "Wrapper_Smooth_BetaBin", bby->nitems + 1, bby->crfd.size(),
                bby->prd.size(), "y", y->ncat);
    detail::require_replication_settings(who, rep, inall, x->ncat);
    if (rep == 0) {
        // Only the pointers are kept, and Print_RGBetaBin reads the models through them, so both
        // fits must stay alive until the report is written.
        inall->bbx = bbx;
        inall->bby = bby;
    }
    return random_groups(who, design, method, smooth, x, y, bbx->prd.data(), bby->crfd.data(), rep,
                         inall, r);
}

// Follows the same path as Wrapper_RGBetaBin, but the fit's ns is already a number of categories,
// so nothing is added to it.
int Wrapper_RGLogLin(char design, char method, char smooth, const USTATS* x, const USTATS* y,
                     const ULL_FIT* ullx, const ULL_FIT* ully, int rep, INALL* inall,
                     RAWEQ_RESULTS* r)
{
    const char* who = "Wrapper_RGLogLin";
    check_random_groups(who, design, method, smooth, 'L', x, y);
    detail::require_pointer(who, "ullx", ullx);
    detail::require_pointer(who, "ully", ully);
    require_fit(who, "ullx", "Wrapper_Smooth_UniLL", ullx->ns, ullx->crfd.size(), ullx->prd.size(),
                "x", x->ncat);
    require_fit(who, "ully", "Wrapper_Smooth_UniLL", ully->ns, ully->crfd.size(), ully->prd.size(),
                "y", y->ncat);
    detail::require_replication_settings(who, rep, inall, x->ncat);
    if (rep == 0) {
        // The report reads the degrees of smoothing through these pointers, so the fits must
        // outlive it.
        inall->ullx = ullx;
        inall->ully = ully;
    }
    return random_groups(who, design, method, smooth, x, y, ullx->prd.data(), ully->crfd.data(),
                         rep, inall, r);
}

// Both margins come from one bivariate fit: X is the first variable of xy and Y the second.
int Wrapper_SGLogLin(char design, char method, char smooth, const BSTATS* xy, const BLL_FIT* bllxy,
                     int rep, INALL* inall, RAWEQ_RESULTS* r)
{
    const char* who = "Wrapper_SGLogLin";
    detail::require_codes(who, design, smooth, 'S', 'L');
    detail::require_code(who, "method code", method, "E");
    detail::require_bstats(who, "xy", xy);
    // X and Y of one group: the fit has no anchor inside X.
    require_bll_fit(who, "bllxy", bllxy, "xy", xy, 0, false);
    detail::require_replication_settings(who, rep, inall, xy->ncat1);
    inall->bootrep = rep;
    if (rep == 0) {
        detail::store_single_group_settings(design, method, smooth, xy, inall);
        inall->bllxy = bllxy;
        // Recorded as 0 to agree with the anchor setting that the fit was required to have above.
        inall->anchor = 0;
    }
    detail::size_equating_results(who, method, rep, 1, nscores(inall->max, inall->min, inall->inc),
                                  0, r);
    // Y supplies ncat2, min2, inc2 and crfd_v, and X supplies ncat1 and prd_x. The suffixes 2 and
    // v must stay together, as must 1 and x.
    equipercentile_equate(xy->ncat2, xy->min2, xy->inc2, bllxy->crfd_v.data(), xy->ncat1,
                          bllxy->prd_x.data(), r->eraw[0]);
    return freq_moments(inall->min, inall->max, inall->inc, r->eraw[0], xy->fd1.data(), r->mts[0]);
}

void Wrapper_CGLogLin(char design, char method, char smooth, double w1, int anchor, double rv1,
                      double rv2, const BSTATS* xv, const BSTATS* yv, const BLL_FIT* bllxv,
                      const BLL_FIT* bllyv, int rep, INALL* inall, RAWEQ_RESULTS* r)
{
    const char* who = "Wrapper_CGLogLin";
    detail::require_codes(who, design, smooth, 'C', 'L');
    // The lookup can give null, so that is tested before m->linear is read. Linear methods of the
    // family are turned away too. From here on m is known to be valid and decides the checks, the
    // settings and the number of result rows.
    const detail::CinegMethod* m = detail::find_cineg_method(detail::CinegFamily::observed, method);
    if (!m || m->linear)
        detail::fatal_format(
            "\nMethod code %s is not a method of CINEG equating with log-linear smoothing: "
            "use C, E, F, G, H or A",
            detail::CodeText(method).text);
    detail::check_weight(who, w1);
    detail::require_bstats(who, "xv", xv);
    detail::require_bstats(who, "yv", yv);
    detail::check_cineg_data(who, rep, *m, anchor, xv, yv);
    // joint is true because the bdensity tables of both fits are passed on below; both must also
    // match this call's anchor.
    require_bll_fit(who, "bllxv", bllxv, "xv", xv, anchor, true);
    require_bll_fit(who, "bllyv", bllyv, "yv", yv, anchor, true);

    detail::require_replication_settings(who, rep, inall, xv->ncat1);
    inall->bootrep = rep;
    if (rep == 0) {
        detail::store_cineg_settings(who, design, smooth, w1, anchor, rv1, rv2, xv, yv, *m, inall);
        inall->bllxv = bllxv;
        inall->bllyv = bllyv;
    }
    // One call can fill several rows, m->nmeth of them. Unlike the other wrappers, this one passes
    // Y's category count as well, where they pass 0.
    detail::size_equating_results(who, method, rep, m->nmeth, xv->ncat1, yv->ncat1, r);

    // The members are filled by position and several share a type, so a wrong order would compile.
    // X gives percentile ranks and Y cumulative proportions, as in the other designs, while the
    // anchor gives cumulative proportions in both populations.
    const detail::CinegDistributions fitted{&bllxv->bdensity,     &bllyv->bdensity,
                                            bllxv->prd_x.data(),  bllxv->crfd_v.data(),
                                            bllyv->crfd_x.data(), bllyv->crfd_v.data()};
    detail::cineg_equipercentile(inall, *m, xv, yv, fitted, xv->fd1.data(), r);
}

}  // namespace scorelink
