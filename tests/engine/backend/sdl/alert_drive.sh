#!/bin/sh
# Run inside an X server (xvfb-run): opens a native alert of three buttons over the game's window
# (the test SdlAlertDriven) and answers it as a player would, with xdotool:
#   return  - the Return key, which picks the first button  (expects 1)
#   escape  - the Escape key, which picks the last button   (expects 3)
#   click   - a mouse click on the middle button             (expects 2)
# Exit 0 when the game received the expected answer.
set -u
tests=$1 way=$2 expect=$3 log=$4
title='Pick a colour'
. "$(dirname "$0")/find_window.sh"

QL_ALERT_EXPECT=$expect "$tests" --gtest_filter='SdlAlertDriven.*' >"$log" 2>&1 &
pid=$!
id=$(find_window "$title" 20)
if [ -z "$id" ]; then
  echo "no alert appeared"; kill "$pid" 2>/dev/null; wait "$pid"; cat "$log"; exit 1
fi
case $way in
  return|escape)
    key=Return; [ "$way" = escape ] && key=Escape
    xdotool mousemove --window "$id" 5 5
    xdotool windowfocus "$id" 2>/dev/null
    sleep 0.2
    xdotool key "$key"
    ;;
  click)
    # The buttons sit in one centred row near the bottom: click up the middle column, from the
    # bottom, until a click lands on the middle button and the alert goes away.
    eval "$(xdotool getwindowgeometry --shell "$id")"
    x=$((WIDTH / 2)) y=$((HEIGHT - 2))
    while [ "$y" -gt $((HEIGHT / 3)) ]; do
      xdotool mousemove --window "$id" "$x" "$y" click 1
      [ -n "$(find_window "$title" 0)" ] || break
      y=$((y - 3))
    done
    ;;
esac
wait "$pid"
rc=$?
grep -q "answered: $expect" "$log" && [ $rc -eq 0 ] || { echo "alert answered wrongly ($way)"; cat "$log"; exit 1; }
