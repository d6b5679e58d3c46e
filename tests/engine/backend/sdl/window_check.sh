#!/bin/sh
# Runs the game in a window under Xvfb for a second of game time and checks that it exits
# cleanly, used the window and wrote a screenshot of the window's scale (432 x 640 window:
# 433 x 640 pixels of content), then runs the window tests of test_engine_backend_sdl there, on
# the graphics card and on SDL's software renderer. Also checks that
# without a display the game falls back to headless.
# Exit 77 (skipped) when no X server can be started here.
set -u
xvfb_run=$1 game=$2 tests=$3 dir=$4
rm -rf "$dir" && mkdir -p "$dir" || exit 1

# Width and height from a PNG header, as "W H".
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}'; }

"$xvfb_run" -a -s "-screen 0 1024x768x24" "$game" --seconds 1 --documents "$dir/docs" \
  --screenshot "$dir/window.png" >"$dir/window.log" 2>&1
rc=$?
if grep -q "Xvfb failed to start\|xvfb-run: error" "$dir/window.log"; then
  echo "skipped: no X server"; cat "$dir/window.log"; exit 77
fi
[ $rc -eq 0 ] || { echo "window run exited $rc"; cat "$dir/window.log"; exit 1; }
grep -q "renderer" "$dir/window.log" || { echo "no window was opened"; cat "$dir/window.log"; exit 1; }
[ "$(png_size "$dir/window.png")" = "433 640" ] || { echo "screenshot size: $(png_size "$dir/window.png")"; exit 1; }

"$xvfb_run" -a -s "-screen 0 1024x768x24" "$tests" --gtest_filter='SdlWindow.*' >"$dir/tests.log" 2>&1 ||
  { echo "window tests failed"; cat "$dir/tests.log"; exit 1; }
grep -q "SKIPPED" "$dir/tests.log" && { echo "window tests skipped under Xvfb"; cat "$dir/tests.log"; exit 1; }
# Again on SDL's own software renderer, the fallback where a machine has no graphics driver.
"$xvfb_run" -a -s "-screen 0 1024x768x24" env SDL_RENDER_DRIVER=software "$tests" --gtest_filter='SdlWindow.*' \
  >"$dir/tests-software.log" 2>&1 || { echo "window tests failed in software"; cat "$dir/tests-software.log"; exit 1; }

env -u DISPLAY -u WAYLAND_DISPLAY "$game" --seconds 0.5 --documents "$dir/docs" \
  --screenshot "$dir/headless.png" >"$dir/headless.log" 2>&1 || { echo "headless run failed"; cat "$dir/headless.log"; exit 1; }
grep -q "running headless" "$dir/headless.log" || { echo "no headless fallback"; cat "$dir/headless.log"; exit 1; }
[ "$(png_size "$dir/headless.png")" = "768 1136" ] || { echo "headless screenshot size: $(png_size "$dir/headless.png")"; exit 1; }
echo "ok"
