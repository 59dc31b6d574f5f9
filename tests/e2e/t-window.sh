# The real program in a real window under Xvfb, driven with xdotool as a
# person would: the home screen shows, and a click on the draw button opens
# the gallery.
source "$(dirname "$0")/lib.sh"
start_window --data-dir "$WORK/data" --frames 900 --dump-scene "$WORK/scene.json"
sleep 2
import -window "$win" "$WORK/home.png"
check size "$WORK/home.png" 540 960
check colourful "$WORK/home.png" 40
xdotool mousemove --window "$win" 270 384 mousedown 1
sleep 0.2
xdotool mouseup 1
sleep 3
import -window "$win" "$WORK/gallery.png"
wait $game || fail "the game exited with $?"
check field "$WORK/scene.json" ScrollViewImage active true
check field "$WORK/scene.json" MainBackground color "[1, 1, 1, 0]"
