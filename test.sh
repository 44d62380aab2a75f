#!/usr/bin/env bash
# Installs what the project needs, configures, builds and runs every test under a virtual display.
# Usage: ./test.sh [extra cmake arguments]   (BUILD_DIR overrides the build folder)
set -euo pipefail
cd "$(dirname "$0")"

BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}
export BUILD_DIR JOBS

./scripts/setup-build.sh "$@"

# OpenCV picks GPU OpenCL devices only; the CPU device of PoCL is what this machine has.
export OPENCV_OPENCL_DEVICE=${OPENCV_OPENCL_DEVICE:-:CPU:}
# Processes that build the same OpenCL program at once on a fresh cache can crash inside PoCL
# while OpenCV stores the program's binary beside PoCL's own cache; the suite starts many such
# processes side by side. PoCL's cache alone keeps the builds quick.
export OPENCV_OPENCL_CACHE_ENABLE=${OPENCV_OPENCL_CACHE_ENABLE:-false}
# No sound card: openal-soft's null back end gives a device that plays nothing.
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
export QT_QPA_PLATFORM=xcb

# The display's authority file lives in the build folder, where no test's clean-up of temporary
# folders can take it away from the programs that still have to connect. -noreset keeps the
# server from resetting whenever its last client leaves, which programs starting at that moment
# could find refusing them. The server's own messages go to a log beside it.
XAUTH_FILE="$(cd "$BUILD_DIR" && pwd)/xvfb-auth"
XVFB_LOG="$(cd "$BUILD_DIR" && pwd)/xvfb.log"
CTEST_LOG="$(cd "$BUILD_DIR" && pwd)/ctest-output.log"
rm -f "$XAUTH_FILE" "$XVFB_LOG"

under_display() {
  xvfb-run -a -f "$XAUTH_FILE" -e "$XVFB_LOG" -s "-screen 0 1920x1080x24 +extension GLX -noreset" "$@"
}

# A sanitized build runs several times slower than the normal one: its tests get the plain bound
# times the slowdown the build states for its sanitizer.
SLOWDOWN=$(sed -n 's/^VEL_TEST_SLOWDOWN:INTERNAL=\([0-9][0-9]*\)$/\1/p' "$BUILD_DIR/CMakeCache.txt")
TIMEOUT=$((300 * ${SLOWDOWN:-1}))

status=0
under_display ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" --timeout "$TIMEOUT" --no-tests=error \
  2>&1 | tee "$CTEST_LOG" || status=$?
[ "$status" -eq 0 ] && exit 0

# A program the X server refused never ran its test. When that is the only kind of failure, those
# tests run once more (and only they); any other failure stands as it is.
read -r failed refused < <(awk '
  /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / { cur = ""; if ($0 !~ / Passed /) { cur = $0; n++ } next }
  /^ *Start +[0-9]+: / { cur = ""; next }
  cur != "" && /could not connect to display/ && !(cur in seen) { seen[cur] = 1; m++ }
  END { print n + 0, m + 0 }' "$CTEST_LOG")
if [ "$failed" -gt 0 ] && [ "$refused" -eq "$failed" ]; then
  echo "test.sh: $failed test(s) could not reach the X server; running them once more" >&2
  grep -v 'connected from\|Auth name\|disconnected' "$XVFB_LOG" | tail -20 >&2 || true
  under_display ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout "$TIMEOUT" --rerun-failed
  exit $?
fi
exit "$status"
