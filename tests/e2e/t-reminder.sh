# Every launch replaces the pending reminder: two launches leave one, due a
# day after the second.
source "$(dirname "$0")/lib.sh"
headless --frames 5 --data-dir "$WORK/data" || fail "the first launch exited with $?"
sleep 1
second=$(date +%s)
headless --frames 5 --data-dir "$WORK/data" || fail "the second launch exited with $?"
check reminders "$WORK/data/notifications.json" 1 $((second + 86400)) 5
