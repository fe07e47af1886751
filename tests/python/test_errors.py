"""Bad input raises clear exceptions and never ends the interpreter: the
package's own checks raise ValueError or TypeError, the library's endings
ScorelinkError with the library's message."""

import os
import subprocess
import sys
import threading

import numpy as np
import pytest

import scorelink as sl


@pytest.fixture
def rg(data):
    x = sl.UStats.read_frequencies("vetramathfreq.dat", scale=(0, 40))
    y = sl.UStats.read_frequencies("vetramathyfreq.dat", scale=(0, 40), id="Y")
    return x, y


@pytest.fixture
def cineg(data):
    fields = ["37-38", "39-40"]
    xv = sl.BStats.read_fixed("mondatx.dat", fields, (0, 36), (0, 12), ids=("X", "V"))
    yv = sl.BStats.read_fixed("mondaty.dat", fields, (0, 36), (0, 12), ids=("Y", "V"))
    return xv, yv


# Arguments the package refuses before the library sees them.
PACKAGE_CASES = [
    ("frequencies in two dimensions", lambda: sl.UStats.from_frequencies([[1, 2], [3, 4]]),
     ValueError, r"the frequencies must be 1-dimensional, not of shape \(2, 2\)"),
    ("a table in one dimension", lambda: sl.BStats.from_frequencies([1, 2, 3]),
     ValueError, r"the frequency table must be 2-dimensional"),
    ("fractional frequencies", lambda: sl.UStats.from_frequencies([1.5, 2.0]),
     ValueError, r"the frequencies must be whole numbers"),
    ("words for frequencies", lambda: sl.UStats.from_frequencies(["a", "b"]),
     TypeError, r"the frequencies must be whole numbers"),
    ("score arrays of two lengths",
     lambda: sl.BStats.from_scores([1, 2, 3], [1, 2], (0, 5), (0, 5)),
     ValueError, r"one score per person each, not 3 and 2"),
    ("a scale without increment", lambda: sl.UStats.from_scores([1, 2], (0, 4, 0)),
     ValueError, r"scale \(0, 4, 0\) is not a rising scale"),
    ("a scale given as text", lambda: sl.UStats.from_scores([1, 2], "0..4"),
     TypeError, r"scale must be \(min, max\) or \(min, max, inc\)"),
    ("a long identifier", lambda: sl.UStats.from_frequencies([1, 2], id="XY"),
     ValueError, r"id must be one character"),
    ("a field of positions backwards",
     lambda: sl.UStats.read_fixed("mondatx.dat", (38, 37), (0, 36)),
     ValueError, r"field \(38, 37\) is not a range of character positions"),
]


@pytest.mark.parametrize("what, call, kind, message", PACKAGE_CASES,
                         ids=[c[0] for c in PACKAGE_CASES])
def test_records_refused_by_the_package(data, what, call, kind, message):
    with pytest.raises(kind, match=message):
        call()


# Data the library refuses, with its messages.
LIBRARY_CASES = [
    ("a negative frequency", lambda: sl.UStats.from_frequencies([1, -2, 3]),
     r"^FdGet_USTATS: the frequency of score 1 is negative \(-2\)$"),
    ("no persons", lambda: sl.UStats.from_frequencies([0, 0, 0]),
     r"^FdGet_USTATS: the frequency distribution holds no persons$"),
    ("a score off the scale", lambda: sl.UStats.from_scores([1, 50], (0, 40)),
     r"^RawGet_USTATS: score 50 of person 2 lies outside the scale 0..40 of the scores$"),
    ("a negative cell", lambda: sl.BStats.from_frequencies([[1, 0], [-1, 2]]),
     r"FdGet_BSTATS: the frequency of scores \(1, 0\) is negative \(-1\)"),
    ("a table that does not fit the scales",
     lambda: sl.BStats.from_frequencies([[1, 0], [1, 2]], (0, 2), (0, 1)),
     r"FdGet_BSTATS: a table of 2 x 2 frequencies given for the 3 x 2 scores"),
    ("a missing file", lambda: sl.UStats.read_frequencies("missing.dat", (0, 40)),
     r'^No file open\n\nThe file "missing.dat" cannot be opened for reading: No such file'),
    ("a score above the scale in a file",
     lambda: sl.UStats.read_frequencies("vetramathfreq.dat", (0, 30)),
     r"^In file vetramathfreq.dat, there is at least one score > max\nOn line 32 the score 31 "
     r"lies outside the scale from 0 to 30$"),
]


@pytest.mark.parametrize("what, call, message", LIBRARY_CASES, ids=[c[0] for c in LIBRARY_CASES])
def test_records_refused_by_the_library(data, what, call, message):
    with pytest.raises(sl.ScorelinkError, match=message) as info:
        call()
    assert info.value.kind == "fatal"
    assert info.value.status == 1
    assert isinstance(info.value, RuntimeError)


def test_a_malformed_file_names_the_file_and_line(data):
    with open("bad.dat", "w") as f:
        f.write("0 10\n1 x\n")
    with pytest.raises(sl.ScorelinkError,
                       match=r'In file bad.dat, line 2: column 2 holds "x", which is not a whole'):
        sl.UStats.read_frequencies("bad.dat", (0, 1))


def test_unknown_method_names_list_the_known_ones(rg, cineg):
    x, y = rg
    xv, yv = cineg
    with pytest.raises(ValueError, match=r"'tucker' is not a method of the random-groups design; "
                                         r"choose 'mean', 'linear', 'equipercentile' or 'all'"):
        sl.equate_rg(x, y, method="tucker")
    with pytest.raises(ValueError, match=r"'frequency' is not a method of the CINEG design; "
                                         r"choose 'mean', 'linear', 'tucker'"):
        sl.equate_cineg(xv, yv, anchor="internal", methods=["tucker", "frequency"])
    fits = (sl.smooth_loglinear(x, 4), sl.smooth_loglinear(y, 4))
    with pytest.raises(ValueError, match=r"'linear' is not a method of the random-groups design "
                                         r"with presmoothing; choose 'equipercentile' or 'all'"):
        sl.equate_rg(x, y, method="linear", presmooth=fits)
    with pytest.raises(ValueError, match=r"anchor must be one of 'internal', 'external', not 'inner'"):
        sl.equate_cineg(xv, yv, anchor="inner")
    with pytest.raises(ValueError, match=r"design_matrix must be one of 'scaled', 'powers'"):
        sl.smooth_loglinear(x, 4, design_matrix="raw")
    with pytest.raises(ValueError, match=r"method must be one of 'both', 'true', 'observed'"):
        sl.irt_equate("a", "b", method="all")


def test_arguments_that_do_not_fit_the_analysis(rg, cineg):
    x, y = rg
    xv, yv = cineg
    eq = sl.equate_rg(x, y)
    cases = [
        (lambda: sl.equate_rg(x, xv), TypeError, r"y must be the statistics of one variable"),
        (lambda: sl.equate_cineg(xv, yv, anchor="internal", method="mfe"), ValueError,
         r"modified frequency estimation needs the anchor reliabilities rv1 and rv2"),
        (lambda: sl.equate_cineg(xv, yv, anchor="internal", w1=1.5), ValueError,
         r"w1 must be a weight within 0..1"),
        (lambda: sl.equate_cineg(xv, yv, anchor="internal", rv1=0.0, rv2=0.5, method="mfe"),
         ValueError, r"rv1 must lie in \(0, 1\]"),
        (lambda: sl.smooth_loglinear(x, degree=41), ValueError,
         r"degree 41 needs more than the 41 score points of x"),
        (lambda: sl.smooth_loglinear(xv, degree=6, cross=[(7, 1)], anchor="internal"),
         ValueError, r"the powers of the cross-product term \(7, 1\) lie within 1..6"),
        (lambda: sl.equate_rg(x, y, presmooth=(sl.smooth_loglinear(y, 4),
                                               sl.smooth_loglinear(y, 4))),
         ValueError, r"the presmoothed fit of x was made from other data than x"),
        (lambda: sl.equate_cineg(xv, yv, anchor="external",
                                 presmooth=(sl.smooth_loglinear(xv, 4, anchor="internal"),
                                            sl.smooth_loglinear(yv, 4, anchor="internal"))),
         ValueError, r"the fit of xv was made with anchor='internal'"),
        (lambda: sl.bootstrap(eq, 1), ValueError, r"nboot must be a whole number of at least 2"),
        (lambda: sl.bootstrap(eq, 10, threads=0), ValueError, r"threads must be a whole number"),
        (lambda: sl.bootstrap(eq, 10, seed=0), ValueError, r"seed must be a non-zero whole number"),
        (lambda: sl.scale_scores(eq, "yctmath.dat", round=1), ValueError,
         r"rounded scale scores need range=\(lowest, highest\)"),
        (lambda: sl.postsmooth(eq, sl.equate_rg(y, x), se_xy=np.ones(40), se_yx=np.ones(41),
                               s=0.1), ValueError,
         r"se_xy must hold one standard error per score \(41\), not shape \(40,\)"),
        (lambda: sl.postsmooth(sl.equate_rg(x, y, method="all"), eq, se_xy=np.ones(41),
                               se_yx=np.ones(41), s=0.1), TypeError,
         r"xy must be an unsmoothed equipercentile equating with one method"),
        (lambda: eq.densities_report(), ValueError, r"synthetic densities belong to CINEG"),
        (lambda: eq["FE"], KeyError, r"'FE' is not among the methods"),
        (lambda: sl.UStats.from_frequencies([1, 2], name="a\0b"), ValueError,
         r"the name must not hold a NUL character"),
    ]
    for call, kind, message in cases:
        with pytest.raises(kind, match=message):
            call()


def test_library_endings_of_the_analyses(rg, cineg):
    x, y = rg
    xv, yv = cineg
    eq = sl.equate_rg(x, y)
    short_table = np.column_stack([np.arange(-0.5, 40.0), np.arange(100, 141)])
    cases = [
        (lambda: sl.scale_scores(eq, "missing.dat"), r'^No file open\n\nThe file "missing.dat"'),
        (lambda: sl.scale_scores(eq, short_table), r"^RawToSSConvTable: the conversion table "
                                                   r"has 41 rows, but the raw scores 0 to 40 by 1 "
                                                   r"need 43"),
        (lambda: sl.smooth_betabin(sl.UStats.from_frequencies([1, 2, 3], (0, 1, 0.5))),
         r"number-correct"),
        (lambda: sl.postsmooth(eq, sl.equate_rg(y, x), se_xy=np.ones(41), se_yx=np.ones(41),
                               s=-1.0), r"the smoothing parameter s = -1.000000 must be finite"),
        (lambda: sl.irt_link("missing.dat", "irt_items_y.dat", "irt_common_xy.dat",
                             haebara=False, stocking_lord=False),
         r"^can't open file for new form items$"),
        # The wrapper's own check of its method code.
        (lambda: sl._scorelink.equate_cg(xv, yv, "Z", -1.0, 1, 0.0, 0.0),
         r"Wrapper_CGEquate: method code 'Z' is not a CINEG method"),
    ]
    for call, message in cases:
        with pytest.raises(sl.ScorelinkError, match=message):
            call()
    # The library goes on working after its endings.
    np.testing.assert_array_equal(sl.equate_rg(x, y).equated, eq.equated)


def test_an_item_file_with_an_unknown_model(data):
    with open("items.dat", "w") as f:
        f.write("1\n1 XX 2 0 1 1.7\n 1.0 0.0 0.2\n")
    with pytest.raises(sl.ScorelinkError, match="Invalid value for type of IRT model"):
        sl.irt_equate("items.dat", "irt_items_y.dat", method="true")


SCRIPT = """
import sys, scorelink
try:
    scorelink.UStats.from_scores([1, 99], (0, 10))
except scorelink.ScorelinkError as e:
    print("caught:", e)
import numpy
scorelink.UStats.from_frequencies([3, 4, 5])
print("alive")
"""


def test_an_ending_never_ends_the_interpreter_nor_waits_for_input():
    # Standard input stays open: an ending that waited for a key would hang.
    proc = subprocess.run([sys.executable, "-c", SCRIPT], stdin=subprocess.PIPE,
                          capture_output=True, text=True, timeout=60, env=os.environ)
    assert proc.returncode == 0, proc.stderr
    assert proc.stdout == ("caught: RawGet_USTATS: score 99 of person 2 lies outside the scale "
                           "0..10 of the scores\nalive\n")


def test_long_calls_release_the_interpreter(data):
    x = sl.UStats.read_frequencies("vetramathfreq.dat", scale=(0, 40))
    y = sl.UStats.read_frequencies("vetramathyfreq.dat", scale=(0, 40), id="Y")
    eq = sl.equate_rg(x, y)
    started = threading.Event()
    result = {}

    def run():
        started.set()
        result["boot"] = sl.bootstrap(eq, 3000, seed=-7)

    t = threading.Thread(target=run)
    t.start()
    started.wait()
    # While the bootstrap runs in C++ this thread keeps running Python code;
    # were the interpreter held, it could not count until the call returned.
    count = 0
    while t.is_alive():
        count += 1
    t.join()
    assert count > 1000
    np.testing.assert_array_equal(result["boot"].se, sl.bootstrap(eq, 3000, seed=-7).se)


def test_kernel_and_continuized_equating_refuse_what_they_do_not_have(cineg, data):
    xv, yv = cineg
    fxv = sl.smooth_loglinear(xv, 4, anchor="internal")
    fyv = sl.smooth_loglinear(yv, 4, anchor="internal")
    x = sl.UStats.read_frequencies("vetramathfreq.dat", scale=(0, 40))
    y = sl.UStats.read_frequencies("vetramathyfreq.dat", scale=(0, 40), id="Y")
    with pytest.raises(ValueError, match=r"kernel equating has no modified frequency estimation"):
        sl.equate_cineg(fxv, fyv, anchor="internal", method="mfe", rv1=0.7, rv2=0.7,
                        continuize="kernel")
    with pytest.raises(ValueError, match=r"continuize must be one of 'kernel', 'loglinear'"):
        sl.equate_cineg(fxv, fyv, anchor="internal", continuize="gauss")
    with pytest.raises(ValueError, match=r"continuize='kernel' equates through log-linear "
                                         r"fits: give presmooth"):
        sl.equate_rg(x, y, continuize="kernel")
    with pytest.raises(TypeError, match=r"kernel equating takes log-linear fits"):
        sl.equate_rg(sl.smooth_betabin(x), sl.smooth_betabin(y), continuize="kernel")
    kernel = sl.equate_cineg(fxv, fyv, anchor="internal", continuize="kernel")
    with pytest.raises(sl.ScorelinkError, match=r"kernel"):
        sl.bootstrap(kernel, 10)
    with pytest.raises(AttributeError, match=r"standard errors of equating belong to kernel"):
        sl.equate_rg(x, y).standard_errors
    xy = sl.BStats.read_scores("vetramathxy.dat", (0, 40), (0, 40))
    cb = sl.equate_cb(sl.smooth_loglinear(xy, 3), sl.smooth_loglinear(xy, 3),
                      continuize="loglinear")
    with pytest.raises(ValueError, match=r"the library writes no report of counterbalanced"):
        cb.report()
    with pytest.raises(ValueError, match=r"fit1 must be made with anchor='external'"):
        sl.equate_cb(fxv, fyv, continuize="kernel")
