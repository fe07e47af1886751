#!/usr/bin/python3
"""Coefficients of the polynomial in numeric/fast_exp.hpp.

exp(r) = 1 + r + r^2 Q(r) with Q(r) = sum_k r^k / (k + 2)!. On |r| <= A
(A = 0.347, above ln 2 / 2 plus the rounding of the argument reduction) the
Taylor series of Q is carried to degree 23, turned into a Chebyshev series
on [-A, A] and cut after degree 9 (Chebyshev economisation), all in exact
rational arithmetic. The sum of the dropped Chebyshev coefficients bounds
the error of Q; r^2 times it is printed in ulps of exp(r) >= 1/sqrt(2).
Run with Debian's Python:

    /usr/bin/python3 tests/numeric/fast_exp_coefficients.py
"""
import math
from fractions import Fraction

A = Fraction(347, 1000)
TERMS = 24
DEGREE = 9


def chebyshev_of_monomials(c):
    """Chebyshev coefficients of sum_k c[k] t^k."""
    out = [Fraction(0)] * len(c)
    for k, ck in enumerate(c):
        for j in range(k // 2 + 1):
            m = k - 2 * j
            out[m] += ck * Fraction(math.comb(k, j), 2 ** k) * (1 if m == 0 else 2)
    return out


def monomials_of_chebyshev(ch):
    """Monomial coefficients of sum_k ch[k] T_k(t)."""
    t = [[Fraction(1)], [Fraction(0), Fraction(1)]]
    for k in range(2, len(ch)):
        a = [Fraction(0)] + [2 * x for x in t[k - 1]]
        b = t[k - 2] + [Fraction(0)] * (len(a) - len(t[k - 2]))
        t.append([x - y for x, y in zip(a, b)])
    out = [Fraction(0)] * len(ch)
    for k, c in enumerate(ch):
        for i, x in enumerate(t[k]):
            out[i] += c * x
    return out


def main():
    # Q(A t) in t on [-1, 1].
    q = [A ** k / math.factorial(k + 2) for k in range(TERMS)]
    ch = chebyshev_of_monomials(q)
    dropped = sum(abs(x) for x in ch[DEGREE + 1:])
    mono = monomials_of_chebyshev(ch[:DEGREE + 1])
    ulp = 2.0 ** -52 / math.sqrt(2.0)
    print("// error of r^2 Q below %.3f ulp" % (float(dropped * A * A) / ulp))
    for k in range(DEGREE + 1):
        c = float(mono[k] / A ** k)
        print("constexpr double c%d = %s;  // %.17g" % (k + 2, c.hex(), c))


if __name__ == "__main__":
    main()
