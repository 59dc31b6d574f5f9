# The road of a picture headless at 540 x 960 with --frame-stats: the
# gallery, a picture, a bucket fill, a stroke and back, then quit at once
# (the picture's background write must still land). It prints the frames'
# median, 99th percentile and worst, and fails only on a gross regression (a
# frame over 100 ms: machines differ, and a shared one is often busy), or
# when the road did not colour and keep the picture.
source "$(dirname "$0")/lib.sh"
cat >"$WORK/road.txt" <<'EOF'
wait 2
tap 270 384
wait 3
tap 148 200
wait 3
tap 40 150
wait 0.5
tap 100 130
wait 1
drag 150 300 350 600 30
wait 0.5
tap-object Painter.Back
frames 2
quit
EOF
headless --offline --script "$WORK/road.txt" --data-dir "$WORK/data" --pictures-dir "$WORK/pics" \
  --frame-stats "$WORK/frames.json" || fail "the road did not run (exit $?)"
python3 - "$WORK/frames.json" <<'PY'
import json, sys
frames = json.load(open(sys.argv[1]))["frame_ms"]
if len(frames) < 600:
    sys.exit(f"only {len(frames)} frames: the road was cut short")
s = sorted(frames)
worst = max(range(len(frames)), key=lambda i: frames[i])
print(f"{len(frames)} frames: median {s[len(s) // 2]:.2f} ms, 99th percentile {s[int(len(s) * 0.99)]:.2f} ms, "
      f"worst {frames[worst]:.2f} ms (frame {worst}), first {frames[0]:.2f} ms")
if frames[worst] > 100:
    sys.exit(f"frame {worst} took {frames[worst]:.1f} ms, over 100 ms")
PY
# Quit came two frames after back: the colouring was still written.
colour=$(sqlite3 "$WORK/data/prefs.sqlite3" "SELECT length(value) FROM prefs WHERE key = 'image_0'")
star=$(sqlite3 "$WORK/data/prefs.sqlite3" "SELECT length(value) FROM prefs WHERE key = 'startexture_0'")
[ "${colour:-0}" -gt 1000 ] && [ "${star:-0}" -gt 100 ] || fail "the picture was not kept at quit (colour ${colour:-none}, star ${star:-none})"
