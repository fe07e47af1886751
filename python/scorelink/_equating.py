"""Equating, scale scores, bootstrap standard errors and postsmoothing."""

import functools
import numbers

import numpy as np

from . import _scorelink as _lib
from ._data import as_bstats, as_ustats, path_arg, reliability_kr21, scale_arg, scale_count
from ._smoothing import (BetaBinomialFit, BivariateLogLinearFit, LogLinearFit, choice)

# ---------------------------------------------------------------------------
# Method names (those of the command-line program) and wrapper codes
# ---------------------------------------------------------------------------

_RS_CODES = {"mean": "M", "linear": "L", "equipercentile": "E", "M": "M", "L": "L", "E": "E"}
_RS_NAMES = {"M": "mean", "L": "linear", "E": "equipercentile"}

FE, MFE, CE = "FE", "MFE", "ChainedE"
# A CINEG name: the linear wrapper code, or the equipercentile methods it asks for.
_CG_NAMES = {
    "mean": "M", "M": "M",
    "linear": "L", "tucker": "L", "levine-observed": "L", "levine-true": "L",
    "chained-linear": "L", "L": "L",
    "fe": {FE}, "frequency-estimation": {FE}, "E": {FE},
    "mfe": {MFE}, "modified-frequency-estimation": {MFE}, "F": {MFE},
    "fe-mfe": {FE, MFE}, "G": {FE, MFE},
    "chained-equipercentile": {CE}, "C": {CE},
    "fe-chained": {FE, CE}, "H": {FE, CE},
    "equipercentile": {FE, MFE, CE}, "A": {FE, MFE, CE},
}
# The wrapper code computing a set of equipercentile methods (MFE with
# chained equipercentile comes only with every method).
_CG_EQUIPERCENTILE = {
    frozenset({FE}): "E", frozenset({MFE}): "F", frozenset({FE, MFE}): "G",
    frozenset({CE}): "C", frozenset({FE, CE}): "H", frozenset({MFE, CE}): "A",
    frozenset({FE, MFE, CE}): "A",
}


def _method_list(method, methods):
    if method is not None and methods is not None:
        raise TypeError("give method or methods, not both")
    chosen = methods if methods is not None else method
    if isinstance(chosen, str):
        return [chosen]
    try:
        chosen = list(chosen)
    except TypeError:
        raise TypeError(f"methods must be a name or a list of names, not {chosen!r}") from None
    if not chosen:
        raise ValueError("no method given")
    for m in chosen:
        if not isinstance(m, str):
            raise TypeError(f"a method is a name, not {m!r}")
    return chosen


def _unknown(name, known, design, presmoothed):
    if isinstance(presmoothed, str):
        smooth = f" with {presmoothed}"
    else:
        smooth = " with presmoothing" if presmoothed else ""
    return ValueError(f"{name!r} is not a method of the {design} design{smooth}; choose "
                      f"{', '.join(repr(k) for k in known)} or 'all'")


def _rs_codes(method, methods, presmoothed, design):
    """The wrapper codes of method(s); presmoothed is False, True or the name
    of a continuized family (then only the equipercentile call exists)."""
    names = _method_list(method, methods)
    known = ["equipercentile"] if presmoothed else ["mean", "linear", "equipercentile"]
    codes = []
    for name in names:
        if name == "all":
            new = ["E"] if presmoothed else ["M", "L", "E"]
        elif name in _RS_CODES and (not presmoothed or _RS_CODES[name] == "E"):
            new = [_RS_CODES[name]]
        else:
            raise _unknown(name, known, design, presmoothed)
        codes += [c for c in new if c not in codes]
    return codes


def _cg_codes(method, methods, presmoothed, with_mfe, family=None):
    names = _method_list(method, methods)
    if family is not None:
        wanted = set()
        for name in names:
            kind = {FE, CE} if name == "all" else {CE} if name == "chained" else \
                _CG_NAMES.get(name)
            if kind is None or isinstance(kind, str):
                known = ["chained"] + [k for k, v in _CG_NAMES.items()
                                       if len(k) > 1 and not isinstance(v, str) and MFE not in v]
                raise _unknown(name, known, "CINEG", family)
            if MFE in kind:
                raise ValueError(f"{family} has no modified frequency "
                                 f"estimation; choose 'fe', 'chained', 'fe-chained' or "
                                 f"'all', not {name!r}")
            wanted |= kind
        return [_CG_EQUIPERCENTILE[frozenset(wanted)]]
    linear, wanted = [], set()
    for name in names:
        if name == "all":
            if not presmoothed:
                linear.append("L")
            wanted |= {FE, CE} | ({MFE} if with_mfe else set())
            continue
        kind = _CG_NAMES.get(name)
        if kind is None or (presmoothed and isinstance(kind, str)):
            known = [k for k, v in _CG_NAMES.items()
                     if len(k) > 1 and not (presmoothed and isinstance(v, str))]
            raise _unknown(name, known, "CINEG", presmoothed)
        if isinstance(kind, str):
            linear.append(kind)
        else:
            wanted |= kind
    codes = [c for c in ("M", "L") if c in linear]
    if wanted:
        codes.append(_CG_EQUIPERCENTILE[frozenset(wanted)])
    return codes


# ---------------------------------------------------------------------------
# Results
# ---------------------------------------------------------------------------

class Equating:
    """The results of one equating: one or more wrapper calls of one design.

    methods   the names of the equated-score columns (the method names for the
              random-groups and single-group designs, the library's labels
              otherwise)
    scores    the raw scores of X
    equated   equated raw scores, one row per method (also result[name])
    moments   mean, sd, skewness and kurtosis of each method's equated
              scores, weighted by the frequencies of X
    slope, intercept   of the methods that are lines (mean, linear,
              Braun-Holland), by method name
    runs      the wrapper calls (scorelink._scorelink.Run) with every field
              of their settings and results records
    """

    def __init__(self, design, smoothing, runs, keys, inputs):
        self.design = design
        self.smoothing = smoothing
        self.runs = tuple(runs)
        self._keys = tuple(keys)  # per run, the names of its columns
        self._inputs = inputs
        first = self.runs[0]
        self.methods = tuple(k for ks in keys for k in ks)
        if len(set(self.methods)) != len(self.methods):
            raise ValueError(f"the methods {self.methods} repeat a name")
        self.scores = first.min + np.arange(scale_count(first.min, first.max, first.inc)) * first.inc
        self.equated = np.vstack([r.eraw for r in self.runs])
        self.moments = np.vstack([r.mts for r in self.runs])
        self.slope, self.intercept = {}, {}
        for run, ks in zip(self.runs, self._keys):
            a, b = run.a, run.b
            for k, (key, label) in enumerate(zip(ks, run.names)):
                index = {"BH-FE": 0, "BH-MFE": 1}.get(label)
                if run.family in ("rg", "sg") and run.method in "ML":
                    index = 0
                elif run.family == "cineg" and run.method in "ML":
                    index = k
                if index is not None:
                    self.slope[key], self.intercept[key] = float(a[index]), float(b[index])
        self.synthetic = {}
        for run in self.runs:
            if run.family in ("cineg", "cineg-loglinear") and run.method not in "MLC":
                labels = run.names
                fxs, gys = run.fxs, run.gys
                if "FE" in labels:
                    self.synthetic["FE"] = (fxs[0], gys[0])
                if "MFE" in labels:
                    self.synthetic["MFE"] = (fxs[1], gys[1])

    @functools.cached_property
    def standard_errors(self):
        """Kernel equating only: the delta-method standard errors of the
        equated scores, one row per method (kernel_see_rg, _sg, _cb, _pse,
        _chained). Computed on first use; the library's routines write their
        diagnostic file Bmatrix.out in the current directory."""
        if self.smoothing != "kernel":
            raise AttributeError("standard errors of equating belong to kernel equating; "
                                 "bootstrap gives them for the other families")
        return np.vstack([_lib.kernel_standard_errors(r) for r in self.runs])

    def __getitem__(self, method):
        try:
            return self.equated[self.methods.index(method)]
        except ValueError:
            raise KeyError(f"{method!r} is not among the methods {self.methods}") from None

    def __contains__(self, method):
        return method in self.methods

    def default_title(self):
        run = self.runs[0]
        if self.design in ("sg", "cb"):
            return f"scorelink equate: {run.xyfile}"
        return f"scorelink equate: {run.xfile} to {run.yfile}"

    def report(self, title=None):
        """The library's reports of the wrapper calls, one after the other."""
        t = self.default_title() if title is None else title
        return "".join(run.report(t) for run in self.runs)

    def densities_report(self, title=None):
        """The synthetic densities of frequency estimation and modified
        frequency estimation (Print_SynthDensities), CINEG only."""
        t = self.default_title() if title is None else title
        runs = [r for r in self.runs
                if r.family in ("cineg", "cineg-loglinear") and r.method not in "MLC"]
        if not runs:
            raise ValueError("synthetic densities belong to CINEG frequency estimation and "
                             "modified frequency estimation")
        return "".join(r.densities_report(t) for r in runs)

    def _summary(self):
        run = self.runs[0]
        parts = [self.design]
        if self.design == "cineg":
            parts.append(f"{'internal' if run.anchor else 'external'} anchor, w1={run.w1:.5f}")
        elif self.design == "cb":
            parts.append("counterbalanced")
        parts.append(self.smoothing)
        return ", ".join(parts)

    def __repr__(self):
        lines = [f"<{type(self).__name__} ({self._summary()}): {len(self.scores)} scores of X "
                 f"{self.scores[0]:g}..{self.scores[-1]:g}"]
        for k, m in enumerate(self.methods):
            mean, sd = self.moments[k][0], self.moments[k][1]
            lines.append(f"  {m:<16} mean {mean:10.5f}  sd {sd:10.5f}")
        return "\n".join(lines) + ">"


def _checked_fits(x, y, presmooth, kinds, count):
    """The fits of presmooth (one or a pair), each of the data it must fit."""
    fits = presmooth if isinstance(presmooth, (tuple, list)) else (presmooth,)
    if len(fits) != count:
        raise ValueError(f"presmooth must be {'a pair of fits' if count == 2 else 'one fit'}, "
                         f"not {len(fits)}")
    for f in fits:
        if not isinstance(f, kinds):
            raise TypeError(f"presmooth takes fits of {' or '.join(k.__name__ for k in kinds)}, "
                            f"not {type(f).__name__}")
    if len({type(f) for f in fits}) != 1:
        raise TypeError("the fits of presmooth must be of one kind")
    for f, d, what in zip(fits, (x, y), ("x", "y")):
        if d is not None and f.data is not d:
            raise ValueError(f"the presmoothed fit of {what} was made from other data than {what}; "
                             f"give the statistics the fit was made from")
    return fits


_CONTINUIZATION = {"kernel": True, "loglinear": False}
_CONTINUIZED_NAME = {True: "kernel", False: "continuized"}
# The column of a random-groups, single-group or counterbalanced equating,
# as the command-line program names it.
_CONTINUIZED_KEY = {True: "kernel", False: "cll"}


def _continuization(value, presmooth):
    """True for kernel, False for continuized log-linear, None for neither."""
    if value is None:
        return None
    kernel = choice(value, _CONTINUIZATION, "continuize")
    if presmooth is None:
        raise ValueError(f"continuize={value!r} equates through log-linear fits: give "
                         "presmooth")
    return kernel


def equate_rg(x, y, method=None, *, methods=None, presmooth=None, continuize=None):
    """Random-groups equating of X (x) to Y (y).

    x, y: UStats (or arrays of frequencies on 0, 1, ...), or presmoothed fits
    of them (smooth_betabin, smooth_loglinear). method or methods: "mean",
    "linear", "equipercentile" (the default), a list of them or "all"; one
    wrapper call each. presmooth: the pair of fits of x and y (then only
    "equipercentile"). continuize: "kernel" (kernel equating) or
    "loglinear" (continuized log-linear equating) through the log-linear fits
    of presmooth; None (the default) equates the discrete distributions.
    """
    fit_kinds = (BetaBinomialFit, LogLinearFit)
    if presmooth is None and isinstance(x, fit_kinds) and isinstance(y, fit_kinds):
        presmooth, x, y = (x, y), x.data, y.data
    x = as_ustats(x, "x")
    y = as_ustats(y, "y")
    kernel = _continuization(continuize, presmooth)
    if method is None and methods is None:
        method = "equipercentile"
    if presmooth is None:
        codes = _rs_codes(method, methods, False, "random-groups")
        runs = [_lib.equate_rg(x, y, c) for c in codes]
        return Equating("rg", "none", runs, [[_RS_NAMES[c]] for c in codes], (x, y))
    fx, fy = _checked_fits(x, y, presmooth, fit_kinds, 2)
    _rs_codes(method, methods, True if kernel is None else f"{continuize} equating",
              "random-groups")
    if kernel is not None:
        if not isinstance(fx, LogLinearFit):
            raise TypeError(f"{continuize} equating takes log-linear fits, not "
                            f"{type(fx).__name__}")
        run = _lib.equate_rg_continuized(fx, fy, kernel)
        return Equating("rg", _CONTINUIZED_NAME[kernel], [run], [[_CONTINUIZED_KEY[kernel]]],
                        (x, y))
    if isinstance(fx, BetaBinomialFit):
        run, smoothing = _lib.equate_rg_betabin(fx, fy), "betabin"
    else:
        run, smoothing = _lib.equate_rg_loglin(fx, fy), "loglinear"
    return Equating("rg", smoothing, [run], [["equipercentile"]], (x, y))


def equate_sg(xy, method=None, *, methods=None, presmooth=None, continuize=None):
    """Single-group equating: X is the first variable of xy, Y the second.

    xy: BStats (or a 2-D frequency table), or its bivariate log-linear fit
    (external anchor). method(s) as in equate_rg; presmooth: the fit of xy;
    continuize as in equate_rg.
    """
    if presmooth is None and isinstance(xy, BivariateLogLinearFit):
        presmooth, xy = xy, xy.data
    xy = as_bstats(xy, "xy", ("X", "Y"))
    kernel = _continuization(continuize, presmooth)
    if method is None and methods is None:
        method = "equipercentile"
    if presmooth is None:
        codes = _rs_codes(method, methods, False, "single-group")
        runs = [_lib.equate_sg(xy, c) for c in codes]
        return Equating("sg", "none", runs, [[_RS_NAMES[c]] for c in codes], (xy,))
    (fit,) = _checked_fits(xy, None, presmooth, (BivariateLogLinearFit,), 1)
    if fit.anchor:
        raise ValueError("the single-group fit must be made with anchor='external'")
    _rs_codes(method, methods, True if kernel is None else f"{continuize} equating",
              "single-group")
    if kernel is not None:
        return Equating("sg", _CONTINUIZED_NAME[kernel], [_lib.equate_sg_continuized(fit, kernel)],
                        [[_CONTINUIZED_KEY[kernel]]], (xy,))
    return Equating("sg", "loglinear", [_lib.equate_sg_loglin(fit)], [["equipercentile"]], (xy,))


def _reliability(value, what, xv):
    if value is None:
        return 0.0
    if value == "kr21":
        k = xv.ncat2 - 1
        if xv.min2 != 0 or xv.inc2 != 1 or k < 2:
            raise ValueError(f"{what}='kr21' needs an anchor scale 0..K by 1 with K >= 2 items")
        return reliability_kr21(k, xv.mts2[0], xv.mts2[1])
    if isinstance(value, str) or not isinstance(value, numbers.Real):
        raise TypeError(f"{what} must be a reliability in (0, 1] or 'kr21', not {value!r}")
    if not 0.0 < float(value) <= 1.0:
        raise ValueError(f"{what} must lie in (0, 1], not {value!r}")
    return float(value)


def equate_cineg(xv, yv, *, anchor, method=None, methods=None, w1=None, rv1=None, rv2=None,
                 presmooth=None, continuize=None):
    """Common-item non-equivalent groups equating of X to Y through the anchor V.

    xv: BStats of X (first) and V (second) in population 1; yv: Y and V in
    population 2 (or 2-D frequency tables). anchor: "internal" (V counts in
    the totals) or "external". method or methods: names of the command-line
    program ("tucker", "levine-observed", "levine-true", "chained-linear" or
    "linear": the linear call computing all four; "mean"; "fe", "mfe",
    "fe-mfe", "chained-equipercentile", "fe-chained", "equipercentile"), a
    list of them, or "all" (the default: linear, then every equipercentile
    method; modified frequency estimation when rv1 and rv2 are given).
    w1: weight of population 1 (default: proportional to the numbers of
    persons). rv1, rv2: anchor reliabilities for modified frequency
    estimation, numbers in (0, 1] or "kr21". presmooth: the bivariate
    log-linear fits of xv and yv (same anchor); then only equipercentile
    methods. continuize: "kernel" or "loglinear" through the fits of
    presmooth, for "fe" (frequency estimation: post-stratification for kernel
    equating), "chained" (or "chained-equipercentile"), "fe-chained" or
    "all"; neither family has modified frequency estimation.
    """
    if presmooth is None and isinstance(xv, BivariateLogLinearFit) and \
            isinstance(yv, BivariateLogLinearFit):
        presmooth, xv, yv = (xv, yv), xv.data, yv.data
    xv = as_bstats(xv, "xv", ("X", "V"))
    yv = as_bstats(yv, "yv", ("Y", "V"))
    a = choice(anchor, {"internal": 1, "external": 0}, "anchor")
    if w1 is None:
        weight = -1.0
    else:
        if isinstance(w1, str) or not isinstance(w1, numbers.Real) or not 0.0 <= float(w1) <= 1.0:
            raise ValueError(f"w1 must be a weight within 0..1, not {w1!r}")
        weight = float(w1)
    r1 = _reliability(rv1, "rv1", xv)
    r2 = _reliability(rv2, "rv2", yv)
    with_mfe = r1 > 0 and r2 > 0
    if method is None and methods is None:
        method = "all"
    kernel = _continuization(continuize, presmooth)
    codes = _cg_codes(method, methods, presmooth is not None, with_mfe,
                      None if kernel is None else f"{continuize} equating")
    if any(c in "FGA" for c in codes) and not with_mfe:
        raise ValueError("modified frequency estimation needs the anchor reliabilities rv1 and "
                         "rv2 (numbers in (0, 1] or 'kr21')")
    if presmooth is None:
        runs = [_lib.equate_cg(xv, yv, c, weight, a, r1, r2) for c in codes]
        smoothing = "none"
    else:
        fx, fy = _checked_fits(xv, yv, presmooth, (BivariateLogLinearFit,), 2)
        for f, what in ((fx, "xv"), (fy, "yv")):
            if f.anchor != a:
                raise ValueError(f"the fit of {what} was made with anchor="
                                 f"{'internal' if f.anchor else 'external'!r}, the equating "
                                 f"asks for {anchor!r}")
        if kernel is None:
            runs = [_lib.equate_cg_loglin(fx, fy, c, weight, a, r1, r2) for c in codes]
            smoothing = "loglinear"
        else:
            runs = [_lib.equate_cg_continuized(fx, fy, c, weight, a, r1, r2, kernel)
                    for c in codes]
            smoothing = _CONTINUIZED_NAME[kernel]
    keys = [[f"{n} (mean)" if r.method == "M" else n for n in r.names] for r in runs]
    return Equating("cineg", smoothing, runs, keys, (xv, yv))


def equate_cb(fit1, fit2, *, continuize, wx=0.5, wy=0.5):
    """Counterbalanced equating of X to Y: both groups took both forms. fit1
    and fit2 are the bivariate log-linear fits (external anchor) of (X, Y) in
    group 1 and group 2. X's distribution is wx (group 1) + (1 - wx) (group
    2), Y's wy (group 1) + (1 - wy) (group 2). continuize: "kernel" or
    "loglinear". The moments weight by group 1's frequencies of X; the
    library writes no report of this design.
    """
    for f, what in ((fit1, "fit1"), (fit2, "fit2")):
        if not isinstance(f, BivariateLogLinearFit):
            raise TypeError(f"{what} must be a bivariate log-linear fit, not {type(f).__name__}")
        if f.anchor:
            raise ValueError(f"{what} must be made with anchor='external'")
    for w, what in ((wx, "wx"), (wy, "wy")):
        if isinstance(w, str) or not isinstance(w, numbers.Real) or not 0.0 <= float(w) <= 1.0:
            raise ValueError(f"{what} must be a weight within 0..1, not {w!r}")
    kernel = choice(continuize, _CONTINUIZATION, "continuize")
    run = _lib.equate_cb_continuized(fit1, fit2, float(wx), float(wy), kernel)
    return Equating("cb", _CONTINUIZED_NAME[kernel], [run], [[_CONTINUIZED_KEY[kernel]]],
                    (fit1.data, fit2.data))


# ---------------------------------------------------------------------------
# Postsmoothing
# ---------------------------------------------------------------------------

class Postsmoothing(Equating):
    """Cubic-spline postsmoothing of an X-to-Y and a Y-to-X equipercentile
    equating: equated holds the average of the smoothed X-to-Y function and
    the inverse of the smoothed Y-to-X function; fit_xy and fit_yx the two
    splines (knot range low..high, coefficients, smoothed equivalents)."""

    def __init__(self, run, sources):
        super().__init__(sources[0].design, "postsmoothing", [run], [list(run.names)],
                         sources[0]._inputs)
        self.sources = sources
        self.fit_xy = run.cubspl_xy
        self.fit_yx = run.cubspl_yx

    def report(self, title=None, *, detail=2):
        """Print_Smooth_CubSpl: detail 0 the averaged equivalents only, 1 with
        the X-to-Y fit, 2 with both fits."""
        t = self.default_title() if title is None else title
        return self.runs[0].report(t, int(detail))


def _standard_errors(se, equating, what):
    if isinstance(se, Bootstrap):
        if se.equating is not equating:
            raise ValueError(f"{what} is the bootstrap of another equating")
        return se.se[0]
    return np.asarray(se, dtype=float)


def _single_equipercentile(eq, what):
    if not isinstance(eq, Equating) or isinstance(eq, Postsmoothing) or len(eq.runs) != 1 \
            or eq.smoothing != "none":
        raise TypeError(f"{what} must be an unsmoothed equipercentile equating with one method "
                        "(equate_rg, equate_sg or equate_cineg with method 'fe', 'mfe' or "
                        "'chained-equipercentile')")
    return eq.runs[0]


def postsmooth(xy, yx, *, se_xy, se_yx, s, prlow=0.5, prhigh=99.5):
    """Cubic-spline postsmoothing (Wrapper_Smooth_CubSpl).

    xy, yx: equipercentile equatings of X to Y and of Y to X (same design);
    se_xy, se_yx: standard errors of their equivalents (arrays, or the
    Bootstrap of each); s: the smoothing parameter; prlow, prhigh: the
    percentile ranks bounding the scores the splines are fitted over.
    """
    rxy = _single_equipercentile(xy, "xy")
    ryx = _single_equipercentile(yx, "yx")
    exy = _standard_errors(se_xy, xy, "se_xy")
    eyx = _standard_errors(se_yx, yx, "se_yx")
    for e, what, n in ((exy, "se_xy", len(xy.scores)), (eyx, "se_yx", len(yx.scores))):
        if e.shape != (n,):
            raise ValueError(f"{what} must hold one standard error per score ({n}), not shape "
                             f"{e.shape}")
    run = _lib.postsmooth(rxy, ryx, exy, eyx, float(prlow), float(prhigh), float(s))
    return Postsmoothing(run, (xy, yx))


# ---------------------------------------------------------------------------
# Scale scores
# ---------------------------------------------------------------------------

class ScaleScores:
    """Equated scale scores through Y's raw-to-scale conversion table.

    unrounded, rounded   one row per method (result[name]: unrounded)
    moments_unrounded, moments_rounded   weighted by the frequencies of X
    table                the conversion table: row 0 raw, row 1 scale scores
    """

    def __init__(self, equating, runs, digit, low, high):
        self.equating = equating
        self.runs = tuple(runs)
        self.methods = equating.methods
        self.scores = equating.scores
        self.digit, self.low, self.high = digit, low, high
        self.unrounded = np.vstack([r.essu for r in self.runs])
        self.rounded = np.vstack([r.essr for r in self.runs])
        self.moments_unrounded = np.vstack([r.umts for r in self.runs])
        self.moments_rounded = np.vstack([r.rmts for r in self.runs])
        if self.runs[0].run.xfd is None:  # no frequencies of X to weight them
            self.moments_unrounded[:] = np.nan
            self.moments_rounded[:] = np.nan
        self.table = self.runs[0].yct

    def __getitem__(self, method):
        return self.unrounded[self.equating.methods.index(method)]

    def report(self, title=None, *, irt_moments=None):
        """Print_EquatedSS of each wrapper call; for IRT observed-score
        equating also Print_IrtScaleMoments (irt_moments, on by default)."""
        t = self.equating.default_title() if title is None else title
        out = []
        for run in self.runs:
            irt = run.run.family == "irt" and run.run.irt_method != "T"
            out.append(run.report(t, irt if irt_moments is None else bool(irt_moments) and irt))
        return "".join(out)

    def __repr__(self):
        rounding = f"rounded to digit {self.digit} within {self.low}..{self.high}" \
            if self.digit else "unrounded"
        return (f"<ScaleScores of {len(self.methods)} method(s) through "
                f"{self.runs[0].yct_file!r}, {rounding}>")


def scale_scores(equating, yct, *, yscale=None, round=0, range=None, name=None):
    """Scale scores of every method of equating (Wrapper_ESS).

    yct: Y's conversion table, a file name (read by the library) or an array
    of rows (raw score, scale score): one row per raw score of yscale and one
    below and above them. yscale: Y's raw-score scale (min, max[, inc]);
    default the scale of Y in the equating. round: 0 unrounded, 1 units, 2
    tens, ...; range: (lowest, highest) rounded scale score, needed with
    round. name: the table's name in the report (an array's default
    "<memory>").
    """
    if not isinstance(equating, Equating):
        raise TypeError(f"equating must be the result of an equating, not {type(equating).__name__}")
    minp, maxp, incp = scale_arg(yscale, "yscale") if yscale is not None else equating._y_scale()
    if isinstance(round, bool) or not isinstance(round, numbers.Integral) or not 0 <= round <= 9:
        raise ValueError(f"round must be 0 (unrounded) or a digit 1..9, not {round!r}")
    if round:
        if range is None:
            raise ValueError("rounded scale scores need range=(lowest, highest)")
        low, high = (int(v) for v in range)
        if low > high:
            raise ValueError(f"range {range!r} must rise")
    elif range is not None:
        raise ValueError("range limits rounded scale scores: give round as well")
    else:
        low = high = 0
    if isinstance(yct, (str, bytes)) or hasattr(yct, "__fspath__"):
        file = path_arg(yct, "yct")
        runs = [_lib.scale_file(r, minp, maxp, incp, file, round, low, high) for r in equating.runs]
    else:
        t = np.asarray(yct, dtype=float)
        if t.ndim != 2 or t.shape[1] < 2:
            raise ValueError(f"yct must be a file name or rows (raw score, scale score), not "
                             f"shape {t.shape}")
        label = "<memory>" if name is None else str(name)
        runs = [_lib.scale_table(r, minp, maxp, incp, t[:, 0], t[:, 1], label, round, low, high)
                for r in equating.runs]
    return ScaleScores(equating, runs, round, low, high)


def _equating_y_scale(self):
    """Y's raw-score scale in the equating: (min, max, inc)."""
    x = self._inputs
    if self.design == "rg":
        y = x[1]
        return y.min, y.max, y.inc
    if self.design == "sg":
        return x[0].min2, x[0].max2, x[0].inc2
    if self.design == "cineg":
        return x[1].min1, x[1].max1, x[1].inc1
    if self.design == "cb":
        return x[0].min2, x[0].max2, x[0].inc2
    raise ValueError("give yscale")


Equating._y_scale = _equating_y_scale


# ---------------------------------------------------------------------------
# Bootstrap
# ---------------------------------------------------------------------------

class Bootstrap:
    """Bootstrap standard errors of an equating (and of its scale scores).

    se, mean, average_se                  equated raw scores, one row per method
    scale_se, scale_mean, scale_average_se       unrounded scale scores
    rounded_se, rounded_mean, rounded_average_se rounded scale scores
    next_seed   the seed the generator left (continues its sequence on this thread)
    """

    def __init__(self, equating, scale, runs, nboot, seed, threads):
        self.equating = equating
        self.scale_scores = scale
        self.runs = tuple(runs)
        self.methods = equating.methods
        self.scores = equating.scores
        self.nboot, self.seed, self.threads = nboot, seed, threads
        self.next_seed = self.runs[-1].next_seed
        self.se = np.vstack([r.bse for r in self.runs])
        self.mean = np.vstack([r.mean for r in self.runs])
        self.average_se = np.concatenate([r.ave_bse for r in self.runs])
        if scale is not None:
            self.scale_se = np.vstack([r.bseu for r in self.runs])
            self.scale_mean = np.vstack([r.meanu for r in self.runs])
            self.scale_average_se = np.concatenate([r.ave_bseu for r in self.runs])
            if scale.digit:
                self.rounded_se = np.vstack([r.bser for r in self.runs])
                self.rounded_mean = np.vstack([r.meanr for r in self.runs])
                self.rounded_average_se = np.concatenate([r.ave_bser for r in self.runs])

    def __getitem__(self, method):
        return self.se[self.equating.methods.index(method)]

    def report(self, title=None, *, bias=False):
        """Print_BootRawSE (and Print_BootSSSE) of each wrapper call."""
        t = self.equating.default_title() if title is None else title
        return "".join(r.report(t, bool(bias)) for r in self.runs)

    def __repr__(self):
        lines = [f"<Bootstrap of {self.nboot} replications (seed {self.seed}, "
                 f"{self.threads} thread(s)): average standard errors"]
        for m, a in zip(self.methods, self.average_se):
            lines.append(f"  {m:<16} {a:10.5f}")
        return "\n".join(lines) + ">"


def bootstrap(equating, nboot, *, seed=-1, threads=1, scale_scores=None):
    """Bootstrap standard errors (Wrapper_BootLoop; Wrapper_BootLoopThreads
    with threads > 1, the same numbers on any number of threads).

    nboot: replications (at least 2). seed: a negative whole number starts the
    generator afresh (the default, -1); a positive one continues the sequence
    of this thread, as next_seed of an earlier bootstrap. Each wrapper call of
    equating starts from seed. scale_scores: a ScaleScores of equating, for
    the standard errors of the scale scores as well.
    """
    if not isinstance(equating, Equating):
        raise TypeError(f"equating must be the result of an equating, not {type(equating).__name__}")
    for value, what, lo in ((nboot, "nboot", 2), (threads, "threads", 1)):
        if isinstance(value, bool) or not isinstance(value, numbers.Integral) or value < lo:
            raise ValueError(f"{what} must be a whole number of at least {lo}, not {value!r}")
    if isinstance(seed, bool) or not isinstance(seed, numbers.Integral) or seed == 0 or \
            abs(seed) > 2**31 - 1:
        raise ValueError(f"seed must be a non-zero whole number within the range of int, not {seed!r}")
    if scale_scores is not None:
        if not isinstance(scale_scores, ScaleScores) or scale_scores.equating is not equating:
            raise ValueError("scale_scores must be the ScaleScores of the same equating")
        pairs = zip(equating.runs, scale_scores.runs)
    else:
        pairs = ((r, None) for r in equating.runs)
    runs = [_lib.bootstrap(r, s, int(nboot), int(seed), int(threads)) for r, s in pairs]
    return Bootstrap(equating, scale_scores, runs, int(nboot), int(seed), int(threads))
