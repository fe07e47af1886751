#!/usr/bin/python3
"""A separate implementation of beta-binomial presmoothing: the method of
moments for the two- and four-parameter beta true-score distribution under
binomial or Lord's two-term compound binomial error (Lord's k from the
reliability), the cascade four moments -> three moments (the free limit
searched on a grid and refined to bring the beta's kurtosis closest to the
true-score kurtosis) -> two moments on [0, 1] -> the mean alone, with the
library's rule for short tests (the r-th true-score moment needs r items;
three- and four-moment fits need four items; one item has binomial error).
Fitted frequencies by exact rational arithmetic of the double parameters:
n C(N, x) E[p^x (1 - p)^(N - x)] with p = L + (U - L) tau, tau ~ Beta(a, b),
expanded into rising factorials.

Recomputes kCases of tests/smooth/betabin_test.cpp and the two reports of
tests/smooth/betabin_report_test.cpp and checks them against those files:

    /usr/bin/python3 tests/smooth/oracle_betabin.py
"""

import math
import os
import re
import sys
from fractions import Fraction as F

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import oracle_check as oc  # noqa: E402

INF = float("inf")


def observed_moments(fd):
    n = float(sum(fd))
    mean = sum(f * i for i, f in enumerate(fd)) / n
    m2, m3, m4 = (sum(f * (i - mean) ** k for i, f in enumerate(fd)) / n for k in (2, 3, 4))
    sd = math.sqrt(m2)
    return [mean, sd, m3 / (sd * m2), m4 / (sd * sd * m2)]


def relative_moments(rf):
    mean = sum(r * i for i, r in enumerate(rf))
    m2, m3, m4 = (sum(r * (i - mean) ** k for i, r in enumerate(rf)) for k in (2, 3, 4))
    sd = math.sqrt(m2)
    return [mean, sd, m3 / (sd * m2), m4 / (m2 * m2)]


def lords_k(N, mts, rel):
    mu, var = mts[0], mts[1] ** 2
    e = mu * (N - mu) / N ** 2 - (var / N) * (1 - ((N - 1) / N) * rel)
    return e * N ** 2 * (N - 1) / (2 * (mu * (N - mu) - var - N * e))


def true_moments(N, k, mts):
    """t1..t4 (moments of the proportion-correct true score about zero) and
    mean, sd, skewness, kurtosis of the number-correct true score."""
    mean, sd, skew, kurt = mts
    var = sd * sd
    mu3, mu4 = skew * sd ** 3, kurt * var * var
    m1, m2 = mean, var + mean ** 2
    m3 = 3 * var * mean + mu3 + mean ** 3
    m4 = 4 * mean * mu3 + mu4 + 6 * mean ** 2 * var + mean ** 4
    f2, f3, f4 = m2 - m1, m3 - 3 * m2 + 2 * m1, m4 - 6 * m3 + 11 * m2 - 6 * m1
    nn1 = N * (N - 1)
    t1 = mean / N
    t2 = (f2 + 2 * k * t1) / (nn1 + 2 * k) if N >= 2 else 0.0
    t3 = (f3 / (N - 2) + 6 * k * t2) / (nn1 + 6 * k) if N >= 3 else 0.0
    t4 = (f4 / ((N - 2) * (N - 3)) + 12 * k * t3) / (nn1 + 12 * k) if N >= 4 else 0.0
    tm = [mean, 0.0, 0.0, 0.0]
    v = N ** 2 * t2 - mean ** 2
    if N >= 2 and v > 0:
        s = math.sqrt(v)
        tm[1] = s
        if N >= 3:
            tm[2] = (N ** 3 * t3 - 3 * mean * N ** 2 * t2 + 2 * mean ** 3) / s ** 3
        if N >= 4:
            tm[3] = (N ** 4 * t4 - 4 * mean * N ** 3 * t3 + 6 * mean ** 2 * N ** 2 * t2
                     - 3 * mean ** 4) / (v * v)
    return [t1, t2, t3, t4], tm


def limits_fit(N, mean, sd, lower, upper):
    """Alpha and beta of the beta on [lower, upper] with the given
    number-correct mean and sd; None unless both are positive."""
    m = (mean - N * lower) / (N * (upper - lower))
    v = np.float64(sd ** 2 / (N * (upper - lower)) ** 2)
    with np.errstate(divide="ignore", invalid="ignore"):  # sd 0: IEEE infinities and NaNs
        a = float(m * m * (1 - m) / v - m)
        b = float(m * (1 - m) / v - 1 - a)
    return (a, b) if a > 0 and b > 0 else None, a, b


def kurtosis_of_beta(a, b):
    s, p = a + b, a * b
    return 3 * (s + 1) * (2 * s * s + p * (s - 6)) / (p * (s + 2) * (s + 3))


def other_limit(t, given):
    t1, t2, t3 = t[0], t[1], t[2]
    num = t3 * (t2 + t1 * given) + t2 * t2 * (t1 - 2 * given) + t1 * t1 * (t2 * given - 2 * t3)
    den = t3 * (given - t1) + t2 * (2 * t2 - 3 * t1 * given) + t1 * t1 * (2 * t1 * given - t2)
    return num / den


def trial(N, tm, t, given, is_lower, parm):
    """One trial of the three-moment search, written into parm; returns
    (success, squared kurtosis error)."""
    if is_lower:
        lo, hi = given, other_limit(t, given)
        valid = lo < hi and hi <= 1
    else:
        lo, hi = other_limit(t, given), given
        valid = hi > lo and lo >= 0
    parm[2], parm[3] = lo, hi
    if not valid:
        return False, INF
    ok, a, b = limits_fit(N, tm[0], tm[1], lo, hi)
    parm[0], parm[1] = a, b
    if not ok:
        return False, INF
    return True, (tm[3] - kurtosis_of_beta(a, b)) ** 2


def three_moments(N, tm, t, parm):
    best = INF
    ok, err = trial(N, tm, t, 0.0, True, parm)
    if ok:
        best = err
    scratch = [0.0] * 4
    ok, err = trial(N, tm, t, 1.0, False, scratch)
    if ok and err < best:
        best = err
        parm[:] = scratch
    improved, r = False, 0.0
    L = 0.05
    while L < 0.55:
        ok, err = trial(N, tm, t, L, True, scratch)
        if ok and err < best:
            best, r, improved = err, L, True
            parm[:] = scratch
        L += 0.05
    if best == INF:
        return False
    if not improved:
        return True
    q = 0.01
    while q >= 0.001:
        up_ok, up = trial(N, tm, t, r + q, True, parm)
        down_ok, down = trial(N, tm, t, r - q, True, parm)
        if up_ok and up < best:
            r += q
            while r + q < 1:
                ok, err = trial(N, tm, t, r + q, True, parm)
                if not (ok and err < best):
                    break
                r += q
                best = err
        elif down_ok and down < best:
            r -= q
            while r - q > 0:
                ok, err = trial(N, tm, t, r - q, True, parm)
                if not (ok and err < best):
                    break
                r -= q
                best = err
        q /= 10
    ok, _ = trial(N, tm, t, r, True, parm)
    return ok


def fit_moments(N, tm, t, parm):
    mean, sd, skew, kurt = tm
    if sd > 0:
        if N >= 4:
            s2 = skew * skew
            r = 6 * (kurt - s2 - 1) / (6 + 3 * s2 - 2 * kurt)
            b = 24 * (r + 1) / ((r + 2) * (r + 3) * kurt - 3 * (r + 1) * (r - 6))
            if not b > 1:
                d = math.sqrt(1 - b)
                a_, b_ = ((r / 2) * (1 + d), (r / 2) * (1 - d)) if skew < 0 else \
                    ((r / 2) * (1 - d), (r / 2) * (1 + d))
                if a_ > 0 and b_ > 0:
                    rng = (a_ + b_) * math.sqrt(a_ + b_ + 1) * sd / math.sqrt(a_ * b_)
                    low = mean - rng * a_ / (a_ + b_)
                    parm[:] = [a_, b_, low / N, (low + rng) / N]
                    if parm[2] >= 0 and parm[3] <= 1:
                        return 4
            if three_moments(N, tm, t, parm):
                return 3
        parm[2], parm[3] = 0.0, 1.0
        ok, a, b = limits_fit(N, mean, sd, 0.0, 1.0)
        parm[0], parm[1] = a, b
        if ok:
            return 2
    parm[:] = [1.0, N / mean - 1, 0.0, 1.0]
    if parm[1] > 0:
        return 1
    parm[1] = 1.0
    return 0


def rising(a, k):
    out = F(1)
    for j in range(k):
        out *= a + j
    return out


def fitted_frequencies(N, n, parm):
    a, b, L, U = (F(p) for p in parm)
    w = U - L
    out = []
    for x in range(N + 1):
        total = F(0)
        for i in range(x + 1):
            for j in range(N - x + 1):
                term = math.comb(x, i) * L ** (x - i) * w ** i
                term *= math.comb(N - x, j) * (1 - U) ** (N - x - j) * w ** j
                total += term * rising(a, i) * rising(b, j) / rising(a + b, i + j)
        out.append(n * math.comb(N, x) * total)
    return out


def compound_adjust(N, k, g):
    T = [i * (N - i) * g[i] for i in range(N + 1)]
    c = F(k) / (N * (N - 1))
    out = list(g)
    out[0] -= c * T[1]
    for x in range(1, N):
        out[x] -= c * (T[x - 1] - 2 * T[x] + T[x + 1])
    out[N] -= c * T[N - 1]
    return out


def fit(fd, nparm, rel):
    N, n = len(fd) - 1, sum(fd)
    mts = observed_moments(fd)
    parm = [0.0] * 4
    if nparm == 2:
        k = 0.0
        t, tm = true_moments(N, 0.0, mts)
        parm[2], parm[3] = 0.0, 1.0
        ok, a, b = limits_fit(N, tm[0], tm[1], 0.0, 1.0)
        parm[0], parm[1] = a, b
        if ok:
            nm = 2
        else:
            parm[0], parm[1], nm = 1.0, N / mts[0] - 1, 1
            if not parm[1] > 0:
                parm[1], nm = 1.0, 0
    else:
        k = lords_k(N, mts, rel) if rel > 0 and N >= 2 else 0.0
        k = max(k, 0.0)
        t, tm = true_moments(N, k, mts)
        nm = fit_moments(N, tm, t, parm)
    g = fitted_frequencies(N, n, parm)
    if k != 0:
        g = compound_adjust(N, k, g)
    gf = [float(v) for v in g]
    lr = 2 * sum(f * math.log(f / gi) for f, gi in zip(fd, gf) if f > 0 and gi > 0)
    pearson, pf, pg, pooled = 0.0, 0.0, 0.0, False
    for f, gi in zip(fd, gf):
        if gi > 0:
            pearson += (f - gi) ** 2 / gi
        else:
            pf, pg, pooled = pf + f, pg + gi, True
    if pooled:
        pearson += (pf - pg) ** 2 / pg
    density = [v / n for v in gf]
    return {"N": N, "n": n, "nmoments": nm, "lordk": k, "parm": parm, "tmoments": tm,
            "fmoments": relative_moments(density), "rmoments": mts, "lrchi2": lr,
            "pchi2": pearson, "fitted": gf, "density": density}


def check_fits():
    src = oc.read(oc.test_path("smooth", "betabin_test.cpp"))
    start = src.index("const FitCase kCases[] = {")
    text = src[start:src.index("\n};", start)] + "\n"
    number = r"-?\d+(?:\.\d+)?(?:e-?\d+)?"
    checked = 0
    for m in re.finditer(r'\{"(\w+)", (\d), ([\d.]+), \{([^}]*)\},(.*?)\}\},?\n', text, re.S):
        name, nparm, rel = m.group(1), int(m.group(2)), float(m.group(3))
        fd = [int(v) for v in m.group(4).split(",")]
        given = [float(v) for v in re.findall(number, m.group(5))]
        r = fit(fd, nparm, rel)
        computed = [r["nmoments"], r["lordk"]] + r["parm"] + r["tmoments"] + r["fmoments"] + \
            [r["lrchi2"], r["pchi2"]] + r["fitted"]
        oc.expect(len(given) == len(computed), "%s: %d values, %d computed" % (name, len(given),
                                                                            len(computed)))
        for i, (g, c) in enumerate(zip(given, computed)):
            oc.expect(abs(g - c) <= 1e-9 * max(1.0, abs(c)), "%s value %d: %r vs %r" % (name, i, g, c))
        checked += 1
    oc.expect(checked == text.count('{"'), "every case of kCases is checked")


def report(title, fd, r, filename):
    out = "\n\n%s\n\n" % title + "Input filename:  %s\n\n" % filename
    out += "Beta-Binomial Smoothing:  %1d-parameter beta with %s binomial error model" % (
        4, "compound" if r["lordk"] > 0 else "")
    out += "\n\n       Number of examinees: %6d" % r["n"]
    out += "\n           Number of items: %6d" % r["N"]
    out += "\nReliability (usually KR20): %12.5f" % r["rel"]
    out += "\n                  Lord's k: %12.5f" % r["lordk"]
    out += "\n     Number of momemts fit: %6d" % r["nmoments"]
    out += "\n\n***Parameter Estimates for Beta Distribution***"
    for label, v in zip(("\n      alpha", "       beta", "lower limit", "upper limit"), r["parm"]):
        out += "\n%s: %12.5f" % (label, v)
    out += "\n\n***Moments***\n\n              Raw      Fitted-Raw              True\n"
    for k, label in enumerate(("Mean", "S.D.", "Skew", "Kurt")):
        out += "\n%s %12.5f    %12.5f      %12.5f" % (label, r["rmoments"][k], r["fmoments"][k],
                                                     r["tmoments"][k])
    out += "\n\n***Chi-Square Statistics for Fitted Distribution***"
    out += "\n\nLikelihood ratio: %12.5f" % r["lrchi2"] + "\n         Pearson: %12.5f" % r["pchi2"]
    out += "\n\n***Frequencies and Proportions***"
    out += "\n\nScore   freq  fitted-freq          prop  fitted-prop  fitted-crfd   fitted-prd\n"
    n = r["n"]
    cum = 0.0
    for i, f in enumerate(fd):
        before = cum
        cum += r["density"][i]
        prd = 50 * cum if i == 0 else 50 * (before + cum)
        out += "\n%5d %6.0f %12.5f       %7.5f %12.5f %12.5f %12.5f" % (
            i, f, n * r["density"][i], f / n, r["density"][i], cum, prd)
    return out + "\n\n" + "*" * 78


def check_reports():
    src = oc.read(oc.test_path("smooth", "betabin_report_test.cpp"))
    fd = [3, 7, 10, 6, 4]
    for name, title, rel in (("compound", "Compound fit", 0.7), ("binomial", "Binomial fit", 0.0)):
        r = fit(fd, 4, rel)
        r["rel"] = rel
        oc.expect_text(report(title, fd, r, "bb.dat"), oc.cxx_string(src, name), name)


def main():
    check_fits()
    check_reports()
    oc.finish("oracle_betabin")


if __name__ == "__main__":
    main()
