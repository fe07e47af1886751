// Cubic smoothing splines: banded helpers, Cholesky solutions, Reinsch's fit,
// evaluation with linear continuation and the inverse.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "scorelink/smooth/cubspl.hpp"
#include "core/support.hpp"
#include "smooth/cubspl_detail.hpp"

namespace scorelink {

namespace detail {

// The text is formatted once into a 1024-byte buffer, so a longer message is cut short. The same
// text goes to offer_ending, to standard output and to end_program. offer_ending is called before
// anything is printed, and the flush puts the message out before the program ends.
void spline_exit(const char* fmt, ...)
{
    char message[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(message, sizeof message, fmt, ap);
    va_end(ap);
    offer_ending(EndingKind::spline, -1, message);
    std::fputs(message, stdout);
    std::fflush(stdout);
    end_program(EndingKind::spline, -1, message);
}

}  // namespace detail

namespace {

// The tolerances below are multiples of this: 1000 times gives about 2.2e-13, for the multiplier
// in sspline and the slope in linearPoly; 1e6 times gives about 2.2e-10, for the bisection in
// inverseCubicPoly.
constexpr double kEps = 0x1p-52;   // 2^-52
constexpr int kMaxSolutions = 35;  // linear solutions of one fit at most

// The matrices are stored in full; the helpers below use this test to skip or clear the entries
// that the band structure makes zero.
bool in_band(int i, int j, int width)
{
    return std::abs(i - j) <= width;
}

// The four coefficient blocks of a spline with k intervals.
struct Coefficients {
    const double* a;
    const double* b;
    const double* c;
    const double* d;
    // A view into cmat, which must outlive it: k values of a, then k each of b, c and d. With k =
    // 4, b starts at cmat[4] and d at cmat[12]. sspline writes the same layout.
    Coefficients(const double* cmat, int k) : a(cmat), b(cmat + k), c(cmat + 2 * k), d(cmat + 3 * k)
    {
    }
    double at(const double* x, int i, double v) const
    {
        return cubicPoly(x[i], x[i + 1], a[i], b[i], c[i], d[i], v);
    }
};

// The checks shared by postSmooth and inversePostSmooth: every array is
// given, and the knots low..high are at least three locations of 0..n-1.
void check_post_smooth_input(const char* name, const double* x, const double* y, const double* dy,
                             int n, int low, int high, const double* xv, const double* out,
                             const double* cmat)
{
    if (!x || !y || !dy || !xv || !out || !cmat)
        detail::spline_exit("Error, %s: Input Error \n\tnull pointer\n", name);
    // high - low is the number of intervals, so 2 is the smallest difference that gives sspline
    // its three knots.
    if (low < 0 || high > n - 1 || high - low < 2)
        detail::spline_exit(
            "Error, %s: Input Error \n\tknots low = %d to high = %d on locations 0 to %d: "
            "at least three knots on the scale are needed\n",
            name, low, high, n - 1);
}

}  // namespace

// Replaces the symmetric positive definite n x n matrix a by its Cholesky factor U, with U'U = a,
// reading only the upper triangle. For the rows (4, 2) and (2, 5) the first pivot is 2, the entry
// beside it 2/2 = 1 and the second pivot sqrt(5 - 1) = 2. A pivot that is zero or negative before
// the root is taken ends the program.
void dpdch(double* a, int n)
{
    if (!a) detail::spline_exit("Error, dpdch: Input Error \n\tnull pointer\n");

    // first[k]: the first row of column k holding a non-zero entry on or
    // above the diagonal. The factor keeps this envelope, so the sums skip
    // the zeros above it (a banded matrix is factored in linear time).
    std::vector<int> first(static_cast<std::size_t>(n > 0 ? n : 0));
    for (int k = 0; k < n; k++) {
        int i = 0;
        while (i < k && a[i * n + k] == 0.0) i++;
        first[k] = i;
    }

    for (int k = 0; k < n; k++) {
        double sum = 0.0;
        for (int i = first[k]; i < k; i++) sum += a[i * n + k] * a[i * n + k];
        a[k * n + k] -= sum;
        if (a[k * n + k] <= 0.0)
            detail::spline_exit(
                "i-value = %d\nError, dpdch: Input error \nMatrix is not positive "
                "definite\n",
                k);
        a[k * n + k] = std::sqrt(a[k * n + k]);
        for (int i = k + 1; i < n; i++) {
            if (k < first[i]) continue;  // above the envelope: stays 0
            double s = 0.0;
            for (int j = first[k] > first[i] ? first[k] : first[i]; j < k; j++)
                s += a[j * n + k] * a[j * n + i];
            a[k * n + i] = (a[k * n + i] - s) / a[k * n + k];
        }
    }
    // The factor is mirrored below the diagonal, so that row i holds U' up to the diagonal and U
    // from there on. chol_forward and chol_back can then both walk along rows of the same array.
    for (int i = 0; i < n; i++)
        for (int j = 0; j < i; j++) a[i * n + j] = a[j * n + i];
}

void chol_forward(double* b, const double* f, int n)
{
    // Solves U'z = b in place from the top down: b[0..i-1] already hold the solution when row i
    // needs them.
    for (int i = 0; i < n; i++) {
        double s = 0.0;
        for (int j = 0; j < i; j++) s += f[i * n + j] * b[j];
        b[i] = (b[i] - s) / f[i * n + i];
    }
}

void chol_back(double* b, const double* f, int n)
{
    // Solves Uz = b in place from the bottom up, since row i needs the solved entries after it.
    for (int i = n - 1; i >= 0; i--) {
        double s = 0.0;
        for (int j = i + 1; j < n; j++) s += f[i * n + j] * b[j];
        b[i] = (b[i] - s) / f[i * n + i];
    }
}

// On return a holds its factor, not the matrix. sspline relies on this to solve a second system
// with chol_forward and chol_back alone.
void chsol(double* x, const double* b, double* a, int n)
{
    if (!x || !b || !a) detail::spline_exit("Error, chsol: Input Error\nnull pointer \n");
    dpdch(a, n);
    for (int i = 0; i < n; i++) x[i] = b[i];
    chol_forward(x, a, n);
    chol_back(x, a, n);
}

void dtdmt(double* t, const double* a, int r, int c)
{
    if (!t || !a) detail::spline_exit("Error, dtdmt: Input error \n\tnull pointer\n");
    // t gets c rows of r entries. The Q' of setup_qt passes whole, since its row i is non-zero
    // only in columns i to i + 2.
    for (int j = 0; j < c; j++)
        for (int i = 0; i < r; i++) t[j * r + i] = in_band(i, j, 2) ? a[i * c + j] : 0.0;
}

void dtdsm(double* b, double s, const double* a, int r, int c)
{
    if (!b || !a) detail::spline_exit("Error,dtdsm: Input error \n\tNull pointer\n");
    for (int i = 0; i < r; i++)
        for (int j = 0; j < c; j++) {
            double& out = b[i * c + j];
            // A factor of exactly 1 copies everything, entries outside the band too; other factors
            // clear what lies more than two places off the diagonal. A factor of 0, as in the
            // first round of sspline, gives the zero matrix.
            if (s == 1.0)
                out = a[i * c + j];
            else if (s == 0.0 || !in_band(i, j, 2))
                out = 0.0;
            else
                out = s * a[i * c + j];
        }
}

void dtdmm(double* c, const double* a, const double* b, int r, int k, int nc)
{
    if (!c || !a || !b) detail::spline_exit("Error, dtdmm: Input Error \n\tnull pointer\n");
    for (int i = 0; i < r; i++)
        for (int j = 0; j < nc; j++) {
            double s = 0.0;
            if (in_band(i, j, 3)) {
                // Row i of a is taken to be zero more than three columns from the diagonal, so the
                // sum has at most seven terms whatever the inner dimension k.
                const int lo = i - 3 > 0 ? i - 3 : 0;
                const int hi = i + 3 < k - 1 ? i + 3 : k - 1;
                for (int l = lo; l <= hi; l++) s += a[i * k + l] * b[l * nc + j];
            }
            c[i * nc + j] = s;
        }
}

void dtdma(double* c, const double* a, const double* b, int r, int nc)
{
    if (!c || !a || !b) detail::spline_exit("Error, dtdma: Input Error \n\tnull pointer\n");
    for (int i = 0; i < r; i++)
        for (int j = 0; j < nc; j++)
            c[i * nc + j] = in_band(i, j, 2) ? a[i * nc + j] + b[i * nc + j] : 0.0;
}

void band_mv(double* y, const double* a, const double* v, int r, int c)
{
    if (!y || !a || !v) detail::spline_exit("Error, dtdmm: Input Error \n\tnull pointer\n");
    for (int i = 0; i < r; i++) {
        // At most five entries of row i count. The limits also serve matrices that are not square,
        // such as the n x (n - 2) matrix Q of sspline, whose last row uses just the last column.
        const int lo = i - 2 > 0 ? i - 2 : 0;
        const int hi = i + 2 < c - 1 ? i + 2 : c - 1;
        double s = 0.0;
        for (int j = lo; j <= hi; j++) s += a[i * c + j] * v[j];
        y[i] = s;
    }
}

void setup_matrixT(int equal, double* t, int n, const double* h)
{
    if (!t || !h) detail::spline_exit("Error: setup_matrixT \n\tnull pointer\n");
    // n counts intervals, so there is one row for each of the n - 1 interior knots. hn of row i is
    // hi of row i + 1, which makes T symmetric. Widths of 1 give 4/3 on the diagonal and 1/3
    // beside it. With equal set to 1 only h[0] is read.
    const int m = n - 1;
    for (int i = 0; i < m * m; i++) t[i] = 0.0;
    for (int i = 0; i < m; i++) {
        const double hi = equal == 1 ? h[0] : h[i];
        const double hn = equal == 1 ? h[0] : h[i + 1];
        t[i * m + i] = 2.0 * (hi + hn) / 3.0;
        if (i + 1 < m) t[i * m + i + 1] = hn / 3.0;
        if (i > 0) t[i * m + i - 1] = hi / 3.0;
    }
}

void setup_qt(int equal, double* qt, int n, const double* h)
{
    if (!qt || !h) detail::spline_exit("Error: setup_matrixT \n\tnull pointer");
    const int rows = n - 1;
    const int cols = n + 1;
    for (int i = 0; i < rows * cols; i++) qt[i] = 0.0;
    // Each row takes the difference between the slopes on the two sides of an interior knot, so
    // values on a straight line give 0. With widths of 1 the row is 1, -2, 1, and the values 0, 1,
    // 4 give 2. No width may be 0.
    for (int i = 0; i < rows; i++) {
        const double hi = equal == 1 ? h[0] : h[i];
        const double hn = equal == 1 ? h[0] : h[i + 1];
        qt[i * cols + i] = 1.0 / hi;
        qt[i * cols + i + 1] = -(1.0 / hi + 1.0 / hn);
        qt[i * cols + i + 2] = 1.0 / hn;
    }
}

// Writes a, b, c and d of n - 1 intervals to cmat, which needs 4(n - 1) places, and returns the
// number of rounds, each solving for a new u. A return of 0 means a null pointer and an untouched
// cmat. x must increase strictly, since its differences are divisors.
int sspline(const double* x, const double* y, const double* dy, int n, double s, double* cmat)
{
    if (!x || !y || !dy || !cmat) {
        std::printf("Error, sspline: Input Error \n\tnull pointer\n");
        return 0;
    }
    if (n < 3)
        detail::spline_exit("Error, sspline: Input Error \n\t%d knots: at least three are needed\n",
                            n);

    const int ni = n - 1;  // intervals
    const int m = n - 2;   // interior knots: rows of Q'
    using Vec = std::vector<double>;
    const auto sz = [](int r, int c) {
        return static_cast<std::size_t>(r) * static_cast<std::size_t>(c);
    };

    Vec h(sz(ni, 1));
    for (int i = 0; i < ni; i++) h[i] = x[i + 1] - x[i];
    // The target for the residual sum F grows with the length of the scale: knots from 0 to 40
    // with s = 0.2 give 41 x 0.2 = 8.2.
    const double S = (x[n - 1] - x[0] + 1.0) * s;

    Vec qt(sz(m, n)), q(sz(n, m)), t(sz(m, m)), d2q(sz(n, m)), mm(sz(m, m));
    // Both setups count intervals, so they get ni: Q' comes out with m rows and n columns, T as m
    // x m.
    setup_qt(0, qt.data(), ni, h.data());
    dtdmt(q.data(), qt.data(), m, n);
    setup_matrixT(0, t.data(), ni, h.data());
    // With D the diagonal matrix of dy, this is D^2 Q. The products mm = Q'D^2 Q and w = Q'y do
    // not depend on p, so they are formed once, before the loop.
    for (int i = 0; i < n; i++)
        for (int j = 0; j < m; j++) d2q[i * m + j] = dy[i] * dy[i] * q[i * m + j];
    dtdmm(mm.data(), qt.data(), d2q.data(), m, n, m);
    Vec w(sz(m, 1));
    band_mv(w.data(), qt.data(), y, m, n);

    // Newton iteration on the multiplier p.
    const double tol = 1000.0 * kEps;
    Vec pt(sz(m, m)), r(sz(m, m)), u(sz(m, 1)), qu(sz(n, 1)), v(sz(n, 1)), tu(sz(m, 1)),
        z(sz(m, 1));
    // The two starting values differ only to let the loop begin. The first round solves with p =
    // 0, where T drops out and the residuals are those of the weighted least-squares line.
    double p_old = 1.0;
    double p = 0.0;
    int k = 0;
    while (std::fabs(p - p_old) > tol) {
        if (k >= kMaxSolutions) break;
        k++;
        p_old = p;
        // The system of this round is (Q'D^2 Q + pT)u = Q'y. r has to be rebuilt each time because
        // chsol overwrites it with its factor.
        dtdsm(pt.data(), p, t.data(), m, m);
        dtdma(r.data(), mm.data(), pt.data(), m, m);
        chsol(u.data(), w.data(), r.data(), m);
        band_mv(qu.data(), q.data(), u.data(), n, m);
        // v[i] is the residual at knot i divided by dy[i], so F is the sum to compare with S.
        double F = 0.0;
        for (int i = 0; i < n; i++) {
            v[i] = dy[i] * qu[i];
            F += v[i] * v[i];
        }
        band_mv(tu.data(), t.data(), u.data(), m, m);
        double e1 = 0.0;
        for (int i = 0; i < m; i++) e1 += u[i] * tu[i];
        // r still holds the factor from chsol, so solving for z takes two substitutions and no new
        // factorization.
        z = tu;
        chol_forward(z.data(), r.data(), m);
        chol_back(z.data(), r.data(), m);
        double e2 = 0.0;
        for (int i = 0; i < m; i++) e2 += tu[i] * z[i];
        // The denominator is minus half the derivative of F with respect to p, and the factor
        // sqrt(F / S) makes the step Newton's for 1/sqrt(F) = 1/sqrt(S). With F = 9 and S = 4 the
        // step is (9 - 6) x 1.5 = 4.5 over the denominator. S = 0 cannot divide, so the factor is
        // then 1 and the step is Newton's for sqrt(F) = 0.
        const double g = S == 0.0 ? 1.0 : std::sqrt(F / S);
        const double denom = e1 - p_old * e2;
        // Values on a straight line give u = 0 and a zero denominator: the
        // line is the fit and p stays where it is.
        if (denom != 0.0) p = p_old + (F - std::sqrt(S * F)) * g / denom;
        if (S >= F) break;
    }

    double* a = cmat;
    double* b = cmat + ni;
    double* c = cmat + 2 * ni;
    double* d = cmat + 3 * ni;
    Vec av(sz(n, 1)), cv(sz(n, 1));
    for (int i = 0; i < n; i++) av[i] = y[i] - dy[i] * v[i];
    // c is half the second derivative at a knot; zero at both ends makes this a natural spline.
    cv[0] = 0.0;
    for (int i = 0; i < m; i++) cv[i + 1] = p * u[i];
    cv[n - 1] = 0.0;
    for (int i = 0; i < ni; i++) {
        a[i] = av[i];
        c[i] = cv[i];
        // d lets c run on to its value at the next knot, and b makes the piece end at the next
        // fitted value. With h = 2, a going from 1 to 9 and c from 0 to 3, d = 3/6 = 0.5 and b = 4
        // - 2 x 1 = 2; the right end is then 1 + 4 + 4 = 9.
        d[i] = (cv[i + 1] - cv[i]) / (3.0 * h[i]);
        b[i] = (av[i + 1] - av[i]) / h[i] - h[i] * (h[i] * d[i] + cv[i]);
    }
    return k;
}

double cubicPoly(double xleft, double xright, double a, double b, double c, double d, double x)
{
    // A point outside the interval is reported but still evaluated with the same cubic.
    if (x < xleft || x > xright) {
        std::printf("cubicPoly: Input Error, cubic poly. used outside domain\n");
        std::printf("xleft = %f, xright= %f xvalue = %f\n", xleft, xright, x);
    }
    const double t = x - xleft;
    return a + b * t + c * t * t + d * t * t * t;
}

double linearPoly(double x0, double y0, double x1, double y1, double x)
{
    // x0 and x1 must differ. A nearly flat line gives a warning, and its value is returned all the
    // same.
    const double slope = (y1 - y0) / (x1 - x0);
    if (std::fabs(slope) < 1000.0 * kEps) std::printf("linearPoly: Input Warning, slope ~ 0 \n");
    return y0 + (x - x0) * slope;
}

void postSmooth(const double* x, const double* y, const double* dy, int n, double s, int low,
                int high, double top, const double* xv, int m, double* out, double* cmat)
{
    check_post_smooth_input("postSmooth", x, y, dy, n, low, high, xv, out, cmat);
    const int k = high - low;
    sspline(x + low, y + low, dy + low, k + 1, s, cmat);
    const Coefficients cf(cmat, k);
    const double* xk = x + low;  // the knots
    const double f_low = cf.at(xk, 0, x[low]);
    const double f_high = cf.at(xk, k - 1, x[high]);
    const double right = x[n - 1] + 0.5;

    for (int j = 0; j < m; j++) {
        const double v = xv[j];
        // Below the first knot the curve is the line from (-0.5, -0.5) to (x[low], f_low). With
        // x[low] = 2 and f_low = 3 the slope is 3.5/2.5 = 1.4, so v = 1 gives 1.6. Above the last
        // knot a line runs likewise to (right, top + 0.5).
        if (v >= -0.5 && v < x[low]) {
            out[j] = linearPoly(-0.5, -0.5, x[low], f_low, v);
        } else if (v > x[high] && v <= right) {
            out[j] = linearPoly(x[high], f_high, right, top + 0.5, v);
        } else if (!(v >= x[low] && v <= x[high])) {
            detail::spline_exit(
                "postSmooth: Input Error\nxvalue = %8.5f xvalues[xlow]=%8.5f "
                "xvalues[xhigh]=%8.5f \n",
                v, x[low], x[high]);
        } else {
            // A point on an inner knot goes to the interval on its left; the pieces on both sides
            // have the same value there.
            int i = 0;
            while (i < k - 1 && !(xk[i] <= v && v <= xk[i + 1])) i++;
            out[j] = cf.at(xk, i, v);
        }
    }
}

double inverseCubicPoly(double xleft, double xright, double a, double b, double c, double d,
                        double y)
{
    const auto f = [&](double v) { return cubicPoly(xleft, xright, a, b, c, d, v); };
    const double fl = f(xleft);
    const double fr = f(xright);
    // The inverse needs a right end higher than the left and y between the two. Otherwise a
    // message is printed and y itself comes back.
    if (fr <= fl) {
        std::printf("inverseCubicPoly: Input Error 1\n");
        std::printf("left end = %f right end = %f\n", fl, fr);
        return y;
    }
    if (y < fl || y > fr) {
        std::printf("inverseCubicPoly: Input Error 2\n");
        std::printf("left end=%f right end=%f yvalue=%f\n", fl, fr, y);
        return y;
    }
    double lo = xleft;
    double hi = xright;
    double mid = (lo + hi) / 2.0;  // an interval too short to bisect gives its midpoint
    while (std::fabs(hi - lo) > 1.0e6 * kEps) {
        mid = (lo + hi) / 2.0;
        // A sign change or a zero between mid and hi places the solution there. When y is the
        // value at the right end, the product is 0 each time and lo climbs to xright.
        if ((f(mid) - y) * (f(hi) - y) <= 0.0)
            lo = mid;
        else
            hi = mid;
    }
    return mid;
}

void inverseSSpline(const double* x, const double* cmat, int k, const double* yv, int m,
                    double* out)
{
    if (!x || !cmat || !yv || !out)
        detail::spline_exit("Error, inverseSSpline: Input Error \n\tnull pointer\n");
    if (k < 1)
        detail::spline_exit(
            "Error, inverseSSpline: Input Error \n\t%d intervals: at least one is "
            "needed\n",
            k);
    const Coefficients cf(cmat, k);
    std::vector<double> f(static_cast<std::size_t>(k) + 1);
    for (int i = 0; i < k; i++) f[i] = cf.a[i];
    // a holds the value at the left end of each interval, so the value at the last knot has to be
    // evaluated.
    f[k] = cf.at(x, k - 1, x[k]);

    for (int j = 0; j < m; j++) {
        const double v = yv[j];
        // A value outside the fitted range stops the whole call: out[j] and the entries after it
        // keep what they held.
        if (v < f[0] || v > f[k]) {
            std::printf("inverseSSpline: Input Error\n");
            std::printf("value = %f\n", v);
            return;
        }
        int i = 0;
        while (i < k - 1 && !(f[i] <= v && v <= f[i + 1])) i++;
        out[j] = inverseCubicPoly(x[i], x[i + 1], cf.a[i], cf.b[i], cf.c[i], cf.d[i], v);
    }
}

void inversePostSmooth(const double* x, const double* y, const double* dy, int n, double s, int low,
                       int high, double top, const double* xv, int m, double* out, double* cmat)
{
    check_post_smooth_input("inversePostSmooth", x, y, dy, n, low, high, xv, out, cmat);
    const int k = high - low;
    sspline(x + low, y + low, dy + low, k + 1, s, cmat);
    const Coefficients cf(cmat, k);
    const double* xk = x + low;
    const double f_low = cf.at(xk, 0, x[low]);
    const double f_high = cf.at(xk, k - 1, x[high]);
    const double right = x[n - 1] + 0.5;

    for (int j = 0; j < m; j++) {
        const double v = xv[j];
        // This is the curve of postSmooth with the axes exchanged, so each end line swaps the
        // coordinates of its two points. With x[low] = 2 and f_low = 3, v = 1.6 goes back to 1.
        if (v >= -0.5 && v < f_low) {
            out[j] = linearPoly(-0.5, -0.5, f_low, x[low], v);
        } else if (v > f_high && v <= top + 0.5) {
            out[j] = linearPoly(f_high, x[high], top + 0.5, right, v);
        } else if (v >= f_low && v <= f_high) {
            // The branch keeps v within the values at the end knots, the range inverseSSpline
            // accepts, so its early return is not taken here.
            inverseSSpline(xk, cmat, k, &xv[j], 1, &out[j]);
        } else {
            detail::spline_exit("inversePostSmooth: Input Error\nxvalue = %8.5f %8.5f %8.5f \n", v,
                                f_low, f_high);
        }
    }
}

}  // namespace scorelink
