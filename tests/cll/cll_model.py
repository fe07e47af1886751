#!/usr/bin/python3
"""Independent model of continuized log-linear equating, written from the
formulas (Gauss-Legendre rules on one interval, continuized univariate and
bivariate log-linear densities, bisection inverses, and the random-groups,
single-group, counterbalanced, frequency-estimation and chained equating
functions). It writes the expected values that tests/cll/*_test.cpp include
(tests/cll/cll_expected.inc).

Run with Debian's Python and numpy:

    /usr/bin/python3 tests/cll/cll_model.py > tests/cll/cll_expected.inc

The fixtures below are the ones defined in tests/cll/cll_fixtures.hpp.
Normalising constants and anchor densities are computed once per equating
(every density evaluation would give the same numbers); the old form's
frequency-estimation construction recomputes its own constants and anchor
densities with the fits exchanged.
"""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gauss_legendre import rule  # noqa: E402

RULES = {n: tuple(np.array(a) for a in rule(n)) for n in (16, 32, 64)}


# ---------------------------------------------------------------------------
# Quadrature
# ---------------------------------------------------------------------------

def gl(n, f, a, b):
    """n-point rule on [a, b]; f takes a numpy array of abscissae."""
    t, w = RULES[n]
    m, h = (a + b) / 2.0, (b - a) / 2.0
    return h * float(np.sum(w * (f(m + h * t) + f(m - h * t))))


def gl2(n, f, a, b, c, d):
    """n x n product rule over [a, b] x [c, d]; f(X, V) on numpy grids."""
    t, w = RULES[n]
    mx, hx = (a + b) / 2.0, (b - a) / 2.0
    mv, hv = (c + d) / 2.0, (d - c) / 2.0
    xs = np.concatenate([mx + hx * t, mx - hx * t])
    vs = np.concatenate([mv + hv * t, mv - hv * t])
    wx = np.concatenate([w, w])
    wv = np.concatenate([w, w]) * hv
    G = f(xs[:, None], vs[None, :])
    return hx * float(np.sum(wx * (G @ wv)))


# ---------------------------------------------------------------------------
# Univariate
# ---------------------------------------------------------------------------

def expoly(b, x):
    x = np.asarray(x, dtype=float)
    s = np.zeros_like(x) + b[0]
    for k in range(1, len(b)):
        s = s + b[k] * x ** k
    return np.exp(s)


def uni_cdf(b, lo, x, D):
    return gl(64, lambda t: expoly(b, t), lo, x) / D


def bisect(F, lo, hi, p, tol):
    if F(lo) > p:
        return lo
    if p > F(hi):
        return hi
    m = lo
    for _ in range(201):
        m = (lo + hi) / 2.0
        fm = F(m)
        if abs(p - fm) < tol:
            return m
        if p > fm:
            lo = m
        else:
            hi = m
    return m


def equate_rg(bx, lox, hix, by, loy, hiy, xs):
    Dx = gl(64, lambda t: expoly(bx, t), lox, hix)
    Dy = gl(64, lambda t: expoly(by, t), loy, hiy)
    out = []
    for x in xs:
        p = uni_cdf(bx, lox, x, Dx)
        out.append(bisect(lambda y: uni_cdf(by, loy, y, Dy), loy, hiy, p, 1e-6))
    return out


def moments(f, lo, hi):
    mu = gl(64, lambda x: x * f(x), lo, hi)
    var = gl(64, lambda x: (x - mu) ** 2 * f(x), lo, hi)
    sd = math.sqrt(var)
    sk = gl(64, lambda x: (x - mu) ** 3 * f(x), lo, hi) / sd ** 3
    ku = gl(64, lambda x: (x - mu) ** 4 * f(x), lo, hi) / sd ** 4
    return [mu, sd, sk, ku]


# ---------------------------------------------------------------------------
# Bivariate
# ---------------------------------------------------------------------------

class Fit:
    def __init__(self, anchor, nsu, minu, incu, nsv, minv, incv, nsx, minx, incx,
                 cu, cv, cpm, beta, ap):
        self.anchor = anchor
        self.minu, self.maxu = minu, minu + (nsu - 1) * incu
        self.nsx, self.minx, self.incx = nsx, minx, incx
        self.cu, self.cv, self.cpm = cu, cv, cpm
        self.beta, self.ap = beta, ap
        self.xlo = minx - 0.5
        self.xhi = minx + (nsx - 1) * incx + 0.5
        self.vlo = minv - 0.5
        self.vhi = minv + (nsv - 1) * incv + 0.5

    def g(self, x, v):
        x, v = np.broadcast_arrays(np.asarray(x, float), np.asarray(v, float))
        u = x - v if self.anchor else x
        s = np.zeros_like(u) + self.ap
        for k in range(1, self.cu + 1):
            s = s + self.beta[k - 1] * u ** k
        for k in range(1, self.cv + 1):
            s = s + self.beta[self.cu + k - 1] * v ** k
        for j, (a, b) in enumerate(self.cpm):
            s = s + self.beta[self.cu + self.cv + j] * u ** a * v ** b
        out = np.exp(s)
        if self.anchor:
            out = np.where((u < self.minu) | (u > self.maxu), 0.0, out)
        return out

    def norm(self, n=64, xdom=None, vdom=None):
        a, b = xdom or (self.xlo, self.xhi)
        c, d = vdom or (self.vlo, self.vhi)
        return gl2(n, self.g, a, b, c, d)

    def cdf(self, x, v, D):
        return gl2(32, self.g, self.xlo, x, self.vlo, v) / D

    def Fx(self, x, D):
        return self.cdf(x, self.vhi, D)

    def Fv(self, v, D):
        return self.cdf(self.xhi, v, D)

    def pdf_x(self, x, D):
        return gl(32, lambda v: self.g(x, v), self.vlo, self.vhi) / D

    def pdf_v(self, v, D):
        return gl(32, lambda x: self.g(x, v), self.xlo, self.xhi) / D

    def score(self, i):
        return self.minx + i * self.incx


def equate_sg(f):
    D = f.norm()
    return [bisect(lambda v: f.Fv(v, D), f.vlo, f.vhi, f.Fx(f.score(i), D), 1e-5)
            for i in range(f.nsx)]


def equate_cb(f1, f2, wx, wy):
    D1 = gl2(32, f1.g, f1.xlo, f1.xhi, f1.vlo, f1.vhi)
    D2 = gl2(32, f2.g, f1.xlo, f1.xhi, f1.vlo, f1.vhi)

    def H(v):
        a = gl2(32, f1.g, f1.xlo, f1.xhi, f1.vlo, v) / D1
        b = gl2(32, f2.g, f1.xlo, f1.xhi, f1.vlo, v) / D2
        return wy * a + (1 - wy) * b

    out = []
    for i in range(f1.nsx):
        x = f1.score(i)
        P = (wx * gl2(32, f1.g, f1.xlo, x, f1.vlo, f1.vhi) / D1
             + (1 - wx) * gl2(32, f2.g, f1.xlo, x, f1.vlo, f1.vhi) / D2)
        out.append(bisect(H, f1.vlo, f1.vhi, P, 1e-5))
    return out


class Synthetic:
    """Synthetic distribution of p's first variable (p's own weight w)."""

    def __init__(self, p, q, w):
        self.p, self.w = p, w
        self.DP = p.norm()
        self.DQ = q.norm(xdom=(q.xlo, q.xhi), vdom=(p.vlo, p.vhi))
        t, _ = RULES[32]
        self.mv, self.hv = (p.vlo + p.vhi) / 2.0, (p.vhi - p.vlo) / 2.0
        vp, vm = self.mv + self.hv * t, self.mv - self.hv * t
        self.vp, self.vm = vp, vm
        self.fv = np.concatenate([
            [p.pdf_v(v, self.DP) for v in vp], [p.pdf_v(v, self.DP) for v in vm],
            [q.pdf_v(v, self.DQ) for v in vp], [q.pdf_v(v, self.DQ) for v in vm]])

    def pdf(self, x):
        p, fv = self.p, self.fv
        _, w = RULES[32]
        term = 0.0
        for i in range(16):
            term += w[i] * (float(p.g(x, self.vp[i])) / self.DP / fv[i] * fv[32 + i]
                            + float(p.g(x, self.vm[i])) / self.DP / fv[16 + i] * fv[48 + i])
        return self.w * p.pdf_x(x, self.DP) + (1 - self.w) * self.hv * term

    def cdf(self, t):
        tt, w = RULES[32]
        a = self.p.xlo
        m, h = (a + t) / 2.0, (t - a) / 2.0
        s = 0.0
        for i in range(16):
            s += w[i] * (self.pdf(m + h * tt[i]) + self.pdf(m - h * tt[i]))
        return h * s


def equate_fe(P, Q, w1):
    sx = Synthetic(P, Q, w1)
    sy = Synthetic(Q, P, 1 - w1)
    return [bisect(sy.cdf, Q.xlo, Q.xhi, sx.cdf(P.score(i)), 1e-5) for i in range(P.nsx)]


def equate_chained(P, Q):
    DP = P.norm()
    DQ = Q.norm(xdom=(Q.xlo, Q.xhi), vdom=(P.vlo, P.vhi))
    out = []
    for i in range(P.nsx):
        u = P.Fx(P.score(i), DP)
        v = bisect(lambda t: P.Fv(t, DP), P.vlo, P.vhi, u, 1e-5)
        s = Q.Fv(v, DQ)
        out.append(bisect(lambda t: Q.Fx(t, DQ), Q.xlo, Q.xhi, s, 1e-5))
    return out


# ---------------------------------------------------------------------------
# Fixtures (tests/cll/cll_fixtures.hpp)
# ---------------------------------------------------------------------------

# CINEG: X (or Y) 0..10 with an internal anchor V 0..4, u = x - v in 0..6.
P1 = Fit(1, 7, 0, 1, 5, 0, 1, 11, 0, 1, 3, 2, [(1, 1)],
         [0.9, -0.2, 0.004, 1.1, -0.3, 0.05], -2.0)
Q2 = Fit(1, 7, 0, 1, 5, 0, 1, 11, 0, 1, 3, 2, [(1, 1)],
         [1.1, -0.22, 0.003, 0.8, -0.25, 0.06], -1.5)
# Single group / counterbalanced: X 0..8 and Y 0..8, external.
G1 = Fit(0, 9, 0, 1, 9, 0, 1, 9, 0, 1, 2, 2, [(1, 1)],
         [0.8, -0.1, 0.7, -0.09, 0.02], -3.0)
G2 = Fit(0, 9, 0, 1, 9, 0, 1, 9, 0, 1, 2, 2, [(1, 1)],
         [0.6, -0.08, 0.9, -0.1, 0.015], -2.5)
# Univariate: X on 10..30 (inc 1), Y on 0..20 by 0.5 steps (41 scores).
BX = [-4.0, 0.6, -0.015]
BY = [-3.0, 0.5, -0.02, 0.0004]
UX_LO, UX_HI = 10.0, 30.0
UY_LO, UY_HI = 0.0, 20.0


def emit(name, values):
    print(f"const std::vector<double> {name} = {{")
    for k in range(0, len(values), 4):
        print("    " + ", ".join(f"{v:.15g}" for v in values[k:k + 4]) + ",")
    print("};")


def main():
    print("// Expected values of the continuized log-linear tests, written by")
    print("//     /usr/bin/python3 tests/cll/cll_model.py > tests/cll/cll_expected.inc")
    print("// (an independent numpy model of the formulas; do not edit by hand).")
    xs = [UX_LO + i for i in range(21)]
    emit("kRgExpected", equate_rg(BX, UX_LO, UX_HI, BY, UY_LO, UY_HI, xs))
    Dx = gl(64, lambda t: expoly(BX, t), UX_LO, UX_HI)
    emit("kRgCdf", [uni_cdf(BX, UX_LO, x, Dx) for x in (10.0, 13.5, 20.0, 27.25)])
    emit("kRgMoments", moments(lambda t: expoly(BX, t) / Dx, UX_LO, UX_HI))
    Dy = gl(64, lambda t: expoly(BY, t), UY_LO, UY_HI)
    emit("kRgMomentsY", moments(lambda t: expoly(BY, t) / Dy, UY_LO, UY_HI))

    D = P1.norm()
    emit("kP1Norm", [D])
    emit("kP1Points", [float(P1.g(x, v)) for x, v in ((3.0, 1.0), (7.6, 2.3), (6.0, 0.0),
                                                         (2.5, 3.25), (10.2, 4.1))])
    emit("kP1Cdf", [P1.cdf(4.3, 2.2, D), P1.Fx(6.0, D), P1.Fv(1.7, D)])
    emit("kP1Marginals", [P1.pdf_x(4.3, D), P1.pdf_v(2.2, D)])
    emit("kP1Inverses", [bisect(lambda t: P1.Fx(t, D), P1.xlo, P1.xhi, 0.37, 1e-5),
                         bisect(lambda t: P1.Fv(t, D), P1.vlo, P1.vhi, 0.61, 1e-5)])

    emit("kSgExpected", equate_sg(G1))
    emit("kCbExpected", equate_cb(G1, G2, 0.3, 0.6))

    s = Synthetic(P1, Q2, 0.4)
    emit("kSyntheticFv", list(s.fv))
    emit("kSyntheticPdf", [s.pdf(x) for x in (0.0, 3.7, 8.2)])
    emit("kSyntheticCdf", [s.cdf(x) for x in (2.0, 5.5, 10.5)])
    emit("kFeExpected", equate_fe(P1, Q2, 0.4))
    emit("kFeW1Expected", equate_fe(P1, Q2, 1.0))
    emit("kChainedExpected", equate_chained(P1, Q2))


if __name__ == "__main__":
    main()
