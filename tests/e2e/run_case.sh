#!/usr/bin/env bash
# Runs one end-to-end case: the real program in an empty temporary folder,
# the case's answers on standard input, then compares standard output, the
# error stream, the exit status and the expected files byte for byte.
# With "exporting" the run also exports its result matrices, into files that
# already hold an old export: everything the case expects must stay the same,
# a run that ends with 0 or 3 must have replaced each export by an n x n CSV
# matrix, and any other end must have left the old exports as they were.
#   run_case.sh BIN_DIR CASE_DIR [exporting]
# For a program built for another machine, set in the environment:
#   E2E_RUNNER      the command that runs it (qemu-aarch64 -L /usr/aarch64-linux-gnu, wine),
#                   split at blanks and put before the program's path;
#   E2E_EXE_SUFFIX  the ending of executable names (.exe);
#   E2E_NAN_SIGN    "free" on machines whose arithmetic makes not-a-numbers
#                   without a sign: a -NaN expected may then show as NaN, and
#                   that is the one difference allowed.
#   E2E_NUMBERS_RELATIVE  vcbend's tolerance, 1e-12 unless set: its outputs
#                   may differ in their numbers by that much of the largest
#                   magnitude, on every machine (OpenBLAS picks its kernels by
#                   the CPU it runs on, Eigen its blocking by the CPU's caches
#                   and its vector code by the target); every other byte must
#                   be the same. covtune's and partune's outputs are compared
#                   byte for byte, always.
set -u
bin_dir=$(cd "$1" && pwd)
case_dir=$(cd "$2" && pwd)
exporting=${3:-}
work=$(mktemp -d)
capture=$(mktemp -d)
trap 'rm -rf "$work" "$capture" "${work}.answers"' EXIT
out=$capture/stdout
err=$capture/stderr

. "$(dirname "$0")/prepare_case.sh"

exports=()
if [ "$exporting" = exporting ]; then
  exports=(exported.csv)
  args+=(--export exported.csv)
  if [ "$program" = partune ]; then
    exports+=(exported-phenotypic.csv)
    args+=(--export-phenotypic exported-phenotypic.csv)
  fi
  for e in "${exports[@]}"; do
    printf 'old export\n' > "$work/$e"
  done
fi

read -r -a runner <<< "${E2E_RUNNER:-}"
(cd "$work" && "${runner[@]}" "$bin_dir/$program${E2E_EXE_SUFFIX:-}" "${args[@]}" < "$answers" > "$out" 2> "$err")
status=$?

failed=0
fail() { echo "FAIL: $*"; failed=1; }

want_status=$(tr -d ' \n' < "$case_dir/expected/status")
[ "$status" = "$want_status" ] || fail "exit status $status, expected $want_status"

# A NaN field is left-aligned, so "-NaN" and "NaN " have the same width.
nan_sign_free() { sed 's/-NaN/NaN /g' "$1"; }
same() {
  if [ "${E2E_NAN_SIGN:-}" = free ]; then
    cmp -s <(nan_sign_free "$1") <(nan_sign_free "$2")
  else
    cmp -s "$1" "$2"
  fi
}
compare() {  # expected actual label
  if [ "$program" = vcbend ]; then
    verdict=$(python3 "$(dirname "$0")/compare_numbers.py" "$1" "$2" "${E2E_NUMBERS_RELATIVE:-1e-12}") ||
      fail "$3 $verdict"
    case $verdict in *"differs in bits"*) echo "note: $3 $verdict" ;; esac
    return
  fi
  if ! same "$1" "$2"; then
    fail "$3 differs"
    diff <(od -c "$1") <(od -c "$2") | head -n 20
  fi
}
[ -f "$case_dir/expected/stdout" ] && compare "$case_dir/expected/stdout" "$out" "standard output"
[ -f "$case_dir/expected/stderr" ] && compare "$case_dir/expected/stderr" "$err" "error stream"

if [ -d "$case_dir/expected/files" ]; then
  for f in "$case_dir"/expected/files/*; do
    name=$(basename "$f")
    if [ ! -f "$work/$name" ]; then
      fail "file $name was not written"
    else
      compare "$f" "$work/$name" "file $name"
    fi
  done
fi
if [ -f "$case_dir/expected/absent" ]; then
  while IFS= read -r name; do
    [ -n "$name" ] && [ -e "$work/$name" ] && fail "file $name exists but should not"
  done < "$case_dir/expected/absent"
fi

# An export is n lines of n numbers; a run that did not end regularly leaves
# the old one, and no temporary file is left either way.
for e in "${exports[@]}"; do
  if [ "$status" = 0 ] || [ "$status" = 3 ]; then
    awk -F, '{ if (NF != n_lines_expected) bad = 1; for (i = 1; i <= NF; ++i) if ($i !~ /^(-?[0-9.]+(e[-+][0-9]+)?|-?inf|nan)$/) bad = 1 }
             END { exit bad || NR == 0 }' n_lines_expected="$(wc -l < "$work/$e")" "$work/$e" ||
      fail "export $e is not an n x n matrix: $(head -c 200 "$work/$e")"
  elif [ "$(cat "$work/$e")" != "old export" ]; then
    fail "export $e was changed by a run that ended with status $status"
  fi
done
leftovers=$(cd "$work" && ls -A | grep '^\.' || true)
[ -z "$leftovers" ] || fail "files left behind: $leftovers"
exit $failed
