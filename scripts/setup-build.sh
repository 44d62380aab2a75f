#!/usr/bin/env bash
# Installs what the project needs, then configures and builds everything into BUILD_DIR.
# Shared by ./test.sh and ./run.sh. Usage: scripts/setup-build.sh [extra cmake arguments]
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$BUILD_DIR" -j "$JOBS"
