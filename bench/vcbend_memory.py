#!/usr/bin/env python3
"""vcbend's peak resident memory for whole runs (read a CSV, bend, write a
CSV), printed as megabytes and as copies of the matrix (8 n^2 bytes); no
pass or fail.

  vcbend_memory.py VCBEND [--sizes 1000,2000] [--matrix FILE ...]
                   [--methods nearest,clip,reference] [--scales correlation,covariance]
                   [--core C]

Each matrix is either generated with the README's generator (seeded, raw
units, 17 significant digits as np.savetxt writes them) for each of
--sizes, or read from the --matrix files given. The peak is /usr/bin/time's
maximum resident set size; a run is pinned to core C (default 0).
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "common"))
from estimated_vc import estimated_vc  # noqa: E402  (the README's generator, raw units)

parser = argparse.ArgumentParser()
parser.add_argument("vcbend")
parser.add_argument("--sizes", default="1000,2000")
parser.add_argument("--matrix", action="append", default=[])
parser.add_argument("--methods", default="nearest,clip,reference")
parser.add_argument("--scales", default="correlation,covariance")
parser.add_argument("--core", type=int, default=0)
args = parser.parse_args()
vcbend = os.path.abspath(args.vcbend)
work = tempfile.mkdtemp()


def order(path):
    with open(path) as f:
        return f.readline().count(",") + 1


matrices = []
if args.matrix:
    matrices = [(order(p), p) for p in args.matrix]
else:
    rng = np.random.default_rng(2026)
    for n in (int(s) for s in args.sizes.split(",")):
        path = os.path.join(work, f"m{n}.csv")
        np.savetxt(path, estimated_vc(rng, n, 0.3, first_below=False), delimiter=",", fmt="%.17g")
        matrices.append((n, path))

print(f"vcbend {vcbend}, pinned to core {args.core}; peak resident set by /usr/bin/time -f %M")
print()
print("| n | method | scale | status | peak resident (MB) | copies of 8 n^2 bytes |")
print("| ---: | --- | --- | ---: | ---: | ---: |")
for n, path in matrices:
    for method in args.methods.split(","):
        for scale in args.scales.split(","):
            out = os.path.join(work, "out.csv")
            p = subprocess.run(["taskset", "-c", str(args.core), "/usr/bin/time", "-f", "peak %M", vcbend, path,
                                "-o", out, "--method", method, "--on", scale, "--quiet"],
                               capture_output=True, text=True)
            found = re.search(r"peak (\d+)", p.stderr)
            if found is None:
                sys.exit(f"vcbend --method {method} --on {scale} gave no peak: {p.stderr}")
            peak = int(found.group(1))
            print(f"| {n} | {method} | {scale} | {p.returncode} | {peak / 1024:.0f} | {peak * 1024 / (8 * n * n):.2f} |",
                  flush=True)
shutil.rmtree(work, True)
