# A damaged preference store is moved aside, never overwritten, and the game
# starts on an empty one.
source "$(dirname "$0")/lib.sh"
mkdir -p "$WORK/data"
head -c 5000 /dev/urandom >"$WORK/data/prefs.sqlite3"
cp "$WORK/data/prefs.sqlite3" "$WORK/garbage"
headless --frames 10 --data-dir "$WORK/data" || fail "the game exited with $?"
moved=$(ls "$WORK/data" | grep -c '^prefs.sqlite3.corrupt-' || true)
[ "$moved" -eq 1 ] || fail "expected one moved-aside store, found $moved"
cmp -s "$WORK/garbage" "$WORK/data"/prefs.sqlite3.corrupt-* || fail "the moved-aside store lost its bytes"
stored=$(sqlite3 "$WORK/data/prefs.sqlite3" "select value from prefs where key = 'LockedImage'")
[ -n "$stored" ] || fail "the new store holds no lock list"
grep -q "corrupt" "$WORK/data/debug.log" || fail "the damaged store was not reported in debug.log"
