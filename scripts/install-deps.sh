#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and benchmarks with.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git clang libclang-rt-14-dev clang-format
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # test display: real GL on Mesa's software renderer
  xvfb xauth libgl1-mesa-dri libgl-dev libegl-dev libglx-dev mesa-utils libxtst-dev
  # Qt 5.15
  qtbase5-dev qtbase5-dev-tools qtdeclarative5-dev qtmultimedia5-dev libqt5opengl5-dev qttools5-dev qttools5-dev-tools qttranslations5-l10n
  # fonts: the style sheet's stand-in covering Chinese; the icon font and the sans serif the
  # resource step draws the program's pictures with
  fonts-wqy-microhei fonts-materialdesignicons-webfont fonts-dejavu-core
  qml-module-qtquick2 qml-module-qtquick-controls2 qml-module-qtquick-layouts qml-module-qtquick-window2
  qml-module-qtquick-controls qml-module-qtgraphicaleffects qml-module-qtqml-models2
  # media
  ffmpeg libavcodec-dev libavformat-dev libavutil-dev libavfilter-dev libswscale-dev libswresample-dev
  libopenal-dev libopenal1 libyuv-dev
  # vision and maths
  libopencv-dev libopencv-contrib-dev libeigen3-dev libceres-dev libgoogle-glog-dev libglm-dev
  pocl-opencl-icd ocl-icd-opencl-dev
  # formats and I/O
  libprotobuf-dev protobuf-compiler nlohmann-json3-dev libevent-dev libev-dev libcurl4-openssl-dev
  libcpp-httplib-dev libssl-dev openssl libexiv2-dev exiv2 libstb-dev libraw-dev libraw-bin libtiff-dev libtiff-tools zlib1g-dev libglfw3-dev
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages present"
  exit 0
fi

echo "install-deps: installing ${#missing[@]} packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
