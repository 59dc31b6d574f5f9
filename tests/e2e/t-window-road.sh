# The road of a picture in the real window under Xvfb, driven with xdotool
# as a person would: the draw button opens the gallery, a tile opens the
# colouring screen, the bucket colours the background, the canvas's back
# returns to the gallery where the tile shows the colouring, and the
# gallery's back returns home. Then a neon stroke on the glow screen and a
# firework on the fireworks screen, each left by its back button. Each stop
# is checked from a screenshot. It runs offline, so no advertisement steps
# in.
source "$(dirname "$0")/lib.sh"
start_window --offline --data-dir "$WORK/data"

click() { xdotool mousemove --window "$win" "$1" "$2" mousedown 1; sleep 0.15; xdotool mouseup 1; }
shot() { sleep "$2"; import -window "$win" "$WORK/$1.png"; }
# A finger drawn from (x1, y1) to (x2, y2) in ten moves.
stroke() {
  xdotool mousemove --window "$win" "$1" "$2" mousedown 1
  for i in 1 2 3 4 5 6 7 8 9 10; do
    sleep 0.03
    xdotool mousemove --window "$win" $(( $1 + ($3 - $1) * i / 10 )) $(( $2 + ($4 - $2) * i / 10 ))
  done
  sleep 0.1
  xdotool mouseup 1
}

shot home 2
check near-colour "$WORK/home.png" 150 408 62 154 43 16   # the draw button, faded in
click 270 384
shot gallery 4
check near-colour "$WORK/gallery.png" 40 200 255 247 229 6   # the gallery's backdrop beside a tile
check colourful "$WORK/gallery.png" 40
click 148 200
shot colouring 3
check near-colour "$WORK/colouring.png" 10 500 255 247 229 6 # the tool strip
click 40 150
sleep 0.5
click 100 130
shot filled 1
check not-colour "$WORK/filled.png" 100 130 255 255 255 40 # the bucket coloured the background
click 46 48
shot back 3.5
check same-colour "$WORK/back.png" 148 140 "$WORK/filled.png" 100 130 24 # tile 0's thumbnail shows the colouring
click 49 51
shot home2 4
check near-colour "$WORK/home2.png" 150 408 62 154 43 16
click 150 640
shot glow 4
check colourful "$WORK/glow.png" 40
stroke 60 300 300 500
shot glowed 0.5
check near-colour "$WORK/glowed.png" 180 400 255 255 255 40 # the stroke's white core
click 46 48
shot home3 5
check near-colour "$WORK/home3.png" 150 408 62 154 43 16
click 390 640
shot fireworks 4
stroke 150 800 300 300
shot launched 0.2
check not-colour "$WORK/launched.png" 225 550 0 0 0 60 # the fuse line, bright on the night sky
click 46 48
shot home4 5
check near-colour "$WORK/home4.png" 150 408 62 154 43 16
kill -TERM $game
wait $game || fail "the game exited with $? when asked to quit"
