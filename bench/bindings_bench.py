#!/usr/bin/env python3
"""bend() from Python and from R beside the vcbend program on the same
matrices, and beside statsmodels' corr_nearest and Matrix::nearPD in the
same process, printed as a table with each binding's time as a multiple of
the program's.

  bindings_bench.py VCBEND [REPEATS]

The module must be importable (PYTHONPATH) and the R package installed
(R_LIBS). R runs twice: on the BLAS the system gives it, and on the
reference BLAS and LAPACK put in front of it (LD_PRELOAD), as R runs where
the system's BLAS is the reference one; vcbend's kernels must be its own
either way. Everything runs on one core (the first this process may use),
each BLAS with one thread. Matrices: seeded correlation matrices of order
300 and 1000 from 30 factors, three pairs pushed to +-0.9999 so that some
eigenvalues are below 0. The program is timed as a whole run (start,
reading, bending, writing the CSV); bend(), corr_nearest and nearPD as the
call alone. Each figure is the median of REPEATS (default 3); corr_nearest
is run once, at n = 300 alone, asked for vcbend's default required value
(1e-4) with n_fact=1; nearPD runs with its defaults, on R's system BLAS. A
peer that is not installed shows "-".
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import warnings

os.environ["OPENBLAS_NUM_THREADS"] = "1"
os.environ["OMP_NUM_THREADS"] = "1"
os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})
import numpy as np  # noqa: E402  (after the thread count is set)
import sysconfig  # noqa: E402

import vcbend

program = os.path.abspath(sys.argv[1])
repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 3
work = tempfile.mkdtemp()
rscript = shutil.which("Rscript")
METHODS = ["reference", "clip", "nearest"]
ARCH = sysconfig.get_config_var("MULTIARCH") or ""
REFERENCE_BLAS = [os.path.join("/usr/lib", ARCH, "blas", "libblas.so.3"),
                  os.path.join("/usr/lib", ARCH, "lapack", "liblapack.so.3")]


def matrix(n):
    rng = np.random.default_rng(n)
    f = rng.standard_normal((n, 30))
    c = f @ f.T / 30 + 0.1 * np.eye(n)
    s = np.sqrt(np.diag(c))
    c = c / np.outer(s, s)
    for i in range(3):
        c[i, i + 3] = c[i + 3, i] = 0.9999 if i % 2 == 0 else -0.9999
    return c


def once(f):
    start = time.perf_counter()
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        f()
    return time.perf_counter() - start


def median(f):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        f()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


R_CODE = r"""
suppressMessages({library(vcbend); have <- requireNamespace("Matrix", quietly = TRUE)})
a <- commandArgs(TRUE)
x <- as.matrix(read.csv(a[1], header = FALSE))
r <- as.integer(a[2])
med <- function(f) median(replicate(r, system.time(f())[["elapsed"]]))
for (m in strsplit(a[3], ",")[[1]]) cat(m, med(function() bend(x, method = m)), "\n")
if (a[4] == "with-nearPD") cat("nearPD", if (have) med(function() Matrix::nearPD(x, corr = TRUE)) else NA, "\n")
"""


def r_times(csv, methods, preload=None):
    """Medians of R's bend() for each method, and nearPD's, with `preload`
    (a list of libraries) in front of R's BLAS where given."""
    if rscript is None or (preload and not all(os.path.exists(p) for p in preload)):
        return {}
    script = os.path.join(work, "bench.R")
    with open(script, "w") as f:
        f.write(R_CODE)
    env = dict(os.environ, LD_PRELOAD=" ".join(preload)) if preload else None
    out = subprocess.run([rscript, script, csv, str(repeats), ",".join(methods),
                          "without-nearPD" if preload else "with-nearPD"], capture_output=True, text=True,
                         env=env)
    if out.returncode != 0:
        sys.stderr.write(out.stderr)
        return {}
    return {k: float(v) for k, v in (line.split() for line in out.stdout.splitlines()) if v != "NA"}


def show(t):
    return "-" if t is None else f"{t:.3f}"


def times(t, whole):
    return "-" if t is None else f"{t / whole:.2f}"


try:
    from statsmodels.stats.correlation_tools import corr_nearest
except ImportError:
    corr_nearest = None

print("| n | method | program (s) | Python bend() (s) | x program | R bend(), system BLAS (s) | x program | "
      "R bend(), reference BLAS (s) | x program | corr_nearest (s) | nearPD (s) |")
print("|---|---|---|---|---|---|---|---|---|---|---|")
for n in (300, 1000):
    c = matrix(n)
    csv = os.path.join(work, f"m{n}.csv")
    np.savetxt(csv, c, delimiter=",", fmt="%.17g")
    c = np.loadtxt(csv, delimiter=",")
    r = r_times(csv, METHODS)
    r_reference = r_times(csv, METHODS, REFERENCE_BLAS)
    peers = {
        # At vcbend's required value, and n iterations (n_fact=1), which it
        # runs out without meeting its own rule; its default, 100 n, takes
        # a hundred times as long. Once, at n = 300 alone.
        "corr_nearest": once(lambda: corr_nearest(c, threshold=1e-4, n_fact=1)) if corr_nearest and n <= 300 else None,
        "nearPD": r.get("nearPD"),
    }
    for method in METHODS:
        run = [program, csv, "-o", os.path.join(work, "out.csv"), "--method", method]
        whole = median(lambda: subprocess.run(run, stderr=subprocess.DEVNULL, check=False))
        python = median(lambda: vcbend.bend(c, method=method))
        near = method == "nearest" or method == METHODS[0]
        print(f"| {n} | {method} | {show(whole)} | {show(python)} | {times(python, whole)} | "
              f"{show(r.get(method))} | {times(r.get(method), whole)} | "
              f"{show(r_reference.get(method))} | {times(r_reference.get(method), whole)} | "
              f"{show(peers['corr_nearest']) if near else ''} | {show(peers['nearPD']) if near else ''} |")
shutil.rmtree(work)
