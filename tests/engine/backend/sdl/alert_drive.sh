#!/bin/sh
# Run inside an X server (xvfb-run): shows an alert of three buttons inside the game's window
# (the test SdlAlertDriven) and answers it as a player would, with xdotool:
#   return  - the Return key, which picks the first button  (expects 1)
#   escape  - the Escape key, which picks the last button   (expects 3)
#   click   - a mouse click on the middle button             (expects 2)
# Exit 0 when the game received the expected answer and none of the keys.
set -u
tests=$1 way=$2 expect=$3 log=$4
. "$(dirname "$0")/find_window.sh"

QL_ALERT_EXPECT=$expect "$tests" --gtest_filter='SdlAlertDriven.*' >"$log" 2>&1 &
pid=$!
# The test says where the middle button is once the alert is drawn; the window is open then.
end=$(($(date +%s) + 40))
while ! grep -q "button 2 at" "$log"; do
  [ "$(date +%s)" -ge "$end" ] && { echo "no alert was drawn"; kill "$pid"; wait "$pid"; cat "$log"; exit 1; }
  sleep 0.1
done
id=$(find_window Quellorn 30)
if [ -z "$id" ]; then
  echo "no window appeared"; kill "$pid" 2>/dev/null; wait "$pid"; cat "$log"; exit 1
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
    set -- $(grep -m1 "button 2 at" "$log" | sed 's/.*button 2 at //')
    xdotool mousemove --window "$id" "$1" "$2" click 1
    ;;
esac
wait "$pid"
rc=$?
grep -q "answered: $expect" "$log" && [ $rc -eq 0 ] || { echo "alert answered wrongly ($way)"; cat "$log"; exit 1; }
