# The real program in a real window under Xvfb, driven with xdotool as a
# person would: the home screen shows, and a click on the draw button opens
# the gallery.
source "$(dirname "$0")/lib.sh"
display=:$(( 90 + RANDOM % 400 ))
Xvfb "$display" -screen 0 720x1280x24 -nolisten tcp >"$WORK/xvfb.txt" 2>&1 &
xvfb=$!
trap 'kill $game $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done 2>/dev/null || true
SDL_AUDIODRIVER=dummy "$GAME" --data-dir "$WORK/data" --seed 7 --frames 900 --dump-scene "$WORK/scene.json" >"$WORK/out.txt" 2>&1 &
game=$!
win=$(timeout 20 xdotool search --sync --name "Colour Meadow" | head -1) || fail "no window appeared"
sleep 2
import -window "$win" "$WORK/home.png"
check size "$WORK/home.png" 540 960
check colourful "$WORK/home.png" 40
xdotool mousemove --window "$win" 270 408 mousedown 1
sleep 0.2
xdotool mouseup 1
sleep 3
import -window "$win" "$WORK/gallery.png"
wait $game || fail "the game exited with $?"
check field "$WORK/scene.json" ScrollViewImage active true
check field "$WORK/scene.json" MainBackground color "[1, 1, 1, 0]"
