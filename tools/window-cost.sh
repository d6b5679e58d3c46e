#!/bin/sh
# What the idle main scene of a late-game player costs the game's own process, in a window under
# Xvfb and headless: processor time over the run (user + system, in % of one core over the game
# time) and resident memory (peak, and steady: the median of samples taken each second after the
# first five). Each way runs RUNS times; the medians are printed.
#
#   tools/window-cost.sh [GAME] [SECONDS] [RUNS]
#
# The save is a first run's, edited to what a player holds after some weeks (9 forest trees,
# 40 houses, 30 buddies, the tutorial done), as the window and main-scene benchmarks set it up,
# with the zones and achievement marks the game writes at that tree count, so the map reads.
# Headless runs are paced by the wall clock (no --seconds, stopped by SIGINT) like the window.
# The device clock starts at one instant (QL_COST_CLOCK, Unix seconds; 2026-12-28 19:30 UTC), as
# bench_window's idle figures do: what the scene shows, its windows among it, follows the day and
# the hour. The window is held at a size (QL_COST_SIZE=WxH, default 432x640): it is resized to
# that as soon as it opens, whatever size the game opens it at; QL_COST_SIZE=467x691 is the size
# the game opens at on this script's 1024 × 768 screen (nine tenths of its height). The X server
# takes the first free display number, or QL_COST_DISPLAY's (a machine shared with other runs).
# The save opens on the day's VIP bonus window over the meadow; with QL_COST_VIP_COLLECTED=1 that
# bonus was already collected on the clock's day, so the meadow shows alone (what a player idles
# on after closing the window).
set -eu
game=${1:-build/app/quellorn}
seconds=${2:-30}
runs=${3:-3}
size=${QL_COST_SIZE:-432x640}
clock=${QL_COST_CLOCK:-1798486200}
collected=${QL_COST_VIP_COLLECTED:-}
server=-a
[ -n "${QL_COST_DISPLAY:-}" ] && server="-n ${QL_COST_DISPLAY#:}"
work=$(mktemp -d /tmp/quellorn-window-cost.XXXXXX)
trap 'rm -rf "$work"' EXIT

make_save() {
    docs=$1
    "$game" --headless --documents "$docs" --clock "$clock" --seconds 0 >/dev/null 2>&1
    # The measured size, kept as a player's own so that the game also opens at it.
    printf '{"width":%s,"height":%s}' "${size%x*}" "${size#*x}" >"$docs/window.json"
    python3 - "$docs/settings.json" "$clock" "$collected" <<'EOF'
import json, sys, time
path = sys.argv[1]
s = json.load(open(path))
if sys.argv[3]:
    # The VIP bonus's last claim on the clock's own day (the game's local calendar).
    day = time.localtime(int(sys.argv[2]))
    s["subscribe"] = {"reward_date": time.strftime("%Y-%m-%d", day), "reward_day": day.tm_yday}
colors = ["orange", "pink_girl", "green", "purple", "blue", "red", "yellow", "green2",
          "pink_boy", "blue_light", "red2", "vior", "whpink", "pinkpu", "pink_red"]
def dress(i):
    return {"glasses": "cloth_1" if i % 5 == 0 else False, "hat_1": False, "hat_2": False}
s["training"] = {"numberTrain": 16, "trainComplete": True}
# What the game itself writes after 58 grown trees: the last 9 of them in "lasttree", six big
# blockers passed (at 6, 15, ..., 51; 58 + 3 is no multiple of 9, so none stands), a zone placed
# for each (ceil((58 + 4) / 9) = 7, each a successor of the one before), five zones queued, and
# the first reach of the achievement levels met on the way (the tree then growing).
s["layer"] = {"tree_count": 58, "lasttree": [
    {"tree": {"xp": 3, "type": "s%d" % (i + 2)},
     "buddy": {"type": "pok%d" % (i + 1), "level": 10, "dress": dress(i)},
     "second": 60 + i} for i in range(9)]}
s["buddys"] = [{"color": colors[i % 15], "level": i % 10 + 1, "current_exp": (i * 7) % 20,
                "dress": dress(i), "quest": {"glasses": False, "hat": False}} for i in range(30)]
s["buddy_house"] = [{"color": "colour%d" % (i % 15 + 1), "type": "pok%d" % (i % 15 + 1)}
                    for i in range(40)]
s["buddy_to_tree"] = {"colour%d" % i: {"used": 20 + i, "noused": i % 4, "second": i * 11}
                      for i in range(1, 16)}
s["list_tpfones"] = [1, 8, 13, 17, 14, 23, 6]
s["next_fones"] = [9, 10, 11, 13, 22]
ach = s.setdefault("achievement", {})
ach["distance"] = {"value": 1160, "level": 3}
ach["pass_zones"] = {"value": 6, "level": 3}
ach["game"] = {"distance_1": {"id": "distance", "level": 1, "tree_number": 6},
               "pass_zones_1": {"id": "pass_zones", "level": 1, "tree_number": 7},
               "pass_zones_2": {"id": "pass_zones", "level": 2, "tree_number": 43},
               "distance_2": {"id": "distance", "level": 2, "tree_number": 51}}
json.dump(s, open(path, "w"))
EOF
    rm -f "$docs/settingscopy.json" "$docs/backupgeneration.json"
}

# One run: "cpu_percent peak_mb steady_mb threads". $1 is "window" or "headless".
run_once() {
    way=$1 n=$2
    docs="$work/$way-$n"
    make_save "$docs"
    out="$work/$way-$n.txt"
    if [ "$way" = window ]; then
        # The game's window found by its title and set to the size measured (no window manager
        # under Xvfb: the size is taken as asked).
        # shellcheck disable=SC2086 # the option and its number are two words
        xvfb-run $server -s '-screen 0 1024x768x24' sh -c \
            '"$1" --documents "$2" --clock "$6" --seconds "$3" >"$4.log" 2>&1 & echo $! >"$4.pid"
             for i in $(seq 100); do
                 id=$(xdotool search --name "^Quellorn\$" 2>/dev/null | head -n 1) || true
                 if [ -n "$id" ]; then
                     xdotool windowsize "$id" "${5%x*}" "${5#*x}"; break
                 fi
                 sleep 0.05
             done
             wait' \
            sh "$game" "$docs" "$seconds" "$out" "$size" "$clock" &
    else
        sh -c '"$1" --headless --documents "$2" --clock "$5" >"$4.log" 2>&1 & echo $! >"$4.pid"
                wait' sh "$game" "$docs" "$seconds" "$out" "$clock" &
    fi
    outer=$!
    while [ ! -s "$out.pid" ]; do sleep 0.05; done
    pid=$(cat "$out.pid")
    ticks=$(getconf CLK_TCK)
    : >"$out.rss"
    t=0 cpu=0 threads=0 peak=0
    while kill -0 "$pid" 2>/dev/null; do
        if [ -r "/proc/$pid/stat" ]; then
            # utime and stime are fields 14 and 15; the name in field 2 has no spaces here.
            c=$(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || echo "$cpu")
            [ -n "$c" ] && cpu=$c
            r=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
            h=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
            th=$(awk '/^Threads/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
            [ -n "$h" ] && peak=$h
            [ -n "$th" ] && threads=$th
            [ "$t" -ge 5 ] && [ -n "$r" ] && echo "$r" >>"$out.rss"
        fi
        if [ "$way" = headless ] && [ "$t" -ge "$seconds" ]; then
            # Read just before the stop: what the exit saves costs is not the idle figure.
            kill -INT "$pid" 2>/dev/null || true
            break
        fi
        sleep 1
        t=$((t + 1))
    done
    wait "$outer" 2>/dev/null || true
    steady=$(sort -n "$out.rss" | awk '{a[NR]=$1} END {print NR ? a[int((NR+1)/2)] : 0}')
    awk -v c="$cpu" -v k="$ticks" -v s="$seconds" -v p="$peak" -v st="$steady" -v th="$threads" \
        'BEGIN {printf "%.1f %.1f %.1f %d\n", 100 * c / k / s, p / 1024, st / 1024, th}'
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

for way in window headless; do
    : >"$work/$way.all"
    i=1
    while [ "$i" -le "$runs" ]; do
        line=$(run_once "$way" "$i")
        echo "$way run $i: cpu% peakMB steadyMB threads = $line"
        echo "$line" >>"$work/$way.all"
        i=$((i + 1))
    done
    printf '%s median: cpu %s %% of a core, peak RSS %s MB, steady RSS %s MB, %s threads\n' "$way" \
        "$(awk '{print $1}' "$work/$way.all" | median)" "$(awk '{print $2}' "$work/$way.all" | median)" \
        "$(awk '{print $3}' "$work/$way.all" | median)" "$(awk '{print $4}' "$work/$way.all" | median)"
done
