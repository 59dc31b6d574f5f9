# The README's headless run: exits 0 with a screenshot of the faded-in home screen.
source "$(dirname "$0")/lib.sh"
headless --frames 120 --screenshot "$WORK/home.png" --data-dir "$WORK/data" || fail "the game exited with $?"
check size "$WORK/home.png" 540 960
check colourful "$WORK/home.png" 40
# Fully faded in: the draw button's green frame shows in its own colour, with
# nothing of the near-white fader left over it.
check near-colour "$WORK/home.png" 150 408 62 154 43 16
