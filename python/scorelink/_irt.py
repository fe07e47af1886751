"""IRT linking (scale transformation) and IRT true-score and observed-score equating."""

import numbers

import numpy as np

from . import _scorelink as _lib
from ._data import UStats, integers, path_arg
from ._equating import Equating
from ._smoothing import choice

_CRITERION = {"symmetric": 2, "old-scale": 0, "new-scale": 1}
_TRANSFORM = {None: "NL", "none": "NL", "mean-sigma": "MS", "mean-mean": "MM", "haebara": "HA",
              "stocking-lord": "SL"}
_IRT_METHOD = {"both": "A", "true": "T", "observed": "O", "A": "A", "T": "T", "O": "O"}


class IrtLinking:
    """The scale transformation y_theta = A x_theta + B by each method.

    coefficients   {"mean-sigma": (A, B), "mean-mean": ..., "haebara": ...,
                   "stocking-lord": ...} for the methods run
    files          the transformed files written (new items, new abilities)
    """

    def __init__(self, link, files, title):
        self._link = link
        self.coefficients = {"mean-sigma": link.mean_sigma, "mean-mean": link.mean_mean}
        if link.haebara is not None:
            self.coefficients["haebara"] = link.haebara
        if link.stocking_lord is not None:
            self.coefficients["stocking-lord"] = link.stocking_lord
        self.slope = {k: v[0] for k, v in self.coefficients.items()}
        self.intercept = {k: v[1] for k, v in self.coefficients.items()}
        self.files = files
        self.title = title

    def report(self):
        """The report Wrapper_IrtLink wrote (its title was given to irt_link)."""
        return self._link.report_text

    def __repr__(self):
        lines = ["<IrtLinking: A (slope), B (intercept)"]
        for k, (a, b) in self.coefficients.items():
            lines.append(f"  {k:<14} {a:10.5f} {b:10.5f}")
        return "\n".join(lines) + ">"


def _options(value, defaults, what):
    """(run, criterion code, standardize, A0, B0) of a characteristic-curve method."""
    if value is False or value is None:
        return 0, _CRITERION[defaults["criterion"]], 1 if defaults["standardize"] else 0, \
            *defaults["start"]
    opts = dict(defaults)
    if isinstance(value, dict):
        unknown = set(value) - set(defaults)
        if unknown:
            raise ValueError(f"{what} options are {', '.join(sorted(defaults))}, not "
                             f"{', '.join(sorted(unknown))}")
        opts.update(value)
    elif value is not True:
        raise TypeError(f"{what} must be True, False or a dict of options, not {value!r}")
    start = tuple(float(v) for v in opts["start"])
    if len(start) != 2:
        raise ValueError(f"{what} start must be (A, B), not {opts['start']!r}")
    return (1, choice(opts["criterion"], _CRITERION, f"{what} criterion"),
            1 if opts["standardize"] else 0, *start)


def irt_link(x_items, y_items, common, x_theta=None, y_theta=None, *, haebara=True,
             stocking_lord=True, criterion="symmetric", standardize=True, start=(1.0, 0.0),
             transform=None, print_files=False, title="scorelink IRT linking"):
    """IRT scale transformation of the new form to the old form's scale
    (Wrapper_IrtLink).

    x_items, y_items: item parameter files; common: the common-item file;
    x_theta, y_theta: ability distribution files (needed by the
    characteristic-curve methods). Mean/sigma and mean/mean are always run;
    haebara and stocking_lord: True, False or a dict overriding criterion
    ("symmetric", "old-scale", "new-scale"), standardize and start=(A0, B0) for that
    method. transform: None (or "none"), or "mean-sigma", "mean-mean",
    "haebara", "stocking-lord": write the new form's items and abilities
    transformed by that method to x_items + ".ST" and x_theta + ".ST". The
    names are those of the command-line program's irt-link.
    """
    files = [path_arg(f, what) for f, what in ((x_items, "x_items"),
                                                (y_items, "y_items"), (common, "common"))]
    if (x_theta is None) != (y_theta is None):
        raise ValueError("give both ability distributions or neither")
    thetas = [None if t is None else path_arg(t, what)
              for t, what in ((x_theta, "x_theta"), (y_theta, "y_theta"))]
    defaults = {"criterion": criterion, "standardize": standardize, "start": start}
    choice(criterion, _CRITERION, "criterion")
    ha = _options(haebara, defaults, "haebara")
    sl = _options(stocking_lord, defaults, "stocking_lord")
    if (ha[0] or sl[0]) and thetas[0] is None:
        raise ValueError("the Haebara and Stocking-Lord methods need x_theta and y_theta; "
                         "pass haebara=False, stocking_lord=False to run without them")
    st = choice(transform, _TRANSFORM, "transform")
    if st == "HA" and not ha[0] or st == "SL" and not sl[0]:
        raise ValueError(f"transform={transform!r} needs that method to run")
    link = _lib.irt_link(str(title), *files, thetas[0], thetas[1], *ha, *sl, st, bool(print_files))
    written = {}
    if st != "NL":
        written["items"] = files[0] + ".ST"
        if thetas[0] is not None:
            written["theta"] = thetas[0] + ".ST"
    return IrtLinking(link, written, title)


class IrtEquating(Equating):
    """IRT true-score and/or observed-score equating of the new form X to the
    old form Y.

    theta            ability of each true-score equivalent (-99: below the
                     lowest expected score, 99: the highest score)
    true_score, observed_score   the equivalents (None when not computed)
    new_form, old_form   the raw scores and fitted distributions of each form
                     in the new group, the old group and the synthetic group
                     (fd_new_group, fd_old_group, fd_synthetic) and their moments
    """

    def __init__(self, run, x):
        super().__init__("irt", "none", [run], [list(run.names)], (x,))
        self.method = run.irt_method
        self.theta = run.theta
        self.true_score = run.tse if self.method in "TA" else None
        self.observed_score = run.ose if self.method in "OA" else None
        self.new_form = run.new_form
        self.old_form = run.old_form
        if x is None:
            self.moments[:] = np.nan  # no frequencies of X to weight them

    def default_title(self):
        return "scorelink IRT equating"

    def report(self, title=None, *, print_files=False):
        """Print_IrtEquate; print_files copies the input files into it."""
        t = self.default_title() if title is None else title
        return self.runs[0].report(t, 2, bool(print_files))

    def tcc(self, theta):
        """The test characteristic curves (expected scores) of the new and the
        old form at the abilities theta."""
        return self.runs[0].tcc(np.asarray(theta, dtype=float).ravel())

    def _y_scale(self):
        raw = self.old_form["raw"]
        return float(raw[0]), float(raw[-1]), 1.0

    def _summary(self):
        return {"A": "true and observed score", "T": "true score",
                "O": "observed score"}[self.method]


def irt_equate(x_items, y_items, x_theta=None, y_theta=None, *, method="both", w1=0.5,
               x=None):
    """IRT true-score ("true"), observed-score ("observed") or both ("both")
    equating (Wrapper_IrtEquate) of x_items to y_items, whose parameters
    are on one scale (e.g. the ".ST" files of irt_link). Observed-score
    equating needs the ability distributions x_theta and y_theta and w1,
    the new group's weight in the synthetic population. x: the frequencies of
    X on the new form's raw scores (UStats or an array), for the moments of
    the equated scores.
    """
    code = choice(method, _IRT_METHOD, "method")
    files = [path_arg(f, what) for f, what in ((x_items, "x_items"), (y_items, "y_items"))]
    thetas = [None if t is None else path_arg(t, what)
              for t, what in ((x_theta, "x_theta"), (y_theta, "y_theta"))]
    if code in "OA" and (thetas[0] is None or thetas[1] is None):
        raise ValueError("observed-score equating needs x_theta and y_theta")
    if isinstance(w1, str) or not isinstance(w1, numbers.Real) or not 0.0 <= float(w1) <= 1.0:
        raise ValueError(f"w1 must be a weight within 0..1, not {w1!r}")
    xfd = None
    if x is not None:
        xfd = x.fd if isinstance(x, UStats) else integers(x, "x", 1)
    run = _lib.irt_equate(code, float(w1), *files, thetas[0], thetas[1], xfd)
    return IrtEquating(run, x)
