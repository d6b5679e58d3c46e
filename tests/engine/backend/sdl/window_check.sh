#!/bin/sh
# Runs the game in a window under Xvfb for a second of game time and checks that it exits
# cleanly, used the window and wrote a screenshot of what the window shows: a first start opens
# at the content's aspect as tall as nine tenths of the screen (1024 x 768 here: 467 x 691), a
# resize by the player is kept for the next start. Then runs the window tests of
# test_engine_backend_sdl there, on OpenGL (llvmpipe under Xvfb: composited) and on SDL's software
# renderer. Alerts: one drawn inside the window answered with xdotool (Return, Escape, a click)
# reaches its listener, and the game's own alert for a damaged inventory file, answered the same
# way, reaches the game. Also checks that without a display the game falls back to headless.
# Exit 77 (skipped) when no X server can be started here.
set -u
xvfb_run=$1 game=$2 tests=$3 dir=$4
rm -rf "$dir" && mkdir -p "$dir" || exit 1
# The window tests run here while CTest may run the same tests on its own: scratch files apart.
export QL_TEST_TMP_DIR="$dir/tmp"
# Display numbers from one of our own, so test runs side by side do not race for the same one.
xvfb() { "$xvfb_run" -a -n $(( $$ % 500 + 100 )) -s "-screen 0 1024x768x24" "$@"; }

# Width and height from a PNG header, as "W H".
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}'; }

xvfb "$game" --seconds 1 --documents "$dir/docs" \
  --screenshot "$dir/window.png" >"$dir/window.log" 2>&1
rc=$?
if grep -q "Xvfb failed to start\|xvfb-run: error" "$dir/window.log"; then
  echo "skipped: no X server"; cat "$dir/window.log"; exit 77
fi
[ $rc -eq 0 ] || { echo "window run exited $rc"; cat "$dir/window.log"; exit 1; }
grep -q "renderer" "$dir/window.log" || { echo "no window was opened"; cat "$dir/window.log"; exit 1; }
[ "$(png_size "$dir/window.png")" = "467 691" ] || { echo "first start's size: $(png_size "$dir/window.png")"; exit 1; }

# The player resizes the window: the next start opens at that size. On a loaded machine the
# window can show late in the run, so the run is long and the resize is asked again until the
# size file holds it.
xvfb sh -c '
  . "$4/find_window.sh"
  "$1" --seconds 20 --documents "$2" >"$3" 2>&1 &
  pid=$!
  id=$(find_window Quellorn 20) && sleep 1 && {
    end=$(($(date +%s) + 15))
    until grep -q "\"height\":740" "$2/window.json" 2>/dev/null || [ "$(date +%s)" -ge "$end" ]; do
      xdotool windowsize "$id" 500 740; sleep 1
    done
  }
  wait $pid' sh "$game" "$dir/docs" "$dir/resize.log" "$(dirname "$0")" ||
  { echo "the resized run failed"; cat "$dir/resize.log"; exit 1; }
grep -q '"height":740' "$dir/docs/window.json" && grep -q '"width":500' "$dir/docs/window.json" ||
  { echo "the resize was not kept"; cat "$dir/docs/window.json" "$dir/resize.log"; exit 1; }
xvfb "$game" --seconds 1 --documents "$dir/docs" --screenshot "$dir/kept.png" >"$dir/kept.log" 2>&1 ||
  { echo "the run after the resize failed"; cat "$dir/kept.log"; exit 1; }
[ "$(png_size "$dir/kept.png")" = "500 740" ] || { echo "kept size: $(png_size "$dir/kept.png")"; exit 1; }

xvfb env SDL_RENDER_DRIVER=opengl "$tests" --gtest_filter='SdlWindow.*:SdlComposited.*' >"$dir/tests.log" 2>&1 ||
  { echo "window tests failed"; cat "$dir/tests.log"; exit 1; }
grep -q "SKIPPED" "$dir/tests.log" && { echo "window tests skipped under Xvfb"; cat "$dir/tests.log"; exit 1; }
# Again on SDL's own software renderer, the fallback where a machine has no graphics driver.
xvfb env SDL_RENDER_DRIVER=software "$tests" --gtest_filter='SdlWindow.*:SdlComposited.*' \
  >"$dir/tests-software.log" 2>&1 || { echo "window tests failed in software"; cat "$dir/tests-software.log"; exit 1; }

# Alerts, answered as a player would.
command -v xdotool >/dev/null 2>&1 || { echo "xdotool is missing (deps/debian-packages.txt)"; exit 1; }
here=$(dirname "$0")
for case in "return 1" "escape 3" "click 2"; do
  set -- $case
  xvfb sh "$here/alert_drive.sh" "$tests" "$1" "$2" \
    "$dir/alert-$1.log" || { echo "alert answered by $1 did not reach the test"; exit 1; }
done
# The game's own alert: an inventory file whose digest does not match. The game runs on under an
# alert, so its run is long enough for the answer to come on a loaded machine (the window can
# show late in the run there).
mkdir -p "$dir/damaged"
printf '0123456789abcdef0123456789abcdef{"candys": "5"}' >"$dir/damaged/dovevedid.json"
xvfb sh -c '
  . "$4/find_window.sh"
  "$1" --seconds 20 --documents "$2" >"$3" 2>&1 &
  pid=$!
  id=$(find_window Quellorn 20) && xdotool mousemove --window "$id" 5 5 && xdotool windowfocus "$id"
  end=$(($(date +%s) + 25))
  until grep -q "ALERT: Error" "$3" || [ "$(date +%s)" -ge "$end" ]; do sleep 0.1; done
  # On a loaded machine the alert shows a while after its log line: Return is pressed again until
  # the game says it was answered.
  until grep -q "answered:" "$3" || [ "$(date +%s)" -ge "$end" ]; do
    sleep 0.3; xdotool key Return
  done
  wait $pid' sh "$game" "$dir/damaged" "$dir/game-alert.log" "$here" ||
  { echo "game run with the alert failed"; cat "$dir/game-alert.log"; exit 1; }
grep -q 'alert "Error" answered: 1 (Ok)' "$dir/game-alert.log" ||
  { echo "the game's alert was not answered"; cat "$dir/game-alert.log"; exit 1; }

env -u DISPLAY -u WAYLAND_DISPLAY "$game" --seconds 0.5 --documents "$dir/docs" \
  --screenshot "$dir/headless.png" >"$dir/headless.log" 2>&1 || { echo "headless run failed"; cat "$dir/headless.log"; exit 1; }
grep -q "running headless" "$dir/headless.log" || { echo "no headless fallback"; cat "$dir/headless.log"; exit 1; }
[ "$(png_size "$dir/headless.png")" = "768 1136" ] || { echo "headless screenshot size: $(png_size "$dir/headless.png")"; exit 1; }
echo "ok"
