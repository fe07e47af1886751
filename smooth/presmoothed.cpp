// Equipercentile equating with presmoothed distributions, and its reports.
#include "scorelink/smooth/presmoothed.hpp"

#include "equate/support.hpp"
#include "scorelink/equate.hpp"

namespace scorelink {

namespace {

// Random groups: settings of the actual-data call and the equating itself.
int random_groups(char design, char method, char smooth, const USTATS* x, const USTATS* y,
                  const double* fitted_prd_x, const double* fitted_crfd_y, int rep,
                  INALL* inall, RAWEQ_RESULTS* r)
{
    inall->bootrep = rep;
    if (rep == 0) detail::store_random_groups_settings(design, method, smooth, x, y, inall);
    detail::size_single_results(rep, nscores(inall->max, inall->min, inall->inc), r);
    equipercentile_equate(y->ncat, y->min, y->inc, fitted_crfd_y, x->ncat, fitted_prd_x,
                          r->eraw[0]);
    return freq_moments(inall->min, inall->max, inall->inc, r->eraw[0], x->fd.data(), r->mts[0]);
}

void replication_line(std::FILE* fp, const INALL* inall)
{
    if (inall->bootrep > 0) std::fprintf(fp, "Bootstrap relication %d\n\n", inall->bootrep);
}

void beta_binomial_model(std::FILE* fp, const BB_FIT* bb)
{
    std::fprintf(fp, "\n   %1d-parameter beta with ", bb->nparm);
    std::fprintf(fp, "%s binomial error model", bb->lordk > 0 ? "compound" : "");
}

// The terms of a bivariate fit: "  (u1,v1),  (u2,v2) " with the given labels.
template <class Label>
void cross_product_terms(std::FILE* fp, const char* fmt, Label ulabel, char vlabel,
                         const BLL_FIT* bll)
{
    for (int f = 0; f < bll->cuv; f++)
        std::fprintf(fp, fmt, ulabel, bll->cpm[f][0], vlabel, bll->cpm[f][1],
                     f + 1 < bll->cuv ? ',' : ' ');
}

}  // namespace

int Wrapper_RGBetaBin(char design, char method, char smooth, const USTATS* x, const USTATS* y,
                      const BB_FIT* bbx, const BB_FIT* bby, int rep, INALL* inall,
                      RAWEQ_RESULTS* r)
{
    if (rep == 0) {
        inall->bbx = bbx;
        inall->bby = bby;
    }
    return random_groups(design, method, smooth, x, y, bbx->prd.data(), bby->crfd.data(), rep,
                         inall, r);
}

int Wrapper_RGLogLin(char design, char method, char smooth, const USTATS* x, const USTATS* y,
                     const ULL_FIT* ullx, const ULL_FIT* ully, int rep, INALL* inall,
                     RAWEQ_RESULTS* r)
{
    if (rep == 0) {
        inall->ullx = ullx;
        inall->ully = ully;
    }
    return random_groups(design, method, smooth, x, y, ullx->prd.data(), ully->crfd.data(), rep,
                         inall, r);
}

int Wrapper_SGLogLin(char design, char method, char smooth, const BSTATS* xy,
                     const BLL_FIT* bllxy, int rep, INALL* inall, RAWEQ_RESULTS* r)
{
    inall->bootrep = rep;
    if (rep == 0) {
        detail::store_single_group_settings(design, method, smooth, xy, inall);
        inall->bllxy = bllxy;
        inall->anchor = 0;
    }
    detail::size_single_results(rep, nscores(inall->max, inall->min, inall->inc), r);
    equipercentile_equate(xy->ncat2, xy->min2, xy->inc2, bllxy->crfd_v.data(), xy->ncat1,
                          bllxy->prd_x.data(), r->eraw[0]);
    return freq_moments(inall->min, inall->max, inall->inc, r->eraw[0], xy->fd1.data(),
                        r->mts[0]);
}

void Wrapper_CGLogLin(char design, char method, char smooth, double w1, int anchor, double rv1,
                      double rv2, const BSTATS* xv, const BSTATS* yv, const BLL_FIT* bllxv,
                      const BLL_FIT* bllyv, int rep, INALL* inall, RAWEQ_RESULTS* r)
{
    const char* labels[5];
    const int nmeth = detail::cineg_method_labels(method, false, labels);
    if (nmeth == 0)
        detail::fatal_format(
            "\nMethod code '%c' is not a method of CINEG equating with log-linear smoothing: "
            "use C, E, F, G, H or A",
            method);

    inall->bootrep = rep;
    if (rep == 0) {
        detail::store_cineg_settings(design, method, smooth, w1, anchor, rv1, rv2, xv, yv, labels,
                                     nmeth, inall);
        inall->bllxv = bllxv;
        inall->bllyv = bllyv;
    }
    detail::size_cineg_results("Wrapper_CGLogLin", method, rep, nmeth, xv->ncat1, yv->ncat1, r);

    const detail::CinegDistributions fitted{&bllxv->bdensity,     &bllyv->bdensity,
                                            bllxv->prd_x.data(),  bllxv->crfd_v.data(),
                                            bllyv->crfd_x.data(), bllyv->crfd_v.data()};
    detail::cineg_equipercentile(inall, method, xv, yv, fitted, xv->fd1.data(), r);
}

void Print_RGBetaBin(std::FILE* fp, const char* title, const INALL* inall,
                     const RAWEQ_RESULTS* r)
{
    std::fprintf(fp, "\n\n%s\n\n", title);
    replication_line(fp, inall);
    std::fprintf(fp, "Equipercentile Equating with Random Groups Design:");
    std::fprintf(fp, "\n\nBeta-Binomial Smoothing for x (new form): ");
    beta_binomial_model(fp, inall->bbx);
    std::fprintf(fp, "\nBeta-Binomial Smoothing for y (old form): ");
    beta_binomial_model(fp, inall->bby);
    std::fprintf(fp, "\n\nInput file for x: %s\n", inall->xfile.c_str());
    std::fprintf(fp, "Input file for y: %s\n\n", inall->yfile.c_str());
    detail::print_chars(fp, '-', 30);
    std::fprintf(fp, "\n\n");
    print_equated_raw_table(fp, inall, r);
}

void Print_RGLogLin(std::FILE* fp, const char* title, const INALL* inall,
                    const RAWEQ_RESULTS* r)
{
    const char xid = inall->x->varid, yid = inall->y->varid;
    std::fprintf(fp, "\n\n%s\n\n", title);
    replication_line(fp, inall);
    std::fprintf(fp,
                 "Equipercentile Equating with Random Groups Design\n"
                 "and Polynomial Log-Linear Smoothing");
    std::fprintf(fp, "\n\nLog-Linear Smoothing for new form %c: ", xid);
    std::fprintf(fp, "\n   number of degrees of smoothing = %2d", inall->ullx->c);
    std::fprintf(fp, "\nLog-Linear Smoothing for old form %c: ", yid);
    std::fprintf(fp, "\n   number of degrees of smoothing = %2d", inall->ully->c);
    std::fprintf(fp, "\n\nInput file for new form %c: %s\n", xid, inall->xfile.c_str());
    std::fprintf(fp, "Input file for old form %c: %s\n\n", yid, inall->yfile.c_str());
    detail::print_chars(fp, '-', 30);
    std::fprintf(fp, "\n\n");
    print_equated_raw_table(fp, inall, r, xid);
}

void Print_SGLogLin(std::FILE* fp, const char* title, const INALL* inall,
                    const RAWEQ_RESULTS* r)
{
    const BSTATS* xy = inall->xy;
    const BLL_FIT* bll = inall->bllxy;
    std::fprintf(fp, "\n\n%s\n\n", title);
    std::fprintf(fp, "Input filename:  %s\n\n", xy->filename.c_str());
    replication_line(fp, inall);
    std::fprintf(fp,
                 "Equipercentile Equating with Single Group Design\n"
                 "and Polynomial Log-Linear Smoothing\n\n");
    std::fprintf(fp, "Bivariate Log-Linear Smoothing using the Multinomial Model\n\n");
    std::fprintf(fp, "Number of score categories for %c  = %d\n", xy->varid1, bll->nsu);
    std::fprintf(fp, "Number of score categories for %c  = %d\n", xy->varid2, bll->nsv);
    std::fprintf(fp, " Total number of score categories = %d\n\n", bll->ns);
    std::fprintf(fp, "Number of persons (i.e., total of frequencies) = %7d\n\n", bll->n);
    std::fprintf(fp, "Polynomial degree for %c = %d\n", xy->varid1, bll->cu);
    std::fprintf(fp, "Polynomial degree for %c = %d\n", xy->varid2, bll->cv);
    std::fprintf(fp, "Number of cross-products = %d\n", bll->cuv);
    if (bll->cuv > 0) {
        std::fprintf(fp, "Cross-Product moments: ");
        cross_product_terms(fp, "  (%c%d,%c%d)%c", xy->varid1, xy->varid2, bll);
    }
    std::fprintf(fp, "\n\n");
    detail::print_chars(fp, '-', 30);
    std::fprintf(fp, "\n\n");
    print_equated_raw_table(fp, inall, r, xy->varid1);
}

void Print_CGLogLin(std::FILE* fp, const char* title, const INALL* inall,
                    const RAWEQ_RESULTS* r)
{
    const char method = inall->method;
    const int w = method == 'A' ? 75 : 63;
    const BSTATS* xv = inall->xv;
    const BSTATS* yv = inall->yv;
    const char x = xv->varid1, v = xv->varid2, y = yv->varid1, v2 = yv->varid2;
    // Two-character labels of the non-common part (internal anchor) or of the
    // whole form (external anchor).
    char xlab[3], ylab[3];
    if (inall->anchor == 1) {
        xlab[0] = x, xlab[1] = '\'';
        ylab[0] = y, ylab[1] = '\'';
    } else {
        xlab[0] = ' ', xlab[1] = x;
        ylab[0] = ' ', ylab[1] = y;
    }
    xlab[2] = ylab[2] = '\0';

    std::fprintf(fp, "\n\n%s\n\n", title);
    replication_line(fp, inall);
    std::fprintf(fp,
                 "Equipercentile Equating with CINEG Design (%s Anchor; w1 = %7.5f)\n"
                 "and Polynomial Log-Linear Smoothing\n\n",
                 inall->anchor ? "Internal" : "External", inall->w1);
    std::fprintf(fp, "Input file for %c%c and pop 1: %s\n", x, v, inall->xfile.c_str());
    std::fprintf(fp, "Input file for %c%c and pop 2: %s\n\n", y, v2, inall->yfile.c_str());
    if (inall->anchor == 1)
        std::fprintf(fp,
                     "NOTE: In this output:\n"
                     "(1) variables for new form and pop 1 are identified as\n"
                     "    %c, %s, and %c, where %c = %s + %c; i.e., %c is the \n"
                     "    total score, %s is the non-common-item score, and\n"
                     "    %c is the common-item score; and\n"
                     "(2) variables for old form and pop 2 are identified as\n"
                     "    %c, %s, and %c, where %c = %s + %c; i.e., %c is the \n"
                     "    total score, %s is the non-common-item score, and\n"
                     "    %c is the common-item score.\n\n",
                     x, xlab, v, x, xlab, v, x, xlab, v, y, ylab, v2, y, ylab, v2, y, ylab, v2);
    else
        std::fprintf(fp,
                     "NOTE: In this output:\n"
                     "(1) variables for new form and pop 1 are identified as\n"
                     "    %c and %c, where %c does not include %c;\n"
                     "(2) variables for old form and pop 2 are identified as\n"
                     "    %c and %c, where %c does not include %c.\n\n",
                     x, v, x, v, y, v2, y, v2);

    struct Population {
        const char* lead;
        char id;
        char anchor_id;
        const char* label;
        const BLL_FIT* fit;
    };
    const Population pops[2] = {{"", x, v, xlab, inall->bllxv},
                                {"\n\n", y, v2, ylab, inall->bllyv}};
    for (const Population& p : pops) {
        std::fprintf(fp, "%sNumber of persons for %c = %7d\n\n", p.lead, p.id, p.fit->n);
        std::fprintf(fp, "Number of score categories for %c = %d\n", p.id, p.fit->nsx);
        std::fprintf(fp, "Number of score categories for %c = %d\n", p.anchor_id, p.fit->nsv);
        std::fprintf(fp, "Polynomial degree for %s = %d\n", p.label, p.fit->cu);
        std::fprintf(fp, "Polynomial degree for %c = %d\n", p.anchor_id, p.fit->cv);
        std::fprintf(fp, "Number of cross-products %s%c = %d\n", p.label, p.anchor_id,
                     p.fit->cuv);
        if (p.fit->cuv > 0) {
            std::fprintf(fp, "  Cross-Product moments: ");
            cross_product_terms(fp, "  (%s%d,%c%d)%c", p.label, p.anchor_id, p.fit);
        }
    }

    if (method == 'E' || method == 'G' || method == 'A')
        std::fprintf(fp,
                     "\n\nBraun-Holland (BH) Under Frequency Estimation (FE):\n"
                     "    Intercept: b = %12.5f;     Slope: a = %12.5f\n\n",
                     r->b[0], r->a[0]);
    if (method == 'F' || method == 'G' || method == 'A')
        std::fprintf(fp,
                     "Braun-Holland (BH) Under Modified Frequency Estimation (MFE):\n"
                     "    Intercept: b = %12.5f;     Slope: a = %12.5f\n\n",
                     r->b[1], r->a[1]);
    if (method == 'E' || method == 'F' || method == 'G' || method == 'A')
        detail::print_chars(fp, '-', w);
    std::fprintf(fp, "\n\n");
    print_equated_raw_table(fp, inall, r, x, /*single_line_after_labels=*/true, w);
}

}  // namespace scorelink
