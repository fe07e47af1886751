"""A CINEG equating review in Python, cell by cell (# %% marks the cells for
editors that run them one at a time).

Form X (mondatx.dat) is equated to form Y (mondaty.dat) through their 12
common items, an internal anchor, with bivariate log-linear presmoothing:
frequency estimation, modified frequency estimation, their Braun-Holland
lines and chained equipercentile equating; scale scores through Y's
conversion table (yctmondat.dat), rounded to units within 1..36; 1000
parametric bootstrap replications for the standard errors.

    /usr/bin/python3 examples/python/cineg_analysis.py [DATA_DIR] [OUT_DIR]

DATA_DIR defaults to the sample data (data/ of the source tree), OUT_DIR to
the current directory, which receives cineg_analysis.out (the library's
reports) and the plots distributions.png, equating.png and differences.png.
"""

# %% Setup
import os
import sys

import scorelink as sl

here = os.path.dirname(os.path.abspath(__file__))
data_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "data")
out_dir = sys.argv[2] if len(sys.argv) > 2 else os.getcwd()
os.makedirs(out_dir, exist_ok=True)


def data(name):
    return os.path.join(data_dir, name)


def out(name):
    return os.path.join(out_dir, name)


# %% Data: total score in columns 37-38, anchor score in 39-40 of each line
fields = [(37, 38), (39, 40)]
xv = sl.BStats.read_fixed(data("mondatx.dat"), fields, (0, 36), (0, 12), ids=("X", "V"),
                          name="mondatx.dat")
yv = sl.BStats.read_fixed(data("mondaty.dat"), fields, (0, 36), (0, 12), ids=("Y", "V"),
                          name="mondaty.dat")
print(xv)
print(yv)

# %% Anchor reliabilities (KR-20) from the responses to the common items,
# every third item of the 36
anchor_items = list(range(3, 37, 3))
rv1 = sl.reliability_kr20(data("mondatx.dat"), anchor_items)
rv2 = sl.reliability_kr20(data("mondaty.dat"), anchor_items)
print(f"anchor reliability: population 1 {rv1:.4f}, population 2 {rv2:.4f}")

# %% Presmoothing: degree 6 for the non-common part and the anchor, one cross product
fx = sl.smooth_loglinear(xv, degree=(6, 6), cross=[(1, 1)], anchor="internal")
fy = sl.smooth_loglinear(yv, degree=(6, 6), cross=[(1, 1)], anchor="internal")
print(fx)
print(fy)
sl.plot.distributions([fx, fy], names=["Population 1", "Population 2"],
                      title="Observed and log-linear smoothed distributions").savefig(
    out("distributions.png"), dpi=120)

# %% Equating: every equipercentile method, populations weighted by their sizes
eq = sl.equate_cineg(xv, yv, anchor="internal", method="equipercentile", rv1=rv1, rv2=rv2,
                     presmooth=(fx, fy))
print(eq)

# %% Scale scores of Y's conversion table, rounded to units within 1..36
ss = sl.scale_scores(eq, data("yctmondat.dat"), round=1, range=(1, 36), name="yctmondat.dat")
print(ss)

# %% Bootstrap: 1000 parametric replications from the two fits, on 4 threads
boot = sl.bootstrap(eq, 1000, seed=-20261221, threads=4, scale_scores=ss)
print(boot)

# %% The table of a review: equated raw and rounded scale scores, standard errors
shown = ["FE", "MFE", "ChainedE"]
print("\n score " + "".join(f"{m:>10} {'se':>7} {'scale':>6}" for m in shown))
for i, x in enumerate(eq.scores):
    print(f"{x:6.0f} " + "".join(f"{eq[m][i]:10.4f} {boot[m][i]:7.4f} "
                                 f"{ss.rounded[eq.methods.index(m)][i]:6.0f}" for m in shown))

# %% Plots
sl.plot.equating(eq, title="Form X equated to form Y").savefig(out("equating.png"), dpi=120)
sl.plot.differences(eq, se=boot, methods=shown,
                    title="Equated minus raw score, \u00b1 2 bootstrap standard errors").savefig(
    out("differences.png"), dpi=120)

# %% The library's reports, byte for byte as a C++ program writes them
title = "Mondat X to Y: log-linear presmoothing"
with open(out("cineg_analysis.out"), "w") as f:
    f.write(fx.report("Population 1: form X and common items", print_mts=1))
    f.write(fy.report("Population 2: form Y and common items", print_mts=1))
    f.write(eq.report(title))
    f.write(ss.report(title))
    f.write(boot.report(title))
print("\nwrote", ", ".join(out(n) for n in ("cineg_analysis.out", "distributions.png",
                                           "equating.png", "differences.png")))
