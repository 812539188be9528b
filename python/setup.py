"""The wheel's one extension: the project's CMake build of the package
(the filter, the host library, the renderer and the module _hgfilter), in
a folder of the build's own, with the module and the filter library put
into the wheel's package folder.  See pyproject.toml.

JOBS sets the build's parallel jobs (default: the processors there are).
"""
import os
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        jobs = os.environ.get("JOBS") or str(os.cpu_count() or 1)
        subprocess.run(["cmake", "-S", SOURCE, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                        "-DHGF_BUILD_TESTS=OFF", "-DHGF_BUILD_BENCH=OFF", "-DHGF_BUILD_FUZZERS=OFF",
                        "-DPython_EXECUTABLE=" + sys.executable], check=True)
        subprocess.run(["cmake", "--build", build, "-j", jobs, "--target", "hgfilter_python"], check=True)
        package = os.path.join(build, "python", "package", "hgfilter")
        modules = [f for f in os.listdir(package) if f.startswith("_hgfilter.") and f.endswith(".so")]
        if len(modules) != 1:
            raise RuntimeError(f"the CMake build left {modules} in {package}, not one module")
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(os.path.join(package, modules[0]), target)
        shutil.copyfile(os.path.join(package, "libhgfilter.so"),
                        os.path.join(os.path.dirname(target), "libhgfilter.so"))


setup(ext_modules=[Extension("hgfilter._hgfilter", sources=[])], cmdclass={"build_ext": CMakeBuild})
