"""The example script runs on the sample data and writes its report and PNG
plots."""

import os
import struct
import subprocess
import sys

import scorelink as sl

from conftest import DATA_DIR

EXAMPLE = os.path.join(os.environ.get("SCORELINK_EXAMPLES_DIR",
                                      os.path.join(os.path.dirname(__file__), "..", "..",
                                                   "examples", "python")),
                       "cineg_analysis.py")


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", head[16:24])


def test_cineg_example_writes_its_report_and_plots(tmp_path):
    proc = subprocess.run([sys.executable, EXAMPLE, DATA_DIR, str(tmp_path)], capture_output=True,
                          text=True, timeout=300, stdin=subprocess.DEVNULL)
    assert proc.returncode == 0, proc.stderr
    for name in ("distributions.png", "equating.png", "differences.png"):
        width, height = png_size(tmp_path / name)
        assert width >= 600 and height >= 400

    # The report is the library's, for the analysis the script describes.
    fields = [(37, 38), (39, 40)]
    data = lambda name: os.path.join(DATA_DIR, name)
    xv = sl.BStats.read_fixed(data("mondatx.dat"), fields, (0, 36), (0, 12), name="mondatx.dat")
    yv = sl.BStats.read_fixed(data("mondaty.dat"), fields, (0, 36), (0, 12), ids=("Y", "V"),
                              name="mondaty.dat")
    items = list(range(3, 37, 3))
    fx = sl.smooth_loglinear(xv, 6, anchor="internal")
    fy = sl.smooth_loglinear(yv, 6, anchor="internal")
    eq = sl.equate_cineg(xv, yv, anchor="internal", method="equipercentile",
                         rv1=sl.reliability_kr20(data("mondatx.dat"), items),
                         rv2=sl.reliability_kr20(data("mondaty.dat"), items), presmooth=(fx, fy))
    ss = sl.scale_scores(eq, data("yctmondat.dat"), round=1, range=(1, 36), name="yctmondat.dat")
    boot = sl.bootstrap(eq, 1000, seed=-20261221, scale_scores=ss)
    title = "Mondat X to Y: log-linear presmoothing"
    expected = (fx.report("Population 1: form X and common items", print_mts=1) +
                fy.report("Population 2: form Y and common items", print_mts=1) +
                eq.report(title) + ss.report(title) + boot.report(title))
    assert (tmp_path / "cineg_analysis.out").read_text() == expected
    # The review table printed: one row per raw score.
    rows = [line for line in proc.stdout.splitlines() if line[:6].strip().isdigit()]
    assert len(rows) == 37
