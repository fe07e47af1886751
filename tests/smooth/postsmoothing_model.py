#!/usr/bin/python3
"""Independent model of cubic-spline postsmoothing of equipercentile equivalents.

Written from the formulas with numpy; shares no code with the library. It
computes the prior equipercentile equatings itself (percentile ranks and the
inverse of a percentile-rank function), fits both directions with the Reinsch
model of cubic_spline_model.py, averages dY(x) and the inverse of dX(y), and
writes the report text from the layout. Run

    /usr/bin/python3 tests/smooth/postsmoothing_model.py

to print the constants held by tests/smooth/postsmoothing_test.cpp and to
write the expected reports into tests/smooth/postsmoothing_expected/.
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cubic_spline_model import reinsch, cubic  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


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


# ---------------------------------------------------------------------------
# The cases of the tests
# ---------------------------------------------------------------------------

def fmt(v):
    return "{" + ", ".join("%.17g" % e for e in np.ravel(v)) + "}"


def show(name, v):
    print("    // %s\n    %s," % (name, fmt(v)))


# Random groups: X on 0..14, Y on 0..16, both with empty tails.
RG_FX = [0, 0, 2, 5, 9, 14, 20, 24, 22, 17, 12, 8, 4, 1, 0]
RG_FY = [0, 1, 3, 6, 10, 15, 19, 22, 21, 18, 14, 10, 6, 3, 1, 0, 0]
RG_SE_XY = [0.15 + 0.03 * abs(i - 7.5) for i in range(15)]
RG_SE_YX = [0.18 + 0.025 * abs(j - 8) for j in range(17)]


def rg_direction(f_from, f_to, se, mn, inc):
    n_from = float(sum(f_from))
    prd, _ = percentile_ranks(np.array(f_from) / n_from, mn, inc)
    _, crfd_to = percentile_ranks(np.array(f_to) / float(sum(f_to)), mn, inc)
    eraw = np.array([inverse_pr(len(f_to), mn, inc, crfd_to, p) for p in prd])
    return dict(eraw=eraw, se=np.array(se), prd=prd, min=mn, inc=inc)


def random_groups_case(prlow, prhigh, s, mn=0.0, inc=1.0):
    xy = rg_direction(RG_FX, RG_FY, RG_SE_XY, mn, inc)
    yx = rg_direction(RG_FY, RG_FX, RG_SE_YX, mn, inc)
    return xy, yx, postsmooth(xy, yx, RG_FX, prlow, prhigh, s)


# Single group: pairs (x, y) with counts; scores on 0, 0.5, ..., 7 and 0..8.
SG_PAIRS = [(0.5, 1.0, 2), (1.0, 1.0, 3), (1.5, 2.0, 4), (2.0, 2.5, 6), (2.5, 3.0, 7),
            (3.0, 3.5, 9), (3.5, 3.5, 8), (3.5, 4.0, 4), (4.0, 4.5, 10), (4.5, 5.0, 8),
            (5.0, 5.5, 7), (5.0, 6.0, 2), (5.5, 6.0, 5), (6.0, 6.5, 4), (6.5, 7.5, 2),
            (7.0, 7.5, 1), (2.0, 2.0, 3), (4.0, 4.0, 5), (3.0, 3.0, 4)]
SG_MIN, SG_INC, SG_NX, SG_NY = 0.0, 0.5, 15, 17
SG_SE_XY = [0.2 + 0.02 * abs(i - 7) for i in range(SG_NX)]
SG_SE_YX = [0.22 + 0.015 * abs(j - 8) for j in range(SG_NY)]


def sg_margins():
    fx = np.zeros(SG_NX)
    fy = np.zeros(SG_NY)
    for x, y, c in SG_PAIRS:
        fx[score_index(x, SG_MIN, SG_INC)] += c
        fy[score_index(y, SG_MIN, SG_INC)] += c
    return fx, fy


def single_group_case(prlow, prhigh, s):
    fx, fy = sg_margins()
    xy = rg_direction(fx, fy, SG_SE_XY, SG_MIN, SG_INC)
    yx = rg_direction(fy, fx, SG_SE_YX, SG_MIN, SG_INC)
    return xy, yx, postsmooth(xy, yx, fx.astype(int), prlow, prhigh, s)


# CINEG with frequency estimation: synthetic densities given directly, with
# the equivalents they go with; percentile ranks on the index scale.
CG_FXS = [0.01, 0.03, 0.06, 0.1, 0.14, 0.17, 0.16, 0.13, 0.1, 0.06, 0.03, 0.01]
CG_GYS = [0.005, 0.02, 0.05, 0.09, 0.13, 0.16, 0.17, 0.14, 0.11, 0.07, 0.04, 0.01, 0.005]
CG_SE_XY = [0.3, 0.25, 0.2, 0.18, 0.16, 0.15, 0.15, 0.16, 0.18, 0.2, 0.25, 0.3]
CG_SE_YX = [0.32, 0.28, 0.22, 0.19, 0.17, 0.15, 0.15, 0.16, 0.17, 0.2, 0.24, 0.29, 0.33]
CG_XFD = [2, 6, 12, 20, 28, 34, 32, 26, 20, 12, 6, 2]


def cineg_case(prlow, prhigh, s):
    prx, _ = percentile_ranks(np.array(CG_FXS), 0.0, 1.0)
    pry, crfd_y = percentile_ranks(np.array(CG_GYS), 0.0, 1.0)
    _, crfd_x = percentile_ranks(np.array(CG_FXS), 0.0, 1.0)
    eraw_xy = np.array([inverse_pr(13, 0.0, 1.0, crfd_y, p) for p in prx])
    eraw_yx = np.array([inverse_pr(12, 0.0, 1.0, crfd_x, p) for p in pry])
    xy = dict(eraw=eraw_xy, se=np.array(CG_SE_XY), prd=prx, min=0.0, inc=1.0)
    yx = dict(eraw=eraw_yx, se=np.array(CG_SE_YX), prd=pry, min=0.0, inc=1.0)
    return xy, yx, postsmooth(xy, yx, CG_XFD, prlow, prhigh, s)


def print_case(name, case):
    xy, yx, (fxy, fyx, avg, mts, xs) = case
    print("== %s" % name)
    for tag, f, src in (("xy", fxy, xy), ("yx", fyx, yx)):
        print("%s: low %d high %d nparm %d solutions %d" % (tag, f["low"], f["high"], f["nparm"],
                                                          f["solutions"]))
        show(tag + " eraw (the prior equating)", src["eraw"])
        show(tag + " cmat v0 v1 v2 v3", np.concatenate([f["v0"], f["v1"], f["v2"], f["v3"]]))
        show(tag + " eeq", f["eeq"])
    show("inverse", fyx["inverse"])
    show("average", avg)
    show("moments", mts)


def write_report(name, text):
    os.makedirs(os.path.join(HERE, "postsmoothing_expected"), exist_ok=True)
    with open(os.path.join(HERE, "postsmoothing_expected", name), "w") as f:
        f.write(text)


if __name__ == "__main__":
    rg = random_groups_case(0.5, 99.5, 0.01)
    print_case("random groups, prlow 0.5, prhigh 99.5, s 0.01", rg)
    sg = single_group_case(1.0, 99.0, 0.05)
    print_case("single group, prlow 1, prhigh 99, s 0.05", sg)
    cg = cineg_case(0.5, 99.5, 0.02)
    print_case("CINEG FE, prlow 0.5, prhigh 99.5, s 0.02", cg)

    fxy, fyx, avg, mts, xs = rg[2]
    for detail in (0, 1, 2):
        write_report("rg_detail%d.txt" % detail,
                     report("Postsmoothing test", "R", "E", 0, "x.dat", "y.dat", fxy, fyx, avg,
                            mts, xs, detail))
    write_report("rg_rep3_detail0.txt",
                 report("Postsmoothing test", "R", "E", 3, "x.dat", "y.dat", fxy, fyx, avg, mts,
                        xs, 0))
    fxy, fyx, avg, mts, xs = sg[2]
    write_report("sg_detail2.txt",
                 report("Single group", "S", "E", 0, "", "", fxy, fyx, avg, mts, xs, 2))
    fxy, fyx, avg, mts, xs = cg[2]
    for method in ("E", "F", "C"):
        write_report("cg_%s_detail1.txt" % method,
                     report("CINEG", "C", method, 0, "xv.dat", "yv.dat", fxy, fyx, avg, mts, xs,
                            1))
