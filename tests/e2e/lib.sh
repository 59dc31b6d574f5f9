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
# Starts a virtual display and the game in a real window on it (arguments go
# to the game); sets $win to the window and $game to the process, and stops
# both when the check ends.
start_window() {
  local display=:$(( 90 + RANDOM % 400 ))
  Xvfb "$display" -screen 0 720x1280x24 -nolisten tcp >"$WORK/xvfb.txt" 2>&1 &
  xvfb=$!
  trap 'kill $game $xvfb 2>/dev/null || true' EXIT
  export DISPLAY=$display
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done 2>/dev/null || true
  SDL_AUDIODRIVER=dummy "$GAME" --seed 7 "$@" >"$WORK/out.txt" 2>&1 &
  game=$!
  win=$(timeout 20 xdotool search --sync --name "Colour Meadow" | head -1) || fail "no window appeared"
}
# The three digits the grown-ups' gate asks for, one a line, read from the
# prompt in a scene dump: read_number DUMP
read_number() {
  python3 - "$1" <<'PY'
import json, sys
words = ["zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"]
prompt = [o for o in json.load(open(sys.argv[1])) if o["name"] == "GatePrompt"]
if not prompt or not prompt[0].get("active"):
    sys.exit("the gate's prompt is not on screen")
text = prompt[0].get("text", "")
digits = [w.strip() for w in text.split(",")]
if len(digits) != 3 or any(d not in words for d in digits):
    sys.exit(f"the prompt '{text}' is not three digits in words")
print("\n".join(str(words.index(d)) for d in digits))
PY
}
