#!/usr/bin/python3
"""Recomputes the constants of tests/smooth/postsmoothing_test.cpp and the
expected reports in tests/smooth/postsmoothing_expected/ with the independent
model of postsmoothing_model.py, and checks both:

    /usr/bin/python3 tests/smooth/oracle_postsmoothing.py

With --write the expected reports are written anew; with --print every
value is printed.
"""
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import oracle_check as oc  # noqa: E402
from postsmoothing_model import (inverse_pr, percentile_ranks, postsmooth, report,  # noqa: E402
                                 score_index)

SHOW = "--print" in sys.argv
WRITE = "--write" in sys.argv
SRC = oc.read(oc.test_path("smooth", "postsmoothing_test.cpp"))
EXPECTED = oc.test_path("smooth", "postsmoothing_expected")


def check(name, values):
    values = np.ravel(values)
    if SHOW:
        print("%s:\n    {%s}" % (name, ", ".join(repr(float(v)) for v in values)))
    for v in values:
        if not float(v).is_integer():
            oc.expect_number(SRC, v, name)


def check_report(name, text):
    path = os.path.join(EXPECTED, name)
    if WRITE:
        os.makedirs(EXPECTED, exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
    oc.expect_text(oc.read(path), text, name)


def equated(f_from, f_to, se, mn, inc):
    """One direction of an equipercentile equating of frequencies f_from."""
    prd, _ = percentile_ranks(np.array(f_from) / float(sum(f_from)), mn, inc)
    _, crfd_to = percentile_ranks(np.array(f_to) / float(sum(f_to)), mn, inc)
    eraw = np.array([inverse_pr(len(f_to), mn, inc, crfd_to, p) for p in prd])
    return dict(eraw=eraw, se=np.array(se), prd=prd, min=mn, inc=inc)


# Random groups: X on 0..14, Y on 0..16, both with empty tails (kFx, kFy).
RG_FX = [0, 0, 2, 5, 9, 14, 20, 24, 22, 17, 12, 8, 4, 1, 0]
RG_FY = [0, 1, 3, 6, 10, 15, 19, 22, 21, 18, 14, 10, 6, 3, 1, 0, 0]
RG_SE_XY = [0.15 + 0.03 * abs(i - 7.5) for i in range(15)]
RG_SE_YX = [0.18 + 0.025 * abs(j - 8) for j in range(17)]


def random_groups():
    xy = equated(RG_FX, RG_FY, RG_SE_XY, 0.0, 1.0)
    yx = equated(RG_FY, RG_FX, RG_SE_YX, 0.0, 1.0)
    fxy, fyx, avg, mts, xs = postsmooth(xy, yx, RG_FX, 0.5, 99.5, 0.01)
    oc.expect((fxy["low"], fxy["high"], fyx["low"], fyx["high"]) == (2, 12, 2, 13),
              "random-groups ranges")
    check("prior X-to-Y equivalents", xy["eraw"])
    check("X-to-Y cmat", np.concatenate([fxy["v0"], fxy["v1"], fxy["v2"], fxy["v3"]]))
    check("X-to-Y eeq", fxy["eeq"])
    check("Y-to-X eeq", fyx["eeq"])
    check("inverse", fyx["inverse"])
    check("average", avg)
    check("moments", mts)
    for level in (0, 1, 2):
        check_report("rg_detail%d.txt" % level,
                     report("Postsmoothing test", "R", "E", 0, "x.dat", "y.dat", fxy, fyx, avg,
                            mts, xs, level))
    check_report("rg_rep3_detail0.txt",
                 report("Postsmoothing test", "R", "E", 3, "x.dat", "y.dat", fxy, fyx, avg, mts,
                        xs, 0))


# Single group: pairs (x, y) with counts on 0, 0.5, ..., 7 and 0..8 (kPairs).
SG_PAIRS = [(0.5, 1.0, 2), (1.0, 1.0, 3), (1.5, 2.0, 4), (2.0, 2.5, 6), (2.5, 3.0, 7),
            (3.0, 3.5, 9), (3.5, 3.5, 8), (3.5, 4.0, 4), (4.0, 4.5, 10), (4.5, 5.0, 8),
            (5.0, 5.5, 7), (5.0, 6.0, 2), (5.5, 6.0, 5), (6.0, 6.5, 4), (6.5, 7.5, 2),
            (7.0, 7.5, 1), (2.0, 2.0, 3), (4.0, 4.0, 5), (3.0, 3.0, 4)]


def single_group():
    fx, fy = np.zeros(15), np.zeros(17)
    for x, y, c in SG_PAIRS:
        fx[score_index(x, 0.0, 0.5)] += c
        fy[score_index(y, 0.0, 0.5)] += c
    se_xy = [0.2 + 0.02 * abs(i - 7) for i in range(15)]
    se_yx = [0.22 + 0.015 * abs(j - 8) for j in range(17)]
    xy = equated(fx, fy, se_xy, 0.0, 0.5)
    yx = equated(fy, fx, se_yx, 0.0, 0.5)
    fxy, fyx, avg, mts, xs = postsmooth(xy, yx, fx.astype(int), 1.0, 99.0, 0.05)
    oc.expect((fxy["low"], fxy["high"], fyx["low"], fyx["high"]) == (1, 13, 2, 15),
              "single-group ranges")
    check_report("sg_detail2.txt",
                 report("Single group", "S", "E", 0, "", "", fxy, fyx, avg, mts, xs, 2))


# CINEG: synthetic densities given directly (kFxs, kGys), equivalents from them.
CG_FXS = [0.01, 0.03, 0.06, 0.1, 0.14, 0.17, 0.16, 0.13, 0.1, 0.06, 0.03, 0.01]
CG_GYS = [0.005, 0.02, 0.05, 0.09, 0.13, 0.16, 0.17, 0.14, 0.11, 0.07, 0.04, 0.01, 0.005]
CG_SE_XY = [0.3, 0.25, 0.2, 0.18, 0.16, 0.15, 0.15, 0.16, 0.18, 0.2, 0.25, 0.3]
CG_SE_YX = [0.32, 0.28, 0.22, 0.19, 0.17, 0.15, 0.15, 0.16, 0.17, 0.2, 0.24, 0.29, 0.33]
CG_XFD = [2, 6, 12, 20, 28, 34, 32, 26, 20, 12, 6, 2]


def cineg():
    xy = equated(CG_FXS, CG_GYS, CG_SE_XY, 0.0, 1.0)
    yx = equated(CG_GYS, CG_FXS, CG_SE_YX, 0.0, 1.0)
    fxy, fyx, avg, mts, xs = postsmooth(xy, yx, CG_XFD, 0.5, 99.5, 0.02)
    oc.expect((fxy["low"], fxy["high"], fyx["low"], fyx["high"]) == (0, 11, 1, 11),
              "CINEG ranges")
    for method in ("E", "F", "C"):
        check_report("cg_%s_detail1.txt" % method,
                     report("CINEG", "C", method, 0, "xv.dat", "yv.dat", fxy, fyx, avg, mts, xs,
                            1))


if __name__ == "__main__":
    random_groups()
    single_group()
    cineg()
    oc.finish("oracle_postsmoothing")
