"""Builds the extension module scorelink._scorelink with the project's CMake
build (target _scorelink, the library linked in) and puts it beside the
package's Python modules. Settings are in pyproject.toml.

Environment: CMAKE_BUILD_PARALLEL_LEVEL (jobs, default 4), SCORELINK_CMAKE_ARGS
(more -D options for the configuration)."""

import os
import shlex
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        target = Path(self.get_ext_fullpath(ext.name)).resolve()
        build_dir = Path(self.build_temp).resolve() / "cmake"
        args = [
            "-DCMAKE_BUILD_TYPE=Release",
            "-DSCORELINK_BUILD_PYTHON=ON",
            "-DSCORELINK_BUILD_TESTS=OFF",
            "-DSCORELINK_BUILD_EXAMPLES=OFF",
            "-DSCORELINK_BUILD_BENCHMARKS=OFF",
            "-DSCORELINK_BUILD_CLI=OFF",
            f"-DPython3_EXECUTABLE={sys.executable}",
        ]
        try:
            import pybind11
            args.append(f"-Dpybind11_DIR={pybind11.get_cmake_dir()}")
        except ImportError:
            pass  # found by CMake, e.g. Debian's pybind11-dev
        args += shlex.split(os.environ.get("SCORELINK_CMAKE_ARGS", ""))
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "4")
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build_dir), *args], check=True)
        subprocess.run(["cmake", "--build", str(build_dir), "--target", "_scorelink", "-j", jobs],
                       check=True)
        built = list((build_dir / "python" / "scorelink").glob("_scorelink*.so"))
        if len(built) != 1:
            raise RuntimeError(f"the CMake build made {len(built)} extension modules")
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)


setup(
    ext_modules=[CMakeExtension("scorelink._scorelink")],
    cmdclass={"build_ext": CMakeBuild},
    # Apart from the CMake build directory of the README (build/).
    options={"build": {"build_base": "build-pip"}},
)
