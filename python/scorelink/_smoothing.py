"""Presmoothing: beta-binomial and univariate and bivariate log-linear fits."""

import numpy as np

from . import _scorelink as _lib
from ._data import BStats, UStats, as_bstats, as_ustats

BetaBinomialFit = _lib.BetaBinomialFit
LogLinearFit = _lib.LogLinearFit
BivariateLogLinearFit = _lib.BivariateLogLinearFit

_DESIGN_MATRIX = {"scaled": 1, "powers": 0}
_CRITERION_TYPE = {"relative": 1, "absolute": 0}
_CRITERION_ON = {"raw": 1, "design": 0}
_ANCHOR = {"internal": 1, "external": 0}


def choice(value, table, what):
    """The code of a named choice; unknown names list the known ones."""
    try:
        return table[value]
    except (KeyError, TypeError):
        names = ", ".join(repr(k) for k in table)
        raise ValueError(f"{what} must be one of {names}, not {value!r}") from None


def _count(value, what, lo=None):
    if isinstance(value, bool) or not isinstance(value, (int, np.integer)):
        raise TypeError(f"{what} must be a whole number, not {value!r}")
    if lo is not None and value < lo:
        raise ValueError(f"{what} must be at least {lo}, not {value}")
    return int(value)


def _criterion(value):
    c = float(value)
    if not c > 0:
        raise ValueError(f"criterion must be positive, not {value!r}")
    return c


def smooth_betabin(x, parameters=4, reliability=0.0):
    """Beta-binomial presmoothing of x (UStats on 0..K by 1, or frequencies):
    parameters=2 fits the two-parameter beta with binomial error, 4 the
    four-parameter beta, with Lord's compound binomial error when reliability
    (e.g. KR-20) is above 0."""
    x = as_ustats(x, "x")
    nparm = choice(parameters, {2: 2, 4: 4}, "parameters")
    rel = float(reliability)
    if nparm == 2 and rel != 0.0:
        raise ValueError("reliability is used only with parameters=4")
    if not 0.0 <= rel <= 1.0:
        raise ValueError(f"reliability must lie within 0..1, not {reliability!r}")
    return _lib.smooth_betabin(x, nparm, rel)


def smooth_loglinear(data, degree, *, cross=((1, 1),), anchor="external",
                     design_matrix="scaled", criterion=1e-6, criterion_type="relative",
                     criterion_on="raw", trace=False):
    """Polynomial log-linear presmoothing.

    One variable (UStats or frequencies): degree is the polynomial degree.
    Two variables (BStats or a 2-D table): degree is one number for both or
    (degree of the first, degree of the second), cross the cross-product terms
    as (power of the first, power of the second) pairs (default one term
    (1, 1); None or () for none), anchor "internal" when the second variable
    (the anchor) counts in the first (then the first is modelled without it)
    or "external". design_matrix "scaled" or "powers", criterion and its type
    ("relative", "absolute") and moments ("raw", "design") as in the library;
    trace=True keeps the iteration trace as the fit's .trace text.
    """
    scale = choice(design_matrix, _DESIGN_MATRIX, "design_matrix")
    rel_crit = choice(criterion_type, _CRITERION_TYPE, "criterion_type")
    raw_crit = choice(criterion_on, _CRITERION_ON, "criterion_on")
    crit = _criterion(criterion)
    if isinstance(data, UStats) or (not isinstance(data, BStats) and np.ndim(data) == 1):
        x = as_ustats(data, "x")
        c = _count(degree, "degree", 1)
        if c > x.ncat - 1:
            raise ValueError(f"degree {c} needs more than the {x.ncat} score points of x")
        return _lib.smooth_unill(x, c, scale, raw_crit, rel_crit, crit, bool(trace))

    xv = as_bstats(data, "data", ("X", "V"))
    a = choice(anchor, _ANCHOR, "anchor")
    if isinstance(degree, (tuple, list)):
        if len(degree) != 2:
            raise ValueError(f"degree must be one number or two, not {degree!r}")
        cu, cv = (_count(d, "degree", 1) for d in degree)
    else:
        cu = cv = _count(degree, "degree", 1)
    nu = xv.ncat1 - xv.ncat2 + 1 if a else xv.ncat1
    if a and (xv.ncat2 > xv.ncat1 or xv.inc1 != xv.inc2):
        raise ValueError("an internal anchor has no more score points than the form and the "
                         "same increment")
    if cu > nu - 1 or cv > xv.ncat2 - 1:
        raise ValueError(f"the degrees lie within 1..{nu - 1} and 1..{xv.ncat2 - 1}, "
                         f"not {cu} and {cv}")
    terms = []
    for term in (cross or ()):
        try:
            u, v = (_count(p, "cross", 1) for p in term)
        except (TypeError, ValueError):
            raise ValueError(f"a cross-product term is two powers (u, v), not {term!r}") from None
        if u > cu or v > cv:
            raise ValueError(f"the powers of the cross-product term {term!r} lie within 1..{cu} "
                             f"and 1..{cv} (the degrees)")
        if (u, v) in terms:
            raise ValueError(f"the cross-product term {term!r} is given twice")
        terms.append((u, v))
    return _lib.smooth_bivll(xv, a, cu, cv, terms, scale, raw_crit, rel_crit, crit, bool(trace))


_uni_report = LogLinearFit.report
_bb_report = BetaBinomialFit.report
_biv_report = BivariateLogLinearFit.report


def _report_of(fit, title, write):
    if title is None:
        title = f"scorelink presmoothing: {fit.data.filename}"
    return write(title)


def _ll_report(self, title=None, *, print_B=0, print_mts=2):
    """The library's report of the fit (Print_Smooth_UniLL); print_B and
    print_mts (0, 1, 2) select the design matrices and moments shown."""
    return _report_of(self, title, lambda t: _uni_report(self, t, int(print_B), int(print_mts)))


def _bll_report(self, title=None, *, print_B=0, print_mts=2, print_freq=0, print_bfd=2):
    """The library's report of the fit (Print_Smooth_BivLL)."""
    return _report_of(self, title, lambda t: _biv_report(self, t, int(print_B), int(print_mts),
                                                         int(print_freq), int(print_bfd)))


def _bb_report_py(self, title=None):
    """The library's report of the fit (Print_Smooth_BetaBin)."""
    return _report_of(self, title, lambda t: _bb_report(self, t))


BetaBinomialFit.report = _bb_report_py
LogLinearFit.report = _ll_report
BivariateLogLinearFit.report = _bll_report

BetaBinomialFit.scores = property(lambda f: np.arange(f.nitems + 1, dtype=float),
                                  doc="The scores 0..nitems of the fitted distribution.")
LogLinearFit.scores = property(lambda f: f.min + np.arange(f.ns) * f.inc,
                               doc="The scores of the fitted distribution.")
BivariateLogLinearFit.scores_x = property(lambda f: f.minx + np.arange(f.nsx) * f.incx,
                                          doc="The scores of the first variable.")
BivariateLogLinearFit.scores_v = property(lambda f: f.minv + np.arange(f.nsv) * f.incv,
                                          doc="The scores of the second variable.")

BetaBinomialFit.__repr__ = lambda f: (
    f"<BetaBinomialFit of {f.data.filename!r}: {f.nparm if f.nparm == 2 else 4} parameters, "
    f"alpha={f.parm[0]:.5f}, beta={f.parm[1]:.5f}, lower={f.parm[2]:.5f}, upper={f.parm[3]:.5f}, "
    f"moments fitted={f.nmoments}>")
LogLinearFit.__repr__ = lambda f: (
    f"<LogLinearFit of {f.data.filename!r}: degree {f.c}, {f.nit} iterations, "
    f"LR chi-square={f.lrchisq:.5f}>")
BivariateLogLinearFit.__repr__ = lambda f: (
    f"<BivariateLogLinearFit of {f.data.filename!r}: degrees {f.cu} and {f.cv}, "
    f"{f.cuv} cross product(s), {'internal' if f.anchor else 'external'} anchor, "
    f"{f.nit} iterations, LR chi-square={f.lrchisq:.5f}>")
