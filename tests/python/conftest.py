"""Fixtures of the Python package's tests. ctest runs them; by hand, from
the source tree after a build in build/:

    PYTHONPATH=build/python SCORELINK_DATA_DIR=data \
    SCORELINK_REFERENCE=build/python/scorelink-python-reference \
    /usr/bin/python3 -m pytest -p no:cacheprovider tests/python
"""

import os
import shutil
import subprocess

import numpy as np
import pytest

DATA_DIR = os.path.abspath(os.environ.get(
    "SCORELINK_DATA_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "data")))


def copy_data(directory):
    for name in os.listdir(DATA_DIR):
        if name.endswith(".dat"):
            shutil.copy(os.path.join(DATA_DIR, name), directory)


@pytest.fixture
def data(tmp_path, monkeypatch):
    """A fresh directory holding copies of the sample data, made current."""
    copy_data(tmp_path)
    monkeypatch.chdir(tmp_path)
    return tmp_path


class Reference:
    """The reports and numbers of tests/python/reference.cpp, run once."""

    def __init__(self, directory):
        self.directory = directory
        self.numbers = {}
        with open(os.path.join(directory, "numbers.txt")) as f:
            for line in f:
                key, rows, cols, *values = line.split()
                self.numbers[key] = np.array([float(v) for v in values]).reshape(int(rows), int(cols))

    def __getitem__(self, key):
        a = self.numbers[key]
        return a[0] if a.shape[0] == 1 else a

    def report(self, name):
        with open(os.path.join(self.directory, name), "rb") as f:
            return f.read().decode("utf-8", "surrogateescape")


@pytest.fixture(scope="session")
def reference(tmp_path_factory):
    exe = os.environ.get("SCORELINK_REFERENCE")
    if not exe:
        pytest.skip("SCORELINK_REFERENCE names the C++ reference program (ctest sets it)")
    exe = os.path.abspath(exe)
    directory = tmp_path_factory.mktemp("reference")
    copy_data(directory)
    subprocess.run([exe], cwd=directory, check=True, stdin=subprocess.DEVNULL)
    return Reference(str(directory))
