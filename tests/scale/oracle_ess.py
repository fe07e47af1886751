#!/usr/bin/python3
"""Moments of the equated scale scores of tests/scale/ess_test.cpp
(WrapperESS.ConvertsEveryMethodAndFollowsTheReplicationRule): the unrounded
scores of two methods, 12, 15, 20 and 12.75, 18, 20.5, and the rounded ones,
13, 15, 19 and 13, 18, 19, weighted by the X frequencies 1, 2, 1. Mean,
s.d., skewness and kurtosis (not reduced by 3) in exact fractions, the s.d.
as the square root of the exact variance. Checks them against the test file:

    /usr/bin/python3 tests/scale/oracle_ess.py
"""

import math
import os
import re
import sys
from fractions import Fraction as F

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import oracle_check as oc  # noqa: E402


def moments(scores, w):
    n = sum(w)
    mean = sum(F(wi) * F(s) for wi, s in zip(w, scores)) / n
    m2, m3, m4 = (sum(wi * (F(s) - mean) ** k for wi, s in zip(w, scores)) / n for k in (2, 3, 4))
    sd = math.sqrt(m2)
    return [float(mean), sd, float(m3) / (sd * float(m2)), float(m4 / (m2 * m2))]


def main():
    src = oc.read(oc.test_path("scale", "ess_test.cpp"))
    w = [1, 2, 1]
    for name, rows in (("umts", [[12, 15, 20], ["12.75", 18, "20.5"]]),
                       ("rmts", [[13, 15, 19], [13, 18, 19]])):
        start = src.index("const double %s[2][4]" % name)
        text = src[start:src.index(";", start)]
        given = [float(t) for t in re.findall(r"-?\d+\.\d+(?:e-?\d+)?", text)]
        computed = moments(rows[0], w) + moments(rows[1], w)
        for k, (g, c) in enumerate(zip(given, computed)):
            oc.expect(abs(g - c) <= 1e-15 * max(1.0, abs(c)), "%s %d: %r vs %r" % (name, k, g, c))
        oc.expect(len(given) == 8, name + " has eight values")
    oc.finish("oracle_ess")


if __name__ == "__main__":
    main()
