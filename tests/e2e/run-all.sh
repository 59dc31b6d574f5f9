#!/usr/bin/env bash
# Runs every end-to-end check against the program given as $1.
set -uo pipefail
game=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
failed=0
for t in "$here"/t-*.sh; do
  name=$(basename "$t" .sh)
  work=$(mktemp -d)
  start=$(date +%s)
  if bash "$t" "$game" "$work" >"$work/log.txt" 2>&1; then
    echo "ok   $name ($(( $(date +%s) - start )) s)"
    rm -rf "$work"
  else
    echo "FAIL $name; its output and files are in $work:"
    sed 's/^/    /' "$work/log.txt" | tail -40
    [ -f "$work/out.txt" ] && sed 's/^/    game: /' "$work/out.txt" | tail -20
    failed=1
  fi
done
exit $failed
