#!/usr/bin/env bash
# CI: vcbend's and the bindings' tests once more under each of two sets of
# OpenBLAS's kernels other than this CPU's (OPENBLAS_CORETYPE), so that an
# expectation that holds only for the kernels of the machine it was recorded
# on fails here, not on a user's machine. Runs after `make test`, in build/.
set -euo pipefail
cd "$(dirname "$0")/.."

arch=$(gcc -print-multiarch 2>/dev/null || true)
openblas=/usr/lib/$arch/openblas-openmp/libopenblas.so.0
if [ "$(uname -m)" != x86_64 ] || [ ! -f "$openblas" ]; then
  echo "other-kernels: not run: needs x86-64 and OpenBLAS's OpenMP build ($openblas)"
  exit 0
fi
# The kernels OpenBLAS picks for this CPU. Zen's give Haswell's bits.
native=$(python3 -c '
import ctypes, sys
library = ctypes.CDLL(sys.argv[1])
library.openblas_get_corename.restype = ctypes.c_char_p
print(library.openblas_get_corename().decode())' "$openblas")
[ "$native" = Zen ] && native=Haswell
others=()
for core in Prescott Sandybridge Haswell; do
  [ "${core,,}" = "${native,,}" ] || others+=("$core")
done
jobs=$(nproc)
example=$(mktemp -d)
trap 'rm -rf "$example"' EXIT
build/bin/vcbend examples/dairy.csv -o "$example/native.csv" 2> /dev/null || true
for core in "${others[@]:0:2}"; do
  OPENBLAS_CORETYPE=$core build/bin/vcbend examples/dairy.csv -o "$example/$core.csv" 2> /dev/null || true
  if cmp -s "$example/native.csv" "$example/$core.csv"; then
    echo "other-kernels: note: $core's kernels give the dairy example the same bits as this CPU's ($native)"
  else
    echo "other-kernels: $core's kernels give the dairy example other last bits than this CPU's ($native)"
  fi
  OPENBLAS_CORETYPE=$core ctest --test-dir build -R 'vcbend|bindings' -j "$jobs" --output-on-failure
done
