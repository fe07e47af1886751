#!/usr/bin/python3
"""Recomputes the reference values kCases of tests/equate/cineg_test.cpp with
the independent model of cineg_model.py (linear methods, frequency
estimation, modified frequency estimation with rv1 = 0.62 and rv2 = 0.71,
Braun-Holland, chained equipercentile; w1 = -1 stands for the sample-size
weights) and checks every value of the file's table against it (within
1e-9, relative to values above 1):

    /usr/bin/python3 tests/equate/oracle_cineg.py
"""

import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cineg_model as cm  # noqa: E402
import oracle_check as oc  # noqa: E402

NUMBER = r"-?\d+(?:\.\d+)?(?:e-?\d+)?"


def table(source, name):
    start = source.index("const Table %s = " % name)
    text = source[start:source.index(";", start)]
    rows = re.findall(r"\{([^{}]*)\}", text.split("=", 1)[1])
    return [[int(v) for v in r.split(",")] for r in rows]


def cases(source):
    start = source.index("const CaseRef kCases[] = {")
    text = source[start:source.index("\n};", start)]
    parts = re.split(r'\{"([^"]+)", ', text)[1:]
    return [(parts[i], [float(v) for v in re.findall(NUMBER, parts[i + 1])])
            for i in range(0, len(parts), 2)]


def main():
    src = oc.read(oc.test_path("equate", "cineg_test.cpp"))
    tables = {name: table(src, name) for name in ("kInt1", "kInt2", "kExt1", "kExt2")}
    rv1, rv2 = 0.62, 0.71
    for name, given in cases(src):
        internal, w1_arg, w1_given = int(given[0]), given[1], given[2]
        t1, t2 = (tables["kInt1"], tables["kInt2"]) if internal else (tables["kExt1"], tables["kExt2"])
        n1, n2 = sum(map(sum, t1)), sum(map(sum, t2))
        w1 = w1_arg if 0 <= w1_arg <= 1 else n1 / (n1 + n2)
        computed = [internal, w1_arg, w1]
        for method in ("L", "M"):
            lin = cm.linear_methods(t1, t2, w1, internal, method)
            for key in ("g1", "g2", "msx", "msy", "ssx", "ssy", "a", "b"):
                computed += lin[key]
        eq = cm.equipercentile_methods(t1, t2, w1, internal, rv1, rv2)
        for key in ("fe_fxs", "fe_gys", "mfe_fxs", "mfe_gys"):
            computed += eq[key]
        computed += list(eq["bh_fe"]) + list(eq["bh_mfe"])
        for col in eq["eraw"]:
            computed += col
        for row in eq["mts"]:
            computed += row
        oc.expect(len(given) == len(computed),
                  "%s: %d values in the file, %d computed" % (name, len(given), len(computed)))
        for k, (g, c) in enumerate(zip(given, computed)):
            oc.expect(abs(g - c) <= 1e-9 * max(1.0, abs(c)), "%s value %d: %r vs %r" % (name, k, g, c))
    oc.finish("oracle_cineg")


if __name__ == "__main__":
    main()
