# The family's own pages, headless. A drawing as a scanner takes it (soft
# ink on uneven paper, grain, 2-pixel gaps cut in every outline) and a
# photo-like picture (shaded shapes under a sky, camera noise), both made
# here, appear after the built-in pictures with the own mark; the bucket
# fills each region of the converted drawing and nothing beyond it; the
# colouring survives a relaunch with a new page added before it in the
# folder; each bad file (empty, not a picture, cut short, garbled,
# zero-sized, too large, a PNG and a JPEG bomb, a broken link, an unreadable
# file) is skipped with one log line naming it; and a folder of 500 files
# fills the gallery. Give it the ASan build's program to run it all under
# AddressSanitizer.
source "$(dirname "$0")/lib.sh"
DATA=$WORK/data
PAGES=$DATA/pages
mkdir -p "$PAGES"

# The pages, and where the drawing's shapes are (page pixels, from the top
# left), for the fill checks.
python3 - "$WORK" <<'PY'
import json, math, random, struct, sys, zlib
work = sys.argv[1]

def write_png(path, w, h, pixel):
    rows = bytearray()
    for y in range(h):
        rows.append(0)
        for x in range(w):
            rows.extend(pixel(x, y))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b""))

W, H, LINE, GAP = 800, 600, 3.0, 2.0
shapes = [{"kind": "circle", "cx": 140, "cy": 150, "r": 85},
          {"kind": "box", "cx": 400, "cy": 150, "a": 105, "b": 70},
          {"kind": "circle", "cx": 660, "cy": 150, "r": 80},
          {"kind": "box", "cx": 140, "cy": 445, "a": 90, "b": 85},
          {"kind": "circle", "cx": 400, "cy": 445, "r": 95},
          {"kind": "box", "cx": 660, "cy": 445, "a": 100, "b": 65}]

def dist(s, x, y):
    if s["kind"] == "circle":
        return math.hypot(x - s["cx"], y - s["cy"]) - s["r"]
    qx, qy = abs(x - s["cx"]) - s["a"], abs(y - s["cy"]) - s["b"]
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0)

# Two gaps in every outline: at the top and on the right of each shape.
cuts = []
for s in shapes:
    reach = s.get("r", s.get("b"))
    cuts.append((s["cx"], s["cy"] - reach, 1, 0))
    cuts.append((s["cx"] + s.get("r", s.get("a")), s["cy"], 0, 1))

rng = random.Random(7)
def drawing(x, y):
    px, py = x + 0.5, y + 0.5
    ink = 0.0
    for s in shapes:
        d = abs(dist(s, px, py))
        if d < LINE:
            ink = max(ink, min(max(LINE / 2 + 0.5 - d, 0), 1))
    for cx, cy, tx, ty in cuts:
        along = (px - cx) * tx + (py - cy) * ty
        across = -(px - cx) * ty + (py - cy) * tx
        if abs(along) < GAP / 2 and abs(across) < LINE + 2:
            ink = 0
    light = 0.84 + 0.16 * px / W
    grain = rng.gauss(0, 4)
    paper = (240 * light, 236 * light, 222 * light)
    return bytes(max(0, min(255, int(p + (i - p) * ink + grain))) for p, i in zip(paper, (35, 35, 50)))
write_png(f"{work}/data/pages/drawing.png", W, H, drawing)

PW, PH = 720, 540
paints = [(210, 50, 40), (40, 150, 60), (240, 200, 40), (40, 60, 150)]
blobs = [(180, 170, 90), (520, 160, 80), (200, 390, 85), (520, 380, 95)]
def photo(x, y):
    t = 1 - y / PH
    c = (110 + 90 * t, 150 + 70 * t, 205 + 35 * t)
    for (bx, by, r), paint in zip(blobs, paints):
        if math.hypot(x - bx, y - by) < r:
            shade = 1 - 0.35 * min(max(((x - bx) + (y - by)) / (3 * r) + 0.5, 0), 1)
            c = tuple(v * shade for v in paint)
    return bytes(max(0, min(255, int(v + rng.gauss(0, 7)))) for v in c)
write_png(f"{work}/photo-raw.png", PW, PH, photo)
json.dump({"width": W, "height": H, "line": LINE, "shapes": shapes}, open(f"{work}/drawing.json", "w"))
PY
convert "$WORK/photo-raw.png" -blur 0x0.8 -quality 90 "$PAGES/photo.jpg"

# Bad files, each to be skipped with one line naming it.
convert -size 300x200 xc:white -fill black -draw "circle 150,100 150,40" "$WORK/good.png"
: >"$PAGES/empty.png"
echo "Dear Granny, see you on Sunday" >"$PAGES/letter.png"
echo "PK not a photo" >"$PAGES/holiday.jpg"
head -c 300 "$WORK/good.png" >"$PAGES/cut-short.png"
head -c 20000 "$PAGES/photo.jpg" >"$PAGES/cut-short.jpg"
python3 - "$WORK/good.png" "$PAGES" <<'PY'
import struct, sys, zlib
good, pages = sys.argv[1], sys.argv[2]
data = bytearray(open(good, "rb").read())
def with_size(w, h):
    b = bytearray(data)
    b[16:24] = struct.pack(">II", w, h)
    b[29:33] = struct.pack(">I", zlib.crc32(bytes(b[12:29])) & 0xffffffff)
    return bytes(b)
open(f"{pages}/zero-size.png", "wb").write(with_size(0, 200))
open(f"{pages}/too-large.png", "wb").write(with_size(20000, 200))
open(f"{pages}/bomb.png", "wb").write(with_size(16000, 16000))
# The compressed rows scrambled, the chunk's check left as it was.
garbled = bytearray(data)
idat = garbled.index(b"IDAT") + 4
for i in range(idat + 2, min(idat + 60, len(garbled) - 16)):
    garbled[i] ^= 0x5a
open(f"{pages}/garbled.png", "wb").write(bytes(garbled))
PY
# A JPEG bomb: a few kilobytes whose frame header declares 16000 x 16000.
convert -size 64x48 xc:white -fill black -draw "circle 32,24 32,6" -quality 90 "$WORK/small.jpg"
python3 - "$WORK/small.jpg" "$PAGES/bomb.jpg" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
i = 2
while data[i + 1] not in (0xC0, 0xC1, 0xC2):
    i += 2 + struct.unpack(">H", data[i + 2:i + 4])[0]
data[i + 5:i + 9] = struct.pack(">HH", 16000, 16000)
open(sys.argv[2], "wb").write(bytes(data))
PY
ln -s "$WORK/nowhere.png" "$PAGES/gone.png"
BAD="empty.png letter.png holiday.jpg cut-short.png cut-short.jpg garbled.png zero-size.png too-large.png bomb.png bomb.jpg gone.png"
if [ "$(id -u)" != 0 ]; then
  cp "$WORK/good.png" "$PAGES/locked.png"
  chmod 000 "$PAGES/locked.png"
  BAD="$BAD locked.png"
else
  # Root reads a file whatever its mode, so there is no unreadable file to make.
  echo "running as root: the unreadable file is left out"
fi
touch -d '3 hours ago' "$PAGES/drawing.png"
touch -d '2 hours ago' "$PAGES/photo.jpg"

# To the gallery's last page, where the own pages are, once they are made.
to_last_page() {
  echo "wait 1"
  echo "tap-object GameManager._DrawButton"
  echo "wait 3"
  for _ in $(seq 12); do echo "tap-object NextPageButton"; echo "wait 0.4"; done
  # The pages are made into line art on the game's threads, however long
  # that takes on this machine.
  echo "settle 120"
  echo "wait 1"
}
{ to_last_page; echo "screenshot $WORK/gallery.png"; echo "dump $WORK/gallery.json"; echo "tap-object Image 1000"; echo "wait 3"; echo "dump $WORK/canvas.json"; } >"$WORK/look.txt"
headless --offline --script "$WORK/look.txt" --data-dir "$DATA" --pictures-dir "$WORK/pictures" || fail "the first run exited with $?"
cp "$DATA/debug.log" "$WORK/first.log"

for name in $BAD; do
  n=$(grep -c -F "$name" "$WORK/first.log" || true)
  [ "$n" = 1 ] || fail "$name is named in $n log lines, expected 1"
done
hash_of() { sha256sum "$1" | cut -d' ' -f1; }
table=$(sqlite3 "$DATA/prefs.sqlite3" "select value from prefs where key = 'OwnPages'")
case "$table" in
  "$(hash_of "$PAGES/drawing.png"):1000;$(hash_of "$PAGES/photo.jpg"):1001"*) ;;
  *) fail "the own pages table is '$table'" ;;
esac
check on-screen "$WORK/gallery.json" 540 960 "Image 1000" "Image 1001"
check touch-targets "$WORK/gallery.json" 540 960 72
python3 - "$WORK/gallery.json" "$WORK/gallery.png" <<'PY' || fail "the own pages' tiles are wrong"
import json, subprocess, sys
dump = json.load(open(sys.argv[1]))
w, h = 540, 960
raw = subprocess.run(["convert", sys.argv[2], "-depth", "8", "rgba:-"], capture_output=True).stdout
def obj(path_end):
    found = [o for o in dump if o["path"].endswith(path_end)]
    if not found:
        sys.exit(f"{path_end} is not in the dump")
    return found[0]
for tile in ("Image 1000", "Image 1001"):
    o = [o for o in dump if o["name"] == tile][0]
    if o.get("own") != "true" and o.get("own") is not True:
        sys.exit(f"{tile} is not marked as an own page: {o.get('own')}")
    if not obj(f"/{tile}/OwnIcon")["active"]:
        sys.exit(f"{tile} shows no own mark")
    if obj(f"/{tile}/ProgressSign")["active"]:
        sys.exit(f"{tile} is still being made")
    x, y, pw, ph = (int(round(v)) for v in obj(f"/{tile}/Frame/Picture")["rect"])
    dark = 0
    for yy in range(y, y + ph):
        for xx in range(x, x + pw):
            i = (yy * w + xx) * 4
            dark += max(raw[i:i + 3]) < 100
    if dark < 100:
        sys.exit(f"{tile} shows no outlines ({dark} dark pixels)")
PY

# The drawing on the canvas: where each region is in the window.
python3 - "$WORK/canvas.json" "$WORK/drawing.json" >"$WORK/regions.txt" <<'PY' || fail "no drawing area to fill in"
import json, sys
area = [o for o in json.load(open(sys.argv[1])) if o["name"] == "CustomSize" and o.get("active")]
if not area:
    sys.exit("the colouring screen is not open")
x, y, w, h = area[0]["rect"]
page = json.load(open(sys.argv[2]))
s = min(w / page["width"], h / page["height"])
ox, oy = x + (w - page["width"] * s) / 2, y + (h - page["height"] * s) / 2
for shape in page["shapes"]:
    print(int(ox + shape["cx"] * s), int(oy + shape["cy"] * s))
# The background, between the first two shapes.
print(int(ox + 270 * s), int(oy + 150 * s))
print(ox, oy, s)
PY
{
  to_last_page
  echo "tap-object Image 1000"
  echo "wait 3"
  echo "tap-object Painter.BucketButton"
  echo "wait 0.5"
  echo "screenshot $WORK/fill-0.png"
  k=1
  head -n 7 "$WORK/regions.txt" | while read -r X Y; do
    echo "tap $X $Y"
    echo "wait 2"
    echo "screenshot $WORK/fill-$k.png"
    k=$((k + 1))
  done
  echo "tap-object Painter.Back"
  echo "wait 3"
} >"$WORK/fill.txt"
headless --offline --script "$WORK/fill.txt" --data-dir "$DATA" --pictures-dir "$WORK/pictures" || fail "the colouring exited with $?"
python3 - "$WORK" <<'PY' || fail "a fill ran out of its region"
import json, math, subprocess, sys
work = sys.argv[1]
page = json.load(open(f"{work}/drawing.json"))
lines = open(f"{work}/regions.txt").read().split("\n")
ox, oy, s = (float(v) for v in lines[7].split())
W, H = 540, 960
def pixels(path):
    return subprocess.run(["convert", path, "-depth", "8", "rgba:-"], capture_output=True).stdout
def dist(sh, x, y):
    if sh["kind"] == "circle":
        return math.hypot(x - sh["cx"], y - sh["cy"]) - sh["r"]
    qx, qy = abs(x - sh["cx"]) - sh["a"], abs(y - sh["cy"]) - sh["b"]
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0)
# In page pixels: how far paint may reach past an outline's middle (the
# redrawn line's half width and a couple of window pixels), and where a
# region's core begins.
line = 0.012 * page["width"]
slack = line / 2 + 3 / s
core = line / 2 + 4 / s
x0, y0 = int(ox), int(oy)
x1, y1 = int(ox + page["width"] * s), int(oy + page["height"] * s)
before = pixels(f"{work}/fill-0.png")
for k in range(7):
    after = pixels(f"{work}/fill-{k + 1}.png")
    leaked, inside, filled = 0, 0, 0
    for y in range(0, H):
        for x in range(0, W):
            i = (y * W + x) * 4
            changed = max(abs(after[i + c] - before[i + c]) for c in range(3)) > 40
            if not changed and not (x0 <= x < x1 and y0 <= y < y1):
                continue
            px, py = (x + 0.5 - ox) / s, (y + 0.5 - oy) / s
            ds = [dist(sh, px, py) for sh in page["shapes"]]
            if k < 6:
                mine = ds[k]
                out, deep = mine > slack, mine < -core
            else:
                on_page = -slack < px < page["width"] + slack and -slack < py < page["height"] + slack
                far_edge = core * 4 < px < page["width"] - core * 4 and core * 4 < py < page["height"] - core * 4
                out = min(ds) < -slack or not on_page
                deep = min(ds) > core and far_edge
            if changed and out:
                leaked += 1
            if deep:
                inside += 1
                filled += changed
    name = f"shape {k}" if k < 6 else "the background"
    if leaked:
        sys.exit(f"the fill of {name} changed {leaked} pixels outside it (fill-{k + 1}.png)")
    if inside == 0 or filled < 0.95 * inside:
        sys.exit(f"the fill of {name} reached {filled} of its {inside} inner pixels (fill-{k + 1}.png)")
    before = after
PY
stored=$(sqlite3 "$DATA/prefs.sqlite3" "select count(*) from prefs where key in ('image_1000', 'startexture_1000')")
[ "$stored" = 2 ] || fail "the colouring of picture 1000 was not stored"

# A new page, older than the others and first by name, comes before them in
# the folder: it goes last, and picture 1000 keeps its colouring.
cp "$WORK/good.png" "$PAGES/aaa-first.png"
touch -d '3 days ago' "$PAGES/aaa-first.png"
{ to_last_page; echo "screenshot $WORK/again.png"; echo "dump $WORK/again.json"; } >"$WORK/again.txt"
headless --offline --script "$WORK/again.txt" --data-dir "$DATA" --pictures-dir "$WORK/pictures" || fail "the relaunch exited with $?"
table=$(sqlite3 "$DATA/prefs.sqlite3" "select value from prefs where key = 'OwnPages'")
expected="$(hash_of "$PAGES/drawing.png"):1000;$(hash_of "$PAGES/photo.jpg"):1001;$(hash_of "$PAGES/aaa-first.png"):"
case "$table" in
  "$expected"*) ;;
  *) fail "after the relaunch the own pages table is '$table'" ;;
esac
check on-screen "$WORK/again.json" 540 960 "Image 1000" "Image 1001"
python3 - "$WORK/again.json" "$WORK/again.png" <<'PY' || fail "picture 1000's tile lost its colouring"
import json, subprocess, sys
dump = json.load(open(sys.argv[1]))
raw = subprocess.run(["convert", sys.argv[2], "-depth", "8", "rgba:-"], capture_output=True).stdout
rect = [o for o in dump if o["path"].endswith("/Image 1000/Frame/Picture")][0]["rect"]
x, y, w, h = (int(round(v)) for v in rect)
colour = 0
for yy in range(y, y + h):
    for xx in range(x, x + w):
        i = (yy * 540 + xx) * 4
        r, g, b = raw[i:i + 3]
        colour += max(r, g, b) - min(r, g, b) > 60
if colour < 0.3 * w * h:
    sys.exit(f"only {colour} of its {w * h} pixels are coloured")
PY

# A folder of 500 files, one in ten of them no picture, and a page that
# declares 16000 x 16000 pixels in a few hundred kilobytes: the gallery shows
# every picture in the folder's order, each bad file is named once, and the
# big page is shrunk while it is read rather than held whole (a gigabyte).
MANY=$WORK/many
mkdir -p "$MANY/pages"
python3 - "$MANY/pages" <<'PY'
import os, struct, sys, time, zlib
pages = sys.argv[1]
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
def png(w, h, rows, colour=0):
    head = struct.pack(">IIBBBBB", w, h, 8, colour, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", rows) + chunk(b"IEND", b"")
now = time.time()
for i in range(500):
    path = f"{pages}/page-{i:03d}.png"
    if i % 10 == 3:
        open(path, "w").write(f"note {i}\n")
    else:
        # A grey square on white, at a place of its own, so no two are alike.
        w, h = 48, 36
        x0, y0 = i % 30, (i // 30) % 20
        raw = b"".join(b"\x00" + bytes(0 if x0 <= x < x0 + 16 and y0 <= y < y0 + 14 else 255 for x in range(w)) for y in range(h))
        open(path, "wb").write(png(w, h, zlib.compress(raw, 6)))
    os.utime(path, (now - 5000 + i, now - 5000 + i))
# The big page, the oldest, so the first in the gallery: a box drawn in
# thick lines on white.
side, line = 16000, 80
co = zlib.compressobj(9)
white = b"\x00" + b"\xff" * side
edge = b"\x00" + b"\xff" * 4000 + b"\x00" * 8000 + b"\xff" * 4000
sides = b"\x00" + b"\xff" * 4000 + b"\x00" * line + b"\xff" * (8000 - 2 * line) + b"\x00" * line + b"\xff" * 4000
def row(y):
    if 5000 <= y < 5000 + line or 11000 - line <= y < 11000:
        return edge
    return sides if 5000 <= y < 11000 else white
rows = b"".join(co.compress(row(y)) for y in range(side)) + co.flush()
path = f"{pages}/big.png"
open(path, "wb").write(png(side, side, rows))
os.utime(path, (now - 9000, now - 9000))
PY
{
  echo "wait 1"
  echo "tap-object GameManager._DrawButton"
  echo "wait 3"
  for _ in $(seq 5); do echo "tap-object NextPageButton"; echo "wait 0.4"; done
  echo "settle 120"
  echo "wait 1"
  echo "screenshot $WORK/many.png"
  echo "dump $WORK/many.json"
} >"$WORK/many.txt"
python3 - "$GAME" "$WORK" <<'PY' || fail "the folder of 500 files: $(tail -1 "$WORK/out.txt")"
import resource, subprocess, sys
game, work = sys.argv[1], sys.argv[2]
with open(f"{work}/out.txt", "w") as out:
    code = subprocess.run([game, "--headless", "--seed", "7", "--offline", "--script", f"{work}/many.txt",
                           "--data-dir", f"{work}/many", "--pictures-dir", f"{work}/pictures"],
                          stdout=out, stderr=subprocess.STDOUT).returncode
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss // 1024
print(f"the run with 500 files peaked at {peak} MB")
if code:
    sys.exit(f"exited with {code}")
# A 16000 x 16000 picture held whole is 1 GB; the game and its sanitiser
# need far less than that beside it.
if peak > 900:
    sys.exit(f"it took {peak} MB at its peak")
PY
python3 - "$WORK/many.json" "$WORK/many/debug.log" <<'PY' || fail "the folder of 500 files is shown wrong"
import json, sys
names = {o["name"] for o in json.load(open(sys.argv[1])) if o["name"].startswith("Image ")}
log = open(sys.argv[2]).read().splitlines()
good = [i for i in range(500) if i % 10 != 3]
expected = {f"Image {1000 + k}" for k in range(len(good) + 1)}
if not expected <= names or f"Image {1000 + len(good) + 1}" in names:
    sys.exit(f"{len(expected - names)} own pages are missing from the gallery")
for i in range(3, 500, 10):
    n = sum(f"page-{i:03d}.png" in line for line in log)
    if n != 1:
        sys.exit(f"page-{i:03d}.png is named in {n} log lines, expected 1")
if any("big.png" in line for line in log):
    sys.exit("the big page was refused")
sign = [o for o in json.load(open(sys.argv[1])) if o["path"].endswith("/Image 1000/ProgressSign")]
if not sign or sign[0]["active"]:
    sys.exit("the big page was not made into line art")
PY
check on-screen "$WORK/many.json" 540 960 "Image 1000" "Image 1005"
