"""Statistics records from numpy data and from the library's readers, their
numpy fields and readable representations; scale scores through a table in
memory; IRT moments weighted by the frequencies of X."""

import numpy as np
import pytest

import scorelink as sl

MARGIN_FIELDS = ["n", "data_min", "data_max", "min", "max", "inc", "ncat", "fd", "cumfd", "rfd",
                 "crfd", "prd", "mts"]


def same_margin(a, b):
    for f in MARGIN_FIELDS:
        np.testing.assert_array_equal(getattr(a, f), getattr(b, f), err_msg=f)


def test_records_from_arrays_equal_the_records_the_readers_fill(data):
    read = sl.UStats.read_frequencies("vetramathfreq.dat", scale=(0, 40))
    made = sl.UStats.from_frequencies(read.fd)  # default scale 0..40 by 1
    same_margin(made, read)
    assert made.filename == "<memory>" and read.filename == "vetramathfreq.dat"

    xv = sl.BStats.read_fixed("mondatx.dat", [(37, 38), (39, 40)], (0, 36), (0, 12))
    total = sl.UStats.read_fixed("mondatx.dat", "37-38", (0, 36))
    np.testing.assert_array_equal(total.fd, xv.fd1)
    assert total.filename == "mondatx.dat"
    with open("scores.dat", "w") as f:
        f.write("".join(f"{s}\n" for s in np.repeat(np.arange(37), total.fd)))
    from_file = sl.UStats.read_scores("scores.dat", (0, 36))
    from_array = sl.UStats.from_scores(np.repeat(np.arange(37), total.fd), (0, 36), name="s")
    same_margin(from_array, from_file)
    same_margin(from_file, total)


def test_fields_are_numpy_arrays_of_the_record_and_copies(data):
    xv = sl.BStats.read_fixed("mondatx.dat", ["37-38", "39-40"], (0, 36), (0, 12))
    assert xv.bfd.shape == (37, 13) and xv.bfd.dtype.kind == "i"
    assert xv.bp12.shape == (37, 13)
    assert xv.bfd.sum() == xv.n == 1655
    np.testing.assert_array_equal(xv.bfd.sum(axis=1), xv.fd1)
    np.testing.assert_array_equal(xv.scores2, np.arange(13.0))
    fd = xv.fd1
    fd[:] = 0
    assert xv.fd1.sum() == 1655  # the record is untouched
    assert repr(xv) == ("<BStats X,V 'mondatx.dat': n=1655, X 0..36 by 1, V 0..12 by 1, "
                        f"corr={xv.corr12:.5f}>")

    u = sl.UStats.from_frequencies([1, 2, 1], (1, 2, 0.5), id="Y", name="three")
    np.testing.assert_array_equal(u.scores, [1.0, 1.5, 2.0])
    assert repr(u) == "<UStats Y 'three': n=4, scale 1..2 by 0.5, mean=1.50000, sd=0.35355>"


def test_readable_representations_of_results(data):
    x = sl.UStats.read_frequencies("vetramathfreq.dat", scale=(0, 40))
    y = sl.UStats.read_frequencies("vetramathyfreq.dat", scale=(0, 40), id="Y")
    eq = sl.equate_rg(x, y, methods=["mean", "equipercentile"])
    text = repr(eq)
    assert text.startswith("<Equating (rg, none): 41 scores of X 0..40\n")
    assert f"  mean             mean {eq.moments[0][0]:10.5f}" in text
    assert "equipercentile" in text
    boot = sl.bootstrap(eq, 20, seed=-5)
    assert repr(boot).startswith("<Bootstrap of 20 replications (seed -5, 1 thread(s))")
    assert "LogLinearFit of 'vetramathfreq.dat': degree 3" in repr(sl.smooth_loglinear(x, 3))


def test_scale_scores_through_a_table_in_memory(data):
    x = sl.UStats.read_frequencies("vetramathfreq.dat", scale=(0, 40))
    y = sl.UStats.read_frequencies("vetramathyfreq.dat", scale=(0, 40), id="Y")
    eq = sl.equate_rg(x, y, method="all")
    table = np.loadtxt("yctmath.dat")[:, :2]
    from_file = sl.scale_scores(eq, "yctmath.dat", round=1, range=(100, 150))
    in_memory = sl.scale_scores(eq, table, round=1, range=(100, 150), name="yctmath.dat")
    np.testing.assert_array_equal(in_memory.unrounded, from_file.unrounded)
    np.testing.assert_array_equal(in_memory.rounded, from_file.rounded)
    np.testing.assert_array_equal(in_memory.table, from_file.table)
    assert in_memory.report("t") == from_file.report("t")
    # The bootstrap of scale scores reuses the table held in memory.
    a = sl.bootstrap(eq, 30, seed=-9, scale_scores=from_file)
    b = sl.bootstrap(eq, 30, seed=-9, scale_scores=in_memory)
    np.testing.assert_array_equal(a.rounded_se, b.rounded_se)


def weighted_moments(scores, weights):
    """Mean, sd, skewness and kurtosis of scores with frequencies weights."""
    w = np.asarray(weights, dtype=float) / np.sum(weights)
    mean = np.sum(w * scores)
    d = scores - mean
    var = np.sum(w * d ** 2)
    return np.array([mean, np.sqrt(var), np.sum(w * d ** 3) / var ** 1.5,
                     np.sum(w * d ** 4) / var ** 2])


def test_irt_moments_are_weighted_by_the_frequencies_of_x(data):
    # Frequencies on the new form's 51 raw scores 0..50.
    fd = np.round(1000 * np.exp(-0.5 * ((np.arange(51) - 28) / 8.0) ** 2)).astype(int)
    x = sl.UStats.from_frequencies(fd)
    eq = sl.irt_equate("irt_items_x.dat", "irt_items_y.dat", "irt_theta_x.dat",
                       "irt_theta_y.dat", x=x)
    for k in range(2):
        np.testing.assert_allclose(eq.moments[k], weighted_moments(eq.equated[k], fd),
                                   rtol=1e-12)
    without = sl.irt_equate("irt_items_x.dat", "irt_items_y.dat", "irt_theta_x.dat",
                            "irt_theta_y.dat")
    np.testing.assert_array_equal(without.equated, eq.equated)
    assert np.all(np.isnan(without.moments))
    with pytest.raises(sl.ScorelinkError, match="The frequencies of X hold 41 scores, but the "
                                                "new form has 51 raw scores"):
        sl.irt_equate("irt_items_x.dat", "irt_items_y.dat", method="true", x=fd[:41])
