# The store under failures that are not damage: another program's write lock
# for a whole run, a full disk and a read-only data folder. None may move the
# store aside, stall the game, or lose a colouring; each shows the "saving
# paused" badge. The disk checks mount small file systems, and are skipped
# with a message where mounting is not allowed.
source "$(dirname "$0")/lib.sh"
cat >"$WORK/colour.txt" <<SCRIPT
wait 1.5
tap-object GameManager._DrawButton
wait 3
tap-object Image 0
wait 2.5
tap-object Painter.BucketButton
tap 270 300
wait 0.3
dump $WORK/colouring.json
tap-object Painter.Back
wait 3
SCRIPT
# For the timed runs: the colouring, then twenty seconds of play on the
# gallery, so the run's frames (not a fixed wait at exit) decide its time.
{ cat "$WORK/colour.txt"; echo "wait 20"; } >"$WORK/timed.txt"
cat >"$WORK/look.txt" <<SCRIPT
wait 1.5
tap-object GameManager._DrawButton
wait 3
screenshot $WORK/look.png
dump $WORK/look.json
SCRIPT
# Seconds a headless run takes: timed DIR SCRIPT
timed() { local t0 t1; t0=$(date +%s.%N); "$GAME" --headless --seed 7 --script "$2" --data-dir "$1" >"$WORK/out.txt" 2>&1; t1=$(date +%s.%N); python3 -c "import sys; print(float(sys.argv[2]) - float(sys.argv[1]))" "$t0" "$t1"; }
stored() { sqlite3 "$1/prefs.sqlite3" "select length(value) from prefs where key = 'image_0'"; }

# 1. A write lock held by another program for the whole run.
headless --script "$WORK/colour.txt" --data-dir "$WORK/free" || fail "the unlocked run exited with $?"
free_s=$(timed "$WORK/timed" "$WORK/timed.txt")
headless --frames 5 --data-dir "$WORK/locked" || fail "the first run exited with $?"
python3 - "$WORK/locked/prefs.sqlite3" "$WORK/lock-held" "$WORK/lock-release" <<'PY' &
import os, sqlite3, sys, time
db = sqlite3.connect(sys.argv[1], isolation_level=None)
db.execute("BEGIN IMMEDIATE")
open(sys.argv[2], "w").close()
while not os.path.exists(sys.argv[3]):
    time.sleep(0.05)
db.execute("COMMIT")
PY
locker=$!
for _ in $(seq 100); do [ -f "$WORK/lock-held" ] && break; sleep 0.05; done
locked_s=$(timed "$WORK/locked" "$WORK/timed.txt")
touch "$WORK/lock-release"; wait $locker
# The locked run may add the 2 s its exit waits for the pending write; a
# stalling flush would cost a quarter of a second on each of its 1200 frames.
python3 -c "import sys; a, b = float(sys.argv[1]), float(sys.argv[2]); sys.exit(0 if b <= 2 * a + 2.5 else 1)" "$free_s" "$locked_s" \
  || fail "the locked run took $locked_s s, the free one $free_s s"
[ -f "$WORK/locked/prefs.sqlite3.recovery" ] || fail "no recovery file was kept"
[ "$(grep -c 'Saving is paused' "$WORK/locked/debug.log")" = 1 ] || fail "the paused saving was not logged exactly once"
headless --script "$WORK/look.txt" --data-dir "$WORK/locked" || fail "the run after the lock exited with $?"
[ -n "$(stored "$WORK/locked")" ] || fail "the colouring made under the lock is lost"
[ ! -e "$WORK/locked/prefs.sqlite3.recovery" ] || fail "the recovery file was not merged"

mounted=()
trap 'for m in "${mounted[@]}"; do umount "$m" 2>/dev/null; done' EXIT
small_fs() { mkdir -p "$1" && mount -t tmpfs -o size=1m tmpfs "$1" 2>/dev/null && mounted+=("$1"); }

# 2. A full disk: the store is kept, read, and saving pauses.
if small_fs "$WORK/full"; then
  headless --script "$WORK/colour.txt" --data-dir "$WORK/full/data" || fail "the run on the small disk exited with $?"
  before=$(stored "$WORK/full/data")
  dd if=/dev/zero of="$WORK/full/filler" bs=4k >/dev/null 2>&1 || true
  headless --script "$WORK/look.txt" --data-dir "$WORK/full/data" || fail "the run on the full disk exited with $?"
  ls "$WORK/full/data" | grep -q corrupt && fail "the store on the full disk was moved aside"
  check field "$WORK/look.json" SavingPausedBadge active true
  cp "$WORK/look.png" "$WORK/full-look.png"
  rm -f "$WORK/full/filler"
  headless --script "$WORK/look.txt" --data-dir "$WORK/full/data" || fail "the run after the disk was freed exited with $?"
  [ "$(stored "$WORK/full/data")" = "$before" ] || fail "the colouring changed on the full disk"
  check field "$WORK/look.json" SavingPausedBadge active false
  check same-region "$WORK/full-look.png" "$WORK/look.png" "$WORK/look.json" "Image 0" 0
else
  echo "skipped the full-disk check: mounting is not allowed here"
fi

# 3. A read-only data folder: pictures and settings show, nothing is lost.
if small_fs "$WORK/ro"; then
  headless --script "$WORK/colour.txt" --data-dir "$WORK/ro/data" || fail "the run before read-only exited with $?"
  headless --script "$WORK/look.txt" --data-dir "$WORK/ro/data" || fail "the look before read-only exited with $?"
  cp "$WORK/look.png" "$WORK/rw-look.png"
  before=$(md5sum <"$WORK/ro/data/prefs.sqlite3")
  mount -o remount,ro "$WORK/ro" || fail "cannot make the folder read-only"
  headless --script "$WORK/colour.txt" --data-dir "$WORK/ro/data" || fail "the read-only run exited with $?"
  headless --script "$WORK/look.txt" --data-dir "$WORK/ro/data" || fail "the read-only look exited with $?"
  check field "$WORK/look.json" SavingPausedBadge active true
  check same-region "$WORK/rw-look.png" "$WORK/look.png" "$WORK/look.json" "Image 0" 0
  [ "$(md5sum <"$WORK/ro/data/prefs.sqlite3")" = "$before" ] || fail "the read-only store changed"
  grep -q "read from it" "$WORK/ro/data/debug.log" 2>/dev/null || grep -q "read from it" "$WORK/out.txt" \
    || fail "the read-only store was not read"
else
  echo "skipped the read-only check: mounting is not allowed here"
fi
