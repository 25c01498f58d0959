"""The exceptions of mexkit. Every one carries ``identifier``, the
``moduleName:reason`` id that MATLAB and Octave raise for the same call, and
survives pickling (a process pool, a Dask worker) with message and id."""
import builtins


class MexkitError(Exception):
    """The base class of the errors mexkit raises for a bad call.

    Parameters
    ----------
    identifier : str
        The gateway's id, ``moduleName:reason`` (e.g. ``packMapStack:badTable``).
    message : str
        What was wrong and what was expected.
    """

    def __init__(self, identifier: str = "", message: str = "") -> None:
        super().__init__(message)
        self.identifier = identifier

    @property
    def message(self) -> str:
        return str(self.args[0]) if self.args else ""

    def __reduce__(self):  # type: ignore[no-untyped-def]
        # The class and both fields, so that unpickling rebuilds it whole;
        # the default would call __init__ with args alone.
        return (type(self), (self.identifier, self.message), self.__dict__.copy())


class Error(MexkitError, ValueError):
    """A bad argument value or call (``mexkit.Error`` is a ``ValueError``)."""


class ArgumentTypeError(MexkitError, builtins.TypeError):
    """An argument of a type the modules do not take (a ``TypeError``):
    complex, object, string, boolean or datetime arrays, masked arrays,
    integers beyond 2**53, an ``out`` that is not a float64 array."""


for _class in (MexkitError, Error, ArgumentTypeError):
    _class.__module__ = "mexkit"  # as users name them: mexkit.Error
del _class
