#!/usr/bin/env bash
# The browser test: builds the web version (scripts/web), then plays it in
# Debian's headless Chromium with touch events, driven by puppeteer-core
# (tests/web/road.mjs says what it walks and checks). Its screenshots, the
# page's logs and the measured times land in $1 (default: a new temporary
# folder).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
source "$top/scripts/deps.sh"
ensure_packages build web webtest
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "The browser test needs node (18 or newer) and npm" >&2
  exit 1
fi
out=${1:-$(mktemp -d /tmp/colour-meadow-web-XXXXXX)}
if [ ! -f "$top/tests/web/node_modules/puppeteer-core/package.json" ]; then
  # puppeteer-core brings no browser of its own: the test uses the system's.
  (cd "$top/tests/web" && npm ci --no-audit --no-fund --loglevel=error)
fi
"$top/scripts/web"
desktop=()
# With the desktop program built, the gallery is compared with its own.
[ -x "$top/build/colour-meadow" ] && desktop=(--desktop "$top/build/colour-meadow")
node "$top/tests/web/road.mjs" --top "$top" --out "$out" --port "${COLOUR_MEADOW_WEB_TEST_PORT:-8087}" "${desktop[@]}"
