"""An independent model of CINEG equating, from the formulas of the
literature: Tucker, Levine observed-score, Levine true-score and chained
linear equating from the moments of (X, V) in population 1 and (Y, V) in
population 2; frequency estimation from the conditional distributions given
the anchor (after mixing the joint proportions with 1e-10 of the uniform
distribution); modified frequency estimation, which evaluates each
population's conditional distributions at the anchor location whose
reliability-regressed value matches the other population's; the
Braun-Holland lines of the synthetic distributions; chained equipercentile
equating in exact fractions. Percentile ranks and their inverse follow the
midpoint definitions. Used by oracle_cineg.py and oracle_cineg_reports.py.
"""

import math
from fractions import Fraction as F


# ---------------------------------------------------------------- moments
def table_moments(t):
    """Means, s.d.s and covariance of the row and column scores 0, 1, ..."""
    n = sum(map(sum, t))
    mx = sum(i * c for i, row in enumerate(t) for c in row) / n
    mv = sum(j * c for row in t for j, c in enumerate(row)) / n
    vx = sum(c * (i - mx) ** 2 for i, row in enumerate(t) for c in row) / n
    vv = sum(c * (j - mv) ** 2 for row in t for j, c in enumerate(row)) / n
    cxv = sum(c * (i - mx) * (j - mv) for i, row in enumerate(t) for j, c in enumerate(row)) / n
    return mx, math.sqrt(vx), mv, math.sqrt(vv), cxv, n


def weighted_moments(scores, w):
    n = float(sum(w))
    mean = sum(wi * s for wi, s in zip(w, scores)) / n
    m2, m3, m4 = (sum(wi * (s - mean) ** k for wi, s in zip(w, scores)) / n for k in (2, 3, 4))
    sd = math.sqrt(m2)
    return [mean, sd, m3 / (sd * m2), m4 / (m2 * m2)]


def relative_moments(scores, rf):
    mean = sum(r * s for r, s in zip(rf, scores))
    m2, m3, m4 = (sum(r * (s - mean) ** k for r, s in zip(rf, scores)) for k in (2, 3, 4))
    sd = math.sqrt(m2)
    return [mean, sd, m3 / (sd * m2), m4 / (m2 * m2)]


# ---------------------------------------------------------------- linear methods
def linear_methods(t1, t2, w1, internal, method):
    """gamma1, gamma2, msx, msy, ssx, ssy, a, b of Tucker, Levine observed,
    Levine true and chained linear equating (each a list of four)."""
    mx1, sx1, mv1, sv1, cxv1, _ = table_moments(t1)
    my2, sy2, mv2, sv2, cyv2, _ = table_moments(t2)
    w2 = 1 - w1
    d = mv1 - mv2
    if internal:
        lev = (sx1 ** 2 / cxv1, sy2 ** 2 / cyv2)
    else:
        lev = ((sx1 ** 2 + cxv1) / (sv1 ** 2 + cxv1), (sy2 ** 2 + cyv2) / (sv2 ** 2 + cyv2))
    gammas = [(cxv1 / sv1 ** 2, cyv2 / sv2 ** 2), lev, lev, (sx1 / sv1, sy2 / sv2)]
    out = {k: [0.0] * 4 for k in ("g1", "g2", "msx", "msy", "ssx", "ssy", "a", "b")}
    for k, (g1, g2) in enumerate(gammas):
        out["g1"][k], out["g2"][k] = g1, g2
        if k == 2:  # Levine true score: no synthetic population
            a = g2 / g1 if method == "L" else 1.0
            out["a"][k] = a
            out["b"][k] = my2 - a * mx1 + g2 * d
            continue
        msx = mx1 - w2 * g1 * d
        msy = my2 + w1 * g2 * d
        a = 1.0
        if method == "L":
            vx = sx1 ** 2 - w2 * g1 ** 2 * (sv1 ** 2 - sv2 ** 2) + w1 * w2 * g1 ** 2 * d ** 2
            vy = sy2 ** 2 + w1 * g2 ** 2 * (sv1 ** 2 - sv2 ** 2) + w1 * w2 * g2 ** 2 * d ** 2
            a = math.sqrt(vy / vx)
            out["ssx"][k], out["ssy"][k] = math.sqrt(vx), math.sqrt(vy)
        out["msx"][k], out["msy"][k], out["a"][k] = msx, msy, a
        out["b"][k] = msy - a * msx
    return out


# ---------------------------------------------------------------- percentile ranks
def cumulate(rf):
    out, c = [], 0
    for r in rf:
        c = c + r
        out.append(c)
    return out


def pr_at(g, x, lo, inc):
    """Percentile rank of the score x on the scale lo, lo + inc, ... of g."""
    n = len(g)
    h = inc / 2
    if x < lo - h:
        return 0
    if x < lo + h:
        return 100 * g[0] * (x - (lo - h)) / inc
    if x >= lo + (n - 1) * inc + h:
        return 100
    i = 1
    while lo + i * inc + h <= x:
        i += 1
    return 100 * (g[i - 1] + (x - (lo + i * inc - h)) / inc * (g[i] - g[i - 1]))


def location_ranks(g):
    return [50 * g[0] if i == 0 else 50 * (g[i - 1] + g[i]) for i in range(len(g))]


def inverse(pr, g, lo, inc, exact=False):
    """The score whose percentile rank is pr: the midpoint of the upper and
    lower percentile points (a flat stretch maps to its middle)."""
    n = len(g)
    half = F(1, 2) if exact else 0.5
    low = F(1, 10 ** 8) if exact else 1e-8
    p = pr / 100
    if p <= low:
        j = next((k for k in range(n) if g[k] > low), n)
        upper, lower = j - half, -half
    elif p >= 1 - low:
        i = max((k for k in range(n) if g[k] < 1 - low), default=-1)
        upper, lower = n - half, i + 3 * half
    elif p < g[0]:
        return lo + inc * (p / g[0] - half)
    else:
        j = next(k for k in range(1, n) if p < g[k])
        upper = j - half if g[j - 1] == g[j] else (p - g[j - 1]) / (g[j] - g[j - 1]) + j - half
        below = [k for k in range(n - 1) if g[k] < p]
        if below:
            i = below[-1]
            lower = i + half if g[i] == g[i + 1] else (p - g[i]) / (g[i + 1] - g[i]) + i + half
        else:
            lower = p / g[0] - half
    return lo + inc * (upper + lower) / 2


# ---------------------------------------------------------------- frequency estimation
def interp_positive(t, f):
    n = len(f)
    if t <= 0:
        v = f[0] + t * (f[1] - f[0])
    elif t >= n - 1:
        v = f[n - 1] + (t - (n - 1)) * (f[n - 1] - f[n - 2])
    else:
        i = int(t)
        v = f[i] + (t - i) * (f[i + 1] - f[i])
    return v if v > 0 else 1e-10


def conditionals(t, eps=1e-10):
    """Mixed joint proportions -> (row margin, anchor margin, p(x | v))."""
    n = sum(map(sum, t))
    nx, nv = len(t), len(t[0])
    b = [[(1 - eps) * (c / n) + eps / (nv * nx) for c in row] for row in t]
    rows = [sum(r) for r in b]
    cols = [sum(b[i][v] for i in range(nx)) for v in range(nv)]
    cond = [[b[i][v] / cols[v] for v in range(nv)] for i in range(nx)]
    return rows, cols, cond


def shift(cond, internal, rv_own, rv_other, mean_own, mean_other):
    """The conditional distributions at the anchor locations that match the
    other population's locations after regression on the reliabilities."""
    nx, nv = len(cond), len(cond[0])
    u = math.sqrt(rv_other / rv_own)
    t = ((1 - math.sqrt(rv_other)) / math.sqrt(rv_own)) * mean_other \
        - ((1 - math.sqrt(rv_own)) / math.sqrt(rv_own)) * mean_own
    p = [[0.0] * nv for _ in range(nx)]
    for v in range(nv):
        tv = u * v + t
        if not internal:
            for x in range(nx):
                p[x][v] = interp_positive(tv, cond[x])
        else:
            for j in range(nx - nv + 1):
                p[v + j][v] = interp_positive(tv, [cond[w + j][w] for w in range(nv)])
        s = sum(p[x][v] for x in range(nx))
        for x in range(nx):
            p[x][v] = p[x][v] / s if s > 0 else 0.0
    return p


def synthetic(t1, t2, w1, internal, rv1=0.0, rv2=0.0):
    f1, h1, c1 = conditionals(t1)
    g2, h2, c2 = conditionals(t2)
    if rv1 and rv2:
        mu1 = sum(v * h for v, h in enumerate(h1))
        mu2 = sum(v * h for v, h in enumerate(h2))
        c1 = shift(c1, internal, rv1, rv2, mu1, mu2)
        c2 = shift(c2, internal, rv2, rv1, mu2, mu1)
    w2 = 1 - w1
    fxs = [w1 * f1[x] + w2 * sum(c1[x][v] * h2[v] for v in range(len(h2))) for x in range(len(t1))]
    gys = [w2 * g2[y] + w1 * sum(c2[y][v] * h1[v] for v in range(len(h1))) for y in range(len(t2))]
    return fxs, gys


def equipercentile_of(fxs, gys):
    gx, gy = cumulate(fxs), cumulate(gys)
    return [inverse(pr, gy, 0, 1) for pr in location_ranks(gx)]


def braun_holland(fxs, gys):
    mf = relative_moments(range(len(fxs)), fxs)
    mg = relative_moments(range(len(gys)), gys)
    a = mg[1] / mf[1]
    return a, mg[0] - a * mf[0]


def chained(t1, t2):
    """Chained equipercentile equating in exact fractions."""
    n1, n2 = sum(map(sum, t1)), sum(map(sum, t2))
    gx1 = cumulate([F(sum(r), n1) for r in t1])
    gv1 = cumulate([F(sum(t1[i][v] for i in range(len(t1))), n1) for v in range(len(t1[0]))])
    gy2 = cumulate([F(sum(r), n2) for r in t2])
    gv2 = cumulate([F(sum(t2[i][v] for i in range(len(t2))), n2) for v in range(len(t2[0]))])
    out = []
    for pr in location_ranks(gx1):
        ev = inverse(pr, gv1, 0, 1, exact=True)
        out.append(float(inverse(pr_at(gv2, ev, 0, 1), gy2, 0, 1, exact=True)))
    return out


def equipercentile_methods(t1, t2, w1, internal, rv1, rv2):
    """The five columns of method 'A' with their densities and BH lines."""
    fe_fxs, fe_gys = synthetic(t1, t2, w1, internal)
    mfe_fxs, mfe_gys = synthetic(t1, t2, w1, internal, rv1, rv2)
    bh_fe, bh_mfe = braun_holland(fe_fxs, fe_gys), braun_holland(mfe_fxs, mfe_gys)
    nx = len(t1)
    eraw = [equipercentile_of(fe_fxs, fe_gys), [bh_fe[0] * x + bh_fe[1] for x in range(nx)],
            equipercentile_of(mfe_fxs, mfe_gys), [bh_mfe[0] * x + bh_mfe[1] for x in range(nx)],
            chained(t1, t2)]
    fx = [sum(r) for r in t1]
    mts = [weighted_moments(col, fx) for col in eraw]
    return {"fe_fxs": fe_fxs, "fe_gys": fe_gys, "mfe_fxs": mfe_fxs, "mfe_gys": mfe_gys,
            "bh_fe": bh_fe, "bh_mfe": bh_mfe, "eraw": eraw, "mts": mts}
