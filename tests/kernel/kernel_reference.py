#!/usr/bin/python3
"""Independent model of kernel equating and its delta-method standard errors.

Written from the formulas (not from the C++ code): the Gaussian kernel
continuization, the penalty and the golden-section bandwidth search, the
bisection inverse, the score distributions of the random-groups,
single-group, counterbalanced, post-stratification and chained designs, and
the standard errors by two routes:

  formula route: SE^2 = J Sigma J' / g^2 with the analytic gradient of the
      continuized distribution functions, the analytic Jacobian of each
      design function (r, s as functions of the cell probabilities), and the
      model covariance of the cell probabilities computed directly from the
      design matrix B (P x K):
          Sigma = (D - pp')B'(B(D - pp')B')^+ B(D - pp') / N,  D = diag(p)
      (the pseudo-inverse keeps the model spanned by the independent columns);
  numeric route: the same covariance with the Jacobian of the equating
      function taken by central differences of the equating function itself
      (bandwidths held fixed, the inverse solved to 1e-14 instead of by the
      1e-6 bisection).

Run (about half a minute):
    /usr/bin/python3 tests/kernel/kernel_reference.py > tests/kernel/reference_values.hpp
It writes the fixture tables and the expected values as C++ initializers,
with the largest relative difference between the two standard-error routes
in comments.
"""
import math
import sys

import numpy as np

# ---------------------------------------------------------------------------
# Continuization
# ---------------------------------------------------------------------------


def npdf(z):
    return 0.398942280401433 * np.exp(-np.asarray(z, dtype=float) ** 2 / 2.0)


def ncdf(z):
    z = np.asarray(z, dtype=float)
    t = 1.0 / (1.0 + 0.2316419 * np.abs(z))
    c = 1.0 - npdf(z) * t * (0.31938153 + t * (-0.356563782 + t * (
        1.781477937 + t * (-1.821255978 + t * 1.330274429))))
    return np.where(z >= 0.0, c, 1.0 - c)


_erfc = np.frompyfunc(math.erfc, 1, 1)


def ncdf_exact(z):
    return 0.5 * _erfc(-np.asarray(z, dtype=float) / math.sqrt(2.0)).astype(float)


class Kernel:
    """Continuized distribution of scores x with probabilities r, bandwidth h.

    smooth=True takes the exact normal distribution function instead of the
    polynomial: the polynomial jumps by about 1e-9 at 0, which spoils
    numerical derivatives where a kernel centre meets the point (the
    analytic gradient is the derivative of the smooth function).
    """

    def __init__(self, x, r, h, smooth=False):
        self.phi = ncdf_exact if smooth else ncdf
        self.x = np.asarray(x, float)
        self.r = np.asarray(r, float)
        self.h = h
        self.mu = float(np.sum(self.r * self.x))
        self.var = float(np.sum(self.r * self.x ** 2) - self.mu ** 2)
        self.a = math.sqrt(self.var / (self.var + h * h))

    def R(self, t):
        return (t - self.a * self.x - (1.0 - self.a) * self.mu) / (self.a * self.h)

    def pdf(self, t):
        return float(np.sum(self.r * npdf(self.R(t)))) / (self.a * self.h)

    def cdf(self, t):
        return float(np.sum(self.r * self.phi(self.R(t))))

    def dpdf(self, t):
        z = self.R(t)
        return -float(np.sum(self.r * npdf(z) * z)) / (self.a * self.h) ** 2

    def inverse(self, p):
        """The bisection of the library: tolerance 1e-6 on p, 201 steps."""
        lo, hi = self.x[0] - 5.0, self.x[-1] + 5.0
        if self.cdf(lo) > p:
            return float(self.x[0])
        if p > self.cdf(hi):
            return float(self.x[-1])
        m = lo
        for _ in range(201):
            m = (lo + hi) / 2.0
            F = self.cdf(m)
            if abs(p - F) < 1e-6:
                return m
            if p > F:
                lo = m
            else:
                hi = m
        return m

    def exact_inverse(self, p):
        """Newton steps from the bisection's answer, to rounding."""
        m = self.inverse(p)
        for _ in range(6):
            step = (self.cdf(m) - p) / self.pdf(m)
            m -= step
            if abs(step) < 1e-15 * max(1.0, abs(m)):
                break
        return m

    def gradient(self, t):
        """dF(t)/dr_j with mu and sigma^2 as functions of r (h fixed)."""
        s = math.sqrt(self.var)
        M = 0.5 * (t - self.mu) * (1 - self.a ** 2) * ((self.x - self.mu) / s) ** 2 \
            + (1 - self.a) * self.x
        return ncdf(self.R(t)) - M * self.pdf(t)


def penalty(x, r, h, K=1.0):
    k = Kernel(x, r, h)
    pen1 = sum((k.pdf(xj) - rj) ** 2 for xj, rj in zip(k.x, k.r))
    pen2 = sum(1 for xj in k.x if k.dpdf(xj - 0.25) < 0 and k.dpdf(xj + 0.25) > 0)
    return pen1 + K * pen2


def bandwidth(x, r, K=1.0):
    P = lambda h: penalty(x, r, h, K)
    p1, p2, p3, p4, p5 = P(0.0001), P(3.0), P(0.0002), P(2.9), P(1.1)
    if p1 < p5 < p2 and p1 < p3:
        return 0.0001
    if p2 < p5 < p1 and p2 < p4:
        return 3.0
    lo, hi, it = 0.0001, 3.0, 0
    while True:
        it += 1
        a = 0.38197 * hi + 0.61803 * lo
        b = 0.61803 * hi + 0.38197 * lo
        if abs(hi - lo) < 0.0001:
            break
        if P(a) < P(b):
            hi = b
        else:
            lo = a
        if it > 200:
            break
    return (a + b) / 2.0


def equate(kx, ky, exact=False):
    """Equivalents of kx's points; exact: by the 1e-14 inverse."""
    inv = ky.exact_inverse if exact else ky.inverse
    return np.array([inv(kx.cdf(t)) for t in kx.x])


# ---------------------------------------------------------------------------
# Covariance of the cell probabilities of a log-linear model
# ---------------------------------------------------------------------------


def model_cov(B, p, N):
    """(D - pp')B'(B(D - pp')B')^+ B(D - pp')/N for B of P rows by K cells.

    The rows of B are scaled to unit length of B(D - pp')^(1/2) first (this
    leaves the covariance unchanged) so that the pseudo-inverse can drop the
    numerically dependent combinations of rows with a relative tolerance.
    """
    V = np.diag(p) - np.outer(p, p)
    info = B @ V @ B.T
    d = np.sqrt(np.maximum(np.diag(info), 0.0))
    keep = d > 0
    Bs = B[keep] / d[keep, None]
    return V @ Bs.T @ np.linalg.pinv(Bs @ V @ Bs.T, rcond=1e-12, hermitian=True) @ Bs @ V / N


def model_cov_svd(B, p, N):
    """The same through an orthonormal basis of the premultiplied design."""
    sq = np.sqrt(p)
    A = (np.diag(sq) - np.outer(sq, p)) @ B.T
    U, sv, _ = np.linalg.svd(A, full_matrices=False)
    rank = int(np.sum(sv > sv[0] * 1e-10)) if sv.size and sv[0] > 0 else 0
    U = U[:, :rank]
    C = sq[:, None] * U / math.sqrt(N)
    return C @ C.T


def powers(v, k):
    return np.asarray(v, float) ** k


def design_biv(n1, n2, cu, cv, cpm, u_second=False, extra=False):
    """Rows over cells i + n1*j: u^k, v^k, u^a v^b (u = i unless u_second)."""
    i = np.tile(np.arange(n1), n2)
    j = np.repeat(np.arange(n2), n1)
    u, v = (j, i) if u_second else (i, j)
    rows = [powers(u, k) for k in range(1, cu + 1)]
    rows += [powers(v, k) for k in range(1, cv + 1)]
    rows += [powers(u, a) * powers(v, b) for a, b in cpm]
    if extra:
        rows.append((u == 0).astype(float))
        rows.append((v == 0).astype(float))
        m5 = lambda w: (w > 0) & (w % 5 == 0)
        rows += [np.where(m5(u), powers(u, c), 0.0) for c in range(4)]
        rows += [np.where(m5(v), powers(v, c), 0.0) for c in range(4)]
    return np.array(rows)


# ---------------------------------------------------------------------------
# Designs: equivalents and both routes of standard errors
# ---------------------------------------------------------------------------


def scores(n, mn, inc):
    return mn + np.arange(n) * inc


def cells(table):
    """Cell vector p[i + n1*j] of table[i][j] / total."""
    T = np.asarray(table, float)
    return T.flatten(order="F") / T.sum(), T.shape


def numeric_jacobian(fun, p, step=1e-7):
    J = []
    for c in range(p.size):
        e = np.zeros_like(p)
        e[c] = step
        J.append((fun(p + e) - fun(p - e)) / (2 * step))
    return np.array(J).T


def rg(x, r, cx, Nx, y, s, cy, Ny):
    hx, hy = bandwidth(x, r), bandwidth(y, s)
    kx, ky = Kernel(x, r, hx), Kernel(y, s, hy)
    eq = equate(kx, ky)
    BX = np.array([2 * powers(x, k) for k in range(1, cx + 1)])
    BY = np.array([2 * powers(y, k) for k in range(1, cy + 1)])
    Sr, Ss = model_cov(BX, r, Nx), model_cov(BY, s, Ny)
    se = []
    for i, t in enumerate(x):
        a, b, g = kx.gradient(t), ky.gradient(eq[i]), ky.pdf(eq[i])
        se.append(math.sqrt(a @ Sr @ a + b @ Ss @ b) / g)
    # numeric route
    eqx = equate(kx, ky, exact=True)
    f = lambda rr, ss: equate(Kernel(x, rr, hx, True), Kernel(y, ss, hy, True), exact=True)
    Jr = numeric_jacobian(lambda rr: f(rr, s), np.asarray(r, float))
    Js = numeric_jacobian(lambda ss: f(r, ss), np.asarray(s, float))
    se_num = np.sqrt(np.einsum("ij,jk,ik->i", Jr, Sr, Jr) + np.einsum("ij,jk,ik->i", Js, Ss, Js))
    return dict(h=(hx, hy), eq=eq, se=np.array(se), se_num=se_num, eq_exact=eqx)


def sg(fit, Sigma=None):
    p, (nx, ny) = cells(fit["bfd"])
    x = scores(nx, fit["minx"], fit["incx"])
    y = scores(ny, fit["minv"], fit["incv"])
    M = np.kron(np.ones((1, ny)), np.eye(nx))  # row sums
    Nm = np.kron(np.eye(ny), np.ones((1, nx)))  # column sums
    r, s = M @ p, Nm @ p
    hx, hy = bandwidth(x, r), bandwidth(y, s)
    kx, ky = Kernel(x, r, hx), Kernel(y, s, hy)
    eq = equate(kx, ky)
    B = design_biv(nx, ny, fit["cu"], fit["cv"], fit["cpm"])
    S = model_cov(B, p, fit["n"]) if Sigma is None else Sigma
    se, grads = [], []
    for i, t in enumerate(x):
        a, b, g = kx.gradient(t), ky.gradient(eq[i]), ky.pdf(eq[i])
        J = (a @ M - b @ Nm) / g
        grads.append(J)
        se.append(math.sqrt(J @ S @ J))
    f = lambda pp: equate(Kernel(x, M @ pp, hx, True), Kernel(y, Nm @ pp, hy, True),
                          exact=True)
    Jn = numeric_jacobian(f, p)
    se_num = np.sqrt(np.einsum("ij,jk,ik->i", Jn, S, Jn))
    return dict(h=(hx, hy), eq=eq, se=np.array(se), se_num=se_num, x=x, kx=kx,
                grads=np.array(grads), S=S, M=M, N=Nm, p=p)


def cb(fit1, fit2, wx, wy):
    p1, (nx, ny) = cells(fit1["bfd"])
    p2, _ = cells(fit2["bfd"])
    x = scores(nx, fit1["minx"], fit1["incx"])
    y = scores(ny, fit1["minv"], fit1["incv"])
    M = np.kron(np.ones((1, ny)), np.eye(nx))
    Nm = np.kron(np.eye(ny), np.ones((1, nx)))
    rfun = lambda a1, a2: wx * (M @ a1) + (1 - wx) * (M @ a2)
    sfun = lambda a1, a2: wy * (Nm @ a2) + (1 - wy) * (Nm @ a1)
    r, s = rfun(p1, p2), sfun(p1, p2)
    hx, hy = bandwidth(x, r), bandwidth(y, s)
    kx, ky = Kernel(x, r, hx), Kernel(y, s, hy)
    eq = equate(kx, ky)
    B = design_biv(nx, ny, fit1["cu"], fit1["cv"], fit1["cpm"])
    S1, S2 = model_cov(B, p1, fit1["n"]), model_cov(B, p2, fit2["n"])
    se = []
    for i, t in enumerate(x):
        a, b, g = kx.gradient(t), ky.gradient(eq[i]), ky.pdf(eq[i])
        J1 = (wx * a @ M - (1 - wy) * b @ Nm) / g
        J2 = ((1 - wx) * a @ M - wy * b @ Nm) / g
        se.append(math.sqrt(J1 @ S1 @ J1 + J2 @ S2 @ J2))
    f = lambda a1, a2: equate(Kernel(x, rfun(a1, a2), hx, True),
                              Kernel(y, sfun(a1, a2), hy, True), exact=True)
    J1 = numeric_jacobian(lambda a: f(a, p2), p1)
    J2 = numeric_jacobian(lambda a: f(p1, a), p2)
    se_num = np.sqrt(np.einsum("ij,jk,ik->i", J1, S1, J1) + np.einsum("ij,jk,ik->i", J2, S2, J2))
    return dict(h=(hx, hy), eq=eq, se=np.array(se), se_num=se_num)


def pse_functions(nx, ny, nv, w1):
    """r(p, q) and s(p, q) of post-stratification, with their Jacobians."""
    MP = np.kron(np.ones((1, nv)), np.eye(nx))
    NP = np.kron(np.eye(nv), np.ones((1, nx)))
    MQ = np.kron(np.ones((1, nv)), np.eye(ny))
    NQ = np.kron(np.eye(nv), np.ones((1, ny)))

    def rs(p, q):
        P = p.reshape((nx, nv), order="F")
        Q = q.reshape((ny, nv), order="F")
        tP, tQ = NP @ p, NQ @ q
        rQ = P @ (tQ / tP)
        sP = Q @ (tP / tQ)
        return w1 * (MP @ p) + (1 - w1) * rQ, w1 * sP + (1 - w1) * (MQ @ q)

    def jac(p, q):
        P = p.reshape((nx, nv), order="F")
        Q = q.reshape((ny, nv), order="F")
        tP, tQ = NP @ p, NQ @ q
        # d rQ[x] / d p[x' + nx v] = delta(x, x') tQ/tP - P[x][v] tQ/tP^2
        drQ_dp = MP * np.repeat(tQ / tP, nx)[None, :] \
            - (P * (tQ / tP ** 2)[None, :]) @ NP
        drQ_dq = (P / tP[None, :]) @ NQ
        dsP_dq = MQ * np.repeat(tP / tQ, ny)[None, :] \
            - (Q * (tP / tQ ** 2)[None, :]) @ NQ
        dsP_dp = (Q / tQ[None, :]) @ NP
        dr_dp = w1 * MP + (1 - w1) * drQ_dp
        dr_dq = (1 - w1) * drQ_dq
        ds_dp = w1 * dsP_dp
        ds_dq = w1 * dsP_dq + (1 - w1) * MQ
        return dr_dp, dr_dq, ds_dp, ds_dq

    return rs, jac


def pse(fxv, fyv, w1, fixed_h=None):
    p, (nx, nv) = cells(fxv["bfd"])
    q, (ny, _) = cells(fyv["bfd"])
    x = scores(nx, fxv["minx"], fxv["incx"])
    y = scores(ny, fyv["minx"], fyv["incx"])
    rs, jac = pse_functions(nx, ny, nv, w1)
    r, s = rs(p, q)
    hx, hy = (bandwidth(x, r), bandwidth(y, s)) if fixed_h is None else fixed_h
    kx, ky = Kernel(x, r, hx), Kernel(y, s, hy)
    eq = equate(kx, ky)
    BP = design_biv(nx, nv, fxv["cu"], fxv["cv"], fxv["cpm"], extra=True)
    BQ = design_biv(ny, nv, fyv["cu"], fyv["cv"], fyv["cpm"], extra=True)
    SP, SQ = model_cov(BP, p, fxv["n"]), model_cov(BQ, q, fyv["n"])
    dr_dp, dr_dq, ds_dp, ds_dq = jac(p, q)
    se = []
    for i, t in enumerate(x):
        a, b, g = kx.gradient(t), ky.gradient(eq[i]), ky.pdf(eq[i])
        JP = (a @ dr_dp - b @ ds_dp) / g
        JQ = (a @ dr_dq - b @ ds_dq) / g
        se.append(math.sqrt(JP @ SP @ JP + JQ @ SQ @ JQ))

    def f(pp, qq):
        rr, ss = rs(pp, qq)
        return equate(Kernel(x, rr, hx, True), Kernel(y, ss, hy, True), exact=True)

    JP = numeric_jacobian(lambda a: f(a, q), p)
    JQ = numeric_jacobian(lambda a: f(p, a), q)
    se_num = np.sqrt(np.einsum("ij,jk,ik->i", JP, SP, JP) + np.einsum("ij,jk,ik->i", JQ, SQ, JQ))
    return dict(h=(hx, hy), eq=eq, se=np.array(se), se_num=se_num, r=r, s=s,
                SP=SP, SQ=SQ)


def chained(fxv, fyv, first_link_fixed=False):
    # First link: X to V in population 1 (the single-group design of fit_xv).
    first = sg(fxv)
    ev = first["eq"]
    q, (ny, nv) = cells(fyv["bfd"])
    y = scores(ny, fyv["minx"], fyv["incx"])
    v = scores(nv, fyv["minv"], fyv["incv"])
    MY = np.kron(np.ones((1, nv)), np.eye(ny))
    NV = np.kron(np.eye(nv), np.ones((1, ny)))
    tQ, sQ = NV @ q, MY @ q
    hv, hy = bandwidth(v, tQ), bandwidth(y, sQ)
    kv, ky = Kernel(v, tQ, hv), Kernel(y, sQ, hy)
    eq = np.array([ky.inverse(kv.cdf(e)) for e in ev])
    B = design_biv(ny, nv, fyv["cu"], fyv["cv"], fyv["cpm"])  # cells (y, v), same model
    SQ = model_cov(B, q, fyv["n"])
    SP = 0.0 * first["S"] if first_link_fixed else first["S"]
    se = []
    for i in range(ev.size):
        # de/dp = (f_V,Q(ev)/g) dev/dp; de/dq = (a_V NV - b_Y MY)/g
        g = ky.pdf(eq[i])
        JP = kv.pdf(ev[i]) / g * first["grads"][i]
        JQ = (kv.gradient(ev[i]) @ NV - ky.gradient(eq[i]) @ MY) / g
        se.append(math.sqrt(JP @ SP @ JP + JQ @ SQ @ JQ))
    # numeric route, bandwidths fixed
    hx1, hv1 = first["h"]
    px, (nx, nv1) = cells(fxv["bfd"])
    x = scores(nx, fxv["minx"], fxv["incx"])
    v1 = scores(nv1, fxv["minv"], fxv["incv"])
    M1, N1 = first["M"], first["N"]

    def f(pp, qq):
        k1, k2 = Kernel(x, M1 @ pp, hx1, True), Kernel(v1, N1 @ pp, hv1, True)
        k3, k4 = Kernel(v, NV @ qq, hv, True), Kernel(y, MY @ qq, hy, True)
        return np.array([k4.exact_inverse(k3.cdf(k2.exact_inverse(k1.cdf(t)))) for t in x])

    JP = numeric_jacobian(lambda a: f(a, q), px)
    JQ = numeric_jacobian(lambda a: f(px, a), q)
    se_num = np.sqrt(np.einsum("ij,jk,ik->i", JP, SP, JP) + np.einsum("ij,jk,ik->i", JQ, SQ, JQ))
    return dict(h=(first["h"][0], first["h"][1], hv, hy), eq=eq, se=np.array(se),
                se_num=se_num)


# ---------------------------------------------------------------------------
# Fixtures (integer tables; the C++ test holds the same numbers)
# ---------------------------------------------------------------------------


def smooth_table(nx, ny, n, mx, my, sx, sy, rho, band=None):
    T = np.zeros((nx, ny))
    for i in range(nx):
        for j in range(ny):
            if band is not None and not (0 <= i - j <= band):
                continue
            zx, zy = (i - mx) / sx, (j - my) / sy
            T[i, j] = math.exp(-(zx * zx - 2 * rho * zx * zy + zy * zy) / (2 * (1 - rho * rho)))
    T = np.round(n * T / T.sum()) + (T > 0)
    return T.astype(int)


def smooth_vector(n, total, m, s, skew):
    w = np.array([math.exp(-((i - m) / s) ** 2 / 2) * (1 + skew * (i - m) / s) for i in range(n)])
    w = np.maximum(w, 0.02 * w.max())
    return (np.round(total * w / w.sum()) + 1).astype(int)


def fit(table, minx, incx, minv, incv, cu, cv, cpm):
    T = np.asarray(table)
    return dict(bfd=T.astype(float), n=int(T.sum()), minx=minx, incx=incx, minv=minv,
                incv=incv, cu=cu, cv=cv, cpm=cpm)


FIXTURES = dict(
    rg_x=smooth_vector(21, 1500, 9.0, 4.0, 0.3),
    rg_y=smooth_vector(21, 1700, 11.5, 3.6, -0.2),
    sg1=smooth_table(11, 13, 1200, 5.0, 6.5, 2.2, 2.8, 0.7),
    sg2=smooth_table(11, 13, 900, 5.8, 6.0, 2.0, 3.0, 0.6),
    xv=smooth_table(13, 7, 1000, 6.0, 3.0, 2.6, 1.4, 0.65),
    yv=smooth_table(13, 7, 1100, 6.8, 3.4, 2.4, 1.5, 0.7),
    # internal anchors: X = U + V with U 0..7, V 0..5 (cells outside the band are 0)
    xvi=smooth_table(13, 6, 900, 6.0, 2.6, 2.5, 1.3, 0.8, band=7),
    yvi=smooth_table(13, 6, 1000, 6.6, 2.9, 2.4, 1.3, 0.8, band=7),
)


def cpp_array(name, a):
    a = np.asarray(a)
    if a.ndim == 1:
        return "const int %s[%d] = {%s};" % (name, a.size, ", ".join(str(int(v)) for v in a))
    rows = ",\n    ".join("{" + ", ".join(str(int(v)) for v in row) + "}" for row in a)
    return "const int %s[%d][%d] = {\n    %s};" % (name, a.shape[0], a.shape[1], rows)


def cpp_doubles(name, v):
    vals = ["%.12e" % float(x) for x in v]
    lines = ["    " + ", ".join(vals[i:i + 4]) + "," for i in range(0, len(vals), 4)]
    return "const double %s[] = {\n%s\n};" % (name, "\n".join(lines))


def main():
    F = FIXTURES
    print("// Written by tests/kernel/kernel_reference.py (see there); do not edit.")
    print("#pragma once\n\nnamespace kernel_reference {\n")
    for k in ("rg_x", "rg_y", "sg1", "sg2", "xv", "yv", "xvi", "yvi"):
        print(cpp_array("k" + "".join(w.capitalize() for w in k.split("_")), F[k]))
    worst = 0.0

    def report(tag, res):
        nonlocal worst
        print("// %s: h = %s" % (tag, ", ".join("%.12f" % h for h in res["h"])))
        print(cpp_doubles("k%sEq" % tag, res["eq"]))
        print(cpp_doubles("k%sSe" % tag, res["se"]))
        print(cpp_doubles("k%sSeNumeric" % tag, res["se_num"]))
        print(cpp_doubles("k%sH" % tag, res["h"]))
        rel = np.max(np.abs(res["se"] - res["se_num"]) / res["se"])
        worst = max(worst, rel)
        print("// %s: formula vs numeric route, largest relative difference %.2e" % (tag, rel))

    rx = F["rg_x"] / F["rg_x"].sum()
    ry = F["rg_y"] / F["rg_y"].sum()
    report("Rg", rg(scores(21, 0, 1), rx, 3, int(F["rg_x"].sum()),
                    scores(21, 2, 1), ry, 3, int(F["rg_y"].sum())))
    f1 = fit(F["sg1"], 0, 1, 0, 1, 3, 3, [(1, 1)])
    f2 = fit(F["sg2"], 0, 1, 0, 1, 3, 3, [(1, 1)])
    report("Sg", sg(f1))
    report("Cb", cb(f1, f2, 0.6, 0.3))
    fx = fit(F["xv"], 0, 1, 0, 1, 3, 3, [(1, 1)])
    fy = fit(F["yv"], 0, 1, 0, 1, 3, 3, [(1, 1)])
    res = pse(fx, fy, 0.4)
    report("Pse", res)
    # Model covariances with and without the pseudo-inverse agree (the
    # post-stratification design is rank deficient here).
    p, _ = cells(fx["bfd"])
    BP = design_biv(13, 7, 3, 3, [(1, 1)], extra=True)
    d = np.max(np.abs(model_cov(BP, p, fx["n"]) - model_cov_svd(BP, p, fx["n"])))
    print("// pse: rank of the extended design %d of %d rows; covariance routes differ by %.1e"
          % (np.linalg.matrix_rank(BP @ (np.diag(p) - np.outer(p, p)) @ BP.T), BP.shape[0], d))
    report("PseFixed", pse(fx, fy, 0.4, fixed_h=(1.9243, 2.0056)))
    report("Chained", chained(fx, fy))
    second = chained(fx, fy, first_link_fixed=True)
    print(cpp_doubles("kChainedSecondLinkSe", second["se"]))
    fxi = fit(F["xvi"], 0, 1, 0, 1, 3, 2, [(1, 1)])
    fyi = fit(F["yvi"], 0, 1, 0, 1, 3, 2, [(1, 1)])
    report("PseInternal", pse(fxi, fyi, 0.55))
    report("ChainedInternal", chained(fxi, fyi))
    print("// largest relative difference between the two routes: %.2e" % worst)
    print("\n}  // namespace kernel_reference")
    return 0


if __name__ == "__main__":
    sys.exit(main())
