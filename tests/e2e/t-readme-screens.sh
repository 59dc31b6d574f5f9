# The screenshots at the top of the README: every screen of the game, made by
# this check from a scripted headless run at 540 x 960. Each must show a drawn
# screen; the committed copies (docs/screens/, half size, at most 60 KB each)
# must all be there. Run with UPDATE_README_SCREENS=1 to make the committed
# copies again from this run.
source "$(dirname "$0")/lib.sh"
cat >"$WORK/walk.txt" <<SCRIPT
wait 2
screenshot $WORK/home.png
tap-object GameManager._DrawButton
wait 3
tap-object Image 0
wait 2.5
tap-object Painter.BucketButton
tap 120 200
wait 0.3
tap 492 203
wait 0.6
tap 270 500
wait 0.5
tap-object Painter.Back
wait 3
screenshot $WORK/gallery.png
tap-object NextPageButton
wait 1
tap-object NextPageButton
wait 1
tap-object Image 17
wait 2.5
# The bucket in four colours (a tap on a swatch above or below the ring
# turns the palette to it), then a glitter stroke over the cow's back.
tap-object Painter.BucketButton
tap 492 203
wait 0.6
tap 492 203
wait 0.6
tap 492 353
wait 0.6
tap 150 200
wait 0.3
tap 492 803
wait 0.6
tap 492 803
wait 0.6
tap 270 640
wait 0.3
tap 492 803
wait 0.6
tap 492 803
wait 0.6
tap 147 381
wait 0.3
tap 492 353
wait 0.6
tap 351 470
wait 0.3
tap-object Painter.GlitterButton
wait 0.6
drag 190 525 320 540 12
wait 0.6
screenshot $WORK/colouring.png
tap-object Painter.Back
wait 3
tap-object GameManager.BackToMain
wait 3
tap-object GameManager._GlowButton
wait 3
drag 120 300 400 420 20
drag 140 600 380 520 20
wait 0.5
screenshot $WORK/glow.png
tap-object GlowManager.Back
wait 4
tap-object GameManager._FireWorksButton
wait 3
drag 150 800 200 350 10
drag 270 820 280 260 10
drag 400 800 360 380 10
wait 1.6
screenshot $WORK/fireworks.png
tap-object GameManager.BackFromFireWorks
wait 4
tap-object GameManager.ShowMoreGame
wait 1.2
screenshot $WORK/more-games.png
SCRIPT
headless --offline --script "$WORK/walk.txt" --data-dir "$WORK/data" --pictures-dir "$WORK/pictures" || fail "the walk exited with $?"
docs="$HERE/../../docs/screens"
for screen in home gallery colouring glow fireworks more-games; do
  check colourful "$WORK/$screen.png" 40
  if [ "${UPDATE_README_SCREENS:-}" = 1 ]; then
    mkdir -p "$docs"
    convert "$WORK/$screen.png" -resize 50% -strip -colors 192 "PNG8:$docs/$screen.png"
  fi
  [ -f "$docs/$screen.png" ] || fail "docs/screens/$screen.png is missing (make it with UPDATE_README_SCREENS=1)"
  size=$(stat -c %s "$docs/$screen.png")
  [ "$size" -le 61440 ] || fail "docs/screens/$screen.png is $size bytes, more than 60 KB"
done
