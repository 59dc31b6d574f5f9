# Every action that leaves the game, and the ad settings, ask a grown-up
# first: the gate appears at the tap, with its keys big enough for a finger;
# its close button and a wrong digit close it and nothing is opened; the
# right three digits, tapped after a pause and a resume, open exactly the
# link of the action (or the ad-settings panel, in place of the options).
#
# The number comes from the seeded random source, so three runs with the
# same seed and the same taps ask the same number: the first reads it from
# the scene dump, as a grown-up reads it from the screen, and the next two
# tap a wrong digit and the right ones.
source "$(dirname "$0")/lib.sh"

# name|taps that reach the control and ask (one command a line, ';' between)|link
actions=(
  "rate-button|tap-object GameManager.ShowRateUsPanel;wait 1;tap-object RateButton|market://details?id=org.colourmeadow.game"
  "rate-star|tap-object GameManager.ShowRateUsPanel;wait 1;tap-object Star|market://details?id=org.colourmeadow.game"
  "new-game|tap-object GameManager._NewGame|https://colourmeadow.org/new"
  "privacy|tap-object GameManager.ShowOption;wait 1;tap-object GameManager._PrivacyPolicy|https://colourmeadow.org/privacy"
  "download|tap-object GameManager.ShowMoreGame;wait 1;tap-object GameInfo._Download|https://colourmeadow.org/jigsaw"
  "promotion|tap-object GameManager._DrawButton;wait 3;tap-object Image 7|https://colourmeadow.org/games"
  "ad-settings|tap-object GameManager.ShowOption;wait 1;tap-object AdSettingsButton|"
)

# The digits spelled in a dump's prompt, one a line.
prompt_of() { python3 -c 'import json,sys; print([o for o in json.load(open(sys.argv[1])) if o["name"] == "GatePrompt"][0].get("text", ""))' "$1"; }
# Nothing opened: the log of opened links is absent or empty.
expect_no_link() { [ ! -s "$1/opened-urls.log" ] || fail "$2: a link opened without the right digits: $(cat "$1/opened-urls.log")"; }
run() { headless --script "$1" --data-dir "$2" --pictures-dir "$WORK/pictures" || fail "the run of $1 exited with $?"; }

for entry in "${actions[@]}"; do
  IFS='|' read -r name taps link <<<"$entry"
  dir=$WORK/$name
  mkdir -p "$dir"
  { echo "wait 1.5"; tr ';' '\n' <<<"$taps"; echo "wait 1"; } >"$dir/ask.txt"

  # 1. The gate asks; its close button closes it.
  { cat "$dir/ask.txt"; echo "dump $dir/asked.json"; echo "tap-object GateClose"; echo "wait 1"; echo "dump $dir/closed.json"; } >"$dir/close.txt"
  run "$dir/close.txt" "$dir/data-close"
  check field "$dir/asked.json" ParentalGate active true
  check field "$dir/asked.json" AdSettingsPanel active false
  check touch-targets "$dir/asked.json" 540 960 72 || fail "$name: the gate's controls are too small for a finger"
  number=$(read_number "$dir/asked.json") || fail "$name: cannot read the number"
  prompt=$(prompt_of "$dir/asked.json")
  check field "$dir/closed.json" ParentalGate active false
  check field "$dir/closed.json" AdSettingsPanel active false
  expect_no_link "$dir/data-close" "$name, closed"

  # 2. A wrong first digit closes it.
  first=$(head -1 <<<"$number")
  { cat "$dir/ask.txt"; echo "dump $dir/asked-again.json"; echo "tap-object GateKey $(( (first + 1) % 10 ))"; echo "wait 1"
    echo "dump $dir/wrong.json"; } >"$dir/wrong.txt"
  run "$dir/wrong.txt" "$dir/data-wrong"
  [ "$(prompt_of "$dir/asked-again.json")" = "$prompt" ] || fail "$name: the same seed and taps asked another number"
  check field "$dir/wrong.json" ParentalGate active false
  check field "$dir/wrong.json" AdSettingsPanel active false
  expect_no_link "$dir/data-wrong" "$name, wrong digit"

  # 3. The gate stays through a pause and a resume; the right digits let
  #    the action go on.
  { cat "$dir/ask.txt"; echo "pause"; echo "wait 1"; echo "resume"; echo "wait 0.5"; echo "dump $dir/resumed.json"
    for d in $number; do echo "tap-object GateKey $d"; done; echo "wait 1"; echo "dump $dir/passed.json"; } >"$dir/pass.txt"
  run "$dir/pass.txt" "$dir/data-pass"
  check field "$dir/resumed.json" ParentalGate active true
  [ "$(prompt_of "$dir/resumed.json")" = "$prompt" ] || fail "$name: the number changed over a pause"
  check field "$dir/passed.json" ParentalGate active false
  if [ -n "$link" ]; then
    [ "$(cat "$dir/data-pass/opened-urls.log" 2>/dev/null)" = "$link" ] \
      || fail "$name: opened '$(cat "$dir/data-pass/opened-urls.log" 2>/dev/null)', expected exactly '$link'"
  else
    expect_no_link "$dir/data-pass" "$name"
    check field "$dir/passed.json" AdSettingsPanel active true
    check field "$dir/passed.json" OptionsPanel active false
  fi
done
