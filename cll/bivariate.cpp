// Bivariate continuized log-linear distributions; single-group,
// counterbalanced and chained equating through them.
#include <cmath>
#include <vector>

#include "cll/cll_detail.hpp"
#include "scorelink/cll.hpp"

namespace scorelink {

namespace detail {

// Keeps pointers into the fit (cpm, and Beta when it needs no conversion) instead of copies, so
// the fit must outlive this object and stay unchanged. The domain reaches half a point beyond the
// end scores: minx = 0, nsx = 41, incx = 1 give xlo = -0.5 and xhi = 40.5.
CllBiv::CllBiv(const BLL_FIT* f, CllPairSumsFn sums) : sums_(sums)
{
    anchor_ = f->anchor != 0 ? 1 : 0;
    // The limits of u get no half point: minu = 0, nsu = 25, incu = 1 give 0..24. With an anchor
    // flag set, the density is zero where x - v leaves this band.
    umin_ = f->minu;
    umax_ = f->minu + (f->nsu - 1) * f->incu;
    xlo = f->minx - 0.5;
    xhi = f->minx + (f->nsx - 1) * f->incx + 0.5;
    vlo = f->minv - 0.5;
    vhi = f->minv + (f->nsv - 1) * f->incv + 0.5;
    cu_ = f->cu;
    cv_ = f->cv;
    cuv_ = f->cuv;
    // The degree limit protects the fixed arrays of powers and coefficients in g, u_polynomial,
    // CllVNodes and cll_marginal_pdf_v_d, which are sized by kCllMaxDegree.
    if (cu_ < 0 || cv_ < 0 || cuv_ < 0 || cu_ > kCllMaxDegree || cv_ > kCllMaxDegree)
        fatal_format("Continuized log-linear density: polynomial degrees %d and %d (at most %d)",
                     cu_, cv_, kCllMaxDegree);
    if (static_cast<int>(f->Beta.size()) < cu_ + cv_ + cuv_ ||
        (cuv_ > 0 && (f->cpm.rows() < cuv_ || f->cpm.cols() != 2)))
        fatal_format("Continuized log-linear density: the fit holds fewer than %d coefficients",
                     cu_ + cv_ + cuv_);
    cpm_ = f->cpm.data();
    // g reads the powers at index a - 1 and b - 1, and u_polynomial adds to e[a]. A power of 0 or
    // one above the degree would therefore reach outside the values filled in.
    for (int j = 0; j < cuv_; j++) {
        const int a = cpm_[2 * j], b = cpm_[2 * j + 1];
        if (a < 1 || a > cu_ || b < 1 || b > cv_)
            fatal_format(
                "Continuized log-linear density: cross-product term %d has powers (%d,%d); "
                "the power of u must lie in 1..%d and the power of v in 1..%d",
                j + 1, a, b, cu_, cv_);
    }

    ap_ = f->ap;
    beta_ = f->Beta.data();
    // A nonzero scale means that Beta belongs to standardized columns. The conversion also lowers
    // ap_, which must already hold the fit's value. beta_ then points into this object's own
    // vector.
    if (f->scale != 0) {
        const int nc = cu_ + cv_ + cuv_;
        converted_.assign(nc, 0.0);
        cll_unstandardize(f->B_raw, f->ns, nc, f->Beta.data(), &ap_, converted_.data());
        beta_ = converted_.data();
    }
}

// Holds references to the density and the rule, so both must outlive the nodes. Coefficients of
// one power lie side by side, as the strides n and 1 in sums() expect: with 32 nodes, power 2 at
// node 5 is coef_[2 * 32 + 5] = coef_[69].
CllVNodes::CllVNodes(const CllBiv& d, const GL_RULE& rule, double c, double dd)
    : rule(rule), np(rule.npairs), n(2 * rule.npairs), m((c + dd) / 2.0), h((dd - c) / 2.0),
      empty(c == dd), d_(d)
{
    cll_rule_points(rule, m, h, v);
    double e[kCllMaxDegree + 1];
    for (int j = 0; j < n; j++) {
        d.u_polynomial(v[j], e);
        for (int k = 0; k <= d.cu(); k++) coef_[k * n + j] = e[k];
    }
}

// Adds to the caller's nodes and rows what belongs to the density itself: the degree in u, the
// band and whether it applies. The kernel chosen at construction then does the summing.
void CllBiv::pair_sums(int np, const double* coef, int ks, int js, const double* pts, CllU form,
                       int nrows, const double* rows, const double* a, const double* b,
                       double* s1, double* s2) const
{
    CllPairSums p;
    p.np = np;
    p.deg = cu_;
    p.coef = coef;
    p.ks = ks;
    p.js = js;
    p.pts = pts;
    p.form = form;
    p.nrows = nrows;
    p.rows = rows;
    p.banded = anchor_ != 0;
    p.umin = umin_;
    p.umax = umax_;
    p.a = a;
    p.b = b;
    sums_(p, s1, s2);
}

// gl_integrate_2d with the inner sums of all outer nodes taken at once; the
// sums run in the same order.
double cll_biv_rule(const CllVNodes& nodes, double a, double b)
{
    if (a == b || nodes.empty) return 0.0;
    const GL_RULE& rule = nodes.rule;
    const int np = rule.npairs;
    double sw[kCllMaxNodes / 2];
    // The half-width of the v interval goes into the weights here, so inner[r] is already the
    // integral over v at x[r]; the last step applies only hx.
    for (int j = 0; j < np; j++) sw[j] = nodes.h * rule.w[j];
    const double mx = (a + b) / 2.0, hx = (b - a) / 2.0;
    double x[kCllMaxNodes], inner[kCllMaxNodes];
    cll_rule_points(rule, mx, hx, x);
    nodes.sums(2 * np, x, sw, nullptr, inner, nullptr);
    return cll_rule_integral(rule, hx, inner);
}

// For a single use of a v interval. Callers that keep the interval and vary only x hold a
// CllVNodes and call cll_biv_rule, which saves rebuilding the polynomial at each node.
double cll_biv_norm(const CllBiv& d, const GL_RULE& rule, double a, double b, double c, double dd)
{
    if (a == b || c == dd) return 0.0;
    const CllVNodes nodes(d, rule, c, dd);
    return cll_biv_rule(nodes, a, b);
}

// Integrates from the lower corner of the domain up to (x, v). D is used as given; if it came from
// a finer rule, the value at the upper corner need not be exactly 1.
double cll_biv_cdf_d(const CllBiv& d, double x, double v, double D)
{
    return cll_biv_norm(d, gl_rule_32, d.xlo, x, d.vlo, v) / D;
}

double cll_marginal_pdf_x_d(const CllBiv& d, double x, double D)
{
    if (d.vlo == d.vhi) return 0.0;
    const CllVNodes nodes(d, gl_rule_32, d.vlo, d.vhi);
    double s;
    // One row, x itself. The weights are passed unscaled, so the half-width is applied afterwards.
    nodes.sums(1, &x, gl_rule_32.w, nullptr, &s, nullptr);
    return nodes.h * s / D;
}

double cll_marginal_pdf_v_d(const CllBiv& d, double v, double D)
{
    if (d.xlo == d.xhi) return 0.0;
    // The 32 x nodes share the exponent's coefficients at v.
    double e[kCllMaxDegree + 1];
    d.u_polynomial(v, e);
    const double m = (d.xlo + d.xhi) / 2.0, h = (d.xhi - d.xlo) / 2.0;
    double x[kCllMaxNodes];
    cll_rule_points(gl_rule_32, m, h, x);
    double s;
    // The roles are exchanged: x supplies the nodes and v is the single row. The strides 1 and 0
    // make each node read the same e[k], which is possible because the polynomial depends on v
    // alone.
    d.sums_at_v(gl_rule_32.npairs, e, 1, 0, x, 1, &v, gl_rule_32.w, nullptr, &s, nullptr);
    return h * s / D;
}

void cll_require_same_scales(const BLL_FIT* f1, const BLL_FIT* f2, bool both_variables,
                             const char* who)
{
    // The comparison is exact, with no tolerance for increments that differ by rounding. Callers
    // rely on it when they integrate one fit's density over the other's domain.
    if (f1->nsv != f2->nsv || f1->minv != f2->minv || f1->incv != f2->incv)
        fatal_format(
            "%s: the fits have different scales of the second variable (%d categories from "
            "%g by %g, and %d from %g by %g)",
            who, f1->nsv, f1->minv, f1->incv, f2->nsv, f2->minv, f2->incv);
    if (both_variables && (f1->nsx != f2->nsx || f1->minx != f2->minx || f1->incx != f2->incx))
        fatal_format(
            "%s: the fits have different scales of the first variable (%d categories from "
            "%g by %g, and %d from %g by %g)",
            who, f1->nsx, f1->minx, f1->incx, f2->nsx, f2->minx, f2->incx);
}

}  // namespace detail

namespace {

using detail::CllBiv;

// Takes the constant with the 64-point rule and ends the program if it is unusable, so that
// callers can divide by it.
double full_norm64(const CllBiv& d, const char* who, const char* what)
{
    const double D = detail::cll_biv_norm(d, gl_rule_64, d.xlo, d.xhi, d.vlo, d.vhi);
    detail::cll_require_norm(D, who, what);
    return D;
}

// F_x and F_v of a prepared density, with the nodes of its full v domain
// (the inner nodes of every F_x) made once.
struct Marginals {
    const CllBiv& d;
    const detail::CllVNodes full_v;
    explicit Marginals(const CllBiv& dens) : d(dens), full_v(dens, gl_rule_32, dens.vlo, dens.vhi)
    {
    }
    double cdf_x(double x, double D) const { return detail::cll_biv_rule(full_v, d.xlo, x) / D; }
    // Here the upper end of the inner interval moves with v, so full_v cannot serve and the nodes
    // are rebuilt at each call. This makes cdf_v the dearer of the two.
    double cdf_v(double v, double D) const { return detail::cll_biv_cdf_d(d, d.xhi, v, D); }
};

// w F_1,v(v) + (1 - w) F_2,v(v), both over fit1's domain.
double mixed_cdf_v(const CllBiv& d1, const CllBiv& d2, double w, double v, double D1, double D2)
{
    const double F1 = detail::cll_biv_norm(d1, gl_rule_32, d1.xlo, d1.xhi, d1.vlo, v) / D1;
    // The second density is integrated over d1's bounds, which is its own domain only because
    // callers have checked that the scales agree.
    const double F2 = detail::cll_biv_norm(d2, gl_rule_32, d1.xlo, d1.xhi, d1.vlo, v) / D2;
    return w * F1 + (1.0 - w) * F2;
}

}  // namespace

double cll_biv_exp_poly(const BLL_FIT* fit, double x, double v)
{
    const CllBiv d(fit);
    return d.g(x, v);
}

// Each call computes the normalising constant anew, a full 64-point product rule, so evaluating
// many points this way is costly.
double cll_biv_pdf(const BLL_FIT* fit, double x, double v)
{
    const CllBiv d(fit);
    return d.g(x, v) / full_norm64(d, "cll_biv_pdf", "the fit");
}

double cll_biv_cdf(const BLL_FIT* fit, double x, double v, double D)
{
    const CllBiv d(fit);
    return detail::cll_biv_cdf_d(d, x, v, D);
}

double cll_marginal_pdf_x(const BLL_FIT* fit, double x, double D)
{
    const CllBiv d(fit);
    return detail::cll_marginal_pdf_x_d(d, x, D);
}

double cll_marginal_pdf_v(const BLL_FIT* fit, double v, double D)
{
    const CllBiv d(fit);
    return detail::cll_marginal_pdf_v_d(d, v, D);
}

// The tolerance applies to the probability, not to x. A p below 0 returns xlo, since the integral
// there is 0, and a p above the value at xhi returns xhi. Preparing the marginals once lets all
// bisection steps share the v nodes.
double cll_inverse_cdf_x(const BLL_FIT* fit, double p, double D)
{
    const CllBiv d(fit);
    const Marginals m(d);
    return detail::cll_bisect([&](double x) { return m.cdf_x(x, D); }, d.xlo, d.xhi, p,
                              detail::kCllBivTolerance);
}

double cll_inverse_cdf_v(const BLL_FIT* fit, double p, double D)
{
    const CllBiv d(fit);
    const Marginals m(d);
    return detail::cll_bisect([&](double v) { return m.cdf_v(v, D); }, d.vlo, d.vhi, p,
                              detail::kCllBivTolerance);
}

// D1 and D2 must be the constants of the two fits over the common domain; they are used without a
// check.
double cll_inverse_mixed_cdf_v(const BLL_FIT* fit1, const BLL_FIT* fit2, double w, double p,
                               double D1, double D2)
{
    detail::cll_require_same_scales(fit1, fit2, true, "cll_inverse_mixed_cdf_v");
    const CllBiv d1(fit1), d2(fit2);
    return detail::cll_bisect([&](double v) { return mixed_cdf_v(d1, d2, w, v, D1, D2); }, d1.vlo,
                              d1.vhi, p, detail::kCllBivTolerance);
}

int cll_equate_sg(const BLL_FIT* fit, double* eq)
{
    return detail::cll_equate_sg_with(fit, eq, detail::cll_pair_sums_best());
}

int cll_equate_cb(const BLL_FIT* fit1, const BLL_FIT* fit2, double wx, double wy, double* eq)
{
    return detail::cll_equate_cb_with(fit1, fit2, wx, wy, eq, detail::cll_pair_sums_best());
}

int cll_equate_chained(const BLL_FIT* fit_xv, const BLL_FIT* fit_yv, double* eq)
{
    return detail::cll_equate_chained_with(fit_xv, fit_yv, eq, detail::cll_pair_sums_best());
}

// Equipercentile equating: each score of the first variable gets the point of the second with the
// same cumulative probability. eq needs room for nsx values, and that count is returned.
int detail::cll_equate_sg_with(const BLL_FIT* fit, double* eq, CllPairSumsFn sums)
{
    const CllBiv d(fit, sums);
    const double D = full_norm64(d, "cll_equate_sg", "the fit");
    const Marginals m(d);
    // The memo is tied to one function on one interval. On -0.5..20.5 the first midpoint is 10,
    // and its value is computed once for all scores instead of once per score. A different
    // density, D or interval needs a memo of its own.
    detail::CllBisectionMemo memo;
    for (int i = 0; i < fit->nsx; i++) {
        const double p = m.cdf_x(index_score(i, fit->minx, fit->incx), D);
        eq[i] = memo.invert([&](double v) { return m.cdf_v(v, D); }, d.vlo, d.vhi, p,
                            detail::kCllBivTolerance);
    }
    return fit->nsx;
}

int detail::cll_equate_cb_with(const BLL_FIT* fit1, const BLL_FIT* fit2, double wx, double wy,
                               double* eq, CllPairSumsFn sums)
{
    detail::cll_require_same_scales(fit1, fit2, true, "cll_equate_cb");
    const CllBiv d1(fit1, sums), d2(fit2, sums);
    // Both constants use the same 32-point rule and domain as the distribution functions below, so
    // each group's function is exactly 1 at its upper corner.
    const double D1 = detail::cll_biv_norm(d1, gl_rule_32, d1.xlo, d1.xhi, d1.vlo, d1.vhi);
    const double D2 = detail::cll_biv_norm(d2, gl_rule_32, d1.xlo, d1.xhi, d1.vlo, d1.vhi);
    detail::cll_require_norm(D1, "cll_equate_cb", "group 1");
    detail::cll_require_norm(D2, "cll_equate_cb", "group 2");
    // The inner nodes of both groups' F_x, on fit1's v domain.
    const detail::CllVNodes n1(d1, gl_rule_32, d1.vlo, d1.vhi), n2(d2, gl_rule_32, d1.vlo, d1.vhi);
    detail::CllBisectionMemo memo;
    for (int i = 0; i < fit1->nsx; i++) {
        const double x = index_score(i, fit1->minx, fit1->incx);
        const double F1 = detail::cll_biv_rule(n1, d1.xlo, x) / D1;
        const double F2 = detail::cll_biv_rule(n2, d1.xlo, x) / D2;
        // wx weights group 1 in the first variable's distribution and wy does so in the second's.
        // With wx = 0.5, F1 = 0.30 and F2 = 0.40, P is 0.35, and the inversion seeks the v where
        // the wy mixture reaches 0.35.
        const double P = wx * F1 + (1.0 - wx) * F2;
        eq[i] = memo.invert([&](double v) { return mixed_cdf_v(d1, d2, wy, v, D1, D2); }, d1.vlo,
                            d1.vhi, P, detail::kCllBivTolerance);
    }
    return fit1->nsx;
}

// Links the two first variables through the shared second one, so only the scales of v have to
// agree. The results lie on the first-variable scale of fit_yv, while their number is nsx of
// fit_xv.
int detail::cll_equate_chained_with(const BLL_FIT* fit_xv, const BLL_FIT* fit_yv, double* eq,
                                    CllPairSumsFn sums)
{
    detail::cll_require_same_scales(fit_xv, fit_yv, false, "cll_equate_chained");
    const CllBiv P(fit_xv, sums), Q(fit_yv, sums);
    const double DP = full_norm64(P, "cll_equate_chained", "population 1");
    // Q's first variable over P's anchor domain (the same as Q's own).
    const double DQ = detail::cll_biv_norm(Q, gl_rule_64, Q.xlo, Q.xhi, P.vlo, P.vhi);
    detail::cll_require_norm(DQ, "cll_equate_chained", "population 2");
    const Marginals mp(P), mq(Q);
    // Two memos, because the two inversions run on different functions and intervals; a shared one
    // would return values of the wrong function.
    detail::CllBisectionMemo memo_v, memo_y;
    for (int i = 0; i < fit_xv->nsx; i++) {
        // The chain for one score: if F_x in population 1 gives u = 0.62, v is the anchor point
        // where that population's F_v is 0.62. If population 2 has F_v = 0.55 at this v, the
        // result is the point where its first variable's distribution function is 0.55.
        const double u = mp.cdf_x(index_score(i, fit_xv->minx, fit_xv->incx), DP);
        const double v = memo_v.invert([&](double t) { return mp.cdf_v(t, DP); }, P.vlo, P.vhi, u,
                                       detail::kCllBivTolerance);
        const double s = mq.cdf_v(v, DQ);
        eq[i] = memo_y.invert([&](double t) { return mq.cdf_x(t, DQ); }, Q.xlo, Q.xhi, s,
                              detail::kCllBivTolerance);
    }
    return fit_xv->nsx;
}

}  // namespace scorelink
