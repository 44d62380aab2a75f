#!/usr/bin/env bash
# Sets up and builds the project as ./test.sh does, runs no test, and starts the studio on the
# given files, or on a generated sample clip when none is given.
# Usage: ./run.sh [FILE...]   (BUILD_DIR overrides the build folder)
set -euo pipefail
cd "$(dirname "$0")"

if [ -z "${DISPLAY:-}" ]; then
  echo "run.sh: no X display (DISPLAY is not set); start one, or use xvfb-run" >&2
  exit 1
fi

BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}
export BUILD_DIR JOBS

# Files given relative to the caller's folder stay valid after the cd above.
files=()
for f in "$@"; do
  case "$f" in
    /*) files+=("$f") ;;
    *) files+=("$OLDPWD/$f") ;;
  esac
done

./scripts/setup-build.sh

if [ ${#files[@]} -eq 0 ]; then
  cmake --build "$BUILD_DIR" --target sample_footage
  clip=$(find "$BUILD_DIR/sample_footage" -maxdepth 1 -type f \( -name '*.velv' -o -name '*.mp4' \) | sort | head -n 1)
  if [ -z "$clip" ]; then
    echo "run.sh: the sample clip was not written into $BUILD_DIR/sample_footage" >&2
    exit 1
  fi
  files=("$(cd "$(dirname "$clip")" && pwd)/$(basename "$clip")")
fi

export OPENCV_OPENCL_DEVICE=${OPENCV_OPENCL_DEVICE:-:CPU:}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-xcb}
program=$(find "$BUILD_DIR" -type f -name VelmoraStudio -perm -u+x | head -n 1)
exec "$program" "${files[@]}"
