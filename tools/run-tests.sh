#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite:
#   1. the normal build, every test under ctest;
#   2. each test program once more as a whole, in shuffled order, so that no test leans on another;
#   3. the engine and the tests again with ThreadSanitizer, the suite once more there
#      (NVQ_TSAN=0 skips it);
#   4. with NVQ_CI_NOMEDIA=1, a build without the optional media libraries (FFmpeg, FluidSynth,
#      libcdio) and its suite.
# NVQ_JOBS sets the parallel build jobs (default: every core); NVQ_TEST_JOBS the tests run side by
# side (default: as many, at most 8: the end-to-end tests run the engine with several threads each,
# and on a crowded machine too many of them at once starve each other's game threads).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${NVQ_BUILD_DIR:-$top/build}
jobs=${NVQ_JOBS:-$(nproc)}
test_jobs=${NVQ_TEST_JOBS:-$((jobs < 8 ? jobs : 8))}
bash "$top/tools/install-deps.sh"

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNVQ_WERROR=ON
cmake --build "$build" -j "$jobs"
(cd "$build" && ctest --output-on-failure -j "$test_jobs" --timeout 300)

bash "$top/tools/run-shuffled.sh" "$build"

if [ "${NVQ_CI_NOMEDIA:-0}" = 1 ]; then
  nomedia=${NVQ_NOMEDIA_BUILD_DIR:-$top/build-nomedia}
  cmake -S "$top" -B "$nomedia" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNVQ_WERROR=ON \
    -DNVQ_WITH_FFMPEG=OFF -DNVQ_WITH_FLUIDSYNTH=OFF -DNVQ_WITH_CDIO=OFF -DNVQ_WITH_SPEECHD=OFF -DNVQ_BUILD_BENCH=OFF
  cmake --build "$nomedia" -j "$jobs"
  (cd "$nomedia" && ctest --output-on-failure -j "$test_jobs" --timeout 300)
fi

[ "${NVQ_TSAN:-1}" = 0 ] && exit 0
# Any race reported in our code fails the run. Reports go to files, so that those of the program
# that the end-to-end tests start are seen too, whatever its exit code does to the test.
tsan_build=${NVQ_TSAN_BUILD_DIR:-$top/build-tsan}
cmake -S "$top" -B "$tsan_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNVQ_WERROR=ON -DNVQ_TSAN=ON \
  -DNVQ_BUILD_BENCH=OFF
cmake --build "$tsan_build" -j "$jobs"
reports=$tsan_build/tsan-reports
rm -rf "$reports"
mkdir -p "$reports"
status=0
(cd "$tsan_build" &&
  TSAN_OPTIONS="suppressions=$top/tools/tsan-system-libraries.supp halt_on_error=1 second_deadlock_stack=1 log_path=$reports/report" \
  ctest --output-on-failure -j "$test_jobs" --timeout 300) || status=$?
if compgen -G "$reports/report*" > /dev/null; then
  cat "$reports"/report*
  echo "ThreadSanitizer reported a race (reports above)" >&2
  status=1
fi
exit "$status"
