"""Builds dmsconv._dmsconv on the C library libdmsconv.

By default the library comes from this source tree: CMake builds its static
library (libdmsconv.a, position-independent) under the build's temporary
directory, and the module links it, so `pip install --no-build-isolation .`
needs only Debian's cmake, g++, python3-dev, python3-numpy and
python3-pybind11. With DMSCONV_SYSTEM_LIBRARY=1 the module links the
installed shared library (libdmsconv.so.0) found by pkg-config instead, as
the Debian package python3-dmsconv does.
"""

import os
import shlex
import subprocess
from pathlib import Path

from pybind11.setup_helpers import Pybind11Extension, build_ext
from setuptools import setup

HERE = Path(__file__).resolve().parent
TOP = HERE.parent


def pkg_config(*arguments):
    return shlex.split(subprocess.check_output(["pkg-config", *arguments, "dmsconv"], text=True))


class BuildWithLibrary(build_ext):
    def build_extensions(self):
        for extension in self.extensions:
            if os.environ.get("DMSCONV_SYSTEM_LIBRARY"):
                self.use_installed_library(extension)
            else:
                self.use_library_of_this_tree(extension)
        super().build_extensions()

    def use_installed_library(self, extension):
        extension.extra_compile_args += pkg_config("--cflags")
        extension.extra_link_args += pkg_config("--libs")

    def use_library_of_this_tree(self, extension):
        if not (TOP / "CMakeLists.txt").is_file() or not (TOP / "include" / "dmsconv.h").is_file():
            raise SystemExit(
                "setup.py: the dmsconv source tree is not around python/; "
                "set DMSCONV_SYSTEM_LIBRARY=1 to link the installed libdmsconv"
            )
        build = Path(self.build_temp).resolve() / "libdmsconv"
        jobs = str(min(os.cpu_count() or 1, 8))
        subprocess.check_call(
            [
                "cmake", "-S", str(TOP), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                "-DDMSCONV_TESTS=OFF", "-DDMSCONV_TOOLS=OFF",
            ]
        )
        subprocess.check_call(["cmake", "--build", str(build), "--target", "dmsconv_library_static", "-j", jobs])
        extension.include_dirs.append(str(TOP / "include"))
        extension.extra_objects.append(str(build / "libdmsconv.a"))


setup(
    ext_modules=[Pybind11Extension("dmsconv._dmsconv", ["src/module.cpp"], cxx_std=17)],
    cmdclass={"build_ext": BuildWithLibrary},
)
