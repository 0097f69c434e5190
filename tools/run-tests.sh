#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite with ctest. With
# NVQ_CI_NOMEDIA=1 it then does the same for a second build without the optional media libraries
# (FFmpeg, FluidSynth, libcdio), in build-nomedia.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${NVQ_BUILD_DIR:-$top/build}
bash "$top/tools/install-deps.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNVQ_WERROR=ON
cmake --build "$build" -j "$(nproc)"
(cd "$build" && ctest --output-on-failure -j "$(nproc)" --timeout 300)
if [ "${NVQ_CI_NOMEDIA:-0}" = 1 ]; then
  nomedia=${NVQ_NOMEDIA_BUILD_DIR:-$top/build-nomedia}
  cmake -S "$top" -B "$nomedia" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNVQ_WERROR=ON \
    -DNVQ_WITH_FFMPEG=OFF -DNVQ_WITH_FLUIDSYNTH=OFF -DNVQ_WITH_CDIO=OFF
  cmake --build "$nomedia" -j "$(nproc)"
  (cd "$nomedia" && ctest --output-on-failure -j "$(nproc)" --timeout 300)
fi
