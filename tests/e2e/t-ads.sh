# The house ads on the road of a picture: an interstitial before colouring,
# closed by its button; a locked picture opens the watch-ad panel, the
# rewarded video counts down and pays, and the picture stays unlocked on the
# next launch.
source "$(dirname "$0")/lib.sh"
cat >"$WORK/ads.txt" <<SCRIPT
wait 1.5
tap-object GameManager._DrawButton
wait 3
tap-object Image 0
wait 0.2
dump $WORK/interstitial.json
wait 1.2
tap-object InterstitialCloseButton
wait 3
dump $WORK/colouring.json
tap-object Painter.Back
wait 1.5
tap-object InterstitialCloseButton
wait 2
tap-object Image 3
wait 1.5
dump $WORK/watch.json
tap-object WatchVideoButton
wait 2
dump $WORK/video.json
wait 4
tap-object RewardedCloseButton
wait 1
dump $WORK/unlocked.json
SCRIPT
headless --script "$WORK/ads.txt" --data-dir "$WORK/data" || fail "the ads walk exited with $?"
check field "$WORK/interstitial.json" InterstitialCard active true
check field "$WORK/colouring.json" InterstitialCard active false
check field "$WORK/colouring.json" painterPanel active true
check field "$WORK/watch.json" AdWatchPanel active true
check field "$WORK/watch.json" WatchVideoButton interactable true
check field "$WORK/video.json" RewardedCard active true
check field "$WORK/unlocked.json" RewardedCard active false
check field "$WORK/unlocked.json" "Image 3" locked false
stored=$(sqlite3 "$WORK/data/prefs.sqlite3" "select value from prefs where key = 'LockedImage'")
[ "$stored" = "10;12" ] || fail "the stored lock list is '$stored', expected '10;12'"
grep -q "Ad request: rewarded video" "$WORK/data/debug.log" || fail "no rewarded-video request was logged"
