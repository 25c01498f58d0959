"""mexkit: the six mexkit modules for NumPy, with the same bits as in MATLAB
and GNU Octave.

Every function calls the module's own gateway, the code that MATLAB and
Octave call, so arguments are checked by the same rules and raise the same
identifiers, and the results are the same bits (one exception:
pairwise_weights mode 3 takes ``log`` from the platform's C library).

Arrays are indexed as MATLAB indexes them: ``a[r, c]`` is ``A(r+1, c+1)``.
An argument is anything ``numpy.asarray`` makes an array of whose values
float64 holds exactly: lists, Python and NumPy scalars, 0-d arrays, float64,
float32 and float16 arrays, integer arrays (64-bit ones up to 2**53), in any
memory order, strided, misaligned or read-only. A float64 array in Fortran
order is read where it lies; any other is converted into one (a cache-blocked
copy without the GIL, made after the module's checks, so a call that is
refused copies nothing). Each function's docstring gives the shape of its
result; no argument is ever written, except the ``out=`` array of the two
in-place modules.

Errors: ``mexkit.Error`` (a ``ValueError``) and ``mexkit.ArgumentTypeError``
(a ``TypeError``, for an argument of the wrong type), both under
``mexkit.MexkitError`` and both with ``identifier``, the
``moduleName:reason`` id that MATLAB and Octave raise; they pickle with
message and identifier. Memory that cannot be had raises ``MemoryError``.
The computations release the GIL: threads calling them run in parallel.
"""
import importlib as _importlib
import pkgutil as _pkgutil

from . import _core
from ._errors import ArgumentTypeError, Error, MexkitError

__version__ = _core.__version__

# One public submodule per module (<folder>.py beside this file), each
# defining the function of its own name: a module added with its file here is
# exported without an edit to this file. The names in __init__.pyi are the
# typed ones.
_FUNCTIONS = sorted(info.name for info in _pkgutil.iter_modules(__path__)
                    if not info.name.startswith("_"))
for _name in _FUNCTIONS:
    globals()[_name] = getattr(_importlib.import_module("." + _name, __name__), _name)
del _name

# The name the argument-type error had before; not exported, so that
# "from mexkit import *" leaves the built-in TypeError alone.
TypeError = ArgumentTypeError  # noqa: A001

__all__ = _FUNCTIONS + ["MexkitError", "Error", "ArgumentTypeError", "__version__"]
