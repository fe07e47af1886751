#!/usr/bin/python3
"""Independent model of the cubic smoothing spline used for postsmoothing.

Written from the formulas (Reinsch's algorithm: minimize the integrated squared
second derivative subject to sum(((g(x_i) - y_i)/dy_i)^2) <= S) with dense
numpy linear algebra; it shares no code with the library. Run

    /usr/bin/python3 tests/smooth/cubic_spline_model.py

to print the expected values held by tests/smooth/cubic_spline_test.cpp.
"""
import numpy as np

EPS = 2.0 ** -52


# ---------------------------------------------------------------------------
# The matrices of the fit, built densely from their definitions
# ---------------------------------------------------------------------------

def qt_matrix(h):
    """Q' ((n-1) x (n+1)) of second divided differences for widths h."""
    n = len(h)
    q = np.zeros((n - 1, n + 1))
    for i in range(n - 1):
        q[i, i] = 1.0 / h[i]
        q[i, i + 1] = -(1.0 / h[i] + 1.0 / h[i + 1])
        q[i, i + 2] = 1.0 / h[i + 1]
    return q


def t_matrix(h):
    """The tridiagonal (n-1) x (n-1) matrix T for widths h."""
    n = len(h)
    t = np.zeros((n - 1, n - 1))
    for i in range(n - 1):
        t[i, i] = 2.0 * (h[i] + h[i + 1]) / 3.0
        if i + 1 < n - 1:
            t[i, i + 1] = h[i + 1] / 3.0
        if i > 0:
            t[i, i - 1] = h[i] / 3.0
    return t


def band_mask(r, c, width):
    i, j = np.indices((r, c))
    return np.abs(i - j) <= width


# ---------------------------------------------------------------------------
# Reinsch's smoothing spline
# ---------------------------------------------------------------------------

def reinsch(x, y, dy, s, max_solutions=35):
    """Returns (a, b, c, d, number of linear solutions, final F, S)."""
    x, y, dy = (np.asarray(v, dtype=float) for v in (x, y, dy))
    n = len(x)
    h = np.diff(x)
    S = (x[-1] - x[0] + 1.0) * s
    Qt = qt_matrix(h)
    Q = Qt.T
    T = t_matrix(h)
    D = np.diag(dy)
    M = Qt @ D @ D @ Q
    w = Qt @ y
    tol = 1000.0 * EPS
    p_old, p, k = 1.0, 0.0, 0
    u = v = None
    F = 0.0
    while abs(p - p_old) > tol:
        if k >= max_solutions:
            break
        k += 1
        p_old = p
        R = M + p * T
        u = np.linalg.solve(R, w)
        v = D @ Q @ u
        F = float(v @ v)
        e1 = float(u @ T @ u)
        z = np.linalg.solve(R, T @ u)
        e2 = float(u @ T @ z)
        g = 1.0 if S == 0 else np.sqrt(F / S)
        denom = e1 - p_old * e2
        if denom != 0.0:
            p = p_old + (F - np.sqrt(S * F)) * g / denom
        if S >= F:
            break
    a = y - dy * v
    c = np.zeros(n)
    c[1:n - 1] = p * u
    d = (c[1:] - c[:-1]) / (3.0 * h)
    b = (a[1:] - a[:-1]) / h - h * (h * d + c[:-1])
    return a[:-1], b, c[:-1], d, k, F, S


def cubic(a, b, c, d, xl, v):
    t = v - xl
    return a + b * t + c * t * t + d * t ** 3


def cmat_of(fit):
    a, b, c, d = fit[:4]
    return np.concatenate([a, b, c, d])


def post_smooth(y, dy, s, low, high, top, xv):
    """Smoothed locations at xv for values y at locations 0..n-1."""
    n = len(y)
    x = np.arange(n, dtype=float)
    fit = reinsch(x[low:high + 1], y[low:high + 1], dy[low:high + 1], s)
    a, b, c, d = fit[:4]
    k = high - low
    f_low = a[0]
    f_high = cubic(a[k - 1], b[k - 1], c[k - 1], d[k - 1], x[high - 1], x[high])
    out = []
    for v in xv:
        if -0.5 <= v < x[low]:
            out.append(-0.5 + (v + 0.5) * (f_low + 0.5) / (x[low] + 0.5))
        elif x[high] < v <= x[n - 1] + 0.5:
            out.append(f_high + (v - x[high]) * (top + 0.5 - f_high) / (x[n - 1] + 0.5 - x[high]))
        else:
            assert x[low] <= v <= x[high]
            i = min(int(np.floor(v - low)), k - 1)
            out.append(cubic(a[i], b[i], c[i], d[i], x[low + i], v))
    return np.array(out), fit


def cubic_root(a, b, c, d, xl, xr, y):
    """The root of the cubic minus y in [xl, xr] (numpy's polynomial roots)."""
    roots = np.roots([d, c, b, a - y])
    t = [r.real + xl for r in roots if abs(r.imag) < 1e-9 and -1e-9 <= r.real <= xr - xl + 1e-9]
    assert len(t) == 1, t
    return t[0]


def inverse_post_smooth(y, dy, s, low, high, top, xv):
    n = len(y)
    x = np.arange(n, dtype=float)
    fit = reinsch(x[low:high + 1], y[low:high + 1], dy[low:high + 1], s)
    a, b, c, d = fit[:4]
    k = high - low
    knots_f = np.append(a, cubic(a[k - 1], b[k - 1], c[k - 1], d[k - 1], x[high - 1], x[high]))
    f_low, f_high = knots_f[0], knots_f[-1]
    out = []
    for v in xv:
        if -0.5 <= v < f_low:
            out.append(-0.5 + (v + 0.5) * (x[low] + 0.5) / (f_low + 0.5))
        elif f_high < v <= top + 0.5:
            out.append(x[high] + (v - f_high) * (x[n - 1] + 0.5 - x[high]) / (top + 0.5 - f_high))
        else:
            assert f_low <= v <= f_high
            i = next(i for i in range(k) if knots_f[i] <= v <= knots_f[i + 1])
            out.append(cubic_root(a[i], b[i], c[i], d[i], x[low + i], x[low + i + 1], v))
    return np.array(out), fit


# ---------------------------------------------------------------------------
# Printing C++ initializers
# ---------------------------------------------------------------------------

def fmt(v):
    return "{" + ", ".join("%.17g" % e for e in np.ravel(v)) + "}"


def show(name, v):
    print("    // %s\n    %s," % (name, fmt(v)))


def cholesky_cases():
    print("== Cholesky: dense and banded symmetric positive definite matrices")
    dense = np.array([[4, 2, 0.6, -1, 0.5], [2, 5, 1, 0.2, -0.3], [0.6, 1, 6, 1.5, 0.7],
                      [-1, 0.2, 1.5, 3, 0.4], [0.5, -0.3, 0.7, 0.4, 2.5]])
    banded = np.zeros((6, 6))
    for i in range(6):
        banded[i, i] = 6 + i
        if i + 1 < 6:
            banded[i, i + 1] = banded[i + 1, i] = -1.5 + 0.25 * i
        if i + 2 < 6:
            banded[i, i + 2] = banded[i + 2, i] = 0.5 + 0.1 * i
    b5 = np.array([1.0, -2.0, 0.5, 3.0, -1.0])
    b6 = np.array([0.3, 1.0, -1.2, 2.0, 0.0, -0.7])
    for name, A, b in (("dense", dense, b5), ("banded", banded, b6)):
        U = np.linalg.cholesky(A).T
        full = np.triu(U) + np.triu(U, 1).T
        print(name)
        show("matrix", A)
        show("factor, mirrored", full)
        show("b", b)
        show("forward: U' z = b", np.linalg.solve(U.T, b))
        show("back: U z = b", np.linalg.solve(U, b))
        show("solution of A x = b", np.linalg.solve(A, b))


def band_cases():
    print("== Banded products")
    A = np.arange(1, 31, dtype=float).reshape(5, 6) / 4.0
    B = (np.arange(1, 31, dtype=float).reshape(6, 5) - 10.0) / 3.0
    C = np.arange(1, 25, dtype=float).reshape(4, 6) * 0.5 - 3.0
    v = np.array([1.0, -0.5, 2.0, 0.25, -1.5, 3.0])
    show("A (5 x 6)", A)
    show("B (6 x 5)", B)
    show("C (4 x 6)", C)
    show("v", v)
    show("dtdmt(A): A' on |i-j|<=2", np.where(band_mask(6, 5, 2), A.T, 0.0))
    show("dtdsm(2.5, A)", np.where(band_mask(5, 6, 2), 2.5 * A, 0.0))
    prod = np.zeros((4, 5))
    for i in range(4):
        for j in range(5):
            if abs(i - j) <= 3:
                prod[i, j] = sum(C[i, l] * B[l, j] for l in range(6) if abs(l - i) <= 3)
    show("dtdmm(C, B), 4 x 5", prod)
    show("dtdma(A, A + 1)", np.where(band_mask(5, 6, 2), A + (A + 1.0), 0.0))
    show("band_mv(A, v)", np.where(band_mask(5, 6, 2), A, 0.0) @ v)
    h = np.array([1.0, 2.0, 0.5, 1.5])
    show("setup_qt h = 1, 2, 0.5, 1.5", qt_matrix(h))
    show("setup_matrixT h = 1, 2, 0.5, 1.5", t_matrix(h))
    show("setup_qt equal h = 0.5 (n = 4)", qt_matrix(np.full(4, 0.5)))
    show("setup_matrixT equal h = 0.5 (n = 4)", t_matrix(np.full(4, 0.5)))


# Knots with unequal spacing and equated-score-like values.
SPLINE_X = np.array([0.0, 1.0, 2.0, 3.5, 4.0, 5.0, 6.5, 7.0, 8.0, 9.0])
SPLINE_Y = np.array([0.3, 1.4, 1.9, 3.8, 4.1, 5.3, 6.2, 7.4, 7.9, 9.3])
SPLINE_DY = np.array([0.5, 0.4, 0.3, 0.35, 0.25, 0.3, 0.4, 0.3, 0.45, 0.6])


def spline_cases():
    print("== sspline on the knots x, y, dy")
    show("x", SPLINE_X)
    show("y", SPLINE_Y)
    show("dy", SPLINE_DY)
    for s in (0.1, 0.5, 5.0, 0.0):
        a, b, c, d, k, F, S = reinsch(SPLINE_X, SPLINE_Y, SPLINE_DY, s)
        print("s = %g: %d linear solutions, F = %.17g, S = %.17g" % (s, k, F, S))
        show("cmat", np.concatenate([a, b, c, d]))


# Locations 0..11 smoothed over knots 2..9 onto a scale with top location 13.
POST_Y = np.array([0.2, 0.9, 2.1, 3.4, 4.2, 5.9, 6.6, 8.1, 9.0, 10.4, 11.9, 12.8])
POST_DY = np.array([0.6, 0.5, 0.3, 0.25, 0.2, 0.2, 0.22, 0.2, 0.25, 0.3, 0.5, 0.7])
POST_XV = np.array([-0.5, 0.0, 1.25, 2.0, 2.5, 5.0, 7.75, 9.0, 9.5, 11.0, 11.5])
INV_XV = np.array([-0.5, 0.0, 1.0, 2.2, 3.0, 6.5, 10.0, 12.0, 13.0, 13.5])


def post_cases():
    print("== postSmooth and inversePostSmooth: n = 12, low = 2, high = 9, top = 13, s = 0.25")
    show("y", POST_Y)
    show("dy", POST_DY)
    show("xv", POST_XV)
    out, fit = post_smooth(POST_Y, POST_DY, 0.25, 2, 9, 13, POST_XV)
    show("postSmooth out", out)
    show("cmat", cmat_of(fit))
    show("inverse xv", INV_XV)
    inv, _ = inverse_post_smooth(POST_Y, POST_DY, 0.25, 2, 9, 13, INV_XV)
    show("inversePostSmooth out", inv)


def inverse_cubic_cases():
    print("== inverseCubicPoly on [2, 3] for a = 1, b = 0.8, c = 0.3, d = -0.1")
    for y in (1.0, 1.4, 1.9, 2.0):
        print("y = %g: x = %.17g" % (y, cubic_root(1.0, 0.8, 0.3, -0.1, 2.0, 3.0, y)))


if __name__ == "__main__":
    np.set_printoptions(precision=17)
    cholesky_cases()
    band_cases()
    spline_cases()
    post_cases()
    inverse_cubic_cases()
