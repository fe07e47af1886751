// Frequency estimation through a synthetic population with continuized
// bivariate log-linear distributions.
#include <cmath>
#include <vector>

#include "cll/cll_detail.hpp"
#include "scorelink/cll.hpp"

namespace scorelink {

namespace {

using detail::CllBiv;

constexpr int kPairs = 16;  // positive nodes of the 32-point anchor rule

// Normalising constants of one construction: fit1 over its own domain,
// fit2 over its x domain times fit1's v domain.
struct Norms {
    double D1 = 0.0, D2 = 0.0;
};

Norms synthetic_norms(const CllBiv& d1, const CllBiv& d2, const char* who)
{
    Norms n;
    n.D1 = detail::cll_biv_norm(d1, gl_rule_64, d1.xlo, d1.xhi, d1.vlo, d1.vhi);
    n.D2 = detail::cll_biv_norm(d2, gl_rule_64, d2.xlo, d2.xhi, d1.vlo, d1.vhi);
    detail::cll_require_norm(n.D1, who, "the first population");
    detail::cll_require_norm(n.D2, who, "the second population");
    return n;
}

// The anchor densities of both fits at the nodes of fit1's v domain.
void fill_fv(const CllBiv& d1, const CllBiv& d2, const Norms& n, double* fv)
{
    const double mv = (d1.vlo + d1.vhi) / 2.0, hv = (d1.vhi - d1.vlo) / 2.0;
    for (int i = 0; i < kPairs; i++) {
        const double vp = mv + hv * gl_rule_32.t[i];
        const double vm = mv - hv * gl_rule_32.t[i];
        fv[i] = detail::cll_marginal_pdf_v_d(d1, vp, n.D1);
        fv[kPairs + i] = detail::cll_marginal_pdf_v_d(d1, vm, n.D1);
        fv[2 * kPairs + i] = detail::cll_marginal_pdf_v_d(d2, vp, n.D2);
        fv[3 * kPairs + i] = detail::cll_marginal_pdf_v_d(d2, vm, n.D2);
    }
}

// The synthetic density of fit1's first variable. One density value takes
// fit1's bivariate density at the 32 anchor nodes, shared by its marginal
// (the first term) and the conditional part (the second term): both use the
// same nodes.
class Synthetic {
public:
    Synthetic(const CllBiv& d1, double D1, const double* fv, double w)
        : d1_(d1), nodes_(d1, gl_rule_32, d1.vlo, d1.vhi), D1_(D1), w_(w)
    {
        // Weights of the conditional part: w_i fv(pop 2)/(D1 fv(pop 1)).
        for (int i = 0; i < kPairs; i++) {
            cond_[i] = fv[2 * kPairs + i] / (D1 * fv[i]);
            cond_[kPairs + i] = fv[3 * kPairs + i] / (D1 * fv[kPairs + i]);
        }
    }

    // The density at the rows x[0..n-1].
    void pdfs(int n, const double* x, double* f) const
    {
        double marginal[2 * kPairs], conditional[2 * kPairs];
        nodes_.sums(n, x, gl_rule_32.w, cond_, marginal, conditional);
        const double hv = nodes_.h;
        for (int r = 0; r < n; r++) {
            const double fx = hv * marginal[r] / D1_;
            f[r] = w_ * fx + (1.0 - w_) * hv * conditional[r];
        }
    }

    double pdf(double x) const
    {
        double f;
        pdfs(1, &x, &f);
        return f;
    }

    // The 32-point rule of the density over [xlo, t], its 32 values taken
    // at once; the sum runs as in gl_integrate.
    double cdf(double t) const
    {
        const double lo = d1_.xlo;
        if (lo == t) return 0.0;
        const double m = (lo + t) / 2.0, h = (t - lo) / 2.0;
        double x[2 * kPairs], f[2 * kPairs];
        detail::cll_rule_points(gl_rule_32, m, h, x);
        pdfs(2 * kPairs, x, f);
        return detail::cll_rule_integral(gl_rule_32, h, f);
    }

private:
    const CllBiv& d1_;
    detail::CllVNodes nodes_;
    double D1_;
    double w_;
    double cond_[2 * kPairs] = {};
};

}  // namespace

namespace {

// Both fits prepared, with the normalising constants and anchor densities
// of the construction for fit1's form.
struct Construction {
    CllBiv d1, d2;
    Norms n;
    double fv[4 * kPairs];

    Construction(const BLL_FIT* fit1, const BLL_FIT* fit2, const char* who,
                 detail::CllPairSumsFn sums = detail::cll_pair_sums_best())
        : d1(fit1, sums), d2(fit2, sums)
    {
        detail::cll_require_same_scales(fit1, fit2, false, who);
        n = synthetic_norms(d1, d2, who);
        fill_fv(d1, d2, n, fv);
    }
    Synthetic synthetic(double w) const { return Synthetic(d1, n.D1, fv, w); }
};

}  // namespace

void cll_synthetic_fv(const BLL_FIT* fit1, const BLL_FIT* fit2, double* fv)
{
    const Construction c(fit1, fit2, "cll_synthetic_fv");
    for (int i = 0; i < 4 * kPairs; i++) fv[i] = c.fv[i];
}

double cll_synthetic_pdf(const BLL_FIT* fit1, const BLL_FIT* /*fit2*/, const double* fv, double w,
                         double x)
{
    const CllBiv d1(fit1);
    const double D1 = detail::cll_biv_norm(d1, gl_rule_64, d1.xlo, d1.xhi, d1.vlo, d1.vhi);
    detail::cll_require_norm(D1, "cll_synthetic_pdf", "the first population");
    return Synthetic(d1, D1, fv, w).pdf(x);
}

double cll_synthetic_cdf(const BLL_FIT* fit1, const BLL_FIT* fit2, double w, double x)
{
    const Construction c(fit1, fit2, "cll_synthetic_cdf");
    return c.synthetic(w).cdf(x);
}

double cll_synthetic_inverse(const BLL_FIT* fit1, const BLL_FIT* fit2, double w, double p)
{
    const Construction c(fit1, fit2, "cll_synthetic_inverse");
    const Synthetic s = c.synthetic(w);
    return detail::cll_bisect([&](double t) { return s.cdf(t); }, c.d1.xlo, c.d1.xhi, p,
                              detail::kCllBivTolerance);
}

int cll_equate_fe(const BLL_FIT* fit_xv, const BLL_FIT* fit_yv, double w1, double* eq)
{
    return detail::cll_equate_fe_with(fit_xv, fit_yv, w1, eq, detail::cll_pair_sums_best());
}

int detail::cll_equate_fe_with(const BLL_FIT* fit_xv, const BLL_FIT* fit_yv, double w1,
                               double* eq, CllPairSumsFn sums)
{
    const Construction c(fit_xv, fit_yv, "cll_equate_fe", sums);
    // The old form's construction exchanges the fits. The anchor domains
    // agree, so its normalising constants and anchor densities are those
    // above with the two populations exchanged.
    double fv_rev[4 * kPairs];
    for (int i = 0; i < 2 * kPairs; i++) {
        fv_rev[i] = c.fv[2 * kPairs + i];
        fv_rev[2 * kPairs + i] = c.fv[i];
    }
    const Synthetic sx = c.synthetic(w1);
    const Synthetic sy(c.d2, c.n.D2, fv_rev, 1.0 - w1);
    detail::CllBisectionMemo memo;
    for (int i = 0; i < fit_xv->nsx; i++) {
        const double p = sx.cdf(index_score(i, fit_xv->minx, fit_xv->incx));
        eq[i] = memo.invert([&](double t) { return sy.cdf(t); }, c.d2.xlo, c.d2.xhi, p,
                            detail::kCllBivTolerance);
    }
    return fit_xv->nsx;
}

}  // namespace scorelink
