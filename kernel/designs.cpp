// Score probabilities of the bivariate designs and the equating functions of
// the single-group, post-stratification and chained designs.
#include "core/support.hpp"
#include "kernel/kernel_detail.hpp"

namespace scorelink {
namespace detail {

// Turns fitted bivariate frequencies into score probabilities, and those into equated scores for
// three designs. Each equating function first builds cell probabilities with their margins,
// continuizes two distributions, then maps the X score points through one and the inverse of the
// other. The single-group route does this once, the chained route twice with the anchor in
// between, and post-stratification first reweights both groups to a common mixture. Distributions
// hold pointers to the score and probability arrays, so those arrays must outlive them. The margin
// and design-matrix helpers share the same cell numbering, first index fastest.
Cells fit_cells(const BLL_FIT& fit, bool anchor_first)
{
    Cells c;
    c.n1 = anchor_first ? fit.nsv : fit.nsx;
    c.n2 = anchor_first ? fit.nsx : fit.nsv;
    c.p.assign(static_cast<std::size_t>(c.n1) * c.n2, 0.0);
    for (int i = 0; i < fit.nsx; i++)
        for (int j = 0; j < fit.nsv; j++) {
            const double pij = fit.bfd[i][j] / fit.n;
            // With nsx = 3 and nsv = 2, the fit's cell i = 1, j = 0 lands at 0 + 2*1 = 2 when the
            // anchor comes first, and at 1 + 3*0 = 1 otherwise.
            if (anchor_first)
                c.p[j + static_cast<std::size_t>(c.n1) * i] = pij;
            else
                c.p[i + static_cast<std::size_t>(c.n1) * j] = pij;
        }
    c.m1.assign(c.n1, 0.0);
    c.m2.assign(c.n2, 0.0);
    for (int i = 0; i < c.n1; i++)
        for (int j = 0; j < c.n2; j++) c.m1[i] += c.p[i + static_cast<std::size_t>(c.n1) * j];
    for (int j = 0; j < c.n2; j++)
        for (int i = 0; i < c.n1; i++) c.m2[j] += c.p[i + static_cast<std::size_t>(c.n1) * j];
    return c;
}

// Members initialize in declaration order, so s1 and s2 must stay declared before F and G, which
// take their data pointers here.
MarginLink::MarginLink(const Cells& c, double min1, double inc1, double min2, double inc2)
    : s1(score_points(c.n1, min1, inc1)),
      s2(score_points(c.n2, min2, inc2)),
      F(continuized(c.n1, s1.data(), c.m1.data())),
      G(continuized(c.n2, s2.data(), c.m2.data()))
{
}

// One pass over the cells fills both margins; C needs a row for each of the n1*n2 cells.
void cell_margins(int n1, int n2, int P, const Matrix<double>& C, Matrix<double>* M1,
                  Matrix<double>& M2)
{
    if (M1) M1->assign(n1, P, 0.0);
    M2.assign(n2, P, 0.0);
    for (int j = 0; j < n2; j++) {
        double* m2 = M2[j];
        for (int i = 0; i < n1; i++) {
            const double* row = C[i + n1 * j];
            for (int k = 0; k < P; k++) m2[k] += row[k];
            if (!M1) continue;
            double* m1 = (*M1)[i];
            for (int k = 0; k < P; k++) m1[k] += row[k];
        }
    }
}

namespace {
// An exponent of 0 gives 1 even for base 0, which the cross-product rows and the c = 0 rows rely
// on.
double ipow(int base, int e)
{
    double v = 1.0;
    for (int k = 0; k < e; k++) v *= base;
    return v;
}
}  // namespace

void bivariate_design(int n1, int n2, int cu, int cv, int cuv, const Matrix<int>& cpm,
                      bool u_second, bool extra, Matrix<double>& B)
{
    // The row count must match the rows written per cell below: cu = 2, cv = 1, cuv = 1 gives u,
    // u^2, v and one cross product, so 4, or 14 with extra.
    const int P = cu + cv + cuv + (extra ? 10 : 0);
    B.assign(P, n1 * n2, 0.0);
    for (int j = 0; j < n2; j++)
        for (int i = 0; i < n1; i++) {
            // Swapping u and v changes only their roles; the cell number still follows (i, j).
            const int cell = i + n1 * j;
            const int u = u_second ? j : i;
            const int v = u_second ? i : j;
            int row = 0;
            for (int k = 1; k <= cu; k++) B[row++][cell] = ipow(u, k);
            for (int k = 1; k <= cv; k++) B[row++][cell] = ipow(v, k);
            for (int m = 0; m < cuv; m++) B[row++][cell] = ipow(u, cpm[m][0]) * ipow(v, cpm[m][1]);
            if (!extra) continue;
            B[row++][cell] = u == 0 ? 1.0 : 0.0;
            B[row++][cell] = v == 0 ? 1.0 : 0.0;
            // At u = 10 the four rows hold 1, 10, 100, 1000; u = 0 is left out because it has its
            // own indicator above.
            for (int c = 0; c <= 3; c++) B[row++][cell] = u > 0 && u % 5 == 0 ? ipow(u, c) : 0.0;
            for (int c = 0; c <= 3; c++) B[row++][cell] = v > 0 && v % 5 == 0 ? ipow(v, c) : 0.0;
        }
}

void post_stratify(const BLL_FIT& fit_xv, const BLL_FIT& fit_yv, double w1, PostStrat& ps)
{
    if (fit_xv.nsv != fit_yv.nsv)
        fatal_format(
            "kernel equating: the two populations have different numbers of anchor "
            "score points (%d and %d)",
            fit_xv.nsv, fit_yv.nsv);
    ps.P = fit_cells(fit_xv, false);
    ps.Q = fit_cells(fit_yv, false);
    const int nx = ps.P.n1, ny = ps.Q.n1, nv = ps.P.n2;
    const std::vector<double>& tP = ps.P.m2;
    const std::vector<double>& tQ = ps.Q.m2;
    // Both anchor margins serve as divisors below. The negated test also stops on NaN, and
    // population 1 is reported when both fail.
    for (int v = 0; v < nv; v++)
        if (!(tP[v] > 0.0) || !(tQ[v] > 0.0))
            fatal_format(
                "kernel equating: anchor score location %d has probability 0 in "
                "population %d, so post-stratification is undefined",
                v, tP[v] > 0.0 ? 2 : 1);
    ps.rQ.assign(nx, 0.0);
    ps.sP.assign(ny, 0.0);
    // Dividing by tP gives X conditional on v in population 1, and tQ reweights it to population
    // 2: a cell of 0.1 with tP = 0.2 and tQ = 0.4 contributes 0.2.
    for (int x = 0; x < nx; x++)
        for (int v = 0; v < nv; v++) ps.rQ[x] += ps.P.p[x + nx * v] * tQ[v] / tP[v];
    for (int y = 0; y < ny; y++)
        for (int v = 0; v < nv; v++) ps.sP[y] += ps.Q.p[y + ny * v] * tP[v] / tQ[v];
    ps.r.resize(nx);
    ps.s.resize(ny);
    // With w1 = 1 the mixture is population 1 alone, with w1 = 0 population 2 alone.
    for (int x = 0; x < nx; x++) ps.r[x] = w1 * ps.P.m1[x] + (1.0 - w1) * ps.rQ[x];
    for (int y = 0; y < ny; y++) ps.s[y] = w1 * ps.sP[y] + (1.0 - w1) * ps.Q.m1[y];
}

}  // namespace detail

// Writes nsx values to eq, the X points expressed on the scale of the fit's second variable.
void kernel_equate_sg(const BLL_FIT* fit, double* eq)
{
    const detail::Cells c = detail::fit_cells(*fit, false);
    const detail::MarginLink xy(c, fit->minx, fit->incx, fit->minv, fit->incv);
    detail::equate_points(xy.F, xy.G, c.n1, xy.s1.data(), eq);
}

void kernel_equate_pse(const BLL_FIT* fit_xv, const BLL_FIT* fit_yv, double w1, double* eq)
{
    detail::PostStrat ps;
    detail::post_stratify(*fit_xv, *fit_yv, w1, ps);
    const std::vector<double> x = detail::score_points(fit_xv->nsx, fit_xv->minx, fit_xv->incx);
    const std::vector<double> y = detail::score_points(fit_yv->nsx, fit_yv->minx, fit_yv->incx);
    const int nx = fit_xv->nsx, ny = fit_yv->nsx;
    const detail::Continuized F = detail::continuized(nx, x.data(), ps.r.data());
    const detail::Continuized G = detail::continuized(ny, y.data(), ps.s.data());
    detail::equate_points(F, G, nx, x.data(), eq);
}

void kernel_equate_chained(const BLL_FIT* fit_xv, const BLL_FIT* fit_yv, double* eq)
{
    // Equated anchor values usually fall between anchor score points; the second link accepts them
    // because its F is continuous.
    std::vector<double> ev(fit_xv->nsx);
    kernel_equate_sg(fit_xv, ev.data());
    const detail::Cells c = detail::fit_cells(*fit_yv, true);
    const detail::MarginLink vy(c, fit_yv->minv, fit_yv->incv, fit_yv->minx, fit_yv->incx);
    detail::equate_points(vy.F, vy.G, fit_xv->nsx, ev.data(), eq);
}

}  // namespace scorelink
