"""Every family of analyses through the package gives the numbers and the
report bytes of the same calls made by a C++ program (reference.cpp) on the
sample data."""

import re

import numpy as np
import pytest

import scorelink as sl

T = "reference"


def same(actual, expected):
    """Equal arrays, bit for bit (the reference keeps one method's rows flat)."""
    a, e = np.asarray(actual), np.asarray(expected)
    assert a.size == e.size, (a.shape, e.shape)
    np.testing.assert_array_equal(a, e.reshape(a.shape))


def same_run(eq, ref, key, run=0):
    r = eq.runs[run]
    same(r.eraw, ref[key + ".eraw"])
    same(r.mts, ref[key + ".mts"])
    same(r.a, ref[key + ".a"])
    same(r.b, ref[key + ".b"])


def rg_data():
    x = sl.UStats.read_frequencies("vetramathfreq.dat", scale=(0, 40))
    y = sl.UStats.read_frequencies("vetramathyfreq.dat", scale=(0, 40), id="Y")
    return x, y


def cineg_data():
    fields = [(37, 38), (39, 40)]
    xv = sl.BStats.read_fixed("mondatx.dat", fields, (0, 36), (0, 12), ids=("X", "V"))
    yv = sl.BStats.read_fixed("mondaty.dat", fields, (0, 36), (0, 12), ids=("Y", "V"))
    return xv, yv


def test_descriptive_statistics(data, reference):
    x, _ = rg_data()
    same(x.prd, reference["x.prd"])
    same(x.mts, reference["x.mts"])
    assert x.report(T) == reference.report("stats_x.out")
    xy = sl.BStats.read_scores("vetramathxy.dat", (0, 40), (0, 40))
    assert xy.report(T, tables=True) == reference.report("stats_xy.out")


def test_random_groups(data, reference):
    x, y = rg_data()
    eq = sl.equate_rg(x, y, method="all")
    assert eq.methods == ("mean", "linear", "equipercentile")
    for k, code in enumerate("MLE"):
        same_run(eq, reference, f"rg.{code}", k)
    same(eq["linear"], reference["rg.L.eraw"])
    assert eq.slope["linear"] == reference["rg.L.a"][0]
    assert eq.intercept["mean"] == reference["rg.M.b"][0]
    assert eq.report(T) == reference.report("rg.out")


def test_random_groups_with_beta_binomial_presmoothing(data, reference):
    x, y = rg_data()
    fx = sl.smooth_betabin(x, parameters=4, reliability=0.91)
    fy = sl.smooth_betabin(y, parameters=4, reliability=0.90)
    same(fx.density, reference["bbx.density"])
    same(fx.parm, reference["bbx.parm"])
    same(fx.fmoments, reference["bbx.fmoments"])
    eq = sl.equate_rg(x, y, presmooth=(fx, fy))
    same_run(eq, reference, "rg_betabin")
    assert fx.report(T) + eq.report(T) == reference.report("rg_betabin.out")
    # Fits in place of the data: the same equating.
    same(sl.equate_rg(fx, fy).equated, eq.equated)


def test_random_groups_with_loglinear_presmoothing(data, reference):
    x, y = rg_data()
    fx = sl.smooth_loglinear(x, degree=6, trace=True)
    fy = sl.smooth_loglinear(y, degree=6)
    same(fx.density, reference["ullx.density"])
    same(fx.Beta, reference["ullx.Beta"])
    assert fx.lrchisq == reference["ullx.lrchisq"][0]
    assert fx.trace == reference.report("ullx_trace.out")
    eq = sl.equate_rg(x, y, presmooth=(fx, fy))
    same_run(eq, reference, "rg_loglinear")
    assert fx.report(T, print_B=2, print_mts=2) + eq.report(T) == \
        reference.report("rg_loglinear.out")


def test_single_group(data, reference):
    xy = sl.BStats.read_scores("vetramathxy.dat", (0, 40), (0, 40))
    eq = sl.equate_sg(xy, methods=["mean", "linear", "equipercentile"])
    for k, code in enumerate("MLE"):
        same_run(eq, reference, f"sg.{code}", k)
    assert eq.report(T) == reference.report("sg.out")

    fit = sl.smooth_loglinear(xy, degree=(4, 4), cross=[(1, 1), (2, 1)])
    same(fit.density_x, reference["bllxy.density_x"])
    eq = sl.equate_sg(xy, presmooth=fit)
    same_run(eq, reference, "sg_loglinear")
    assert fit.report(T) + eq.report(T) == reference.report("sg_loglinear.out")


def test_cineg(data, reference):
    xv, yv = cineg_data()
    eq = sl.equate_cineg(xv, yv, anchor="internal", rv1="kr21", rv2="kr21")
    assert eq.methods == ("Tucker", "Lev Obs", "Lev True", "ChainedL", "FE", "BH-FE", "MFE",
                          "BH-MFE", "ChainedE")
    same_run(eq, reference, "cineg.L", 0)
    same_run(eq, reference, "cineg.A", 1)
    same(eq.runs[1].fxs, reference["cineg.A.fxs"])
    same(eq.runs[1].gys, reference["cineg.A.gys"])
    same(eq.synthetic["MFE"][0], reference["cineg.A.fxs"][1])
    assert eq.slope["Lev True"] == reference["cineg.L.a"][2]
    assert eq.slope["BH-MFE"] == reference["cineg.A.a"][1]

    mean = sl.equate_cineg(xv, yv, anchor="external", method="mean", w1=0.3)
    assert mean.methods == ("Tucker (mean)", "Lev Obs (mean)", "Lev True (mean)",
                            "ChainedL (mean)")
    same_run(mean, reference, "cineg.M")
    assert eq.report(T) + eq.densities_report(T) + mean.report(T) == \
        reference.report("cineg.out")


def test_cineg_presmoothed_with_scale_scores_and_threaded_bootstrap(data, reference):
    xv, yv = cineg_data()
    fx = sl.smooth_loglinear(xv, degree=6, anchor="internal")
    fy = sl.smooth_loglinear(yv, degree=6, anchor="internal")
    same(fx.bfd, reference["bllxv.bfd"])
    eq = sl.equate_cineg(xv, yv, anchor="internal", method="equipercentile", rv1="kr21",
                         rv2="kr21", presmooth=(fx, fy))
    same_run(eq, reference, "cineg_loglinear")
    ss = sl.scale_scores(eq, "yctmondat.dat", round=1, range=(1, 36))
    same(ss.unrounded, reference["cineg_loglinear.ss.essu"])
    same(ss.rounded, reference["cineg_loglinear.ss.essr"])
    same(ss.moments_unrounded, reference["cineg_loglinear.ss.umts"])
    boot = sl.bootstrap(eq, 200, seed=-20261221, threads=3, scale_scores=ss)
    same(boot.se, reference["cineg_loglinear.boot.bse"])
    same(boot.mean, reference["cineg_loglinear.boot.mean"])
    same(boot.average_se, reference["cineg_loglinear.boot.ave_bse"])
    same(boot.scale_se, reference["cineg_loglinear.boot.bseu"])
    same(boot.rounded_se, reference["cineg_loglinear.boot.bser"])
    same(boot.scale_average_se, reference["cineg_loglinear.boot.ave_bseu"])
    assert boot.next_seed == reference["cineg_loglinear.boot.next_seed"][0]
    text = (fx.report(T, print_mts=1) + fy.report(T, print_mts=1) + eq.report(T) +
            ss.report(T) + boot.report(T, bias=True))
    assert text == reference.report("cineg_loglinear.out")
    # The serial loop gives the same numbers.
    serial = sl.bootstrap(eq, 200, seed=-20261221, scale_scores=ss)
    same(serial.se, boot.se)
    same(serial.rounded_se, boot.rounded_se)


def test_scale_scores_bootstrap_and_postsmoothing(data, reference):
    x, y = rg_data()
    xy = sl.equate_rg(x, y)
    yx = sl.equate_rg(y, x)
    ss = sl.scale_scores(xy, "yctmath.dat", round=2, range=(100, 150))
    same(ss.unrounded, reference["rg.E.ss.essu"])
    same(ss.rounded, reference["rg.E.ss.essr"])
    same(ss.moments_rounded, reference["rg.E.ss.rmts"])
    b_xy = sl.bootstrap(xy, 500, seed=-15235, scale_scores=ss)
    b_yx = sl.bootstrap(yx, 500, seed=b_xy.next_seed)  # the C++ program's seed goes on
    same(b_xy.se, reference["rg.E.boot.bse"])
    same(b_xy.scale_se, reference["rg.E.boot.bseu"])
    same(b_xy.rounded_se, reference["rg.E.boot.bser"])
    same(b_yx.se, reference["rg.E.boot_yx.bse"])
    assert ss.report(T) + b_xy.report(T) == reference.report("rg_scale_boot.out")

    ps = sl.postsmooth(xy, yx, se_xy=b_xy, se_yx=b_yx, s=0.1, prlow=0.5, prhigh=99.5)
    same_run(ps, reference, "postsmooth")
    same(ps.fit_xy["eeq"], reference["postsmooth.eeq_xy"])
    same(ps.fit_yx["inverse"], reference["postsmooth.inverse_yx"])
    assert ps.report(T, detail=2) == reference.report("postsmooth.out")
    # Arrays of standard errors in place of the bootstraps.
    same(sl.postsmooth(xy, yx, se_xy=b_xy.se[0], se_yx=list(b_yx.se[0]), s=0.1).equated,
         ps.equated)


def link_line(report, method):
    m = re.search(rf"^{re.escape(method)} Method:\s+(\S+)\s+(\S+)$", report, re.M)
    return float(m.group(1)), float(m.group(2))


def test_irt_linking_and_equating(data, reference):
    link = sl.irt_link("irt_items_x.dat", "irt_items_y.dat", "irt_common_xy.dat",
                       "irt_theta_x.dat", "irt_theta_y.dat",
                       haebara={"criterion": "symmetric", "standardize": True},
                       stocking_lord={"criterion": "old-scale", "standardize": False},
                       transform="stocking-lord", title=T)
    text = reference.report("irt_link.out")
    assert link.report() == text
    for key, label in (("mean-sigma", "Mean/Sigma"), ("mean-mean", "Mean/Mean"),
                       ("haebara", "Haebara"), ("stocking-lord", "Stocking-Lord")):
        np.testing.assert_allclose(link.coefficients[key], link_line(text, label), atol=5e-6)
    assert link.files == {"items": "irt_items_x.dat.ST", "theta": "irt_theta_x.dat.ST"}

    eq = sl.irt_equate("irt_items_x.dat.ST", "irt_items_y.dat", "irt_theta_x.dat.ST",
                       "irt_theta_y.dat", method="both", w1=0.5)
    same_run(eq, reference, "irt")
    same(eq.theta, reference["irt.theta"])
    same(eq.new_form["fd_synthetic"], reference["irt.fd_synthetic_new"])
    same(eq.old_form["mts"].ravel(), reference["irt.mts_old"])
    same(eq.true_score, eq["IRT Tr Scr"])
    new, old = eq.tcc([-2.0, 0.0, 1.5])
    same(np.column_stack([new, old]).ravel(), reference["irt.tcc"])
    ss = sl.scale_scores(eq, "yctirt.dat", round=1, range=(100, 150))
    same(ss.unrounded, reference["irt.ss.essu"])
    same(ss.rounded, reference["irt.ss.essr"])
    assert eq.report(T) + ss.report(T) == reference.report("irt_equate.out")


@pytest.mark.parametrize("build", ["frequencies", "scores", "table"])
def test_records_in_memory_equate_as_records_read_from_files(data, build):
    xv, yv = cineg_data()
    if build == "frequencies":
        made = [sl.BStats.from_frequencies(b.bfd, (0, 36), (0, 12), ids=(b.varid1, "V"),
                                           name=b.filename) for b in (xv, yv)]
    elif build == "scores":
        # One person per cell count, in row order: the same persons.
        made = []
        for b in (xv, yv):
            i, j = np.nonzero(b.bfd)
            counts = b.bfd[i, j]
            made.append(sl.BStats.from_scores(np.repeat(i, counts), np.repeat(j, counts),
                                              (0, 36), (0, 12), ids=(b.varid1, "V"),
                                              name=b.filename))
    else:
        made = [b.bfd for b in (xv, yv)]
    a = sl.equate_cineg(xv, yv, anchor="internal", method="all")
    b = sl.equate_cineg(*made, anchor="internal", method="all")
    same(b.equated, a.equated)
    same(b.moments, a.moments)
    if build != "table":
        assert b.report(T) == a.report(T)


def test_kernel_and_continuized_loglinear_equating(data, reference):
    x, y = rg_data()
    fx = sl.smooth_loglinear(x, degree=6)
    fy = sl.smooth_loglinear(y, degree=6)
    xy = sl.BStats.read_scores("vetramathxy.dat", (0, 40), (0, 40))
    xy2 = sl.BStats.read_scores("vetramathxy.dat", (0, 40), (0, 40), columns=(2, 1))
    fxy = sl.smooth_loglinear(xy, degree=(4, 4), cross=[(1, 1), (2, 1)])
    fxy2 = sl.smooth_loglinear(xy2, degree=(4, 4), cross=[(1, 1), (2, 1)])
    xv, yv = cineg_data()
    fxv = sl.smooth_loglinear(xv, degree=6, anchor="internal")
    fyv = sl.smooth_loglinear(yv, degree=6, anchor="internal")
    text = ""
    for key, name in (("kernel", "kernel"), ("cll", "loglinear")):
        rg = sl.equate_rg(x, y, presmooth=(fx, fy), continuize=name)
        sg = sl.equate_sg(xy, presmooth=fxy, continuize=name)
        cb = sl.equate_cb(fxy, fxy2, continuize=name, wx=0.3, wy=0.6)
        cg = sl.equate_cineg(xv, yv, anchor="internal", method="fe-chained",
                             presmooth=(fxv, fyv), continuize=name)
        assert cg.methods == ("FE", "ChainedE")
        assert rg.methods == sg.methods == cb.methods == (key,)
        chained = sl.equate_cineg(xv, yv, anchor="internal", method="chained",
                                  presmooth=(fxv, fyv), continuize=name)
        same(chained["ChainedE"], cg["ChainedE"])
        for result, design in ((rg, "rg"), (sg, "sg"), (cb, "cb"), (cg, "cg")):
            same_run(result, reference, f"{key}.{design}")
        text += rg.report(T) + sg.report(T) + cg.report(T)
        if name == "kernel":
            same(rg.standard_errors, reference["kernel.rg.se"])
            same(sg.standard_errors, reference["kernel.sg.se"])
            same(cb.standard_errors, reference["kernel.cb.se"])
            same(cg.standard_errors[0], reference["kernel.cg.se_fe"])
            same(cg.standard_errors[1], reference["kernel.cg.se_chained"])
    assert text == reference.report("continuized.out")
