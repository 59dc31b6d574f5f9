# The scene dump of the home screen names the shell's controls with their
# on-screen rectangles and what they are bound to.
source "$(dirname "$0")/lib.sh"
headless --frames 60 --dump-scene "$WORK/scene.json" --data-dir "$WORK/data" || fail "the game exited with $?"
check on-screen "$WORK/scene.json" 540 960 DrawButton GlowButton FireWorksButton SoundButton MusicButton DisablePanel
check bound "$WORK/scene.json" DrawButton GameManager._DrawButton
check bound "$WORK/scene.json" GlowButton GameManager._GlowButton
check bound "$WORK/scene.json" FireWorksButton GameManager._FireWorksButton
check field "$WORK/scene.json" SoundButton isOn false
