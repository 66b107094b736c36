"""vcbend in memory: bend a covariance or correlation matrix to positive definite.

``bend`` runs the same code as the ``vcbend`` program, so a matrix bent here
has the same bits, the same summary and the same messages as the program's
CSV and JSON for the same matrix (built, as the program is, with the
symmetric kernels of OpenBLAS's LAPACK, its OpenMP build, where that is
installed; built without it, Eigen computes them, and the results may then
differ from the program's within 1e-12)::

    import pandas, vcbend
    v = pandas.read_csv("dairy.csv", index_col=0, float_precision="round_trip")
    bent, result = vcbend.bend(v)
    result.smallest_eigenvalue_after

Status 3 of the program (the required value not reached, the best matrix
given back) is a :class:`NotReachedWarning`; statuses 1 and 2 raise
:class:`InputError` and :class:`NotComputableError`.
"""

from __future__ import annotations

import sys
import warnings
from typing import Any, Callable, Optional, Tuple, Union

import numpy

from . import _vcbend

__all__ = [
    "bend",
    "methods",
    "BendResult",
    "VcbendError",
    "InputError",
    "NotComputableError",
    "NotReachedWarning",
    "ThreadsWarning",
]


class VcbendError(Exception):
    """A run that gave no matrix; ``status`` is the program's exit status."""

    status: int = 0

    def __init__(self, message: str) -> None:
        super().__init__(message)
        self.message = message


class InputError(VcbendError):
    """The matrix or an argument is refused (the program's status 1)."""

    status = 1


class NotComputableError(VcbendError):
    """The matrix cannot be bent as asked (the program's status 2)."""

    status = 2


class NotReachedWarning(UserWarning):
    """The required smallest eigenvalue was not reached; the method's best
    matrix is given back (the program's status 3)."""


class ThreadsWarning(UserWarning):
    """The run used fewer threads than asked for (the machine's cores, or a
    memory limit that leaves no room for more of OpenBLAS's buffers), or
    Eigen's kernels instead of OpenBLAS's; the result is computed and proved
    as any other."""


def methods() -> list:
    """vcbend's methods by name; the first is the default."""
    return list(_vcbend.methods())


class BendResult:
    """The summary of one bending, as the program's ``--summary`` JSON has it.

    Every key is an attribute (``result.reached``, ``result.factor``,
    ``result.smallest_eigenvalue_after``, ...), and :meth:`as_dict` gives
    them all; ``status`` is the program's exit status (0 or 3) and
    ``message`` the note of status 3 (empty otherwise).
    """

    def __init__(self, summary: dict, status: int, message: str) -> None:
        self._summary = dict(summary)
        self.status = status
        self.message = message

    def __getattr__(self, name: str) -> Any:
        try:
            return self.__dict__["_summary"][name]
        except KeyError:
            raise AttributeError(name) from None

    def __dir__(self) -> list:
        return sorted(set(super().__dir__()) | set(self._summary))

    def as_dict(self) -> dict:
        """The summary's keys and values, with ``status`` and ``message``."""
        return dict(self._summary, status=self.status, message=self.message)

    def __repr__(self) -> str:
        fields = ", ".join(f"{k}={v!r}" for k, v in self._summary.items())
        return f"BendResult(status={self.status}, {fields})"


Matrix = Any  # a 2-D numpy array or a pandas DataFrame


def _is_frame(x: Any) -> bool:
    return type(x).__name__ == "DataFrame" and hasattr(x, "columns") and hasattr(x, "index")


# The largest scipy sparse matrix densified: 20,000 x 20,000 doubles, 3.2 GB.
_SPARSE_LARGEST = 20000


def _is_sparse(x: Any) -> bool:
    return type(x).__module__.startswith("scipy.sparse") and hasattr(x, "toarray") and hasattr(x, "shape")


def _is_pandas_na(v: Any) -> bool:
    return type(v).__name__ == "NAType"


def _float64(values: numpy.ndarray, what: str) -> numpy.ndarray:
    """The values as numpy.asarray(values, dtype=float64) gives them, in
    native byte order, aligned and in whole doubles (copied only where they
    are not already); text, dates, complex numbers and records refused."""
    kind = values.dtype.kind
    if kind == "O":
        # Numbers held as Python objects, pandas' NA among them as a NaN.
        try:
            values = numpy.asarray(values, dtype=numpy.float64)
        except (TypeError, ValueError):
            try:
                values = numpy.array([[numpy.nan if _is_pandas_na(v) else v for v in row] for row in values]
                                     if values.ndim == 2 else values, dtype=numpy.float64)
            except (TypeError, ValueError):
                raise InputError(f"{what} is not numeric: its values are of type object") from None
    elif kind not in "fiub":
        raise InputError(f"{what} is not numeric: its values are of type {values.dtype}")
    values = numpy.asarray(values, dtype=numpy.float64)
    # A field of a packed record array, say: strides that are not whole
    # doubles, or doubles off their alignment, are read from a copy.
    if not values.flags.aligned or any(step % values.itemsize for step in values.strides):
        values = numpy.array(values, dtype=numpy.float64, order="C")
    return values


def _numeric(x: Any, what: str) -> Tuple[numpy.ndarray, list, list]:
    """The values as float64 (not copied when they are already), and the
    row and column names (empty when there are none)."""
    if _is_frame(x):
        for position, (label, dtype) in enumerate(zip(x.columns, x.dtypes)):
            if dtype.kind not in "fiub":
                raise InputError(f"{what}: column {position} ({str(label)!r}) is not numeric: {dtype}")
        rows = [str(label) for label in x.index]
        columns = [str(label) for label in x.columns]
        # pandas' nullable columns give their NA as a NaN (asked only of
        # them: with na_value pandas copies even a frame of doubles).
        nullable = any(not isinstance(dtype, numpy.dtype) for dtype in x.dtypes)
        values = x.to_numpy(dtype=numpy.float64, na_value=numpy.nan) if nullable else x.to_numpy(dtype=numpy.float64)
        return _float64(values, what), rows, columns
    if _is_sparse(x):
        rows, columns = x.shape
        if rows * columns > _SPARSE_LARGEST * _SPARSE_LARGEST:
            raise InputError(f"{what} is a scipy sparse matrix of {rows} x {columns}, larger than the "
                             f"{_SPARSE_LARGEST} x {_SPARSE_LARGEST} it is made dense up to")
        return _float64(numpy.asarray(x.toarray()), what), [], []
    return _float64(numpy.asarray(x), what), [], []


class _ProgressLine:
    """The program's progress line on ``sys.stderr``: one line, overwritten
    as the run goes on, cleared when it ends."""

    def __init__(self) -> None:
        self.on_screen = 0

    def __call__(self, step: str, seconds: float) -> None:
        text = _vcbend.progress_text(step, seconds)
        cover = max(0, self.on_screen - len(text))
        sys.stderr.write("\r" + text + " " * cover)
        sys.stderr.flush()
        self.on_screen = len(text) + cover

    def clear(self) -> None:
        if self.on_screen:
            sys.stderr.write("\r" + " " * self.on_screen + "\r")
            sys.stderr.flush()
            self.on_screen = 0


def _interactive() -> bool:
    """A session someone types into: the interpreter's prompt, and standard
    error on a terminal."""
    prompting = hasattr(sys, "ps1") or bool(sys.flags.interactive)
    try:
        return prompting and sys.stderr.isatty()
    except (AttributeError, ValueError):
        return False


def bend(
    x: Matrix,
    method: str = _vcbend.methods()[0],
    on: str = "correlation",
    min_eigenvalue: Optional[float] = None,
    reference: Union[str, Matrix, None] = None,
    weights: Optional[Matrix] = None,
    weights_are: Optional[str] = None,
    max_iterations: Optional[int] = None,
    tolerance: Optional[float] = None,
    accelerate: bool = False,
    threads: Optional[int] = None,
    progress: Union[bool, Callable[[str, float], Any], None] = None,
) -> Tuple[Matrix, BendResult]:
    """Bend a symmetric matrix so that its smallest eigenvalue reaches a value.

    Parameters are the program's options:

    x: a square symmetric 2-D array (anything ``numpy.asarray(x,
        dtype=float64)`` reads: any strides, byte order and numeric dtype;
        text, dates and complex numbers are refused), a scipy sparse matrix
        of up to 20,000 x 20,000 (made dense), or a pandas DataFrame whose
        index and columns name the traits alike (a default RangeIndex gives
        way to the columns; pandas' NA is a not-a-number, refused as one).
        Symmetric pair by pair: (i, j) and (j, i) may differ by 1e-9 of the
        larger of the two and of the root of the product of the variances of
        traits i and j; the lower triangle is used. Positions in messages
        count from 0, as numpy's ``[i, j]``.
    method: one of :func:`methods` (the default is its first).
    on: "correlation" (the variances kept) or "covariance".
    min_eigenvalue: the required smallest eigenvalue; None for the
        program's default (1e-4 on the correlation scale, 1e-4 times the
        smallest variance above 0 on the covariance scale).
    reference: for method "reference": "diagonal" (the default), "identity"
        or a matrix of the same order and names.
    weights: for method "weighted": counts (or precisions) per element, a
        matrix of the same order and names.
    weights_are: "count" (the default) or "precision".
    max_iterations: the iterative methods' limit (weighted and nearest).
    tolerance: nearest's tolerance.
    accelerate: for method "weighted": Anderson acceleration of its
        iterations (the program's ``--accelerate``).
    threads: the threads of the linear algebra library (OpenBLAS) for the
        decompositions; None for 1, as the program. More than the machine's
        cores, or more than a memory limit of the process leaves room for
        (128 MiB of OpenBLAS's buffers a thread), give fewer threads, or
        Eigen's kernels, with a :class:`ThreadsWarning`.
    progress: from about a second into the run, what it is doing: True
        shows the program's progress line on standard error, False nothing;
        a function is called as ``progress(step, seconds)`` when the step
        changes and about once a second (an exception it raises ends the
        run). None, the default, shows the line only in an interactive
        session with standard error on a terminal.

    Ctrl-C ends the run at the method's next step (within about a second
    for nearest and weighted; clip and reference end first) with
    ``KeyboardInterrupt``; the matrices handed in are left as they were.

    Returns the bent matrix, of the kind given (a DataFrame keeps its
    labels; a numpy array for any other input), and a :class:`BendResult`. Warns :class:`NotReachedWarning`
    when the required value was not reached; raises :class:`InputError` or
    :class:`NotComputableError` with the program's message.
    """
    values, rows, columns = _numeric(x, "the matrix")
    reference_kind = "diagonal"
    reference_values = None
    reference_rows: list = []
    reference_columns: list = []
    if isinstance(reference, str):
        reference_kind = reference
    elif reference is not None:
        reference_values, reference_rows, reference_columns = _numeric(reference, "the reference")
    weight_values = None
    weight_rows: list = []
    weight_columns: list = []
    if weights is not None:
        weight_values, weight_rows, weight_columns = _numeric(weights, "the weights")
    if not isinstance(accelerate, (bool, numpy.bool_)):
        raise InputError(f"accelerate must be True or False, not {accelerate!r}")
    for name, value in (("max_iterations", max_iterations), ("tolerance", tolerance),
                        ("min_eigenvalue", min_eigenvalue), ("threads", threads)):
        if value is not None and (isinstance(value, (bool, str)) or not numpy.isscalar(value)):
            raise InputError(f"{name} must be a number, not {value!r}")
    if progress is None:
        progress = _interactive()
    if not (isinstance(progress, (bool, numpy.bool_)) or callable(progress)):
        raise InputError(f"progress must be True, False, None or a function, not {progress!r}")
    line = _ProgressLine() if progress is True or progress is numpy.True_ else progress
    try:
        status, message, bent, summary, remarks = _vcbend.bend(
            values, rows, columns,
            reference_values, reference_rows, reference_columns,
            weight_values, weight_rows, weight_columns,
            method, on,
            None if min_eigenvalue is None else float(min_eigenvalue),
            reference_kind,
            "count" if weights_are is None else weights_are,
            weights_are is not None,
            None if max_iterations is None else float(max_iterations),
            None if tolerance is None else float(tolerance),
            bool(accelerate),
            None if threads is None else float(threads),
            line if callable(line) else None,
        )
    finally:
        if isinstance(line, _ProgressLine):
            line.clear()
    for remark in remarks:
        warnings.warn(remark, ThreadsWarning, stacklevel=2)
    if status == 1:
        raise InputError(message)
    if status == 2:
        raise NotComputableError(message)
    import json

    result = BendResult(json.loads(summary), status, message)
    if status == 3:
        warnings.warn(message, NotReachedWarning, stacklevel=2)
    if _is_frame(x):
        frame_type = type(x)
        labels = x.columns
        bent = frame_type(bent, index=labels, columns=labels, copy=False)
    return bent, result
