# A quiet processor: a frame in which nothing changed is not drawn again,
# and the window never shows more frames than the display.
#  1. A scripted headless walk over every screen (panels, the gallery's
#     pages, the colouring tools with glitter and animated glitter, zoom and
#     undo, the advertisement cards, glow and fireworks) takes the same
#     screenshots, pixel for pixel, as the same walk with every frame drawn
#     whole (COLOUR_MEADOW_COMPOSE_EVERY_FRAME=1), while drawing fewer frames.
#  2. In a real window under Xvfb, the processor time over 10 s is at most
#     25 % of one core on home (its clouds drift), at most 10 % on the
#     gallery and on the colouring screen at rest, and the window shows at
#     most 61 frames a second. The machine may be shared with other work, so
#     a screen over its share is measured twice more and the median counts.
source "$(dirname "$0")/lib.sh"

# ---- 1. The same pictures with and without skipping ----
n=0
shot() { n=$((n + 1)); printf 'screenshot %s/%%DIR%%/s%03d.png\n' "$WORK" "$n"; }
{
  echo "wait 0.2"; shot; echo "wait 0.7"; shot; echo "frames 1"; shot
  echo "tap-object GameManager.ShowRateUsPanel"; echo "wait 0.3"; shot; echo "wait 1"; shot
  echo "tap-object RateUsClose"; echo "wait 0.2"; shot; echo "wait 1"; shot
  echo "tap-object GameManager.ShowOption"; echo "wait 1"; shot
  echo "tap-object AdSettingsButton"; echo "wait 1"; shot
  echo "tap-object GateClose"; echo "wait 1"; shot
  echo "tap 458 322"; echo "wait 1"; shot
  echo "tap-object GameManager._DrawButton"; echo "wait 0.25"; shot; echo "wait 0.5"; shot; echo "wait 3"; shot
  echo "drag 400 500 100 500 10"; shot; echo "wait 0.2"; shot; echo "wait 1"; shot
  echo "drag 100 500 400 500 10"; echo "wait 1.5"; shot
  echo "tap-object Image 0"; echo "wait 0.3"; shot; echo "wait 1.2"; shot
  echo "tap-object InterstitialCloseButton"; echo "wait 0.4"; shot; echo "wait 3"; shot
  echo "tap 200 600"; shot; echo "wait 0.5"; shot
  echo "tap-object Painter.GlitterButton"; echo "wait 0.3"; shot
  echo "tap 130 300"; echo "wait 0.3"; shot
  echo "tap-object Painter.GlitterAnimButton"; echo "wait 0.3"; shot
  echo "drag 150 400 300 600 10"; shot; echo "frames 1"; shot; echo "wait 0.5"; shot
  echo "tap-object Painter.BrushButton"; echo "wait 0.2"; shot
  echo "drag 150 400 350 700 15"; shot; echo "wait 0.5"; shot; echo "frames 1"; shot
  echo "tap-object Painter.PatternButton"; echo "tap-object Painter.PenButton"
  echo "drag 150 700 350 400 15"; echo "wait 0.3"; shot
  echo "drag 470 700 470 300 10"; shot; echo "wait 0.3"; shot; echo "wait 1"; shot
  echo "wheel 250 500 3"; echo "wait 0.3"; shot
  echo "right-drag 250 500 200 450 5"; echo "wait 0.3"; shot
  echo "tap-object Painter.Undo"; echo "wait 0.3"; shot
  echo "tap-object Painter.Back"; echo "wait 0.3"; shot; echo "wait 1.2"; shot
  echo "tap-object InterstitialCloseButton"; echo "wait 0.5"; shot; echo "wait 3"; shot
  echo "tap-object Image 3"; echo "wait 1.5"; shot
  echo "tap-object WatchVideoButton"; echo "wait 1"; shot; echo "wait 5"; shot
  echo "tap-object RewardedCloseButton"; echo "wait 1"; shot
  echo "tap-object GameManager.BackToMain"; echo "wait 0.5"; shot; echo "wait 3"; shot
  echo "tap-object GameManager._GlowButton"; echo "wait 0.5"; shot; echo "wait 3"; shot
  echo "drag 60 300 300 500 20"; shot; echo "wait 0.5"; shot; echo "wait 1"; shot
  echo "tap-object GlowManager.Back"; echo "wait 1"; shot
  echo "tap-object InterstitialCloseButton"; echo "wait 0.5"; shot; echo "wait 4"; shot
  echo "tap-object GameManager._FireWorksButton"; echo "wait 0.5"; shot; echo "wait 3"; shot
  echo "drag 150 800 300 300 12"; shot; echo "wait 0.1"; shot; echo "wait 0.4"; shot; echo "wait 0.5"; shot; echo "wait 2"; shot
  echo "tap-object GameManager.BackFromFireWorks"; echo "wait 0.5"; shot; echo "wait 4"; shot
  echo "pause"; echo "wait 1"; shot; echo "resume"; echo "wait 0.5"; shot
} >"$WORK/walk.template"
for run in changes whole; do
  mkdir -p "$WORK/$run"
  sed "s|%DIR%|$run|" "$WORK/walk.template" >"$WORK/$run/walk.txt"
done
headless --script "$WORK/changes/walk.txt" --data-dir "$WORK/changes/data" --pictures-dir "$WORK/changes/pictures" \
  --frame-stats "$WORK/changes/stats.json" || fail "the walk exited with $?"
COLOUR_MEADOW_COMPOSE_EVERY_FRAME=1 headless --script "$WORK/whole/walk.txt" --data-dir "$WORK/whole/data" \
  --pictures-dir "$WORK/whole/pictures" --frame-stats "$WORK/whole/stats.json" || fail "the walk drawing every frame exited with $?"
for i in $(seq -f %03g "$n"); do
  [ -f "$WORK/changes/s$i.png" ] || fail "screenshot $i was not taken"
  cmp -s "$WORK/changes/s$i.png" "$WORK/whole/s$i.png" \
    || fail "screenshot $i differs from the one drawn whole ($(compare -metric AE "$WORK/changes/s$i.png" "$WORK/whole/s$i.png" null: 2>&1) pixels)"
done
python3 - "$WORK/changes/stats.json" "$WORK/whole/stats.json" <<'PY' || fail "frames were not skipped"
import json, sys
changes, whole = (json.load(open(p)) for p in sys.argv[1:3])
frames = len(changes["frame_ms"])
print(f"headless walk: {changes['composed']} of {frames} frames drawn, {whole['composed']} when every frame is")
if whole["composed"] != len(whole["frame_ms"]) or changes["composed"] >= frames * 0.95:
    sys.exit(1)
PY

# ---- 2. The real window ----
start_window --offline --data-dir "$WORK/data" --frame-stats "$WORK/window.json"
started=$(date +%s.%N)
click() { xdotool mousemove --window "$win" "$1" "$2" mousedown 1; sleep 0.15; xdotool mouseup 1; }
ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$game/stat"; }
# The share of one core the game used over 10 s, in per cent.
share() {
  local a b t0 t1
  a=$(cpu_ticks); t0=$(date +%s.%N)
  sleep 10
  b=$(cpu_ticks); t1=$(date +%s.%N)
  python3 -c "print(round(100 * ($b - $a) / $ticks / ($t1 - $t0), 1))"
}
# measure SCREEN LIMIT: the share, measured again twice when over the limit.
measure() {
  local first second third median
  first=$(share)
  if python3 -c "import sys; sys.exit(0 if $first <= $2 else 1)"; then
    echo "$1: $first % of a core (at most $2)"
    return
  fi
  second=$(share); third=$(share)
  median=$(printf '%s\n' "$first" "$second" "$third" | sort -g | sed -n 2p)
  echo "$1: $first, $second, $third % of a core, median $median (at most $2)"
  python3 -c "import sys; sys.exit(0 if $median <= $2 else 1)" || fail "$1 uses $median % of a core"
}
sleep 3
import -window "$win" "$WORK/w-home.png"
check near-colour "$WORK/w-home.png" 150 408 62 154 43 16 # the draw button, faded in
measure home 25
click 270 384
sleep 4
import -window "$win" "$WORK/w-gallery.png"
check near-colour "$WORK/w-gallery.png" 40 200 255 247 229 6
measure gallery 10
click 171 193
sleep 4
import -window "$win" "$WORK/w-colouring.png"
check near-colour "$WORK/w-colouring.png" 10 500 255 247 229 6 # the tool strip
measure colouring 10
kill -TERM "$game"
wait "$game" || fail "the game exited with $? when asked to quit"
ended=$(date +%s.%N)
python3 - "$WORK/window.json" "$started" "$ended" <<'PY' || fail "the window showed more than 61 frames a second"
import json, sys
stats = json.load(open(sys.argv[1]))
seconds = float(sys.argv[3]) - float(sys.argv[2])
rate = len(stats["frame_ms"]) / seconds
print(f"window: {len(stats['frame_ms'])} frames in {seconds:.1f} s ({rate:.1f} a second), {stats['composed']} drawn")
if rate > 61:
    sys.exit(1)
PY
