"""Builds mexkit._core from the repository's own sources (python/ must sit in
a checkout, beside host/ and the module folders): pip install ./python."""
import os
import sys

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mexkit_build  # noqa: E402

ParallelCompile("MEXKIT_BUILD_JOBS", default=4).install()


class BuildWithGeneratedSources(build_ext):
    """Writes the renaming sources into the build folder first."""

    def build_extensions(self):
        generated = os.path.join(os.path.abspath(self.build_temp), "mexkit-generated")
        for extension in self.extensions:
            extension.sources = mexkit_build.generate(generated)
            extension.include_dirs = mexkit_build.include_dirs() + [generated]
        super().build_extensions()


setup(
    version=mexkit_build.version(),
    packages=["mexkit"],
    ext_modules=[Pybind11Extension("mexkit._core", ["src/binding.cpp"],
                                   extra_compile_args=mexkit_build.flags())],
    cmdclass={"build_ext": BuildWithGeneratedSources},
)
