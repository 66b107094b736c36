#!/usr/bin/env python3
"""vcbend's speed goals, measured side by side on one core and printed (no
pass or fail): nearest against one numpy eigh call and R's nearPD, clip's
whole run against numpy's eigh-and-rebuild call, reference against one eigh
call, weighted --accelerate against the plain iteration, the peak memory
as copies of 8 n^2 bytes, and --threads.

  vcbend_goals.py VCBEND [--large] [--repeats R] [--core C]

Every command runs pinned to one core (C, default 0) and numpy with one
OpenBLAS thread; the figures are medians of R runs (default 3), vcbend's
measured as whole runs (start, reading, bending, writing). --large adds
n = 5000 (minutes, and a 0.5 GB file) and --threads 8 there.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

os.environ["OPENBLAS_NUM_THREADS"] = "1"
import numpy as np  # noqa: E402  (after the thread count is set)

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "common"))
from estimated_vc import estimated_vc  # noqa: E402  (the README's generator, raw units)

parser = argparse.ArgumentParser()
parser.add_argument("vcbend")
parser.add_argument("--large", action="store_true")
parser.add_argument("--repeats", type=int, default=3)
parser.add_argument("--core", type=int, default=0)
args = parser.parse_args()
vcbend = os.path.abspath(args.vcbend)
os.sched_setaffinity(0, {args.core})
work = tempfile.mkdtemp()
rscript = shutil.which("Rscript")


def run_vcbend(path, extra):
    """Seconds, peak resident kilobytes and the summary's first line."""
    t = time.perf_counter()
    p = subprocess.run(["/usr/bin/time", "-f", "peak %M", vcbend, path, "-o", os.path.join(work, "out.csv"), *extra],
                       capture_output=True, text=True)
    elapsed = time.perf_counter() - t
    if p.returncode not in (0, 3):
        sys.exit(f"vcbend {extra} failed: {p.stderr}")
    peak = int(re.search(r"peak (\d+)", p.stderr).group(1))
    return elapsed, peak, p.stderr.splitlines()[0]


def vcbend_median(path, extra):
    runs = [run_vcbend(path, extra) for _ in range(args.repeats)]
    return statistics.median(r[0] for r in runs), max(r[1] for r in runs), runs[0][2]


def numpy_eigh(a):
    times = []
    for _ in range(args.repeats):
        t = time.perf_counter()
        np.linalg.eigh(a)
        times.append(time.perf_counter() - t)
    return statistics.median(times)


def numpy_clip(a):
    times = []
    for _ in range(args.repeats):
        t = time.perf_counter()
        lam, q = np.linalg.eigh(a)
        _ = (q * np.maximum(lam, 1e-4)) @ q.T
        times.append(time.perf_counter() - t)
    return statistics.median(times)


# R's nearPD on the BLAS and LAPACK R finds (OpenBLAS where it is installed,
# as here) and on Debian's reference ones, which R uses where no optimised
# BLAS is installed: R puts its own library path first, so the reference
# libraries are named there.
REFERENCE_BLAS = ["/usr/lib/x86_64-linux-gnu/blas", "/usr/lib/x86_64-linux-gnu/lapack"]


def nearpd(path, reference_blas=False):
    if not rscript:
        return None
    env = dict(os.environ)
    if reference_blas:
        if not all(os.path.isdir(d) for d in REFERENCE_BLAS):
            return None
        env["R_LD_LIBRARY_PATH"] = ":".join(REFERENCE_BLAS + ["/usr/lib/R/lib", "/usr/lib/x86_64-linux-gnu"])
    code = f"""
suppressMessages(library(Matrix))
a <- as.matrix(read.csv("{path}", header = FALSE))
a <- cov2cor(a)
t <- numeric(0)
for (i in 1:{args.repeats}) t[i] <- system.time(r <- Matrix::nearPD(a, corr = TRUE))[["elapsed"]]
cat(median(t), r$converged, r$iterations, "\\n")
"""
    p = subprocess.run(["taskset", "-c", str(args.core), rscript, "-e", code], capture_output=True, text=True,
                       env=env)
    if p.returncode != 0:
        return None
    t, converged, iterations = p.stdout.split()
    return float(t), converged == "TRUE", int(iterations)


def correlations(a):
    s = 1 / np.sqrt(np.diag(a))
    return a * np.outer(s, s)


rng = np.random.default_rng(2026)
sizes = [300, 1000, 2000] + ([5000] if args.large else [])
matrices = {}
for n in sizes:
    a = estimated_vc(rng, n, 0.3, first_below=False)
    path = os.path.join(work, f"m{n}.csv")
    np.savetxt(path, a, delimiter=",", fmt="%.17g")
    matrices[n] = (a, path)

print(f"one core ({args.core}), numpy {np.__version__} with one OpenBLAS thread, medians of {args.repeats}")
print()
print("| n | vcbend nearest (s) | numpy eigh (s) | ratio | R nearPD(corr), OpenBLAS (s) | nearPD / vcbend "
      "| R nearPD(corr), reference BLAS (s) | nearPD / vcbend |")
print("| ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: |")
for n in sizes:
    a, path = matrices[n]
    t, _, line = vcbend_median(path, ["--method", "nearest"])
    e = numpy_eigh(correlations(a))
    cells = []
    for reference_blas in (False, True):
        r = nearpd(path, reference_blas) if n <= (1000 if not reference_blas else 300) else None
        cells.append("-" if r is None else f"{r[0]:.2f}{'' if r[1] else ' (not converged)'}")
        cells.append("-" if r is None else f"{r[0] / t:.1f}")
    print(f"| {n} | {t:.2f} | {e:.3f} | {t / e:.1f} | {' | '.join(cells)} |")
print()
print("| n | vcbend clip (s) | numpy eigh + rebuild (s) | ratio | vcbend reference (s) | numpy eigh (s) | ratio |")
print("| ---: | ---: | ---: | ---: | ---: | ---: | ---: |")
for n in sizes:
    a, path = matrices[n]
    c = correlations(a)
    t_clip = vcbend_median(path, ["--method", "clip"])[0]
    t_ref = vcbend_median(path, ["--method", "reference"])[0]
    e = numpy_eigh(c)
    ec = numpy_clip(c)
    print(f"| {n} | {t_clip:.2f} | {ec:.3f} | {t_clip / ec:.1f} | {t_ref:.2f} | {e:.3f} | {t_ref / e:.1f} |")
print()
print("| n | weighted (s, steps) | weighted --accelerate (s, steps) |")
print("| ---: | ---: | ---: |")
for n in (300, 1000):
    a, path = matrices[n]
    # Weights as a breeder has them: half the elements from many records.
    records = np.where(rng.random((n, n)) < 0.5, 10.0, 10000.0)
    records = np.tril(records) + np.tril(records, -1).T
    wpath = os.path.join(work, f"w{n}.csv")
    np.savetxt(wpath, records, delimiter=",", fmt="%g")
    cells = []
    for extra in ([], ["--accelerate"]):
        t, _, line = vcbend_median(path, ["--method", "weighted", "--weights", wpath, "--max-iterations", "2000",
                                          *extra])
        steps = re.search(r"(\d+) iterations?", line)
        cells.append(f"{t:.2f}, {steps.group(1) if steps else '?'}")
    print(f"| {n} | {cells[0]} | {cells[1]} |")
print()
print("| n | method | peak resident (MB) | copies of 8 n^2 bytes |")
print("| ---: | --- | ---: | ---: |")
for n in [m for m in sizes if m >= 2000]:
    _, path = matrices[n]
    for method in ("nearest", "clip", "reference"):
        _, peak, _ = run_vcbend(path, ["--method", method])
        print(f"| {n} | {method} | {peak / 1024:.0f} | {peak * 1024 / (8 * n * n):.1f} |")
if args.large:
    _, path = matrices[5000]
    os.sched_setaffinity(0, set(range(os.cpu_count())))
    t1 = run_vcbend(path, ["--method", "nearest"])[0]
    t8 = run_vcbend(path, ["--method", "nearest", "--threads", "8"])[0]
    print()
    print(f"n = 5000, nearest: one thread {t1:.1f} s, --threads 8 {t8:.1f} s (the cores as the machine had them)")
shutil.rmtree(work, True)
