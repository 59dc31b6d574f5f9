# Keep it and watch it again, headless. The flower is coloured (bucket and
# brush); the camera keeps it in the pictures folder's "Colour Meadow"
# album as "Flower 1.png": the picture's own area of the canvas at the
# canvas's size, exactly the stored colour layer's pixels there, no
# interface. The play button replays it (the picture half done three seconds
# in, whole again after), and the camera meanwhile keeps the replay as
# "Flower film 1.png", an animated PNG that ImageMagick opens as 181 frames
# of the same size (ten seconds at 15 a second, the first, and two seconds
# of the finished picture). An unwritable pictures folder gives the "no" sign and a
# log line; a recording of random bytes replays without a crash and leaves
# the stored picture as it was. The top bar's five buttons never overlap, at
# any of four window sizes, and are finger-sized at 540 x 960.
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
colour_flower() {
  cat <<SCRIPT
tap-object Painter.BucketButton
tap 270 437
wait 0.2
tap 160 200
wait 0.2
tap-object Painter.PatternButton
tap-object Painter.SetMode
tap 230 470
wait 0.2
tap-object Painter.BrushButton
drag 140 700 400 760 20
wait 0.2
tap-object Painter.PenButton
drag 300 850 150 820 12
wait 0.3
SCRIPT
}

# --- Keep it, watch it, keep the replay -------------------------------------
{
  open_flower
  colour_flower
  echo "wait 2" # the last stroke's sparkles fade
  echo "screenshot $WORK/coloured.png"
  echo "tap-object Painter.SavePicture"
  echo "wait 0.3"
  echo "dump $WORK/saving.json"
  echo "wait 2.5"
  echo "dump $WORK/colouring.json"
  echo "tap-object Painter.Replay"
  echo "wait 3"
  echo "screenshot $WORK/replaying.png"
  echo "dump $WORK/replaying.json"
  echo "tap-object Painter.SavePicture"
  echo "wait 0.3"
  echo "dump $WORK/filming.json"
  echo "wait 8.7"
  echo "screenshot $WORK/replayed.png"
  echo "tap-object Painter.Back"
  echo "wait 3"
} >"$WORK/keep.txt"
headless --offline --script "$WORK/keep.txt" --data-dir "$WORK/data" --pictures-dir "$WORK/pictures" || fail "the keeping run exited with $?"
still="$WORK/pictures/Colour Meadow/Flower 1.png"
film="$WORK/pictures/Colour Meadow/Flower film 1.png"
[ -f "$still" ] || fail "the camera kept no Flower 1.png in the Colour Meadow album"
[ -f "$film" ] || fail "the camera during the replay kept no Flower film 1.png"
sqlite3 "$WORK/data/prefs.sqlite3" "SELECT value FROM prefs WHERE key = 'image_1'" >"$WORK/image_1.b64"
python3 - "$HERE/check.py" "$still" "$WORK/image_1.b64" <<'PY' || fail "the kept picture is not the picture's area of the stored colouring"
import base64, os, sys, tempfile
sys.path.insert(0, os.path.dirname(sys.argv[1]))
import check
def rows(path):
    w, h, raw = check.pixels(path)
    return w, h, [[tuple(raw[(y * w + x) * 4:(y * w + x) * 4 + 3]) for x in range(w)] for y in range(h)]
kw, kh, krows = rows(sys.argv[2])
with tempfile.NamedTemporaryFile(suffix=".png") as f:
    f.write(base64.b64decode(open(sys.argv[3]).read().strip()))
    f.flush()
    sw, sh, srows = rows(f.name)
if kw != sw or kh >= sh:
    sys.exit(f"kept {kw}x{kh} from a {sw}x{sh} canvas: the square flower spans the canvas's width and not its height")
matches = [y0 for y0 in range(sh - kh + 1) if all(krows[y] == srows[y0 + y] for y in (0, kh // 3, kh // 2, kh - 1))]
matches = [y0 for y0 in matches if all(krows[y] == srows[y0 + y] for y in range(kh))]
if not matches:
    sys.exit("the kept picture's pixels are not a part of the stored colour layer")
if abs(matches[0] - (sh - kh) / 2) > 1:
    sys.exit(f"the kept part starts at row {matches[0]}, not in the middle of the canvas ({(sh - kh) / 2})")
colours = {p for row in krows for p in row}
if len(colours) < 20:
    sys.exit("the kept picture has hardly any colour")
print(f"kept {kw}x{kh}, rows {matches[0]}.. of the {sw}x{sh} colour layer")
PY
size=$(identify -format '%wx%h' "$still")
frames=$(identify "apng:$film" 2>"$WORK/identify.txt" | wc -l)
[ "$frames" -eq 181 ] || fail "ImageMagick reads $frames frames of the replay's animated picture, not 181 ($(head -3 "$WORK/identify.txt"))"
sizes=$(identify -format '%wx%h\n' "apng:$film" | sort -u)
[ "$sizes" = "$size" ] || fail "the replay's frames are $sizes, not the kept picture's $size"
[ "$(stat -c %s "$film")" -le $((4 * 1024 * 1024)) ] || fail "the replay's animated picture takes more than 4 MB"
python3 - "$WORK/saving.json" "$WORK/filming.json" <<'PY' || fail "the save sign did not say the pictures were kept"
import json, sys
for path in sys.argv[1:]:
    sign = [o for o in json.load(open(path)) if o["path"] == "Canvas/painterPanel/SaveSign"]
    if not sign or sign[0].get("showing") != "saved":
        sys.exit(f"{path}: the colouring screen's save sign shows {sign[0].get('showing') if sign else 'nothing'}")
PY
grep -q "Keeping the picture Flower in the album Colour Meadow: permission result Granted" "$WORK/data/debug.log" || fail "no log line for the kept picture"
# Three seconds in, the replay is under way; after it, the picture is back.
python3 - "$HERE/check.py" "$WORK/coloured.png" "$WORK/replaying.png" "$WORK/replayed.png" "$WORK/colouring.json" <<'PY' || fail "the replay did not show the colouring being made"
import json, os, sys
sys.path.insert(0, os.path.dirname(sys.argv[1]))
import check
area = [o for o in json.load(open(sys.argv[5])) if o["name"] == "CustomSize"][0]["rect"]
x0, y0, w, h = (int(v) for v in area)
def canvas(path):
    width, _, raw = check.pixels(path)
    return [tuple(raw[(y * width + x) * 4:(y * width + x) * 4 + 3]) for y in range(y0 + 4, y0 + h - 4, 3) for x in range(x0 + 4, x0 + w - 4, 3)]
coloured, replaying, replayed = (canvas(p) for p in sys.argv[2:5])
differ = sum(a != b for a, b in zip(coloured, replaying))
if differ < len(coloured) // 100:
    sys.exit("three seconds into the replay the picture already looks finished")
back = sum(a != b for a, b in zip(coloured, replayed))
if back > len(coloured) // 200:
    sys.exit(f"after the replay {back} of {len(coloured)} sampled pixels differ from the picture as it was")
PY

# --- An unwritable pictures folder -------------------------------------------
printf 'not a folder' >"$WORK/a-file"
{
  open_flower
  colour_flower
  echo "tap-object Painter.SavePicture"
  echo "wait 0.3"
  echo "dump $WORK/refused.json"
  echo "screenshot $WORK/refused.png"
  echo "tap-object Painter.Back"
  echo "wait 3"
} >"$WORK/refused.txt"
headless --offline --script "$WORK/refused.txt" --data-dir "$WORK/refused" --pictures-dir "$WORK/a-file/Pictures" || fail "the refused run exited with $?"
python3 - "$WORK/refused.json" <<'PY' || fail "an unwritable pictures folder did not show the no sign"
import json, sys
dump = json.load(open(sys.argv[1]))
sign = [o for o in dump if o["path"] == "Canvas/painterPanel/SaveSign"][0]
mark = [o for o in dump if o["path"] == "Canvas/painterPanel/SaveSign/Album/NotSaved"][0]
if sign.get("showing") != "notSaved" or not mark["active"]:
    sys.exit(f"the sign shows {sign.get('showing')}, its cross is {'on' if mark['active'] else 'off'}")
PY
grep -q "permission result Denied" "$WORK/refused/debug.log" || fail "no log line says the picture was not kept"

# --- A recording of random bytes ----------------------------------------------
head -c 4000 /dev/urandom | base64 -w0 >"$WORK/noise.b64"
sqlite3 "$WORK/data/prefs.sqlite3" "UPDATE prefs SET value = readfile('$WORK/noise.b64') WHERE key = 'record_1'"
before=$(sqlite3 "$WORK/data/prefs.sqlite3" "SELECT value FROM prefs WHERE key = 'image_1'")
{
  open_flower
  echo "screenshot $WORK/opened.png"
  echo "dump $WORK/opened.json"
  echo "tap-object Painter.Replay"
  echo "wait 11"
  echo "screenshot $WORK/noise-replayed.png"
  echo "tap-object Painter.Back"
  echo "wait 3"
} >"$WORK/noise.txt"
headless --offline --script "$WORK/noise.txt" --data-dir "$WORK/data" --pictures-dir "$WORK/pictures" || fail "a recording of random bytes stopped the game ($?)"
after=$(sqlite3 "$WORK/data/prefs.sqlite3" "SELECT value FROM prefs WHERE key = 'image_1'")
[ "$before" = "$after" ] || fail "replaying a damaged recording changed the stored picture"
check same-region "$WORK/opened.png" "$WORK/noise-replayed.png" "$WORK/opened.json" CustomSize 8 || fail "after a damaged recording's replay the picture is not as it was"

# --- The top bar at four window sizes -------------------------------------------
for window in 540x960 720x1280 1080x1920 960x540; do
  { open_flower; echo "dump $WORK/bar-$window.json"; echo "screenshot $WORK/bar-$window.png"; } >"$WORK/bar.txt"
  headless --offline --size "$window" --script "$WORK/bar.txt" --data-dir "$WORK/bar-$window" --pictures-dir "$WORK/pictures" || fail "the $window run exited with $?"
  python3 - "$WORK/bar-$window.json" <<'PY' || fail "the top bar's buttons overlap at $window"
import json, sys
names = ["BackButton", "CameraButton", "ReplayButton", "UndoButton", "ClearButton"]
dump = {o["name"]: o for o in json.load(open(sys.argv[1])) if o["path"].startswith("Canvas/painterPanel/")}
rects = [dump[n]["rect"] for n in names]
for (a, ra), (b, rb) in zip(zip(names, rects), list(zip(names, rects))[1:]):
    if ra[0] + ra[2] > rb[0]:
        sys.exit(f"{a} {ra} reaches into {b} {rb}")
PY
done
check touch-targets "$WORK/bar-540x960.json" 540 960 72 || fail "a colouring screen control is smaller than a finger"
echo "kept $size, the replay's 181 frames, the no sign, a damaged recording and the top bar all as expected"
