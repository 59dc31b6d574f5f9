#!/usr/bin/env bash
# Installs the Debian packages a task needs when they are missing. Sourced by
# scripts/run, scripts/test and scripts/bench: `ensure_packages build test`.
set -euo pipefail

BUILD_PACKAGES=(g++ cmake ninja-build pkg-config libsdl2-dev libsdl2-ttf-dev libpng-dev zlib1g-dev
  libjpeg62-turbo-dev libsqlite3-dev libdeflate-dev librsvg2-bin fonts-dejavu-core)
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool imagemagick ffmpeg python3 sqlite3)
BENCH_PACKAGES=(libbenchmark-dev libopencv-dev libgif-dev)
FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)
# The browser build: the compiler, and what turns Debian source packages into
# the C libraries it links (apt-get source unpacks with dpkg-dev; SQLite's tree
# makes its one-file source with tclsh).
WEB_PACKAGES=(emscripten dpkg-dev tcl make python3 librsvg2-bin fonts-dejavu-core)
# The browser test: Debian's Chromium, driven by puppeteer-core from npm (the
# machine's node and npm).
WEB_TEST_PACKAGES=(chromium)

missing_packages() {
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      printf '%s\n' "$p"
    fi
  done
}

ensure_packages() {
  local wanted=() group
  for group in "$@"; do
    case "$group" in
      build) wanted+=("${BUILD_PACKAGES[@]}") ;;
      test) wanted+=("${TEST_PACKAGES[@]}") ;;
      bench) wanted+=("${BENCH_PACKAGES[@]}") ;;
      fuzz) wanted+=("${FUZZ_PACKAGES[@]}") ;;
      web) wanted+=("${WEB_PACKAGES[@]}") ;;
      webtest) wanted+=("${WEB_TEST_PACKAGES[@]}") ;;
    esac
  done
  local missing
  mapfile -t missing < <(missing_packages "${wanted[@]}")
  [ "${#missing[@]}" -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "These Debian packages are needed and missing: ${missing[*]}" >&2
    echo "Install them with:  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing ${missing[*]} ..." >&2
  export DEBIAN_FRONTEND=noninteractive
  if ! apt-get install -y -q --no-install-recommends "${missing[@]}" >/tmp/colour-meadow-apt.log 2>&1; then
    apt-get update -q >/tmp/colour-meadow-apt.log 2>&1
    apt-get install -y -q --no-install-recommends "${missing[@]}" >>/tmp/colour-meadow-apt.log 2>&1 || {
      echo "Installing the packages failed; see /tmp/colour-meadow-apt.log" >&2
      exit 1
    }
  fi
}

# Configures (once) and builds a build folder: build_tree DIR [cmake options...]
build_tree() {
  local dir=$1
  shift
  local top
  top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  if [ ! -f "$top/$dir/CMakeCache.txt" ]; then
    cmake -S "$top" -B "$top/$dir" -G Ninja "$@" >/dev/null
  fi
  cmake --build "$top/$dir" -j "$(nproc)"
}
