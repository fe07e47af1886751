#!/usr/bin/python3
"""Writes the expected CINEG reports of tests/equate/cineg_report_test.cpp
from the independent model of cineg_model.py and the report layouts (the
equated raw-score report and the synthetic-density report), with rv1 = 0.62
and rv2 = 0.71, and checks them against the file's constants kCgMean,
kCgLinear, kCgAll, kCgFeChained, kCgMfe, kSdAll, kSdMfe and kSdFeChained:

    /usr/bin/python3 tests/equate/oracle_cineg_reports.py
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cineg_model as cm  # noqa: E402
import oracle_check as oc  # noqa: E402

TX = [[3, 1, 0], [2, 4, 1], [1, 3, 2], [0, 2, 3]]
TY = [[2, 1, 0], [3, 2, 0], [1, 3, 1], [0, 2, 3], [0, 1, 4]]
# With an internal anchor the anchor score is part of the total: V <= X and
# X - V at most 1 (population 1) or 2 (population 2).
TXI = [[3, 0, 0], [2, 4, 0], [0, 3, 2], [0, 0, 3]]
TYI = [[2, 0, 0], [3, 2, 0], [1, 3, 1], [0, 2, 3], [0, 0, 4]]
RV1, RV2 = 0.62, 0.71

LINEAR = ["    Tucker", "   Lev Obs", "  Lev True", "  ChainedL"]
FE, BHFE, MFE, BHMFE, CE = "        FE", "     BH-FE", "       MFE", "    BH-MFE", "  ChainedE"
COLUMNS = {"A": [0, 1, 2, 3, 4], "H": [0, 1, 4], "F": [2, 3], "G": [0, 1, 2, 3], "E": [0, 1],
           "C": [4]}
LABELS = [FE, BHFE, MFE, BHMFE, CE]


def weight(t1, t2, w1):
    n1, n2 = sum(map(sum, t1)), sum(map(sum, t2))
    return w1 if 0 <= w1 <= 1 else n1 / (n1 + n2)


def table(labels, eraw, fx, width):
    m = len(labels)
    out = " " * ((m * 12 - 18) // 2 + 15) + "Equated Raw Scores" + "\n\n               "
    out += "".join("   Method %d:" % k for k in range(m))
    out += "\nRaw Score (x)  " + "".join("  " + l for l in labels) + "\n"
    for i in range(len(fx)):
        out += "\n %12.5f  " % i + "".join("%12.5f" % col[i] for col in eraw)
    mts = [cm.weighted_moments(col, fx) for col in eraw]
    for k, head in enumerate(("Mean", "S.D.", "Skew", "Kurt")):
        out += ("\n\n" if k == 0 else "\n") + "         %s  " % head + "".join("%12.5f" % m[k] for m in mts)
    return out + "\n\n" + "*" * width


def equated_report(title, method, anchor, w1_arg, t1, t2, files):
    w1 = weight(t1, t2, w1_arg)
    width = 75 if method == "A" else 63
    kind = "Internal" if anchor else "External"
    out = "\n\n" + "*" * width + "\n\n%s\n\n" % title
    inputs = "Input file for xv and pop 1: %s\nInput file for yv and pop 2: %s\n\n" % files
    fx = [sum(r) for r in t1]
    if method in "ML":
        lin = cm.linear_methods(t1, t2, w1, anchor, method)
        out += "%s Equating with CINEG Design (%s Anchor; w1 = %7.5f)\n\n" % (
            "Mean" if method == "M" else "Linear", kind, w1)
        out += inputs
        out += "                  Method 0:   Method 1:   Method 2:   Method 3:\n"
        out += "                 %s  %s  %s  %s\n\n" % tuple(LINEAR)
        out += "          msx  %12.5f%12.5f\n" % tuple(lin["msx"][:2])
        out += "          msy  %12.5f%12.5f\n" % tuple(lin["msy"][:2])
        if method == "L":
            out += "          ssx  %12.5f%12.5f\n" % tuple(lin["ssx"][:2])
            out += "          ssy  %12.5f%12.5f\n" % tuple(lin["ssy"][:2])
        out += "\n       gamma1  %12.5f%12.5f%12.5f%12.5f\n" % tuple(lin["g1"])
        out += "       gamma2  %12.5f%12.5f%12.5f%12.5f\n\n" % tuple(lin["g2"])
        out += "      inter b  %12.5f%12.5f%12.5f%12.5f\n" % tuple(lin["b"])
        out += "      slope a  %12.5f%12.5f%12.5f%12.5f\n" % tuple(lin["a"])
        eraw = [[lin["a"][k] * x + lin["b"][k] for x in range(len(t1))] for k in range(4)]
        labels = LINEAR
    else:
        eq = cm.equipercentile_methods(t1, t2, w1, anchor, RV1, RV2)
        out += "Equipercentile Equating with CINEG Design (%s Anchor; w1 = %7.5f)\n\n" % (kind, w1)
        out += inputs
        line = "    Intercept: b = %12.5f;     Slope: a = %12.5f\n\n"
        if method in "EGA":
            out += "Braun-Holland (BH) Under Frequency Estimation (FE):\n" + line % (
                eq["bh_fe"][1], eq["bh_fe"][0])
        if method in "FGA":
            out += "Braun-Holland (BH) Under Modified Frequency Estimation (MFE):\n" + line % (
                eq["bh_mfe"][1], eq["bh_mfe"][0])
        eraw = [eq["eraw"][c] for c in COLUMNS[method]]
        labels = [LABELS[c] for c in COLUMNS[method]]
    return out + "-" * width + "\n\n" + table(labels, eraw, fx, width)


def density_block(title, estimation, column, w1, fxs, gys, eq, files):
    out = "\n\n%s\n\n" % title
    out += "Synthetic Densities and Equated Scores Under\n%s (w1 = %7.5f)\n\n" % (estimation, w1)
    out += "Input file for xv and pop 1: %s\nInput file for yv and pop 2: %s\n\n" % files
    out += "      Raw (x)           fxs      Raw (y)           gys" + column
    for i in range(len(fxs)):
        out += "\n %12.5f  %12.9f" % (i, fxs[i])
        out += " %12.5f  %12.9f" % (i, gys[i]) if i < len(gys) else " " * 28
        out += "%12.5f" % eq[i]
    for i in range(len(fxs), len(gys)):
        out += " " * 15 + "\n %12.5f  %12.5f" % (i, gys[i])
    mx = cm.relative_moments(range(len(fxs)), fxs)
    my = cm.relative_moments(range(len(gys)), gys)
    for k, head in enumerate(("Mean", "S.D.", "Skew", "Kurt")):
        out += ("\n\n" if k == 0 else "\n") + "       %s " % head + "%15.9f            %15.9f" % (mx[k], my[k])
    out += "\n\nSum of RF's " + "%15.9f            %15.9f" % (sum(fxs), sum(gys))
    return out + "\n\n" + "*" * 63


def density_report(title, method, anchor, w1_arg, t1, t2, files):
    w1 = weight(t1, t2, w1_arg)
    eq = cm.equipercentile_methods(t1, t2, w1, anchor, RV1, RV2)
    out = ""
    if method in "EGAH":
        out += density_block(title, "Frequency Estimation", "          FE\n", w1, eq["fe_fxs"],
                             eq["fe_gys"], eq["eraw"][0], files)
    if method in "FGA":
        out += density_block(title, "Modified Frequency Estimation", "         MFE\n", w1,
                             eq["mfe_fxs"], eq["mfe_gys"], eq["eraw"][2], files)
    return out


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--print-mean":
        print(equated_report("CG mean", "M", 1, 0.5, TXI, TYI, ("txi.dat", "tyi.dat")))
        return
    src = oc.read(oc.test_path("equate", "cineg_report_test.cpp"))
    straight, swapped = (TX, TY, ("tx.dat", "ty.dat")), (TY, TX, ("ty.dat", "tx.dat"))
    internal = (TXI, TYI, ("txi.dat", "tyi.dat"))
    cases = [
        ("kCgMean", equated_report, "CG mean", "M", 1, 0.5, internal),
        ("kCgLinear", equated_report, "CG linear", "L", 0, 0.5, straight),
        ("kCgAll", equated_report, "CG all", "A", 0, -1.0, straight),
        ("kCgFeChained", equated_report, "CG H", "H", 0, 0.5, straight),
        ("kCgMfe", equated_report, "CG F", "F", 0, 0.5, swapped),
        ("kSdAll", density_report, "SD all", "A", 0, -1.0, straight),
        ("kSdMfe", density_report, "SD F", "F", 0, 0.5, swapped),
        ("kSdFeChained", density_report, "SD H", "H", 0, 0.5, straight),
    ]
    for name, writer, title, method, anchor, w1, (t1, t2, files) in cases:
        oc.expect_text(writer(title, method, anchor, w1, t1, t2, files), oc.cxx_string(src, name), name)
    oc.finish("oracle_cineg_reports")


if __name__ == "__main__":
    main()
