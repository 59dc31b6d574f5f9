# A stored picture of 16384 x 16384 pixels (a value from a very different
# screen, or a hostile one) costs a launch nothing: it is refused from its
# header with one log line, and the game, opening the gallery and the picture,
# stays under 300 MB.
source "$(dirname "$0")/lib.sh"
headless --frames 5 --data-dir "$WORK/data" || fail "the first run exited with $?"
python3 - "$WORK/data/prefs.sqlite3" <<'PY'
import base64, sqlite3, struct, sys, zlib
# A valid RGBA PNG of 16384 x 16384 transparent pixels: a megabyte of zlib.
w = h = 16384
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
row = b"\0" + b"\0" * (4 * w)
z = zlib.compressobj(9)
body = b"".join(z.compress(row) for _ in range(h)) + z.flush()
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) + chunk(b"IDAT", body) + chunk(b"IEND", b"")
text = base64.b64encode(png).decode()
db = sqlite3.connect(sys.argv[1])
for key in ("image_0", "startexture_0"):
    db.execute("INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?, 'string', ?)", (key, text))
db.commit()
PY
cat >"$WORK/walk.txt" <<SCRIPT
wait 1.5
tap-object GameManager._DrawButton
wait 3
tap-object Image 0
wait 3
dump $WORK/colouring.json
SCRIPT
python3 - "$GAME" "$WORK" <<'PY' || fail "the run with a huge stored layer used too much memory or failed"
import resource, subprocess, sys
game, work = sys.argv[1], sys.argv[2]
code = subprocess.call([game, "--headless", "--seed", "7", "--offline", "--script", f"{work}/walk.txt",
                        "--data-dir", f"{work}/data"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
peak_mb = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
print(f"exit {code}, peak {peak_mb:.0f} MB")
sys.exit(0 if code == 0 and peak_mb < 300 else 1)
PY
check field "$WORK/colouring.json" painterPanel active true
grep -q "16384" "$WORK/data/debug.log" || fail "the refused layer was not logged"
[ "$(sqlite3 "$WORK/data/prefs.sqlite3" "select count(*) from prefs where key = 'image_0'")" = 1 ] || fail "the refused value was lost"
