#!/usr/bin/env bash
# Runs one end-to-end case: the real program in an empty temporary folder,
# the case's answers on standard input, then compares standard output, the
# error stream, the exit status and the expected files byte for byte.
#   run_case.sh BIN_DIR CASE_DIR
# For a program built for another machine, set in the environment:
#   E2E_RUNNER      the command that runs it (qemu-aarch64 -L /usr/aarch64-linux-gnu, wine),
#                   split at blanks and put before the program's path;
#   E2E_EXE_SUFFIX  the ending of executable names (.exe);
#   E2E_NAN_SIGN    "free" on machines whose arithmetic makes not-a-numbers
#                   without a sign: a -NaN expected may then show as NaN, and
#                   that is the one difference allowed.
set -u
bin_dir=$(cd "$1" && pwd)
case_dir=$(cd "$2" && pwd)
work=$(mktemp -d)
capture=$(mktemp -d)
trap 'rm -rf "$work" "$capture" "${work}.answers"' EXIT
out=$capture/stdout
err=$capture/stderr

. "$(dirname "$0")/prepare_case.sh"

read -r -a runner <<< "${E2E_RUNNER:-}"
(cd "$work" && "${runner[@]}" "$bin_dir/$program${E2E_EXE_SUFFIX:-}" < "$answers" > "$out" 2> "$err")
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
exit $failed
