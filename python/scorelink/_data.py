"""Statistics records: built from numpy data or read with the library's readers."""

import math
import os
import tempfile

import numpy as np

from . import _scorelink as _lib

UStats = _lib.UStats
BStats = _lib.BStats

MEMORY_NAME = "<memory>"


# ---------------------------------------------------------------------------
# Argument checks shared by the package
# ---------------------------------------------------------------------------

def path_arg(value, what):
    """A file name from a str or os.PathLike."""
    try:
        return os.fspath(value)
    except TypeError:
        raise TypeError(f"{what} must be a file name (str or path), not {type(value).__name__}") from None


def scale_arg(scale, what):
    """(min, max, inc) from (min, max) or (min, max, inc)."""
    try:
        values = [float(v) for v in scale]
    except (TypeError, ValueError):
        raise TypeError(f"{what} must be (min, max) or (min, max, inc), not {scale!r}") from None
    if len(values) == 2:
        values.append(1.0)
    if len(values) != 3:
        raise ValueError(f"{what} must be (min, max) or (min, max, inc), not {scale!r}")
    lo, hi, inc = values
    if not all(math.isfinite(v) for v in values) or inc <= 0 or hi < lo:
        raise ValueError(f"{what} {scale!r} is not a rising scale with a positive increment")
    return lo, hi, inc


def scale_count(lo, hi, inc):
    """The library's number of score locations, nscores(max, min, inc)."""
    return int((hi - lo) / inc + 0.5) + 1


def integers(values, what, ndim):
    """values as a C-contiguous array of ints of ndim dimensions, refusing
    anything that is not a whole number."""
    a = np.asarray(values)
    if a.ndim != ndim:
        raise ValueError(f"{what} must be {ndim}-dimensional, not of shape {a.shape}")
    if a.dtype.kind == "b" or a.dtype.kind in "iu":
        pass
    elif a.dtype.kind == "f":
        if not np.all(np.isfinite(a)) or np.any(a != np.round(a)):
            raise ValueError(f"{what} must be whole numbers")
    else:
        raise TypeError(f"{what} must be whole numbers, not of type {a.dtype}")
    if a.size and (a.max() > np.iinfo(np.intc).max or a.min() < np.iinfo(np.intc).min):
        raise ValueError(f"{what} hold numbers too large for the library")
    return np.ascontiguousarray(a, dtype=np.intc)


def reals(values, what):
    """values as a 1-D array of doubles."""
    try:
        a = np.asarray(values, dtype=float)
    except (TypeError, ValueError):
        raise TypeError(f"{what} must be numbers") from None
    if a.ndim != 1:
        raise ValueError(f"{what} must be 1-dimensional, not of shape {a.shape}")
    return np.ascontiguousarray(a)


def var_id(value, what):
    if not isinstance(value, str) or len(value) != 1:
        raise ValueError(f"{what} must be one character, not {value!r}")
    return value


def ids_arg(ids):
    if isinstance(ids, str) or len(ids) != 2:
        raise ValueError(f"ids must be two one-character identifiers, not {ids!r}")
    return var_id(ids[0], "ids[0]"), var_id(ids[1], "ids[1]")


def column_arg(value, what):
    if isinstance(value, bool) or not isinstance(value, (int, np.integer)) or value < 1:
        raise ValueError(f"{what} must be a column number from 1, not {value!r}")
    return int(value)


def field_arg(field, what):
    """(first, last, real) from (first, last), (first, last, "real") or a
    string "37-38" / "1-6r" as the command-line program takes them."""
    real = False
    if isinstance(field, str):
        text = field.strip()
        if text.endswith("r"):
            real, text = True, text[:-1]
        parts = text.split("-")
        try:
            first, last = (int(p) for p in parts)
        except ValueError:
            raise ValueError(f"{what} must be FIRST-LAST (or FIRST-LASTr for a real number), "
                             f"not {field!r}") from None
    else:
        try:
            items = list(field)
        except TypeError:
            raise TypeError(f"{what} must be (first, last) or 'first-last', not {field!r}") from None
        if len(items) == 3 and items[2] in ("real", True):
            real = True
            items = items[:2]
        if len(items) != 2:
            raise ValueError(f"{what} must be (first, last) or 'first-last', not {field!r}")
        first, last = (column_arg(v, what) for v in items)
    if first < 1 or last < first:
        raise ValueError(f"{what} {field!r} is not a range of character positions from 1")
    return first, last, real


def _name(name, default):
    if name is None:
        return default
    if not isinstance(name, str):
        raise TypeError(f"name must be a str, not {type(name).__name__}")
    return name


# ---------------------------------------------------------------------------
# Constructors, attached to UStats and BStats as static methods
# ---------------------------------------------------------------------------

def _ustats_from_frequencies(fd, scale=None, *, id="X", name=None):
    """The statistics of one variable from its frequencies fd, one per score
    of scale = (min, max[, inc]) (default 0, 1, ..., len(fd) - 1)."""
    f = integers(fd, "the frequencies", 1)
    lo, hi, inc = scale_arg(scale, "scale") if scale is not None else (0.0, float(len(f) - 1), 1.0)
    return _lib.ustats_from_frequencies(f, lo, hi, inc, var_id(id, "id"), _name(name, MEMORY_NAME))


def _ustats_from_scores(scores, scale, *, id="X", name=None):
    """The statistics of one variable from one score per person on
    scale = (min, max[, inc])."""
    lo, hi, inc = scale_arg(scale, "scale")
    return _lib.ustats_from_scores(reals(scores, "the scores"), lo, hi, inc, var_id(id, "id"),
                                   _name(name, MEMORY_NAME))


def _ustats_read_frequencies(file, scale, *, id="X", columns=(1, 2)):
    """A frequency file (score and frequency columns) read by ReadFdGet_USTATS."""
    lo, hi, inc = scale_arg(scale, "scale")
    score_col, freq_col = (column_arg(c, "columns") for c in columns)
    return _lib.read_frequencies(path_arg(file, "file"), score_col, freq_col, lo, hi, inc,
                                 var_id(id, "id"))


def _ustats_read_scores(file, scale, *, id="X", column=1):
    """A file of one person per line read by ReadRawGet_USTATS."""
    lo, hi, inc = scale_arg(scale, "scale")
    return _lib.read_scores(path_arg(file, "file"), column_arg(column, "column"), lo, hi, inc,
                            var_id(id, "id"))


def _ustats_read_fixed(file, field, scale, *, id="X", name=None):
    """A score at fixed character positions of each line (field = (first,
    last) or "first-last"), converted by convert_fixed_columns."""
    first, last, real = field_arg(field, "field")
    lo, hi, inc = scale_arg(scale, "scale")
    path = path_arg(file, "file")
    with tempfile.TemporaryDirectory(prefix="scorelink-") as tmp:
        return _lib.read_fixed_univariate(path, first, last, real, lo, hi, inc, var_id(id, "id"),
                                          _name(name, path), tmp)


def _bstats_from_scores(scores1, scores2, scale1, scale2, *, ids=("X", "Y"), name=None):
    """Two variables of the same persons from their scores (one pair per person)."""
    r = scale_arg(scale1, "scale1")
    c = scale_arg(scale2, "scale2")
    a, b = ids_arg(ids)
    return _lib.bstats_from_scores(reals(scores1, "scores1"), reals(scores2, "scores2"), *r, *c,
                                   a, b, _name(name, MEMORY_NAME))


def _bstats_from_frequencies(table, scale1=None, scale2=None, *, ids=("X", "Y"), name=None):
    """Two variables from their bivariate frequencies table[i][j] (rows: the
    scores of scale1, columns: those of scale2; default 0, 1, ...)."""
    t = integers(table, "the frequency table", 2)
    r = scale_arg(scale1, "scale1") if scale1 is not None else (0.0, float(t.shape[0] - 1), 1.0)
    c = scale_arg(scale2, "scale2") if scale2 is not None else (0.0, float(t.shape[1] - 1), 1.0)
    a, b = ids_arg(ids)
    return _lib.bstats_from_frequencies(t, *r, *c, a, b, _name(name, MEMORY_NAME))


def _bstats_read_scores(file, scale1, scale2, *, ids=("X", "Y"), columns=(1, 2)):
    """A file of one person per line, two score columns, read by ReadRawGet_BSTATS."""
    r = scale_arg(scale1, "scale1")
    c = scale_arg(scale2, "scale2")
    a, b = ids_arg(ids)
    if len(columns) != 2:
        raise ValueError(f"columns must be two column numbers, not {columns!r}")
    rc, cc = (column_arg(v, "columns") for v in columns)
    return _lib.read_bivariate(path_arg(file, "file"), rc, cc, *r, *c, a, b)


def _bstats_read_fixed(file, fields, scale1, scale2, *, ids=("X", "V"), name=None):
    """Two scores at fixed character positions of each line (fields: two
    (first, last) pairs or "first-last" strings), converted by
    convert_fixed_columns and read by ReadRawGet_BSTATS; the record is named
    after file (or name)."""
    if isinstance(fields, str) or len(fields) != 2:
        raise ValueError(f"fields must be two fields, for example [(37, 38), (39, 40)], not {fields!r}")
    f = [field_arg(v, "fields") for v in fields]
    r = scale_arg(scale1, "scale1")
    c = scale_arg(scale2, "scale2")
    a, b = ids_arg(ids)
    path = path_arg(file, "file")
    with tempfile.TemporaryDirectory(prefix="scorelink-") as tmp:
        return _lib.read_fixed_bivariate(path, f, 1, 2, *r, *c, a, b, _name(name, path), tmp)


def _scores(lo, inc, n):
    return lo + np.arange(n) * inc


def _ustats_repr(s):
    return (f"<UStats {s.varid} {s.filename!r}: n={s.n}, scale {s.min:g}..{s.max:g} by {s.inc:g}, "
            f"mean={s.mts[0]:.5f}, sd={s.mts[1]:.5f}>")


def _bstats_repr(b):
    return (f"<BStats {b.varid1},{b.varid2} {b.filename!r}: n={b.n}, "
            f"{b.varid1} {b.min1:g}..{b.max1:g} by {b.inc1:g}, "
            f"{b.varid2} {b.min2:g}..{b.max2:g} by {b.inc2:g}, corr={b.corr12:.5f}>")


UStats.from_frequencies = staticmethod(_ustats_from_frequencies)
UStats.from_scores = staticmethod(_ustats_from_scores)
UStats.read_frequencies = staticmethod(_ustats_read_frequencies)
UStats.read_scores = staticmethod(_ustats_read_scores)
UStats.read_fixed = staticmethod(_ustats_read_fixed)
UStats.scores = property(lambda s: _scores(s.min, s.inc, s.ncat),
                         doc="The scores of the scale, min + i inc.")
UStats.__repr__ = _ustats_repr

BStats.from_scores = staticmethod(_bstats_from_scores)
BStats.from_frequencies = staticmethod(_bstats_from_frequencies)
BStats.read_scores = staticmethod(_bstats_read_scores)
BStats.read_fixed = staticmethod(_bstats_read_fixed)
BStats.scores1 = property(lambda b: _scores(b.min1, b.inc1, b.ncat1),
                          doc="The scores of the first variable's scale.")
BStats.scores2 = property(lambda b: _scores(b.min2, b.inc2, b.ncat2),
                          doc="The scores of the second variable's scale.")
BStats.__repr__ = _bstats_repr


def as_ustats(value, what):
    """A UStats, or one made from a 1-D array of frequencies on 0, 1, ...."""
    if isinstance(value, UStats):
        return value
    if isinstance(value, BStats):
        raise TypeError(f"{what} must be the statistics of one variable (UStats), not BStats")
    return _ustats_from_frequencies(value, id=what.upper()[:1] if what else "X")


def as_bstats(value, what, ids):
    """A BStats, or one made from a 2-D table of frequencies on 0, 1, ...."""
    if isinstance(value, BStats):
        return value
    if isinstance(value, UStats):
        raise TypeError(f"{what} must hold two variables of the same persons (BStats), not UStats")
    return _bstats_from_frequencies(value, ids=ids)


def reliability_kr21(nitems, mean, sd):
    """KR-21 reliability of a number-correct score on nitems items."""
    return _lib.reliability_kr21(int(nitems), float(mean), float(sd))


def reliability_kr20(file, items):
    """KR-20 reliability from the 0/1 responses at the character positions
    items (from 1) of every line of file."""
    return _lib.reliability_kr20(path_arg(file, "file"), [column_arg(i, "items") for i in items])
