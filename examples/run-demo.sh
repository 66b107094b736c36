#!/usr/bin/env bash
# Runs every bundled example: each examples/<program>-<case>.answers is the
# standard input of one run of <program>, in a scratch copy of this folder.
# Shows each report written and compares it with examples/expected/.
#   run-demo.sh BIN_DIR
set -u
bin_dir=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
status=0
for answers in "$here"/*.answers; do
  [ -f "$answers" ] || continue
  name=$(basename "$answers" .answers)
  program=${name%%-*}
  work=$(mktemp -d)
  cp "$here"/* "$work"/ 2>/dev/null
  echo "=== $program, example $name"
  (cd "$work" && "$bin_dir/$program" < "$answers" > "$work/.console" 2>&1)
  echo "    exit status $?"
  for expected in "$here"/expected/*; do
    report=$(basename "$expected")
    [ -f "$work/$report" ] || continue
    cmp -s "$work/$report" "$here/$report" 2>/dev/null && continue  # not written by this run
    echo "--- report $report"
    tr -d '\r' < "$work/$report"
    if cmp -s "$work/$report" "$expected"; then
      echo "--- $report matches examples/expected/$report"
    else
      echo "--- $report DIFFERS from examples/expected/$report"
      status=1
    fi
  done
  rm -rf "$work"
done
exit $status
