#!/usr/bin/python3
"""Independent model of the cubic smoothing spline used for postsmoothing.

Written from the formulas (Reinsch's algorithm: minimize the integrated squared
second derivative subject to sum(((g(x_i) - y_i)/dy_i)^2) <= S) with dense
numpy linear algebra; it shares no code with the library. Used by
oracle_cubic_spline.py and postsmoothing_model.py.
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
