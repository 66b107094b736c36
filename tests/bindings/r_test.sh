#!/usr/bin/env bash
# The R package's tests against PROGRAM.
#   r_test.sh PROGRAM BUILD install   installs the package from the checkout
#                                     into BUILD/r-library (R CMD INSTALL of
#                                     its folder, as the README says)
#   r_test.sh PROGRAM BUILD BLAS      runs its testthat tests with R's BLAS
#                                     and LAPACK: default (the system's
#                                     choice), reference or openblas-pthreads
# The package must give the program's bits whatever BLAS R itself computes
# with: another BLAS is put in front of R's by LD_PRELOAD for that run alone
# (LD_LIBRARY_PATH does not reach R, whose launcher sets its own), and the
# tests check that R then reports it as its BLAS.
set -euo pipefail
program=$1
build=$2
mode=$3
checkout=$(cd "$(dirname "$0")/../.." && pwd)
if ! command -v Rscript >/dev/null ||
   ! Rscript -e 'for (p in c("Rcpp", "RcppEigen", "testthat")) if (!requireNamespace(p, quietly = TRUE)) quit(status = 1)' 2>/dev/null; then
  echo "skipped: the R package's tests need R with Rcpp, RcppEigen and testthat"
  exit 77
fi
library=$build/r-library
if [ "$mode" = install ]; then
  rm -rf "$library"
  mkdir -p "$library"
  MAKEFLAGS=${MAKEFLAGS:--j4} R CMD INSTALL --preclean --no-test-load -l "$library" "$checkout/bindings/R/vcbend" > "$build/r-install.log" 2>&1 ||
    { cat "$build/r-install.log"; exit 1; }
  exit 0
fi
[ -f "$library/vcbend/DESCRIPTION" ] || { echo "the package is not installed in $library"; exit 1; }

preload=""
expect_blas=""
if [ "$mode" != default ]; then
  arch=$(gcc -print-multiarch 2>/dev/null || true)
  case $mode in
    reference) blas=/usr/lib/$arch/blas/libblas.so.3 lapack=/usr/lib/$arch/lapack/liblapack.so.3 ;;
    openblas-pthreads) blas=/usr/lib/$arch/openblas-pthread/libblas.so.3 lapack=/usr/lib/$arch/openblas-pthread/liblapack.so.3 ;;
    *) echo "unknown BLAS '$mode'"; exit 2 ;;
  esac
  if [ -z "$arch" ] || [ ! -f "$blas" ] || [ ! -f "$lapack" ]; then
    echo "skipped: no $mode BLAS and LAPACK at $blas and $lapack"
    exit 77
  fi
  preload="$blas $lapack"
  expect_blas=$(dirname "$blas")
fi
cd "$checkout/bindings/R/vcbend/tests"
# One BLAS thread: R's own eigen() in the tests, beside the other tests.
R_LIBS=$library VCBEND_PROGRAM=$program VCBEND_TEST_R_BLAS=$expect_blas OPENBLAS_NUM_THREADS=1 LD_PRELOAD=$preload \
  Rscript -e 'library(testthat); library(vcbend); test_dir("testthat", reporter = "summary", stop_on_failure = TRUE)'
