#!/bin/bash
# What an idle game costs the X server: starts an Xvfb of its own, runs the program on a game in a
# window, lets it reach its first wait (the page end with the click mark animating), then reports
# the CPU time Xvfb and the program used over the next SECONDS (default 20), as a share of one
# core. Times come from /proc/PID/task/*/schedstat (nanoseconds), not the 10 ms ticks of
# /proc/PID/stat, which are too coarse for a server that is nearly idle.
#   bench/present/idle_server_cpu.sh build/engine/shell/nvq build/demo/game [SECONDS]
set -eu
program=$1
game=$2
seconds=${3:-20}
settle=5

work=$(mktemp -d)
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
exec 3>&-
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
display=:$(head -n1 "$work/display")

mkdir -p "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
DISPLAY=$display XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime SDL_AUDIODRIVER=dummy \
  "$program" "$game" >/dev/null 2>&1 &
game_pid=$!
sleep "$settle"

cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {print s + 0}'; }
server_before=$(cpu_ns $server)
game_before=$(cpu_ns $game_pid)
start=$(date +%s.%N)
sleep "$seconds"
server_after=$(cpu_ns $server)
game_after=$(cpu_ns $game_pid)
end=$(date +%s.%N)
kill $game_pid 2>/dev/null || true
wait $game_pid 2>/dev/null || true

awk -v s0="$server_before" -v s1="$server_after" -v g0="$game_before" -v g1="$game_after" -v t0="$start" -v t1="$end" \
  'BEGIN { t = t1 - t0; printf "over %.1f s: Xvfb %.3f %%, program %.3f %% of one core\n", t, (s1 - s0) / 1e9 / t * 100, (g1 - g0) / 1e9 / t * 100 }'
