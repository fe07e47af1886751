#!/usr/bin/python3
"""Random-groups and single-group equipercentile equivalents in exact
fractions, from the textbook definitions: the percentile rank of a score is
the cumulative proportion below its interval plus the proportion of its
interval below it (each score the midpoint of an interval one increment
wide), and the equivalent of a percentile rank is the midpoint of the upper
and the lower percentile points on Y's scale (a rank that meets a flat
stretch of Y's cumulative proportions maps to the middle of the stretch).

Recomputes the equipercentile constants of tests/equate/rgsg_test.cpp
(kRgEquipercentile, kSgEquipercentile, kSampleRg, kSampleSg and the moments
of the equipercentile report) and checks them against that file:

    /usr/bin/python3 tests/equate/oracle_equipercentile.py
"""

import os
import sys
from fractions import Fraction as F

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import oracle_check as oc  # noqa: E402

LOW = F(1, 10**8)
HIGH = 1 - LOW


def cumulative(fd):
    n = sum(fd)
    out, c = [], 0
    for f in fd:
        c += f
        out.append(F(c, n))
    return out


def percentile_ranks(fd):
    g = cumulative(fd)
    return [100 * (g[i - 1] + g[i]) / 2 if i else 50 * g[0] for i in range(len(fd))]


def inverse(pr, fd_y, min_y, inc_y):
    g = cumulative(fd_y)
    n = len(g)
    p = pr / 100
    if p <= LOW:
        j = next((k for k in range(n) if g[k] > LOW), n)
        upper, lower = j - F(1, 2), F(-1, 2)
    elif p >= HIGH:
        i = max((k for k in range(n) if g[k] < HIGH), default=-1)
        upper, lower = n - F(1, 2), i + F(3, 2)
    elif p < g[0]:
        return min_y + inc_y * (p / g[0] - F(1, 2))
    else:
        j = next(k for k in range(1, n) if p < g[k])
        upper = j - F(1, 2) if g[j - 1] == g[j] else (p - g[j - 1]) / (g[j] - g[j - 1]) + j - F(1, 2)
        below = [k for k in range(n - 1) if g[k] < p]
        if below:
            i = below[-1]
            lower = i + F(1, 2) if g[i] == g[i + 1] else (p - g[i]) / (g[i + 1] - g[i]) + i + F(1, 2)
        else:
            lower = p / g[0] - F(1, 2)
    return min_y + inc_y * (upper + lower) / 2


def equate(fd_x, fd_y, min_y, inc_y):
    return [inverse(pr, fd_y, min_y, inc_y) for pr in percentile_ranks(fd_x)]


def check_vector(source, name, values):
    start = source.index(name)
    text = source[start:source.index(";", start)]
    for i, v in enumerate(values):
        oc.expect_literal(text, repr(float(v)), "%s[%d]" % (name, i))


def read_freqs(name):
    fd = [0] * 41
    with open(os.path.join(oc.test_path(".."), "data", name)) as f:
        for line in f:
            score, freq = line.split()
            fd[int(float(score))] = int(freq)
    return fd


def main():
    src = oc.read(oc.test_path("equate", "rgsg_test.cpp"))

    # Random groups: X on 0..6 by 1, Y on 10..22 by 2.
    check_vector(src, "kRgEquipercentile", equate([2, 5, 0, 8, 6, 3, 1], [1, 4, 6, 0, 0, 9, 5], 10, 2))

    # Single group of 18 persons on 0..5.
    pairs = [(0, 0), (1, 0), (1, 2), (2, 1), (2, 2), (2, 5), (3, 2), (3, 2), (3, 5),
             (4, 5), (4, 4), (4, 5), (5, 5), (5, 4), (1, 1), (3, 1), (2, 2), (4, 2)]
    fx = [sum(1 for p in pairs if p[0] == k) for k in range(6)]
    fy = [sum(1 for p in pairs if p[1] == k) for k in range(6)]
    check_vector(src, "kSgEquipercentile", equate(fx, fy, 0, 1))

    # The sample data.
    check_vector(src, "kSampleRg",
                 equate(read_freqs("vetramathfreq.dat"), read_freqs("vetramathyfreq.dat"), 0, 1))
    gx, gy = [0] * 41, [0] * 41
    with open(os.path.join(oc.test_path(".."), "data", "vetramathxy.dat")) as f:
        for line in f:
            x, y = line.split()
            gx[int(x)] += 1
            gy[int(y)] += 1
    check_vector(src, "kSampleSg", equate(gx, gy, 0, 1))

    # The equipercentile report: X 0..2 with 1, 2, 1 and Y 0..2 with 1, 1, 2
    # equate to 0, 1.5, 2.25; their moments under X's frequencies.
    eq = equate([1, 2, 1], [1, 1, 2], 0, 1)
    oc.expect(eq == [0, F(3, 2), F(9, 4)], "report equivalents")
    w = [1, 2, 1]
    mean = sum(wi * e for wi, e in zip(w, eq)) / 4
    m2, m3, m4 = (sum(wi * (e - mean) ** k for wi, e in zip(w, eq)) / 4 for k in (2, 3, 4))
    sd = float(m2) ** 0.5
    for label, value in (("Mean", float(mean)), ("S.D.", sd), ("Skew", float(m3) / (sd * float(m2))),
                         ("Kurt", float(m4) / float(m2) ** 2)):
        oc.expect_literal(src, "         %s  %12.5f" % (label, value), "report " + label)

    oc.finish("oracle_equipercentile")


if __name__ == "__main__":
    main()
