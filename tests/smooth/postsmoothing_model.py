#!/usr/bin/python3
"""Independent model of cubic-spline postsmoothing of equipercentile equivalents.

Written from the formulas with numpy; shares no code with the library. It
computes the prior equipercentile equatings itself (percentile ranks and the
inverse of a percentile-rank function), fits both directions with the Reinsch
model of cubic_spline_model.py, averages dY(x) and the inverse of dX(y), and
writes the report text from the layout. Used by oracle_postsmoothing.py.
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cubic_spline_model import reinsch, cubic  # noqa: E402


# ---------------------------------------------------------------------------
# Score scale, percentile ranks, the equipercentile inverse and moments
# ---------------------------------------------------------------------------

def score_index(x, mn, inc):
    return int((x - mn) / inc + 0.5)


def nscores(mx, mn, inc):
    return score_index(mx, mn, inc) + 1


def pr_of_score(mn, mx, inc, crfd, x):
    h = inc / 2.0
    if x < mn - h:
        return 0.0
    if x < mn + h:
        return 100.0 * crfd[0] * (x - (mn - h)) / inc
    if x >= mx + h:
        return 100.0
    i = 1
    while not (mn + i * inc + h > x):
        i += 1
    s = mn + i * inc
    return 100.0 * (crfd[i - 1] + (x - (s - h)) / inc * (crfd[i] - crfd[i - 1]))


def percentile_ranks(rf, mn, inc):
    """Percentile ranks of every score of a distribution of relative frequencies."""
    crfd = np.cumsum(rf)
    mx = mn + (len(rf) - 1) * inc
    return np.array([pr_of_score(mn, mx, inc, crfd, mn + i * inc) for i in range(len(rf))]), crfd


def inverse_pr(n, mn, inc, g, pr):
    p = pr / 100.0
    if p <= 1e-8:
        j = next((j for j in range(n) if g[j] > 1e-8), n)
        xu, xl = j - 0.5, -0.5
    elif p >= 0.99999999:
        i = max((i for i in range(n) if g[i] < 0.99999999), default=-1)
        xu, xl = n - 0.5, i + 1.5
    elif p < g[0]:
        return mn + inc * (p / g[0] - 0.5)
    else:
        j = next(j for j in range(1, n) if p < g[j])
        xu = j - 0.5 if g[j - 1] == g[j] else (p - g[j - 1]) / (g[j] - g[j - 1]) + (j - 0.5)
        cands = [i for i in range(n - 1) if g[i] < p]
        if cands:
            i = max(cands)
            xl = i + 0.5 if g[i] == g[i + 1] else (p - g[i]) / (g[i + 1] - g[i]) + (i + 0.5)
        else:
            xl = p / g[0] - 0.5
    return mn + inc * (xu + xl) / 2.0


def moments(scores, fd):
    fd = np.asarray(fd, dtype=float)
    n = fd.sum()
    mean = (fd * scores).sum() / n
    d = scores - mean
    m2 = (fd * d * d).sum() / n
    sd = np.sqrt(m2)
    return np.array([mean, sd, (fd * d ** 3).sum() / n / (sd * m2),
                     (fd * d ** 4).sum() / n / (sd * sd * m2)])


# ---------------------------------------------------------------------------
# Postsmoothing of one direction and the average
# ---------------------------------------------------------------------------

def direction(eraw, se, prd, mn, inc, ns1, prlow, prhigh, s, with_inverse):
    ns = len(eraw)
    low = next((i for i in range(ns) if prd[i] >= prlow), None)
    high = next((i for i in range(ns - 1, -1, -1) if prd[i] <= prhigh), None)
    assert low is not None and high is not None and high - low >= 2
    y = (np.asarray(eraw) - mn) / inc
    dy = np.asarray(se) / inc
    x = np.arange(ns, dtype=float)
    a, b, c, d, k, F, S = reinsch(x[low:high + 1], y[low:high + 1], dy[low:high + 1], s)
    K = high - low
    f = np.append(a, cubic(a[K - 1], b[K - 1], c[K - 1], d[K - 1], 0.0, 1.0))
    e = np.zeros(ns)
    inv = None
    if not with_inverse:
        for i in range(ns):
            if i < low:
                e[i] = -0.5 + (i + 0.5) * (f[0] + 0.5) / (low + 0.5)
            elif i > high:
                e[i] = f[K] + (i - high) * (ns1 - 0.5 - f[K]) / (ns - 0.5 - high)
            else:
                e[i] = f[i - low]
    else:
        inv = np.zeros(ns1)
        for j in range(ns1):
            v = float(j)
            if -0.5 <= v < f[0]:
                inv[j] = -0.5 + (v + 0.5) * (low + 0.5) / (f[0] + 0.5)
            elif f[K] < v <= ns1 - 0.5:
                inv[j] = high + (v - f[K]) * (ns - 0.5 - high) / (ns1 - 0.5 - f[K])
            else:
                i = next(i for i in range(K) if f[i] <= v <= f[i + 1])
                if f[i + 1] <= f[i]:
                    inv[j] = v
                else:
                    roots = np.roots([d[i], c[i], b[i], a[i] - v])
                    t = [r.real for r in roots if abs(r.imag) < 1e-9 and -1e-9 <= r.real <= 1 + 1e-9]
                    inv[j] = low + i + t[0]
        e[low:high] = a
        e[high] = a[-1] + b[-1] + c[-1] + d[-1]
        for i in range(low):
            e[i] = (i + 0.5) * (e[low] + 0.5) / (low + 0.5) - 0.5
        for i in range(high + 1, ns):
            e[i] = e[high] + (i - high) * (e[high] - (ns1 - 0.5)) / (high - (ns - 0.5))
    fit = dict(ns=ns, s=s, prlow=prlow, prhigh=prhigh, low=low, high=high, nparm=K + 1,
               eraw=np.asarray(eraw, dtype=float), se=np.asarray(se, dtype=float),
               v0=inc * a + mn, v1=b, v2=c / inc, v3=d / inc ** 2, eeq=inc * e + mn,
               solutions=k, min=mn, inc=inc)
    if with_inverse:
        fit["inverse"] = inc * inv + mn
    return fit


def postsmooth(xy, yx, xfd, prlow, prhigh, s):
    """xy, yx: dict(eraw, se, prd, min, inc) of the two directions."""
    nx, ny = len(xy["eraw"]), len(yx["eraw"])
    fxy = direction(xy["eraw"], xy["se"], xy["prd"], xy["min"], xy["inc"], ny, prlow, prhigh, s,
                    False)
    fyx = direction(yx["eraw"], yx["se"], yx["prd"], yx["min"], yx["inc"], nx, prlow, prhigh, s,
                    True)
    avg = (fxy["eeq"] + fyx["inverse"]) / 2.0
    xs = xy["min"] + np.arange(nx) * xy["inc"]
    return fxy, fyx, avg, moments(avg, xfd), xs


# ---------------------------------------------------------------------------
# The report, from the layout
# ---------------------------------------------------------------------------

def direction_report(fit, letter):
    mn, inc = fit["min"], fit["inc"]
    low, high = fit["low"], fit["high"]
    L, H = mn + low * inc, mn + high * inc
    out = []
    out.append("s = %9.5f\n\n" % fit["s"])
    out.append("Number of raw-score categories = %d\n" % fit["ns"])
    out.append(" prlow = %9.5f;  low = %9.5f (in location %4d)\n" % (fit["prlow"], L, low))
    out.append("prhigh = %9.5f; high = %9.5f (in location %4d)\n" % (fit["prhigh"], H, high))
    # The coefficient rows run from L to the score one location below H.
    out.append("\nNotes. In the following table v0, v1, v2, and v3 are the cubic spline\n"
               "         coefficients in the range [%9.5f,%9.5f]; the smoothed\n"
               "         equivalents are given by v0 in the range [%9.5f,%9.5f]\n"
               "         outside this range the equivalents are linearly interpolated;\n"
               "         uee means unsmoothed equipercentile equivalent;\n"
               "         se means standard error\n"
               "         dev^2 means the squared term in Equation 3.12 in H&O (2004)\n"
               % (L, H - inc, L, H))
    out.append("\n Raw Sc %c       uee        v0        v1        v2        v3        se     dev^2\n\n"
               % letter)
    er, se, eeq = fit["eraw"], fit["se"], fit["eeq"]
    for j in range(fit["ns"]):
        sc = mn + j * inc
        if j < low or j > high:
            out.append("%9.5f %9.5f %9.5f                               %9.5f\n"
                       % (sc, er[j], eeq[j], se[j]))
        elif j < high:
            k = j - low
            v0 = fit["v0"][k]
            out.append("%9.5f %9.5f %9.5f %9.5f %9.5f %9.5f %9.5f %9.5f\n"
                       % (sc, er[j], v0, fit["v1"][k], fit["v2"][k], fit["v3"][k], se[j],
                          ((v0 - er[j]) / se[j]) ** 2))
        else:
            out.append("%9.5f %9.5f %9.5f                               %9.5f %9.5f\n"
                       % (sc, er[j], eeq[j], se[j], ((eeq[j] - er[j]) / se[j]) ** 2))
    out.append("\n" + "*" * 79 + "\n\n")
    return "".join(out)


DESIGN_LINES = {"R": "Based on Random Groups Design", "S": "Based on Single Group Design",
                "C": "Based on CINEG Design"}
METHOD_NAMES = {"E": " Frequency Estimation\n", "F": " Modified Frequency Estimation\n",
                "C": " Chained Equipercentile\n"}


def report(title, design, method, bootrep, xfile, yfile, fxy, fyx, avg, mts, xs, detail):
    out = ["\n\n%s\n\n" % title]
    out.append("Cubic-Spline Postsmoothing " if bootrep <= 0
               else "Cubic-spline postsmoothing %d\n\n" % bootrep)
    out.append(DESIGN_LINES[design])
    if design == "C":
        out.append("\nUsing Method = %c =" % method + METHOD_NAMES[method])
    if detail > 0:
        out.append("\n\nPutting X on scale of Y\n\n")
        out.append(direction_report(fxy, "X"))
    if detail == 2:
        out.append("Putting Y on scale of X\n\n")
        out.append(direction_report(fyx, "Y"))
    out.append("\n\nInput file for x: %s\n" % xfile)
    out.append("Input file for y: %s\n\n" % yfile)
    out.append("\nCubic Spline Results\n\nIn the following table dY(x) represents cubic spline\n"
               "smoothed equivalents for putting X on the scale of Y,\n"
               "dX^-1(x) represents the inverse of the cubic spline\n"
               "for putting Y on the scale of X, and\n"
               "\"average\" is the average of the two.\n"
               "(see Halvik & Ostrand, 2004, pp. 84-97)")
    out.append("\n\n")
    out.append("\nRaw Score (x)         dY(x)     dX^-1(x)      average\n\n")
    for i in range(len(xs)):
        out.append(" %12.5f  %12.5f %12.5f %12.5f\n"
                   % (xs[i], fxy["eeq"][i], fyx["inverse"][i], avg[i]))
    blanks = " " * 26
    out.append("\n         Mean  %s%12.5f" % (blanks, mts[0]))
    out.append("\n         S.D.  %s%12.5f" % (blanks, mts[1]))
    out.append("\n         Skew  %s%12.5f" % (blanks, mts[2]))
    out.append("\n         Kurt  %s%12.5f\n\n" % (blanks, mts[3]))
    out.append("*" * 63)
    return "".join(out)
