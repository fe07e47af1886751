#!/usr/bin/python3
"""KR-20 and KR-21 of the 12 anchor items of the shipped common-item files.

The anchor items sit at character positions 3, 6, ..., 36 (every third of
the 36 responses); the anchor score is in positions 39-40. Run from the
repository root:

    /usr/bin/python3 tests/cli/anchor_reliability.py

and compare with the values in tests/cli/equate_test.cpp.
"""
import numpy as np

for name in ("data/mondatx.dat", "data/mondaty.dat"):
    rows = [line.rstrip("\r\n") for line in open(name) if line.strip()]
    items = np.array([[int(r[p - 1]) for p in range(3, 37, 3)] for r in rows], dtype=float)
    anchor = np.array([int(r[38:40]) for r in rows], dtype=float)
    assert (items.sum(axis=1) == anchor).all()
    k = items.shape[1]
    total = items.sum(axis=1)
    var = total.var()  # divisor n
    p = items.mean(axis=0)
    kr20 = k / (k - 1) * (1 - (p * (1 - p)).sum() / var)
    mean = total.mean()
    kr21 = k / (k - 1) * (1 - mean * (k - mean) / (k * var))
    print(f"{name}: KR-20 {kr20:.17g}  KR-21 {kr21:.17g}")
