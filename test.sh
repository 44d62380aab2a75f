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
# No sound card: openal-soft's null back end gives a device that plays nothing.
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
export QT_QPA_PLATFORM=xcb

# The display's authority file lives in the build folder, where no test's clean-up of temporary
# folders can take it away from the programs that still have to connect.
XAUTH_FILE="$(cd "$BUILD_DIR" && pwd)/xvfb-auth"
rm -f "$XAUTH_FILE"
xvfb-run -a -f "$XAUTH_FILE" -s "-screen 0 1920x1080x24 +extension GLX" \
  ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" --timeout 300 --no-tests=error
