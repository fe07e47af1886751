// Univariate continuized log-linear distributions, random-groups equating
// and the moments of a density.
#include <cmath>
#include <vector>

#include "cll/cll_detail.hpp"
#include "scorelink/cll.hpp"

namespace scorelink {

namespace detail {

// Fills b with c + 1 coefficients, constant first, as cll_exp_poly takes them with nb = c + 1. For
// a scaled fit the copied betas are overwritten and b[0] is corrected in place.
void cll_coefficients(const ULL_FIT* fit, std::vector<double>& b)
{
    const int c = fit->c;
    b.assign(c + 1, 0.0);
    b[0] = fit->ap;
    for (int k = 1; k <= c; k++) b[k] = fit->Beta[k - 1];
    if (fit->scale != 0)
        cll_unstandardize(fit->B_raw, fit->ns, c, fit->Beta.data(), b.data(), b.data() + 1);
}

// Rewrites beta * (B - mean) / root as a multiple of B plus a constant, which is taken off *ap; so
// *ap must hold the standardized constant on entry. A column 0, 1, 2 has mean 1 and root sqrt(5 -
// 3) = 1.414; beta = 2 gives raw = 1.414 and lowers *ap by 1.414. Each column must vary, as root
// is a divisor.
void cll_unstandardize(const Matrix<double>& B_raw, int ns, int nc, const double* beta,
                       double* ap, double* raw)
{
    for (int j = 0; j < nc; j++) {
        double sum = 0.0, sumsq = 0.0;
        for (int i = 0; i < ns; i++) {
            sum += B_raw[i][j];
            sumsq += B_raw[i][j] * B_raw[i][j];
        }
        const double mean = sum / ns;
        const double root = std::sqrt(sumsq - ns * mean * mean);
        raw[j] = beta[j] / root;
        *ap -= beta[j] * mean / root;
    }
}

void cll_require_norm(double D, const char* who, const char* what)
{
    // The negated comparison also catches NaN, which a test for D <= 0 would let through; the
    // second test catches an overflow to infinity.
    if (!(D > 0.0) || !std::isfinite(D))
        fatal_format(
            "%s: the continuized distribution of %s cannot be normalised "
            "(its integral over the score range is %g)",
            who, what, D);
}

}  // namespace detail

double cll_exp_poly(int nb, const double* b, double x)
{
    // nb counts the constant too: b = {0, 1, -0.5} at x = 2 gives 0 + 2 - 2 = 0 and a value of 1.
    double s = nb > 0 ? b[0] : 0.0;
    double p = 1.0;
    for (int k = 1; k < nb; k++) {
        p *= x;
        s += b[k] * p;
    }
    return std::exp(s);
}

double cll_exp_poly_xk(int nb, const double* b, double x, int k)
{
    double p = 1.0;
    for (int j = 0; j < k; j++) p *= x;
    return p * cll_exp_poly(nb, b, x);
}

double cll_pdf(double /*lo*/, double /*hi*/, int nb, const double* b, double x, double D)
{
    return cll_exp_poly(nb, b, x) / D;
}

double cll_cdf(double lo, double /*hi*/, int nb, const double* b, double x, double D)
{
    // D has to come from the same 64-point rule over [lo, hi], as in cll_equate_rg; then the value
    // at x = hi is exactly D / D = 1.
    return gl_integrate_64(cll_exp_poly, lo, x, nb, b) / D;
}

double cll_inverse_cdf(double lo, double hi, int nb, const double* b, double p, double D)
{
    return detail::cll_bisect([&](double x) { return cll_cdf(lo, hi, nb, b, x, D); }, lo, hi, p,
                              detail::kCllUniTolerance);
}

int cll_equate_rg(double lo_x, double hi_x, int nb_x, const double* b_x, double lo_y, double hi_y,
                  int nb_y, const double* b_y, int ns_x, const double* x_scores, double* eq)
{
    const double Dx = gl_integrate_64(cll_exp_poly, lo_x, hi_x, nb_x, b_x);
    const double Dy = gl_integrate_64(cll_exp_poly, lo_y, hi_y, nb_y, b_y);
    detail::cll_require_norm(Dx, "cll_equate_rg", "X");
    detail::cll_require_norm(Dy, "cll_equate_rg", "Y");
    // One memo serves the whole loop: the Y distribution and its bracket stay fixed, and only p
    // changes from score to score.
    detail::CllBisectionMemo memo;
    for (int i = 0; i < ns_x; i++) {
        const double p = cll_cdf(lo_x, hi_x, nb_x, b_x, x_scores[i], Dx);
        eq[i] = memo.invert([&](double y) { return cll_cdf(lo_y, hi_y, nb_y, b_y, y, Dy); }, lo_y,
                            hi_y, p, detail::kCllUniTolerance);
    }
    return ns_x;
}

double cll_density(double lo, double hi, int nb, const double* b, double x)
{
    // The normalising integral is computed again at each call, 64 evaluations per density value;
    // cll_pdf takes a ready D instead.
    return cll_exp_poly(nb, b, x) / gl_integrate_64(cll_exp_poly, lo, hi, nb, b);
}

void cll_moments(CLL_DENSITY density, double lo, double hi, int i1, const double* i2, double* out)
{
    auto f = [&](double x) { return density(lo, hi, i1, i2, x); };
    // The mean is not divided by a total mass, so density must already integrate to 1 over [lo,
    // hi], as cll_density does.
    const double mu = gl_integrate(gl_rule_64, [&](double x) { return x * f(x); }, lo, hi);
    auto central = [&](int r) {
        return gl_integrate(
            gl_rule_64,
            [&](double x) {
                const double d = x - mu;
                double p = 1.0;
                for (int j = 0; j < r; j++) p *= d;
                return p * f(x);
            },
            lo, hi);
    };
    const double var = central(2);
    const double sd = std::sqrt(var);
    out[0] = mu;
    out[1] = sd;
    out[2] = central(3) / (sd * sd * sd);
    // This is the plain fourth standardized moment, 3 for a normal density, with nothing
    // subtracted.
    out[3] = central(4) / (var * var);
}

}  // namespace scorelink
