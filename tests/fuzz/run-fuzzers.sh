#!/usr/bin/env bash
# Builds every fuzz target with clang (libFuzzer, ASan, UBSan) and runs them
# side by side, each for FUZZ_SECONDS (20 by default). Exits non-zero when a
# target finds a crash.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${FUZZ_BUILD:-$root/build-fuzz}"
seconds="${FUZZ_SECONDS:-20}"
jobs="${FUZZ_JOBS:-8}"

CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs"

# The start-up target plays with the main build's pictures when they are there.
[ -d "$root/build/res" ] && export QL_FUZZ_RES="${QL_FUZZ_RES:-$root/build/res}"

# The targets run side by side (each is one process on one core), each into its own log, shown
# once all have ended.
pids=() names=()
for target in "$build"/fuzz_*; do
  [ -x "$target" ] && [ -f "$target" ] || continue
  name="$(basename "$target")"
  corpus="$build/corpus/$name"
  seeds="$here/seeds/$name"
  mkdir -p "$corpus" "$build/findings/$name"
  dirs=("$corpus")
  [ -d "$seeds" ] && dirs+=("$seeds")
  # A target's own flags (NAME.flags beside it) come last and win.
  extra=()
  [ -f "$here/$name.flags" ] && read -ra extra < "$here/$name.flags"
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build/findings/$name/" -print_final_stats=1 "${extra[@]}" "${dirs[@]}" \
    >"$build/$name.log" 2>&1 &
  pids+=($!) names+=("$name")
done

status=0
for i in "${!pids[@]}"; do
  name="${names[$i]}"
  if wait "${pids[$i]}"; then result=ok; else result=failed; fi
  echo "== $name for ${seconds}s: $result"
  tail -n 20 "$build/$name.log"
  if [ "$result" = failed ]; then
    echo "!! $name found a problem; see $build/findings/$name/ and $build/$name.log" >&2
    status=1
  fi
done
exit $status
