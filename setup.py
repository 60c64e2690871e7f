"""Builds the extension quillet._quillet with the project's own CMake build.

The package metadata is in pyproject.toml. The extension is configured from the
repository root (tests and benchmarks off) and only its target is built, into the
place setuptools expects. QUILLET_JOBS sets the build's parallelism (default 4).
"""

import os
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = os.path.dirname(os.path.abspath(__file__))


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        out_dir = os.path.dirname(os.path.abspath(self.get_ext_fullpath(ext.name)))
        build_dir = os.path.join(os.path.abspath(self.build_temp), "cmake")
        configure = [
            "cmake", "-S", ROOT, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
            "-DQUILLET_BUILD_TESTS=OFF", "-DQUILLET_BUILD_BENCH=OFF", "-DQUILLET_BUILD_PYTHON=ON",
            f"-DPython_EXECUTABLE={sys.executable}", f"-DQUILLET_PYTHON_OUTPUT_DIR={out_dir}",
        ]
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        subprocess.run(configure, check=True)
        jobs = os.environ.get("QUILLET_JOBS", "4")
        subprocess.run(["cmake", "--build", build_dir, "--target", "quillet_python", "-j", jobs], check=True)


setup(ext_modules=[CMakeExtension("quillet._quillet")], cmdclass={"build_ext": CMakeBuild})
