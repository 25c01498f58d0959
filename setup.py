"""Builds the NumPy package mexkit (python/src/mexkit) and its extension
mexkit._core from the repository's own C++ sources: pip install . (see
pyproject.toml; python/mexkit_build.py says what is compiled)."""
import os
import sys

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup

ROOT = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(ROOT, "python"))
import mexkit_build  # noqa: E402

ParallelCompile("MEXKIT_BUILD_JOBS", default=4).install()


def relative(paths):
    """Paths below the root as setuptools wants them (relative to it)."""
    return [os.path.relpath(p, ROOT) if os.path.isabs(p) else p for p in paths]


class BuildWithGeneratedSources(build_ext):
    """Writes the renaming sources into the build folder first."""

    def build_extensions(self):
        generated = os.path.join(self.build_temp, "mexkit-generated")
        for extension in self.extensions:
            extension.sources = relative(mexkit_build.generate(generated))
            extension.include_dirs = relative(mexkit_build.include_dirs()) + [generated]
            extension.extra_compile_args = mexkit_build.flags(
                compiler=self.compiler.compiler_type)
        super().build_extensions()


VERSION = mexkit_build.version()

setup(
    version=VERSION,
    package_dir={"": "python/src"},
    packages=["mexkit"],
    package_data={"mexkit": ["py.typed", "*.pyi"]},
    ext_modules=[Pybind11Extension("mexkit._core", ["python/src/binding.cpp"],
                                   define_macros=[("MEXKIT_VERSION", '"%s"' % VERSION)])],
    cmdclass={"build_ext": BuildWithGeneratedSources},
)
