# find_window TITLE SECONDS: prints the id of the first window titled exactly TITLE, waiting up to
# SECONDS for it (0: look once). xdotool's own name search misses the titles SDL gives its
# message boxes, so every window's title is read and compared here.
find_window() {
  _end=$(($(date +%s) + $2))
  while :; do
    for _w in $(xdotool search --class '.*' 2>/dev/null); do
      if [ "$(xdotool getwindowname "$_w" 2>/dev/null)" = "$1" ]; then echo "$_w"; return 0; fi
    done
    [ "$(date +%s)" -ge "$_end" ] && return 1
    sleep 0.1
  done
}
