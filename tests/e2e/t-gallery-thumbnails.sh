# Coloured gallery tiles show their pictures at the size and place of the
# line art: three pictures get their backgrounds filled with the bucket, and
# back in the gallery each tile's outlines lie where they lay before, with
# the colour all around them. The gallery after colouring is kept as
# $WORK/after.png.
source "$(dirname "$0")/lib.sh"

# Where to press: just inside the top left corner of the drawing area, in the
# white around the picture, which joins its background.
cat >"$WORK/probe.txt" <<SCRIPT
wait 1
tap-object GameManager._DrawButton
wait 3
tap-object Image 0
wait 2
dump $WORK/colouring.json
SCRIPT
headless --offline --script "$WORK/probe.txt" --data-dir "$WORK/probe" --pictures-dir "$WORK/pictures" || fail "the probe exited with $?"
read -r X Y < <(python3 - "$WORK/colouring.json" <<'PY'
import json, sys
area = [o for o in json.load(open(sys.argv[1])) if o["name"] == "CustomSize" and o.get("active")]
if not area:
    sys.exit("the colouring screen's drawing area is not in the dump")
x, y, w, h = area[0]["rect"]
print(int(x + 12), int(y + 12))
PY
) || fail "no drawing area to press on"

{
  echo "wait 1"
  echo "tap-object GameManager._DrawButton"
  echo "wait 3"
  echo "screenshot $WORK/before.png"
  echo "dump $WORK/before.json"
  for tile in 0 2 5; do
    echo "tap-object Image $tile"
    echo "wait 2"
    echo "tap-object Painter.BucketButton"
    echo "wait 0.3"
    echo "tap $X $Y"
    echo "wait 0.5"
    echo "tap-object Painter.Back"
    echo "wait 2.5"
  done
  echo "screenshot $WORK/after.png"
  echo "dump $WORK/after.json"
} >"$WORK/colour.txt"
headless --offline --script "$WORK/colour.txt" --data-dir "$WORK/data" --pictures-dir "$WORK/pictures" || fail "the colouring exited with $?"

for key in image_0 image_2 image_5; do
  stored=$(sqlite3 "$WORK/data/prefs.sqlite3" "select count(*) from prefs where key = '$key'")
  [ "$stored" = 1 ] || fail "$key was not stored"
done
check field "$WORK/after.json" ScrollViewImage active true
check tile-art "$WORK/before.png" "$WORK/before.json" "$WORK/after.png" "$WORK/after.json" "Image 0" "Image 2" "Image 5"
