#!/usr/bin/python3
"""Independent reference values for tests/irt/equating_test.cpp.

IRT true-score and observed-score equating of two small mixed-format forms
(3PL, graded response, generalized partial credit, nominal response; one
graded item whose two upper categories share a score, one partial-credit
item scored from 1) written here from textbook formulas:

- 3PL  P = c + (1 - c) / (1 + exp(-D a (theta - b)))
- GR   P*_k = 1 / (1 + exp(-D a (theta - b_k))), P_k = P*_k - P*_(k+1)
- GPC  P_k proportional to exp(sum over v = 2..k of D a (theta - b_v)),
       b_v = location - d_v (the first step term omitted)
- NR   P_k proportional to exp(a_k theta + c_k)

The conditional summed-score distribution is the product of the items'
score-generating polynomials (numpy convolution), mixed over each group's
ability points and normalised; the synthetic population weights the new
group by w1. Percentile ranks are 100 (F(x - 1) + f(x) / 2) and the
equipercentile equivalent of P is the textbook
(P - F(u - 1)) / f(u) + u - 1/2 with u the lowest score whose F(u) > P
(every fitted probability here is positive, so the upper and lower
definitions agree). True scores below the new form's lowest expected score
follow the line through (sum of lowest scores, lowest expected score) of
both forms; the others are the old form's expected score at the ability
where the new form's equals the raw score, found (a) by bisection on
[-99, 99] to width 1e-5, taking the last midpoint (the method's own
definition, for comparison to 1e-9) and (b) to full precision by bisection
to adjacent doubles (for comparison within the tolerance of (a)).

Run:  /usr/bin/python3 tests/irt/equating_reference.py > tests/irt/equating_reference.hpp
It writes the C++ header the test includes (the item and ability files as
text, and every expected value).
"""
import math

import numpy as np

NEW_ITEMS = """7
1 L3 2 0 1 1.7
 1.20 -0.80 0.18
2 L3 2 0 1 1.7
 0.70 0.40 0.22
3 L3 2 0 1 1.7
 1.45 1.10 0.12
4 GR 4 0 1 2 3 1.7
 1.05 -1.30 -0.20 0.90
5 PC 3 1 2 3 1.7
 0.85 -0.10 0.0 0.45 -0.45
6 NR 4 0 1 2 3 1.0
 -1.10 -0.30 0.40 1.00 0.20 0.50 -0.10 -0.60
7 GR 3 0 1 1 1.7
 0.90 -0.50 0.60
"""
OLD_ITEMS = """6
21 L3 2 0 1 1.7
 1.00 -0.40 0.20
22 L3 2 0 1 1.7
 0.85 0.30 0.15
23 L3 2 0 1 1.7
 1.30 1.30 0.25
24 GR 5 0 1 2 3 4 1.7
 0.95 -1.60 -0.60 0.30 1.20
25 PC 4 0 1 2 3 1.7
 0.75 0.20 0.0 0.70 -0.10 -0.60
26 NR 3 0 1 2 1.0
 -0.80 0.10 0.70 -0.20 0.40 -0.20
"""
NEW_THETA = """11
-3.0 0.4
-2.4 1.6
-1.8 5.0
-1.2 11.2
-0.6 18.3
0.0 21.7
0.6 18.6
1.2 11.5
1.8 5.2
2.4 1.7
3.0 0.4
"""
OLD_THETA = """9
-2.8 0.012
-2.1 0.045
-1.4 0.110
-0.7 0.190
0.0 0.240
0.7 0.200
1.4 0.120
2.1 0.060
2.8 0.023
"""
W1 = 0.6
# The caller's frequencies of X on the new form's raw scores 1..13.
XFD = [1, 3, 8, 15, 24, 30, 33, 28, 20, 12, 6, 3, 1]


def parse_items(text):
    tok = text.split()
    pos = 0

    def take():
        nonlocal pos
        pos += 1
        return tok[pos - 1]

    items = []
    for _ in range(int(take())):
        it = {"id": int(take()), "model": take().upper(), "ncat": int(take())}
        n = it["ncat"]
        it["scoring"] = np.array([float(take()) for _ in range(n)])
        it["D"] = float(take())
        m = it["model"]
        count = {"L3": 3, "GR": n, "PC": n + 2, "NR": 2 * n}[m]
        it["par"] = [float(take()) for _ in range(count)]
        items.append(it)
    return items


def parse_theta(text):
    v = text.split()
    n = int(v[0])
    pts = np.array([float(v[1 + 2 * i]) for i in range(n)])
    w = np.array([float(v[2 + 2 * i]) for i in range(n)])
    return pts, w


def softmax(z):
    e = np.exp(z - np.max(z))
    return e / e.sum()


def probs(it, t):
    D, p, n = it["D"], it["par"], it["ncat"]
    m = it["model"]
    if m == "L3":
        a, b, c = p
        p2 = c + (1 - c) / (1 + math.exp(-D * a * (t - b)))
        return np.array([1 - p2, p2])
    if m == "GR":
        a = p[0]
        star = [1.0] + [1 / (1 + math.exp(-D * a * (t - bk))) for bk in p[1:]] + [0.0]
        return np.array([star[k] - star[k + 1] for k in range(n)])
    if m == "PC":
        a, loc, d = p[0], p[1], p[2:]
        z = [0.0]
        for v in range(1, n):
            z.append(z[-1] + D * a * (t - (loc - d[v])))
        return softmax(np.array(z))
    a, c = np.array(p[:n]), np.array(p[n:])
    return softmax(a * t + c)


def tcc(items, t):
    return sum(float(np.dot(it["scoring"], probs(it, t))) for it in items)


def cond_dist(items, t):
    dist = np.array([1.0])
    for it in items:
        s = it["scoring"].astype(int)
        poly = np.zeros(s[-1] - s[0] + 1)
        for k, pk in enumerate(probs(it, t)):
            poly[s[k] - s[0]] += pk
        dist = np.convolve(dist, poly)
    return dist


def mixture(items, pts, w):
    f = sum(wi * cond_dist(items, t) for t, wi in zip(pts, w))
    return f / f.sum()


def lowest_sum(items):
    return sum(int(it["scoring"][0]) for it in items)


def rel_moments(scores, f):
    scores = np.asarray(scores, dtype=float)
    mean = float(np.dot(f, scores))
    d = scores - mean
    m2 = float(np.dot(f, d ** 2))
    sd = math.sqrt(m2)
    return [mean, sd, float(np.dot(f, d ** 3)) / (sd * m2), float(np.dot(f, d ** 4)) / (m2 * m2)]


def freq_moments(scores, fd):
    fd = np.asarray(fd, dtype=float)
    return rel_moments(scores, fd / fd.sum())


def equipercentile(fx, fy, min_y):
    F = np.cumsum(fx)
    G = np.cumsum(fy)
    out = []
    for x in range(len(fx)):
        P = (F[x - 1] if x > 0 else 0.0) + fx[x] / 2
        u = int(np.argmax(G > P))
        below = G[u - 1] if u > 0 else 0.0
        out.append(min_y + (P - below) / fy[u] + u - 0.5)
    return np.array(out)


def bisect(f, lo, hi, tol):
    """Bisection keeping the sign change between mid and hi; the last midpoint."""
    mid = (lo + hi) / 2
    while abs(hi - lo) > tol:
        mid = (lo + hi) / 2
        if f(mid) * f(hi) <= 0:
            lo = mid
        else:
            hi = mid
    return mid


def exact_root(f, lo, hi):
    while True:
        mid = (lo + hi) / 2
        if mid in (lo, hi):
            return mid
        if f(mid) * f(hi) <= 0:
            lo = mid
        else:
            hi = mid


def true_scores(new, old, raw):
    def lowest(it):
        if it["model"] == "L3":
            c = it["par"][2]
            return (1 - c) * it["scoring"][0] + c * it["scoring"][1]
        return it["scoring"][0]

    low_new = sum(lowest(it) for it in new)
    low_old = sum(lowest(it) for it in old)
    min_new = sum(it["scoring"][0] for it in new)
    min_old = sum(it["scoring"][0] for it in old)
    max_old = sum(it["scoring"][-1] for it in old)
    slope = (low_old - min_old) / (low_new - min_new)
    intercept = min_old - slope * min_new
    n = len(raw)
    j = next(i for i in range(n - 1) if raw[i + 1] > low_new)
    if raw[j + 1] - tcc(new, -99.0) < 0:
        j += 1
    tse, theta, tse_exact, theta_exact = [], [], [], []
    for k in range(n):
        if k <= j:
            t = te = -99.0
            v = ve = slope * raw[k] + intercept
        elif k == n - 1:
            t = te = 99.0
            v = ve = max_old
        else:
            gap = lambda th, target=raw[k]: target - tcc(new, th)
            t = bisect(gap, -99.0, 99.0, 1e-5)
            te = exact_root(gap, -99.0, 99.0)
            v, ve = tcc(old, t), tcc(old, te)
        tse.append(v); theta.append(t); tse_exact.append(ve); theta_exact.append(te)
    return low_new, low_old, j, tse, theta, tse_exact, theta_exact


def cxx_text(name, text):
    lines = text.splitlines(keepends=True)
    body = "\n".join('    "%s"' % l.replace("\n", "\\n") for l in lines)
    return "inline const char* const %s =\n%s;\n" % (name, body)


def cxx_array(name, values):
    vals = ", ".join("%.17g" % v for v in values)
    return "inline const double %s[%d] = {%s};\n" % (name, len(values), vals)


def main():
    new, old = parse_items(NEW_ITEMS), parse_items(OLD_ITEMS)
    nt, nw = parse_theta(NEW_THETA)
    ot, ow = parse_theta(OLD_THETA)
    min_x, min_y = lowest_sum(new), lowest_sum(old)
    fx1, fx2 = mixture(new, nt, nw), mixture(new, ot, ow)
    fy1, fy2 = mixture(old, nt, nw), mixture(old, ot, ow)
    fxs, fys = W1 * fx1 + (1 - W1) * fx2, W1 * fy1 + (1 - W1) * fy2
    raw_x = np.arange(min_x, min_x + len(fx1), dtype=float)
    raw_y = np.arange(min_y, min_y + len(fy1), dtype=float)
    ose = equipercentile(fxs, fys, min_y)
    low_new, low_old, j, tse, theta, tse_exact, theta_exact = true_scores(new, old, raw_x)
    assert len(XFD) == len(raw_x)

    out = []
    out.append("// Written by tests/irt/equating_reference.py (run it with /usr/bin/python3 and\n"
               "// redirect its output here); do not edit.\n#pragma once\n\n"
               "namespace equating_reference {\n\n")
    out.append(cxx_text("kNewItems", NEW_ITEMS))
    out.append(cxx_text("kOldItems", OLD_ITEMS))
    out.append(cxx_text("kNewTheta", NEW_THETA))
    out.append(cxx_text("kOldTheta", OLD_THETA))
    out.append("inline const double kW1 = %.17g;\n" % W1)
    out.append("inline const int kXfd[%d] = {%s};\n" % (len(XFD), ", ".join(map(str, XFD))))
    out.append("inline const int kNx = %d, kNy = %d;\n" % (len(fx1), len(fy1)))
    out.append("inline const double kMinX = %d, kMinY = %d;\n" % (min_x, min_y))
    out.append("inline const double kLowNew = %.17g, kLowOld = %.17g;\n" % (low_new, low_old))
    out.append("inline const int kLastLinear = %d;  // scores 0..kLastLinear on the line\n" % j)
    for name, v in (("kFx1", fx1), ("kFx2", fx2), ("kFxs", fxs), ("kFy1", fy1), ("kFy2", fy2),
                    ("kFys", fys), ("kOse", ose), ("kTse", tse), ("kTheta", theta),
                    ("kTseExact", tse_exact), ("kThetaExact", theta_exact)):
        out.append(cxx_array(name, v))
    mts = {
        "kMtsX": [rel_moments(raw_x, f) for f in (fx1, fx2, fxs)],
        "kMtsY": [rel_moments(raw_y, f) for f in (fy1, fy2, fys)],
    }
    for name, rows in mts.items():
        out.append("inline const double %s[3][4] = {%s};\n" % (
            name, ", ".join("{" + ", ".join("%.17g" % v for v in r) + "}" for r in rows)))
    out.append(cxx_array("kMtsTseFitted", rel_moments(tse, fx1)))
    out.append(cxx_array("kMtsOseFitted", rel_moments(ose, fx1)))
    out.append(cxx_array("kMtsTseXfd", freq_moments(tse, XFD)))
    out.append(cxx_array("kMtsOseXfd", freq_moments(ose, XFD)))
    out.append("\n}  // namespace equating_reference\n")
    print("".join(out), end="")


if __name__ == "__main__":
    main()
