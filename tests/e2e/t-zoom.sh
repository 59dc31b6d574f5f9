# Zoom and pan on the colouring screen paint exactly what the same stroke
# paints on the whole picture. Headless: two fingers pinch to 3x about the
# flower's face, a brush stroke crosses the face, two fingers pan, a pinch
# zooms back out. In the real window under Xvfb, driven with xdotool: the
# wheel zooms in about the face, a pen stroke, a right-button drag pans, the
# wheel zooms out. Each stored picture is compared with the same stroke made
# without zooming at the mapped place (within anti-aliasing), nothing may be
# painted outside the face's region, and the zoomed-out screen shows the
# whole picture again.
source "$(dirname "$0")/lib.sh"

open_flower() {
  cat <<SCRIPT
wait 1
tap-object GameManager._DrawButton
wait 3
tap-object Image 1
wait 3
SCRIPT
}
# unzoomed Z C V: the window coordinate that shows at 1x what coordinate V
# shows zoomed Z times about the coordinate C, which a zoom keeps still.
unzoomed() { python3 -c "import sys; z, c, v = (float(a) for a in sys.argv[1:]); print(f'{c + (v - c) / z:.4f}')" "$@"; }

# The face's middle, and a stroke across it as the zoomed screen shows it.
CX=270 CY=437
X1=220 Y1=395 X2=320 Y2=401

# --- Headless: pinch, stroke, pan, pinch back ------------------------------
{
  open_flower
  echo "pinch $CX $CY $CX $CY 40 120 10"
  echo "wait 0.2"
  echo "drag $X1 $Y1 $X2 $Y2 10"
  echo "wait 0.2"
  echo "pinch $CX $CY 200 330 100 100 10"
  echo "wait 0.2"
  echo "pinch 250 500 250 500 120 40 10"
  echo "wait 0.2"
  echo "screenshot $WORK/pinched-back.png"
  echo "dump $WORK/colouring.json"
  echo "tap-object Painter.Back"
  echo "wait 3"
} >"$WORK/pinch.txt"
{
  open_flower
  echo "drag $(unzoomed 3 $CX $X1) $(unzoomed 3 $CY $Y1) $(unzoomed 3 $CX $X2) $(unzoomed 3 $CY $Y2) 10"
  echo "wait 0.8"
  echo "screenshot $WORK/whole.png"
  echo "tap-object Painter.Back"
  echo "wait 3"
} >"$WORK/whole.txt"
{
  open_flower
  echo "tap-object Painter.Back"
  echo "wait 3"
} >"$WORK/bare.txt"
headless --offline --script "$WORK/pinch.txt" --data-dir "$WORK/pinch" --pictures-dir "$WORK/pictures" || fail "the pinch run exited with $?"
headless --offline --script "$WORK/whole.txt" --data-dir "$WORK/whole" --pictures-dir "$WORK/pictures" || fail "the unzoomed run exited with $?"
headless --offline --script "$WORK/bare.txt" --data-dir "$WORK/bare" --pictures-dir "$WORK/pictures" || fail "the bare run exited with $?"

# stored FOLDER PNG: the colouring of picture 1 stored in that data folder.
stored() {
  sqlite3 "file:$1/prefs.sqlite3?mode=ro" "select value from prefs where key = 'image_1'" | base64 -d >"$2"
  [ -s "$2" ] || fail "$1 holds no stored picture 1"
}
# compare ZOOMED UNZOOMED BARE DUMP SEEDX SEEDY MODE: three stored pictures
# (PNG files). MODE exact: the same samples on the same canvas points,
# so equal but for float rounding; MODE tolerant: the window samples the
# pointer when its frames come, so the painted shapes must agree to within
# two pixels. Either way the zoomed run changed nothing outside the region
# around window point SEEDX, SEEDY (its fillable pixels and the line pixels
# beside them in its rows, which a span's line reaches).
compare() {
  python3 - "$@" <<'PY'
import json, subprocess, sys
from collections import deque

def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)

def stored(path):
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True)
    if size.returncode != 0:
        fail(f"{path} is not a picture")
    w, h = (int(v) for v in size.stdout.split())
    raw = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], capture_output=True).stdout
    if len(raw) != w * h * 4:
        fail(f"cannot read the stored picture {path}")
    return w, h, raw

zoomed_path, whole_path, bare_path, dump_path, seed_x, seed_y, mode = sys.argv[1:]
zoomed, whole, bare = stored(zoomed_path), stored(whole_path), stored(bare_path)
w, h, _ = bare
if zoomed[:2] != (w, h) or whole[:2] != (w, h):
    fail(f"the stored pictures differ in size: {zoomed[:2]}, {whole[:2]}, {bare[:2]}")
Z, W, B = zoomed[2], whole[2], bare[2]

def diff(a, b, i):
    return max(abs(a[i * 4 + c] - b[i * 4 + c]) for c in range(3))

changed = [diff(Z, B, i) for i in range(w * h)]
painted_z = {i for i in range(w * h) if changed[i] > 96}
painted_w = {i for i in range(w * h) if diff(W, B, i) > 96}
if len(painted_z) < 200:
    fail(f"the zoomed stroke painted only {len(painted_z)} pixels")

# The canvas pixel under the seed: the quad lies over the drawing area, two
# pixels lower; stored rows run from the top.
area = next(o for o in json.load(open(dump_path)) if o["name"] == "CustomSize")["rect"]
sx = int((float(seed_x) - area[0]) / area[2] * w)
sy = int((float(seed_y) - area[1] - 2) / area[3] * h)
fillable = lambda i: max(B[i * 4:i * 4 + 3]) >= 200
if not fillable(sy * w + sx):
    fail(f"the seed ({sx}, {sy}) is on a line")
region = {sy * w + sx}
todo = deque(region)
while todo:
    i = todo.popleft()
    x, y = i % w, i // w
    for nx, ny in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
        j = ny * w + nx
        if 0 <= nx < w and 0 <= ny < h and j not in region and fillable(j):
            region.add(j)
            todo.append(j)
allowed = set(region)
for i in region:
    x = i % w
    if x > 0:
        allowed.add(i - 1)
    if x + 1 < w:
        allowed.add(i + 1)
outside = [i for i in range(w * h) if changed[i] > 0 and i not in allowed]
if outside:
    i = outside[0]
    fail(f"{len(outside)} pixels changed outside the face's region, the first at ({i % w}, {i // w})")

if mode == "exact":
    worst = max(diff(Z, W, i) for i in range(w * h))
    if worst > 4 or painted_z != painted_w:
        fail(f"the zoomed stroke differs from the unzoomed one: by up to {worst}, "
             f"{len(painted_z ^ painted_w)} pixels painted in one only")
else:
    def near(i, others, reach=2):
        x, y = i % w, i // w
        return any((y + dy) * w + x + dx in others for dy in range(-reach, reach + 1) for dx in range(-reach, reach + 1))
    stray = [i for i in painted_z if not near(i, painted_w)] + [i for i in painted_w if not near(i, painted_z)]
    if stray or abs(len(painted_z) - len(painted_w)) > 0.1 * len(painted_w):
        fail(f"the zoomed stroke ({len(painted_z)} pixels) differs from the unzoomed one ({len(painted_w)}): "
             f"{len(stray)} pixels painted more than 2 pixels from the other")
print(f"ok: {len(painted_z)} pixels painted, {len(region)} in the region")
PY
}

stored "$WORK/pinch" "$WORK/stored-pinch.png"
stored "$WORK/whole" "$WORK/stored-whole.png"
stored "$WORK/bare" "$WORK/stored-bare.png"
compare "$WORK/stored-pinch.png" "$WORK/stored-whole.png" "$WORK/stored-bare.png" "$WORK/colouring.json" "$(unzoomed 3 $CX $X1)" "$(unzoomed 3 $CY $Y1)" exact
# same_screen PNG1 PNG2 DUMP TOL SHARE: at most SHARE of the drawing area's
# pixels (rows next to its top and bottom edges aside) differ by more than TOL.
same_screen() {
  python3 - "$@" <<'PY'
import json, subprocess, sys
def rgba(path):
    return subprocess.run(["convert", path, "-depth", "8", "rgba:-"], capture_output=True).stdout
a, b = rgba(sys.argv[1]), rgba(sys.argv[2])
tol, share = int(sys.argv[4]), float(sys.argv[5])
x, y, w, h = (int(round(v)) for v in next(o for o in json.load(open(sys.argv[3])) if o["name"] == "CustomSize")["rect"])
if len(a) != len(b) or len(a) != 540 * 960 * 4:
    print(f"FAIL: the screenshots {sys.argv[1]} and {sys.argv[2]} are not both 540 x 960", file=sys.stderr)
    sys.exit(1)
off = 0
for r in range(4, h - 4):
    for c in range(w):
        i = ((y + r) * 540 + x + c) * 4
        if max(abs(a[i + k] - b[i + k]) for k in range(3)) > tol:
            off += 1
if off > share * w * (h - 8):
    print(f"FAIL: {off} pixels of the drawing area differ by more than {tol} between {sys.argv[1]} and {sys.argv[2]}", file=sys.stderr)
    sys.exit(1)
PY
}
# Pinched back out, the screen shows the whole picture as the unzoomed run does.
same_screen "$WORK/pinched-back.png" "$WORK/whole.png" "$WORK/colouring.json" 8 0 || fail "the screen pinched back out is not the whole picture"

# --- The real window: wheel, stroke, right-button pan, wheel back ----------
# The window's screen density sets the drawing area, so the unzoomed stroke
# and the bare picture are made in the same window: first the bare picture
# is stored, then the zoomed stroke; then Clear, and the unzoomed stroke
# through the same window at the mapped points, to the nearest pixel.
start_window --offline --data-dir "$WORK/window" --pictures-dir "$WORK/pictures" --dump-scene "$WORK/window.json"
click() { xdotool mousemove --window "$win" "$1" "$2" mousedown 1; sleep 0.15; xdotool mouseup 1; }
pen_stroke() {   # X1 Y1 X2 Y2, in ten moves
  xdotool mousemove --window "$win" "$1" "$2" mousedown 1
  for i in 1 2 3 4 5 6 7 8 9 10; do
    sleep 0.05
    xdotool mousemove --window "$win" $(python3 -c "import sys; a = [float(v) for v in sys.argv[1:]]; print(*(round(a[k] + (a[k + 2] - a[k]) * $i / 10) for k in (0, 1)))" "$@")
  done
  sleep 0.1
  xdotool mouseup 1
}
open_flower_in_window() {
  click 270 384          # the draw button
  sleep 4
  click 391 200          # the flower's tile
  sleep 3.5
  click 48 503           # the pen
  sleep 0.5
}
back() { click 46 48; sleep 3.5; }
# The wheel turns in notches of 1.25x: five come to 1.25^5.
NOTCHES=5
ZOOM=$(python3 -c "print(1.25 ** $NOTCHES)")
sleep 2
open_flower_in_window
back
stored "$WORK/window" "$WORK/window-stored-bare.png"

open_flower_in_window
xdotool mousemove --window "$win" $CX $CY
sleep 0.2
xdotool click --repeat $NOTCHES --delay 60 4
sleep 0.5
pen_stroke $X1 $Y1 $X2 $Y2
sleep 0.3
xdotool mousemove --window "$win" 320 620 mousedown 3
for i in 1 2 3 4 5; do
  sleep 0.05
  xdotool mousemove --window "$win" $(( 320 - 16 * i )) $(( 620 - 30 * i ))
done
sleep 0.1
xdotool mouseup 3
sleep 0.3
xdotool mousemove --window "$win" 300 700
sleep 0.2
# Two notches more than went in: the zoom stops at the whole picture.
xdotool click --repeat $(( NOTCHES + 2 )) --delay 60 5
sleep 0.5
import -window "$win" "$WORK/window-zoomed-out.png"
back
stored "$WORK/window" "$WORK/window-stored-wheel.png"

open_flower_in_window
click 493 48             # clear
sleep 0.5
pen_stroke $(unzoomed $ZOOM $CX $X1) $(unzoomed $ZOOM $CY $Y1) $(unzoomed $ZOOM $CX $X2) $(unzoomed $ZOOM $CY $Y2)
sleep 0.8
import -window "$win" "$WORK/window-whole.png"
back
stored "$WORK/window" "$WORK/window-stored-whole.png"
kill -TERM $game
wait $game || fail "the game exited with $? when asked to quit"

compare "$WORK/window-stored-wheel.png" "$WORK/window-stored-whole.png" "$WORK/window-stored-bare.png" "$WORK/window.json" \
  "$(unzoomed $ZOOM $CX $X1)" "$(unzoomed $ZOOM $CY $Y1)" tolerant
# Zoomed back out, the window shows the whole picture; only the stroke's
# anti-aliased rim may differ.
same_screen "$WORK/window-zoomed-out.png" "$WORK/window-whole.png" "$WORK/window.json" 24 0.002 \
  || fail "the window zoomed back out is not the whole picture"
