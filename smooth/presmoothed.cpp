// Equipercentile equating with presmoothed distributions.
#include "scorelink/smooth/presmoothed.hpp"

#include "equate/support.hpp"

namespace scorelink {

namespace {

// Random groups: settings of the actual-data call and the equating itself.
int random_groups(const char* who, char design, char method, char smooth, const USTATS* x,
                  const USTATS* y, const double* fitted_prd_x, const double* fitted_crfd_y, int rep,
                  INALL* inall, RAWEQ_RESULTS* r)
{
    detail::require_replication_settings(who, rep, inall, x->ncat);
    inall->bootrep = rep;
    if (rep == 0) detail::store_random_groups_settings(design, method, smooth, x, y, inall);
    detail::size_equating_results(who, method, rep, 1, nscores(inall->max, inall->min, inall->inc),
                                  0, r);
    equipercentile_equate(y->ncat, y->min, y->inc, fitted_crfd_y, x->ncat, fitted_prd_x,
                          r->eraw[0]);
    return freq_moments(inall->min, inall->max, inall->inc, r->eraw[0], x->fd.data(), r->mts[0]);
}

}  // namespace

int Wrapper_RGBetaBin(char design, char method, char smooth, const USTATS* x, const USTATS* y,
                      const BB_FIT* bbx, const BB_FIT* bby, int rep, INALL* inall, RAWEQ_RESULTS* r)
{
    if (rep == 0) {
        inall->bbx = bbx;
        inall->bby = bby;
    }
    return random_groups("Wrapper_RGBetaBin", design, method, smooth, x, y, bbx->prd.data(),
                         bby->crfd.data(), rep, inall, r);
}

int Wrapper_RGLogLin(char design, char method, char smooth, const USTATS* x, const USTATS* y,
                     const ULL_FIT* ullx, const ULL_FIT* ully, int rep, INALL* inall,
                     RAWEQ_RESULTS* r)
{
    if (rep == 0) {
        inall->ullx = ullx;
        inall->ully = ully;
    }
    return random_groups("Wrapper_RGLogLin", design, method, smooth, x, y, ullx->prd.data(),
                         ully->crfd.data(), rep, inall, r);
}

int Wrapper_SGLogLin(char design, char method, char smooth, const BSTATS* xy, const BLL_FIT* bllxy,
                     int rep, INALL* inall, RAWEQ_RESULTS* r)
{
    detail::require_replication_settings("Wrapper_SGLogLin", rep, inall, xy->ncat1);
    inall->bootrep = rep;
    if (rep == 0) {
        detail::store_single_group_settings(design, method, smooth, xy, inall);
        inall->bllxy = bllxy;
        inall->anchor = 0;
    }
    detail::size_equating_results("Wrapper_SGLogLin", method, rep, 1,
                                  nscores(inall->max, inall->min, inall->inc), 0, r);
    equipercentile_equate(xy->ncat2, xy->min2, xy->inc2, bllxy->crfd_v.data(), xy->ncat1,
                          bllxy->prd_x.data(), r->eraw[0]);
    return freq_moments(inall->min, inall->max, inall->inc, r->eraw[0], xy->fd1.data(), r->mts[0]);
}

void Wrapper_CGLogLin(char design, char method, char smooth, double w1, int anchor, double rv1,
                      double rv2, const BSTATS* xv, const BSTATS* yv, const BLL_FIT* bllxv,
                      const BLL_FIT* bllyv, int rep, INALL* inall, RAWEQ_RESULTS* r)
{
    const detail::CinegMethod* m = detail::find_cineg_method(detail::CinegFamily::observed, method);
    if (!m || m->linear)
        detail::fatal_format(
            "\nMethod code '%c' is not a method of CINEG equating with log-linear smoothing: "
            "use C, E, F, G, H or A",
            method);

    detail::require_replication_settings("Wrapper_CGLogLin", rep, inall, xv->ncat1);
    inall->bootrep = rep;
    if (rep == 0) {
        detail::store_cineg_settings(design, smooth, w1, anchor, rv1, rv2, xv, yv, *m, inall);
        inall->bllxv = bllxv;
        inall->bllyv = bllyv;
    }
    detail::size_equating_results("Wrapper_CGLogLin", method, rep, m->nmeth, xv->ncat1, yv->ncat1,
                                  r);

    const detail::CinegDistributions fitted{&bllxv->bdensity,     &bllyv->bdensity,
                                            bllxv->prd_x.data(),  bllxv->crfd_v.data(),
                                            bllyv->crfd_x.data(), bllyv->crfd_v.data()};
    detail::cineg_equipercentile(inall, *m, xv, yv, fitted, xv->fd1.data(), r);
}

}  // namespace scorelink
