#!/usr/bin/python3
"""Recomputes the constants of tests/smooth/cubic_spline_test.cpp with the
independent model of cubic_spline_model.py (dense matrices built from their
definitions, numpy's Cholesky factor and solvers, Reinsch's iteration) and
checks them against that file:

    /usr/bin/python3 tests/smooth/oracle_cubic_spline.py

With --print it also prints every value, section by section.
"""
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import oracle_check as oc  # noqa: E402
from cubic_spline_model import (band_mask, cubic_root, inverse_post_smooth,  # noqa: E402
                                post_smooth, qt_matrix, reinsch, t_matrix)

SHOW = "--print" in sys.argv
SRC = oc.read(oc.test_path("smooth", "cubic_spline_test.cpp"))


def check(name, values):
    """Every value that is not a whole number must stand in the test file."""
    values = np.ravel(values)
    if SHOW:
        print("%s:\n    {%s}" % (name, ", ".join(repr(float(v)) for v in values)))
    for v in values:
        if not float(v).is_integer():
            oc.expect_number(SRC, v, name)


def cholesky_cases():
    dense = np.array([[4, 2, 0.6, -1, 0.5], [2, 5, 1, 0.2, -0.3], [0.6, 1, 6, 1.5, 0.7],
                      [-1, 0.2, 1.5, 3, 0.4], [0.5, -0.3, 0.7, 0.4, 2.5]])
    banded = np.zeros((6, 6))
    for i in range(6):
        banded[i, i] = 6 + i
        if i + 1 < 6:
            banded[i, i + 1] = banded[i + 1, i] = -1.5 + 0.25 * i
        if i + 2 < 6:
            banded[i, i + 2] = banded[i + 2, i] = 0.5 + 0.1 * i
    b5 = np.array([1.0, -2.0, 0.5, 3.0, -1.0])
    b6 = np.array([0.3, 1.0, -1.2, 2.0, 0.0, -0.7])
    for name, A, b in (("dense", dense, b5), ("banded", banded, b6)):
        U = np.linalg.cholesky(A).T
        check(name + " matrix", A)
        check(name + " factor, mirrored", np.triu(U) + np.triu(U, 1).T)
        check(name + " forward: U' z = b", np.linalg.solve(U.T, b))
        check(name + " back: U z = b", np.linalg.solve(U, b))
        check(name + " solution of A x = b", np.linalg.solve(A, b))


def band_cases():
    A = np.arange(1, 31, dtype=float).reshape(5, 6) / 4.0
    B = (np.arange(1, 31, dtype=float).reshape(6, 5) - 10.0) / 3.0
    C = np.arange(1, 25, dtype=float).reshape(4, 6) * 0.5 - 3.0
    v = np.array([1.0, -0.5, 2.0, 0.25, -1.5, 3.0])
    check("dtdmt(A): A' on |i-j|<=2", np.where(band_mask(6, 5, 2), A.T, 0.0))
    check("dtdsm(2.5, A)", np.where(band_mask(5, 6, 2), 2.5 * A, 0.0))
    prod = np.zeros((4, 5))
    for i in range(4):
        for j in range(5):
            if abs(i - j) <= 3:
                prod[i, j] = sum(C[i, l] * B[l, j] for l in range(6) if abs(l - i) <= 3)
    check("dtdmm(C, B), 4 x 5", prod)
    check("dtdma(A, A + 1)", np.where(band_mask(5, 6, 2), A + (A + 1.0), 0.0))
    check("band_mv(A, v)", np.where(band_mask(5, 6, 2), A, 0.0) @ v)
    h = np.array([1.0, 2.0, 0.5, 1.5])
    check("setup_qt h = 1, 2, 0.5, 1.5", qt_matrix(h))
    check("setup_matrixT h = 1, 2, 0.5, 1.5", t_matrix(h))
    check("setup_qt equal h = 0.5", qt_matrix(np.full(4, 0.5)))
    check("setup_matrixT equal h = 0.5", t_matrix(np.full(4, 0.5)))


# Knots with unequal spacing and equated-score-like values (kX, kY, kDy).
SPLINE_X = np.array([0.0, 1.0, 2.0, 3.5, 4.0, 5.0, 6.5, 7.0, 8.0, 9.0])
SPLINE_Y = np.array([0.3, 1.4, 1.9, 3.8, 4.1, 5.3, 6.2, 7.4, 7.9, 9.3])
SPLINE_DY = np.array([0.5, 0.4, 0.3, 0.35, 0.25, 0.3, 0.4, 0.3, 0.45, 0.6])


def spline_cases():
    for s, solutions in ((0.1, 6), (0.5, 1), (5.0, 1)):
        a, b, c, d, k, F, S = reinsch(SPLINE_X, SPLINE_Y, SPLINE_DY, s)
        oc.expect(k == solutions, "s = %g: %d linear solutions, the test says %d" % (s, k, solutions))
        if k > 1:
            oc.expect(abs(F - S) < 1e-12, "s = %g: the fit ends with F = S" % s)
        check("sspline s = %g cmat" % s, np.concatenate([a, b, c, d]))
    a, b, c, d, k, F, S = reinsch(SPLINE_X, SPLINE_Y, SPLINE_DY, 0.0)
    oc.expect(k == 35, "s = 0 stops after 35 solutions")
    oc.expect(np.max(np.abs(a - SPLINE_Y[:-1])) < 1e-9, "s = 0 interpolates")


# Locations 0..11 smoothed over knots 2..9 onto a scale with top location 13.
POST_Y = np.array([0.2, 0.9, 2.1, 3.4, 4.2, 5.9, 6.6, 8.1, 9.0, 10.4, 11.9, 12.8])
POST_DY = np.array([0.6, 0.5, 0.3, 0.25, 0.2, 0.2, 0.22, 0.2, 0.25, 0.3, 0.5, 0.7])
POST_XV = np.array([-0.5, 0.0, 1.25, 2.0, 2.5, 5.0, 7.75, 9.0, 9.5, 11.0, 11.5])
INV_XV = np.array([-0.5, 0.0, 1.0, 2.2, 3.0, 6.5, 10.0, 12.0, 13.0, 13.5])


def post_cases():
    out, fit = post_smooth(POST_Y, POST_DY, 0.25, 2, 9, 13, POST_XV)
    check("postSmooth out", out)
    check("postSmooth cmat", np.concatenate(fit[:4]))
    inv, _ = inverse_post_smooth(POST_Y, POST_DY, 0.25, 2, 9, 13, INV_XV)
    check("inversePostSmooth out", inv)
    # The messages of points outside the continued range.
    f_high = out[7]
    oc.expect_literal(SRC, "xvalue = 13.60000 %8.5f %8.5f \\n" % (fit[0][0], f_high),
                      "inversePostSmooth message")


def inverse_cubic_cases():
    # 1 + 0.8t + 0.3t^2 - 0.1t^3 on [2, 3].
    for y in (1.4, 1.9):
        check("inverseCubicPoly y = %g" % y, [cubic_root(1.0, 0.8, 0.3, -0.1, 2.0, 3.0, y)])


if __name__ == "__main__":
    cholesky_cases()
    band_cases()
    spline_cases()
    post_cases()
    inverse_cubic_cases()
    oc.finish("oracle_cubic_spline")
