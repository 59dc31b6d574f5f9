# Every move of the shell, scripted headless (offline, so no advertisement
# steps in), with the end state of each checked from the scene dump; taps
# during a move do nothing.
#   home -> gallery -> colouring -> gallery -> home
#   home -> glow -> home, home -> fireworks -> home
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
tap-object GameManager._GlowButton
# Where the draw and rate-us buttons were, while the move plays.
wait 0.5
tap 270 384
tap 36 864
wait 3
dump $WORK/glow.json
drag 60 300 300 500 20
wait 0.5
screenshot $WORK/glow.png
tap-object GlowManager.Save_Image
wait 1
tap-object GlowManager.Back
wait 0.5
tap 270 384
wait 3.5
dump $WORK/home3.json
tap-object GameManager._FireWorksButton
wait 0.5
tap 270 384
wait 3
dump $WORK/fireworks.json
drag 150 800 300 300 12
wait 0.1
screenshot $WORK/fireworks.png
tap-object GameManager.BackFromFireWorks
wait 4
dump $WORK/home4.json
SCRIPT
headless --offline --script "$WORK/walk.txt" --data-dir "$WORK/data" --pictures-dir "$WORK/pictures" || fail "the walk exited with $?"

for stop in home home2 home3 home4; do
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

# The activity screens: open, alone on screen, drawing.
for stop in glow fireworks; do
  check field "$WORK/$stop.json" MainParent active false
  check field "$WORK/$stop.json" ScrollViewImage active false
  check field "$WORK/$stop.json" RateUsPanel active false
  check field "$WORK/$stop.json" painterPanel active false
done
check field "$WORK/glow.json" GlowPanel active true
check field "$WORK/glow.json" FireWorksPanel active false
check on-screen "$WORK/glow.json" 540 960 ColorRect
check field "$WORK/fireworks.json" FireWorksPanel active true
check field "$WORK/fireworks.json" GlowPanel active false
for stop in home3 home4; do
  check field "$WORK/$stop.json" GlowPanel active false
  check field "$WORK/$stop.json" FireWorksPanel active false
done
# The neon stroke's white core runs through the middle of the drag.
check near-colour "$WORK/glow.png" 180 400 255 255 255 40
check not-colour "$WORK/glow.png" 180 600 255 255 255 120
# The saved picture: the whole screen with the stroke, no buttons.
saved="$WORK/pictures/Glow/My img 1.png"
[ -f "$saved" ] || fail "the glow picture was not saved: $(ls -R "$WORK/pictures" 2>&1)"
check size "$saved" 540 960
check near-colour "$saved" 180 400 255 255 255 40
check same-colour "$saved" 40 40 "$WORK/glow.png" 200 40 40
