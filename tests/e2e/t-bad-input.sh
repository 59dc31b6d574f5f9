# A malformed option or script stops before the first frame with exit status 2
# and a message naming the option or the line.
source "$(dirname "$0")/lib.sh"
set +e
"$GAME" --headless --frames abc --data-dir "$WORK/data" >"$WORK/out.txt" 2>&1
status=$?
set -e
[ "$status" -eq 2 ] || fail "--frames abc exited with $status, expected 2"
grep -q -- "--frames" "$WORK/out.txt" || fail "the message does not name --frames"

printf 'wait 0.1\n# a comment\ntap 10\n' >"$WORK/bad.txt"
set +e
"$GAME" --headless --script "$WORK/bad.txt" --data-dir "$WORK/data" >"$WORK/out.txt" 2>&1
status=$?
set -e
[ "$status" -eq 2 ] || fail "a malformed script exited with $status, expected 2"
grep -q "line 3" "$WORK/out.txt" || fail "the message does not name line 3"
[ ! -e "$WORK/data/prefs.sqlite3" ] || fail "the game started although the script was malformed"
