"""Each plot returns a matplotlib Figure with the expected lines, drawn
without pyplot and without a window."""

import os
import subprocess
import sys

import numpy as np
import pytest
from matplotlib.figure import Figure

import scorelink as sl


@pytest.fixture
def cineg(data):
    fields = [(37, 38), (39, 40)]
    xv = sl.BStats.read_fixed("mondatx.dat", fields, (0, 36), (0, 12), ids=("X", "V"))
    yv = sl.BStats.read_fixed("mondaty.dat", fields, (0, 36), (0, 12), ids=("Y", "V"))
    eq = sl.equate_cineg(xv, yv, anchor="internal", methods=["tucker", "fe-chained"])
    return xv, yv, eq


def lines_by_label(ax):
    return {line.get_label(): line for line in ax.get_lines()}


def test_equating_functions_with_the_identity_line(cineg):
    _, _, eq = cineg
    fig = sl.plot.equating(eq)
    assert isinstance(fig, Figure)
    (ax,) = fig.axes
    lines = lines_by_label(ax)
    assert list(lines) == ["identity", "Tucker", "Lev Obs", "Lev True", "ChainedL", "FE", "BH-FE",
                           "ChainedE"]
    np.testing.assert_array_equal(lines["identity"].get_xdata(), eq.scores)
    np.testing.assert_array_equal(lines["identity"].get_ydata(), eq.scores)
    np.testing.assert_array_equal(lines["FE"].get_ydata(), eq["FE"])
    assert [line.get_label() for line in ax.get_legend().get_lines()] == list(lines)

    chosen = sl.plot.equating(eq, methods=["ChainedE"])
    assert list(lines_by_label(chosen.axes[0])) == ["identity", "ChainedE"]


def test_differences_with_bands_of_two_standard_errors(cineg):
    _, _, eq = cineg
    boot = sl.bootstrap(eq, 50, seed=-3)
    fig = sl.plot.differences(eq, se=boot, methods=["FE", "ChainedE"])
    (ax,) = fig.axes
    lines = lines_by_label(ax)
    assert [k for k in lines if k != "_nolegend_"] == ["no difference", "FE", "FE \u00b1 2 SE",
                                                       "ChainedE", "ChainedE \u00b1 2 SE"]
    d = eq["FE"] - eq.scores
    np.testing.assert_allclose(lines["FE"].get_ydata(), d)
    np.testing.assert_allclose(lines["FE \u00b1 2 SE"].get_ydata(), d + 2 * boot["FE"])
    lower = [l for l in ax.get_lines() if l.get_label() == "_nolegend_"]
    assert len(lower) == 2
    np.testing.assert_allclose(lower[0].get_ydata(), d - 2 * boot["FE"])
    assert len(ax.collections) == 2  # the shaded bands

    # Without standard errors: the differences only; with an array for one method.
    plain = sl.plot.differences(eq, methods="FE")
    assert list(lines_by_label(plain.axes[0])) == ["no difference", "FE"]
    assert not plain.axes[0].collections
    one = sl.plot.differences(eq, se=boot["FE"], methods="FE")
    assert "FE \u00b1 2 SE" in lines_by_label(one.axes[0])
    with pytest.raises(ValueError, match="se must have one row per method"):
        sl.plot.differences(eq, se=np.ones((3, 37)), methods=["FE", "ChainedE"])


def test_observed_against_smoothed_distributions(cineg, data):
    xv, _, _ = cineg
    x = sl.UStats.read_frequencies("vetramathfreq.dat", scale=(0, 40))
    uni = sl.smooth_loglinear(x, 4)
    biv = sl.smooth_loglinear(xv, 4, anchor="internal")
    fig = sl.plot.distributions([uni, biv], names=["X", "X and V"])
    axes = [ax for ax in fig.axes if ax.get_visible()]
    assert [ax.get_title() for ax in axes] == ["X", "X and V: X", "X and V: V"]
    for ax in axes:
        assert list(lines_by_label(ax)) == ["observed", "smoothed"]
    np.testing.assert_array_equal(lines_by_label(axes[0])["observed"].get_ydata(), x.rfd)
    np.testing.assert_array_equal(lines_by_label(axes[0])["smoothed"].get_ydata(), uni.density)
    np.testing.assert_array_equal(lines_by_label(axes[2])["observed"].get_ydata(), xv.rfd2)
    np.testing.assert_array_equal(lines_by_label(axes[2])["smoothed"].get_ydata(), biv.density_v)
    assert len(sl.plot.distributions(uni).axes) == 1


def test_test_characteristic_curves_of_both_forms(data):
    eq = sl.irt_equate("irt_items_x.dat", "irt_items_y.dat", method="true")
    theta = np.linspace(-3, 3, 7)
    fig = sl.plot.tcc(eq, theta)
    lines = lines_by_label(fig.axes[0])
    assert list(lines) == ["new form X", "old form Y"]
    new, old = eq.tcc(theta)
    np.testing.assert_array_equal(lines["new form X"].get_ydata(), new)
    np.testing.assert_array_equal(lines["old form Y"].get_ydata(), old)
    # Expected scores rise with ability, from near the lowest to near the highest score.
    assert np.all(np.diff(new) > 0) and np.all(np.diff(old) > 0)
    assert 0 < new[0] < new[-1] < 50


def test_plots_refuse_what_they_cannot_draw(cineg):
    _, _, eq = cineg
    with pytest.raises(TypeError, match="expected the result of an equating"):
        sl.plot.equating(np.arange(3))
    with pytest.raises(ValueError, match="'MFE' is not among the methods"):
        sl.plot.differences(eq, methods=["MFE"])
    with pytest.raises(TypeError, match="expected the result of irt_equate"):
        sl.plot.tcc(eq)
    with pytest.raises(TypeError, match="expected presmoothing fits"):
        sl.plot.distributions([eq])


SCRIPT = """
import sys, scorelink
x = scorelink.UStats.from_frequencies([1, 3, 5, 3, 1])
y = scorelink.UStats.from_frequencies([1, 2, 5, 4, 2], id="Y")
fig = scorelink.plot.equating(scorelink.equate_rg(x, y, method="all"))
fig.savefig(sys.argv[1])
print("pyplot" if "matplotlib.pyplot" in sys.modules else "no pyplot")
"""


def test_figures_are_drawn_without_pyplot_and_saved_as_png(tmp_path):
    png = tmp_path / "eq.png"
    # No display: a plot that opened a window would fail here.
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "MPLBACKEND")}
    proc = subprocess.run([sys.executable, "-c", SCRIPT, str(png)], capture_output=True,
                          text=True, timeout=120, env=env)
    assert proc.returncode == 0, proc.stderr
    assert proc.stdout == "no pyplot\n"
    assert png.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
