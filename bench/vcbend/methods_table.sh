#!/usr/bin/env bash
# The table of vcbend's iterative methods beside R's nearPD on the same
# seeded matrices (orders 30, 300 and 1000 unless given):
#   bench/vcbend/methods_table.sh build-bench/bin/vcbend_methods_timing [ORDERS...]
# R's rows are left out where R or its Matrix package is not installed.
set -eu
timing=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$timing" "$work" "$@" > "$work/ours.txt"
# R runs on the BLAS and LAPACK it finds (OpenBLAS where that is installed)
# and, where Debian's reference libraries are there too, once more on those,
# which R uses where no optimised BLAS is installed (R puts its own library
# path first, so they are named there). Each row says which.
: > "$work/r.txt"
if command -v Rscript > /dev/null && Rscript -e 'quit(status = !requireNamespace("Matrix", quietly = TRUE))' 2> /dev/null; then
  found=$(Rscript -e 'cat(basename(La_library()))')
  Rscript "$(dirname "$0")/nearpd_timing.R" "$work" "$@" | sed "s/^\([^ ]*\)/\1(${found})/" >> "$work/r.txt"
  reference=/usr/lib/x86_64-linux-gnu
  if [ -e "$reference/blas/libblas.so.3" ] && [ -e "$reference/lapack/liblapack.so.3" ]; then
    R_LD_LIBRARY_PATH="$reference/blas:$reference/lapack:/usr/lib/R/lib:$reference" \
      Rscript "$(dirname "$0")/nearpd_timing.R" "$work" "$@" | sed 's/^\([^ ]*\)/\1(reference-BLAS)/' >> "$work/r.txt"
  fi
fi
echo "| method | n | ms a run | runs | iterations | converged | distance |"
echo "| --- | ---: | ---: | ---: | ---: | :---: | ---: |"
sort -k2,2n -s "$work/ours.txt" "$work/r.txt" |
  awk '{ printf "| %s | %d | %.1f | %d | %d | %s | %.6g |\n", $1, $2, $3, $4, $5, ($6 == 1 ? "yes" : "no"), $7 }'
