# Every move of the shell that exists today, scripted headless (offline, so
# no advertisement steps in), with the end
# state of each checked from the scene dump; taps during a move do nothing.
#   home -> gallery -> colouring -> gallery -> home
source "$(dirname "$0")/lib.sh"
cat >"$WORK/walk.txt" <<SCRIPT
wait 1
dump $WORK/home.json
tap-object GameManager._DrawButton
# Taps while the move plays: where the glow and rate-us buttons were.
wait 0.5
tap 150 660
tap 36 864
wait 3
dump $WORK/gallery.json
tap-object Image 0
wait 0.3
tap-object GameManager.BackToMain
wait 2.5
dump $WORK/colouring.json
tap-object Painter.Back
wait 3
dump $WORK/gallery2.json
tap-object GameManager.BackToMain
wait 3
dump $WORK/home2.json
SCRIPT
headless --offline --script "$WORK/walk.txt" --data-dir "$WORK/data" || fail "the walk exited with $?"

for stop in home home2; do
  check field "$WORK/$stop.json" MainParent active true
  check field "$WORK/$stop.json" ScrollViewImage active false
  check field "$WORK/$stop.json" painterPanel active false
  check field "$WORK/$stop.json" MainBackground color "[1, 1, 1, 1]"
  check on-screen "$WORK/$stop.json" 540 960 DrawButton Logo RateUsButton SettingsButton MoreGameButton NewGameButton
done
for stop in gallery gallery2; do
  check field "$WORK/$stop.json" ScrollViewImage active true
  check field "$WORK/$stop.json" MainBackground color "[1, 1, 1, 0]"
  check field "$WORK/$stop.json" painterPanel active false
  check field "$WORK/$stop.json" RateUsPanel active false
  check on-screen "$WORK/$stop.json" 540 960 "Image 0" GalleryBackButton
done
check field "$WORK/colouring.json" painterPanel active true
check field "$WORK/colouring.json" MainParent active false
check on-screen "$WORK/colouring.json" 540 960 CustomSize BackButton BucketButton
