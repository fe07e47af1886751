#!/usr/bin/python3
"""Positive nodes and weights of the 16-, 32- and 64-point Gauss-Legendre
rules, rounded to 14 decimal places.

Nodes are found by Newton iteration on the Legendre polynomial in 50-digit
decimal arithmetic and cross-checked against numpy.polynomial.legendre.
leggauss. Run with Debian's Python:

    /usr/bin/python3 tests/cll/gauss_legendre.py            # C++ tables
    /usr/bin/python3 tests/cll/gauss_legendre.py --check    # compare with numpy only

The printed tables are the ones in cll/quadrature.cpp; the Python models of
the tests import rule() from here.
"""
import math
import sys
from decimal import Decimal, getcontext, ROUND_HALF_EVEN

getcontext().prec = 50
PLACES = Decimal("1e-14")


def legendre(n, x):
    """P_n(x) and P_{n-1}(x) by the three-term recurrence."""
    p0, p1 = Decimal(1), x
    for k in range(2, n + 1):
        p0, p1 = p1, ((2 * k - 1) * x * p1 - (k - 1) * p0) / k
    return p1, p0


def exact_rule(n):
    """Positive nodes (ascending) and weights of the n-point rule, 50 digits."""
    pairs = []
    for i in range(1, n // 2 + 1):
        x = Decimal(math.cos(math.pi * (i - 0.25) / (n + 0.5)))
        for _ in range(100):
            pn, pm = legendre(n, x)
            dp = n * (x * pn - pm) / (x * x - 1)
            step = pn / dp
            x -= step
            if abs(step) < Decimal("1e-45"):
                break
        pn, pm = legendre(n, x)
        dp = n * (x * pn - pm) / (x * x - 1)
        w = 2 / ((1 - x * x) * dp * dp)
        pairs.append((x, w))
    pairs.sort()
    return pairs


def rounded_rule(n):
    return [(float(x.quantize(PLACES, ROUND_HALF_EVEN)), float(w.quantize(PLACES, ROUND_HALF_EVEN)))
            for x, w in exact_rule(n)]


def rule(n):
    """The stored (rounded) rule: lists of positive nodes and weights."""
    r = rounded_rule(n)
    return [t for t, _ in r], [w for _, w in r]


def check():
    import numpy as np
    for n in (16, 32, 64):
        x, w = np.polynomial.legendre.leggauss(n)
        pos = x > 0
        xs, ws = x[pos], w[pos]
        order = np.argsort(xs)
        ex = exact_rule(n)
        dx = max(abs(float(a[0]) - b) for a, b in zip(ex, xs[order]))
        dw = max(abs(float(a[1]) - b) for a, b in zip(ex, ws[order]))
        print(f"n = {n}: max |node - numpy| = {dx:.2e}, max |weight - numpy| = {dw:.2e}")
        assert dx < 1e-14 and dw < 1e-14


def main():
    if "--check" in sys.argv:
        check()
        return
    check()
    for n in (16, 32, 64):
        print(f"// {n}-point rule: {n // 2} positive nodes (ascending) and their weights.")
        for name, col in (("nodes", 0), ("weights", 1)):
            print(f"constexpr double kGL{n}_{name}[{n // 2}] = {{")
            vals = [str(p[col].quantize(PLACES, ROUND_HALF_EVEN)) for p in exact_rule(n)]
            for k in range(0, len(vals), 4):
                print("    " + ", ".join(vals[k:k + 4]) + ",")
            print("};")


if __name__ == "__main__":
    main()
