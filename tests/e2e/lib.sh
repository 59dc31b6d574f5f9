# Shared by the end-to-end checks. Each check is a script that gets the
# program's path as $1 and a scratch folder as $2, and exits non-zero with a
# message when something is wrong.
set -euo pipefail
GAME=$1
WORK=$2
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
check() { python3 "$HERE/check.py" "$@"; }
fail() { echo "FAIL: $*" >&2; exit 1; }
# Runs the game headless; the output goes to $WORK/out.txt.
headless() { "$GAME" --headless --seed 7 "$@" >"$WORK/out.txt" 2>&1; }
