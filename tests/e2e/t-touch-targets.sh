# Every control of every screen and panel is at least 72 x 72 px at the
# default 540 x 960 window (48 points on a phone 360 points wide), checked
# from scene dumps: home and its four panels, the grown-ups' gate, the
# gallery and its watch-ad panel, the colouring, glow and fireworks screens, and the advertisement
# cards.
source "$(dirname "$0")/lib.sh"
# The ad settings open through the grown-ups' gate: a first run reads the
# number it asks (the seed makes the next run ask the same), the walk taps it.
cat >"$WORK/ask.txt" <<SCRIPT
wait 1.5
dump $WORK/home.json
tap-object GameManager.ShowRateUsPanel
wait 1
dump $WORK/rateus.json
tap-object RateUsClose
wait 1
tap-object GameManager.ShowOption
wait 1
dump $WORK/options.json
tap-object AdSettingsButton
wait 1
dump $WORK/gate.json
SCRIPT
headless --script "$WORK/ask.txt" --data-dir "$WORK/ask-data" --pictures-dir "$WORK/pictures" || fail "the first run exited with $?"
number=$(read_number "$WORK/gate.json") || fail "cannot read the gate's number"
{
  cat "$WORK/ask.txt"
  for digit in $number; do echo "tap-object GateKey $digit"; done
  cat <<SCRIPT
wait 1
dump $WORK/adsettings.json
tap-object AdSettingsClose
wait 1
tap-object GameManager.ShowMoreGame
wait 1
dump $WORK/moregames.json
tap-object MoreGameClose
wait 1
tap-object GameManager._DrawButton
wait 3
dump $WORK/gallery.json
tap-object Image 3
wait 1.5
dump $WORK/adwatch.json
tap-object WatchVideoButton
wait 1
dump $WORK/rewarded.json
wait 5
tap-object RewardedCloseButton
wait 1
tap-object Image 0
wait 0.3
dump $WORK/interstitial.json
wait 1.2
tap-object InterstitialCloseButton
wait 3
dump $WORK/colouring.json
tap-object Painter.Back
wait 1.5
tap-object InterstitialCloseButton
wait 2
tap-object GameManager.BackToMain
wait 3
tap-object GameManager._GlowButton
wait 3
dump $WORK/glow.json
tap-object GlowManager.Back
wait 1
tap-object InterstitialCloseButton
wait 4
tap-object GameManager._FireWorksButton
wait 3
dump $WORK/fireworks.json
SCRIPT
} >"$WORK/walk.txt"
headless --script "$WORK/walk.txt" --data-dir "$WORK/data" --pictures-dir "$WORK/pictures" || fail "the walk exited with $?"
check field "$WORK/rateus.json" RateUsPanel active true
check field "$WORK/gate.json" ParentalGate active true
check field "$WORK/adsettings.json" AdSettingsPanel active true
check field "$WORK/moregames.json" MoreGamePanel active true
check field "$WORK/adwatch.json" AdWatchPanel active true
check field "$WORK/rewarded.json" RewardedCard active true
check field "$WORK/interstitial.json" InterstitialCard active true
check field "$WORK/colouring.json" painterPanel active true
check field "$WORK/glow.json" GlowPanel active true
check field "$WORK/fireworks.json" FireWorksPanel active true
failed=0
for stop in home rateus options gate adsettings moregames gallery adwatch rewarded interstitial colouring glow fireworks; do
  check touch-targets "$WORK/$stop.json" 540 960 72 || failed=1
done
[ $failed -eq 0 ] || fail "some controls are too small for a child's finger"
