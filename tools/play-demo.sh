#!/usr/bin/env bash
# Installs what is missing, builds the engine and the demo game, and plays it: in a window when a
# display is there, otherwise headless for a few seconds, writing a screenshot.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${NVQ_BUILD_DIR:-$top/build}
bash "$top/tools/install-deps.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)" --target nvq demo
game="$build/demo/game"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/engine/shell/nvq" "$game"
fi
shot="$build/demo-screenshot.png"
# A short tour: past the opening page, into the first chapter from the title menu, then clicks.
tour="$build/demo-tour.txt"
printf 'click\nclick 400 496\n' > "$tour"
"$build/engine/shell/nvq" --headless --input "$tour" --autoclick --speed 3 --timeout 6000 --shot "$shot" "$game" || true
echo "No display: the demo ran headless for a few seconds; its last frame is in $shot"
