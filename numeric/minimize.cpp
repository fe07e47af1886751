// Index-range matrices, vector kernels, the BFGS quasi-Newton minimiser, its
// backtracking line search and the bisection root finder.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "scorelink/numeric.hpp"

namespace scorelink {

namespace {

// Supplies index-range matrices and small vector kernels, and builds a quasi-Newton minimiser and
// a bisection root finder beside them. mv_quasi_newton allocates its inverse Hessian H through
// allocate_matrix, forms each direction with the kernels, lets mv_lnsrch choose the step length,
// updates H and shows the new state to CycleWatch, which detects an iteration that would never
// end. Minimiser and line search use elements 1..n, so their arrays need n + 1 entries; kernels
// that take an offset work from 0 or 1. Problems are reported through mv_error.
template <class T>
struct ElementMode;
template <>
struct ElementMode<char> {
    static constexpr int mode = 0;
    static constexpr const char* name = "char";
};
template <>
struct ElementMode<int> {
    static constexpr int mode = 1;
    static constexpr const char* name = "int";
};
template <>
struct ElementMode<float> {
    static constexpr int mode = 2;
    static constexpr const char* name = "float";
};
template <>
struct ElementMode<double> {
    // mv_quasi_newton passes this 3 for its double matrix; a mode that disagrees with T is
    // rejected when allocating and when releasing.
    static constexpr int mode = 3;
    static constexpr const char* name = "double";
};

void check_offset(const char* source, int offset)
{
    if (offset != 0 && offset != 1) mv_error(source, "wrong offset info");
}

}  // namespace

// ---------------------------------------------------------------------------
// Index-range matrices
// ---------------------------------------------------------------------------

template <class T>
Matrix<T> allocate_matrix(int mode, int row_lo, int row_hi, int col_lo, int col_hi)
{
    if (mode != ElementMode<T>::mode) mv_error("allocate_matrix", "wrong input mode");
    // An upper bound one below the lower bound is accepted as an empty range: 0..-1 gives 0 rows,
    // while 1..0 gives one unused row 0.
    if (row_lo < 0 || col_lo < 0 || row_hi < row_lo - 1 || col_hi < col_lo - 1)
        mv_error("allocate_matrix", "wrong index range");
    // Rows and columns 0 .. hi, so that m[i][j] is addressable over the range.
    const std::size_t rows = static_cast<std::size_t>(row_hi) + 1;
    const std::size_t cols = static_cast<std::size_t>(col_hi) + 1;
    const std::size_t limit = static_cast<std::size_t>(PTRDIFF_MAX) / sizeof(T);
    // Dividing the limit instead of multiplying rows by cols keeps the test itself from
    // overflowing; cols is tested first so that an empty range does not divide by zero.
    if (cols != 0 && rows > limit / cols) {
        char message[64];
        std::snprintf(message, sizeof message, "can not allocate memory for %s elements",
                      ElementMode<T>::name);
        mv_error("allocate_matrix", message);
    }
    Matrix<T> m;
    // The T{} fill matters to mv_quasi_newton, which sets only the diagonal of H and relies on
    // zeros elsewhere.
    m.assign(static_cast<int>(rows), static_cast<int>(cols), T{});
    return m;
}

template <class T>
void mv_release_matrix(int mode, Matrix<T>* m, int /*row_lo*/, int /*col_lo*/)
{
    if (mode != ElementMode<T>::mode) mv_error("mv_release_matrixor", "wrong input mode");
    *m = Matrix<T>();
}

// The template bodies are in a source file, so other translation units can link only against the
// element types instantiated here.
template Matrix<char> allocate_matrix<char>(int, int, int, int, int);
template Matrix<int> allocate_matrix<int>(int, int, int, int, int);
template Matrix<float> allocate_matrix<float>(int, int, int, int, int);
template Matrix<double> allocate_matrix<double>(int, int, int, int, int);
template void mv_release_matrix<char>(int, Matrix<char>*, int, int);
template void mv_release_matrix<int>(int, Matrix<int>*, int, int);
template void mv_release_matrix<float>(int, Matrix<float>*, int, int);
template void mv_release_matrix<double>(int, Matrix<double>*, int, int);

// ---------------------------------------------------------------------------
// Vector kernels
// ---------------------------------------------------------------------------

void mv_scale(double* y, double alpha, const double* x, int n, int offset)
{
    check_offset("mv_scale", offset);
    // y and x may be the same array, since each element depends only on its own old value; the
    // line search and the minimiser scale in place this way.
    for (int i = offset; i < offset + n; i++) y[i] = alpha * x[i];
}

double mv_dot(const double* x, const double* y, int n, int offset)
{
    check_offset("mv_dot", offset);
    double sum = 0.0;
    for (int i = offset; i < offset + n; i++) sum += x[i] * y[i];
    return sum;
}

void mv_daxpy(double* y, double alpha, const double* x, int n, int offset)
{
    check_offset("mv_daxpy", offset);
    for (int i = offset; i < offset + n; i++) y[i] = y[i] + alpha * x[i];
}

void mv_r1update(Matrix<double>& A, double alpha, const double* x, int n, int offset)
{
    check_offset("mv_r1update", offset);
    for (int i = offset; i < offset + n; i++) {
        double* row = A[i];
        for (int j = offset; j < offset + n; j++) row[j] = row[j] + alpha * x[i] * x[j];
    }
}

void mv_matvec(double* y, const Matrix<double>& A, const double* x, int n, int offset)
{
    for (int i = offset; i < offset + n; i++) {
        const double* row = A[i];
        double sum = 0.0;
        // y must not be x here: y[i] is stored while later rows still read the whole of x.
        for (int j = offset; j < offset + n; j++) sum += row[j] * x[j];
        y[i] = sum;
    }
}

// ---------------------------------------------------------------------------
// Line search
// ---------------------------------------------------------------------------

int mv_lnsrch(const double* xold, int n, const double* g, double* p, double stpmax,
              mv_objective func, double* x)
{
    const double alf = std::pow(10.0, -7.0);
    const double floor_numerator = 2.0 * std::pow(10.0, -6.0);

    const double length = std::sqrt(mv_dot(p, p, n, 1));
    // This shortens the caller's p itself: length 50 with stpmax 10 multiplies p by 0.2. The slope
    // has to be computed afterwards to belong to the shortened direction.
    if (length > stpmax) mv_scale(p, stpmax / length, p, n, 1);
    const double slope = mv_dot(g, p, n, 1);

    // test becomes the largest component of p relative to xold, with 1 as the smallest divisor.
    // The smallest step length follows from it: test 0.5 gives alamin = 2e-6 / 0.5 = 4e-6.
    double test = 0.0;
    for (int i = 1; i <= n; i++) {
        const double temp = std::fabs(p[i]) / std::fmax(std::fabs(xold[i]), 1.0);
        if (temp > test) test = temp;
    }
    // A zero direction admits no step at all: the first trial returns xold.
    const double alamin =
        test > 0.0 ? floor_numerator / test : std::numeric_limits<double>::infinity();

    double alam = 1.0;
    double alam2 = 0.0;
    double f2 = 0.0;
    const double fold = func(xold);
    // No trial has been made yet; for a finite fold of ordinary size the added 1.0 lifts f above
    // the acceptance bound, so the loop is entered.
    double f = fold + alf * alam * slope + 1.0;
    // A criterion or slope that is not finite at xold admits no trial at
    // all; x is then xold, as for a step that became too small.
    if (!(f > fold + alf * alam * slope)) {
        for (int i = 1; i <= n; i++) x[i] = xold[i];
        return 1;
    }
    // The test uses alam as already reduced for the next trial.
    while (f > fold + alf * alam * slope) {
        for (int i = 1; i <= n; i++) x[i] = xold[i] + alam * p[i];
        f = func(x);
        if (alam < alamin) {
            for (int i = 1; i <= n; i++) x[i] = xold[i];
            return 1;
        }
        double tmplam;
        if (alam == 1.0) {
            // Minimum of the parabola through fold with the given slope and the value f at step 1.
            // With fold 10, slope -4 and f 12 it is 4 / (2 * 6) = 0.333.
            tmplam = -slope / (2.0 * (f - fold - slope));
        } else {
            const double rhs1 = f - fold - alam * slope;
            const double rhs2 = f2 - fold - alam2 * slope;
            // a and b are the cubic and quadratic coefficients of a cubic that has value fold and
            // the given slope at 0 and passes through the last two trials, (alam, f) and (alam2,
            // f2).
            const double a =
                (rhs1 * std::pow(alam, -2.0) - rhs2 * std::pow(alam2, -2.0)) / (alam - alam2);
            const double b =
                (-alam2 * rhs1 * std::pow(alam, -2.0) + alam * rhs2 * std::pow(alam2, -2.0)) /
                (alam - alam2);
            // Without a cubic term the general root formula would divide by zero, so the
            // parabola's minimum is used.
            if (a == 0.0) {
                tmplam = -slope / (2.0 * b);
            } else {
                const double disc = b * b - 3.0 * a * slope;
                if (disc < 0.0) mv_error("mv_lnsrch", "Roundoff problem");
                tmplam = (-b + std::sqrt(disc)) / (3.0 * a);
            }
            // Together with the 0.1 floor below, this keeps the next step between a tenth and a
            // half of the present one: after 0.4 it lies in 0.04..0.2.
            if (tmplam > 0.5 * alam) tmplam = 0.5 * alam;
        }
        // The present trial has to be saved before alam is overwritten, as the cubic needs both
        // points.
        alam2 = alam;
        f2 = f;
        alam = std::fmax(tmplam, 0.1 * alam);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Minimiser
// ---------------------------------------------------------------------------

namespace {

// Brent's cycle detection over the iteration state (point and inverse
// Hessian), compared bit for bit: the saved state is renewed at iterations
// 1, 2, 4, 8, ..., so a cycle of any length is met within a few of its
// periods after it begins.
class CycleWatch {
public:
    // x is 1-based, so n + 1 elements are copied and x[0] must be readable, although it takes no
    // part in the comparison.
    CycleWatch(int n, const double* x, const Matrix<double>& H) : n_(n), x_(x, x + n + 1), h_(H) {}

    // True when the state after this iteration equals the saved one.
    bool repeats(const double* x, const Matrix<double>& H)
    {
        // A call that saves does not compare. After a save come power_ comparisons, and the window
        // doubles each time: saves fall on calls 2, 5 and 10. A cycle is seen once the window is
        // at least as long as its period.
        if (steps_ == power_) {
            save(x, H);
            power_ *= 2;
            steps_ = 0;
            return false;
        }
        steps_++;
        // Comparing bytes lets a NaN match the same NaN, which == would never do, so an iteration
        // stuck on such values is still caught.
        return std::memcmp(x_.data() + 1, x + 1, sizeof(double) * n_) == 0 &&
               std::memcmp(h_.data(), H.data(), sizeof(double) * h_.rows() * h_.cols()) == 0;
    }

private:
    void save(const double* x, const Matrix<double>& H)
    {
        std::memcpy(x_.data() + 1, x + 1, sizeof(double) * n_);
        h_ = H;
    }

    int n_;
    std::vector<double> x_;
    Matrix<double> h_;
    std::uint64_t power_ = 1;
    std::uint64_t steps_ = 0;
};

}  // namespace

void mv_quasi_newton(double* x, int n, double gtol, int* iter, double* fret, mv_objective func,
                     mv_gradient dfunc)
{
    const std::size_t len = static_cast<std::size_t>(n) + 1;
    std::vector<double> g(len, 0.0), xi(len, 0.0), dg(len, 0.0), hdg(len, 0.0), pnew(len, 0.0);
    Matrix<double> H = allocate_matrix<double>(3, 1, n, 1, n);

    dfunc(x, g.data());
    // With the identity as the starting H, the first direction is simply the negative gradient.
    for (int i = 1; i <= n; i++) H[i][i] = 1.0;
    // The limit is fixed from the starting point: n = 3 and a norm of 5 give 100 * 5 = 500.
    const double stpmax = 100.0 * std::fmax(std::sqrt(mv_dot(x, x, n, 1)), static_cast<double>(n));
    const double step_tolerance = std::pow(10.0, -8.0);

    CycleWatch watch(n, x, H);
    int its = 0;
    for (;;) {
        mv_matvec(xi.data(), H, g.data(), n, 1);
        mv_scale(xi.data(), -1.0, xi.data(), n, 1);
        (void)mv_lnsrch(x, n, g.data(), xi.data(), stpmax, func, pnew.data());
        // xi changes from the proposed direction to the step really taken. If the line search gave
        // up, pnew equals x and xi is zero, so the step test below ends the loop; that is why its
        // return value is discarded.
        for (int i = 1; i <= n; i++) xi[i] = pnew[i] - x[i];
        *fret = func(x);
        for (int i = 1; i <= n; i++) x[i] = pnew[i];
        // dg takes the negated old gradient before dfunc overwrites g; adding the new gradient
        // afterwards leaves new minus old.
        mv_scale(dg.data(), -1.0, g.data(), n, 1);
        dfunc(x, g.data());
        mv_daxpy(dg.data(), 1.0, g.data(), n, 1);

        if (std::sqrt(mv_dot(xi.data(), xi.data(), n, 1)) < step_tolerance) break;
        if (std::sqrt(mv_dot(g.data(), g.data(), n, 1)) < gtol) break;

        mv_matvec(hdg.data(), H, dg.data(), n, 1);
        const double fac = mv_dot(dg.data(), xi.data(), n, 1);
        const double fae = mv_dot(dg.data(), hdg.data(), n, 1);
        const double sumdg = mv_dot(dg.data(), dg.data(), n, 1);
        const double sumxi = mv_dot(xi.data(), xi.data(), n, 1);
        // H is left alone when step and gradient change are nearly orthogonal or one of them is
        // zero, because the update divides by fac.
        if (fac * fac > 3.0e-8 * sumdg * sumxi) {
            // dg is reused for the vector xi / fac - hdg / fae. The three rank-one updates that
            // follow form the BFGS change of the inverse Hessian; hdg and fae must come from H
            // before the first of them.
            mv_scale(dg.data(), 1.0 / fac, xi.data(), n, 1);
            mv_daxpy(dg.data(), -1.0 / fae, hdg.data(), n, 1);
            mv_r1update(H, 1.0 / fac, xi.data(), n, 1);
            mv_r1update(H, -1.0 / fae, hdg.data(), n, 1);
            mv_r1update(H, fae, dg.data(), n, 1);
        }
        // Passes that stop at a tolerance test do not get here, so convergence in the first pass
        // reports 0 iterations.
        its++;

        // The check follows the update of H because point and H together determine the next pass.
        if (watch.repeats(x, H)) {
            for (int i = 1; i <= n; i++)
                if (!std::isfinite(x[i]))
                    mv_error("mv_quasi_newton",
                             "the point is no longer finite (criterion or gradient not finite)");
            mv_error("mv_quasi_newton", "the iteration repeats itself without converging");
        }
    }
    *iter = its;
    mv_release_matrix(3, &H, 1, 1);
    // A stop reached through values that are not finite is no minimum.
    bool finite = std::isfinite(*fret);
    for (int i = 1; i <= n; i++) finite = finite && std::isfinite(x[i]) && std::isfinite(g[i]);
    if (!finite) mv_error("mv_quasi_newton", "the criterion or its gradient is not finite");
}

// ---------------------------------------------------------------------------
// Root finder
// ---------------------------------------------------------------------------

double mv_find_root(mv_root_function f, double a, double b, double tol)
{
    double fa = 0.0, fb = 0.0, second = 0.0;
    f(a, &fa, &second);
    f(b, &fb, &second);
    // A zero at either end makes the product 0 and is accepted as a bracket.
    if (fa * fb > 0.0) mv_error("mv_find_root", "no root found exists on the interval");

    double lo = a, hi = b;
    // This value is returned unchanged when the interval is already no wider than tol.
    double mid = 0.5 * (a + b);
    while (std::fabs(hi - lo) > tol) {
        mid = (lo + hi) / 2.0;
        double fmid = 0.0, fhi = 0.0;
        f(mid, &fmid, &second);
        f(hi, &fhi, &second);
        const double old_lo = lo, old_hi = hi;
        // A sign change or a zero in mid..hi keeps the upper half. For f(x) = x - 3 on 0..4, mid 2
        // gives -1 * 1, so lo becomes 2.
        if (fmid * fhi <= 0.0)
            lo = mid;
        else
            hi = mid;
        // Adjacent doubles: the bracket cannot shrink any further.
        if (lo == old_lo && hi == old_hi) break;
    }
    return mid;
}

}  // namespace scorelink
