#!/usr/bin/env bash
# Screenshots of the built page in headless Chromium, with a fake host instead of the native one.
# Usage: scripts/preview/screenshots.sh [out-dir]   (needs `npm run build` first and Debian's chromium)
set -euo pipefail
cd "$(dirname "$0")/../.."
OUT=${1:-${TMPDIR:-/tmp}/quirovana-shots}
PORT=${PORT:-4791}
SITE=$(mktemp -d)
mkdir -p "$OUT"

cp -r dist/. "$SITE"
cp scripts/preview/fake-host.js "$SITE/fake.js"
sed -i 's|<title>|<script src="/fake.js"></script>\n    <title>|' "$SITE/index.html"

node node_modules/.bin/vite preview --outDir "$SITE" --port "$PORT" --strictPort >/dev/null 2>&1 &
SERVER=$!
trap 'kill $SERVER 2>/dev/null; rm -rf "$SITE"' EXIT
for _ in $(seq 50); do curl -s -o /dev/null "http://localhost:$PORT/" && break; sleep 0.1; done

for scene in grid owner wrong main profile; do
  timeout 60 chromium --headless --no-sandbox --disable-gpu --disable-background-networking \
    --disable-component-update --no-first-run --hide-scrollbars --run-all-compositor-stages-before-draw \
    --window-size=1280,800 --virtual-time-budget=8000 --screenshot="$OUT/$scene.png" \
    "http://localhost:$PORT/?scene=$scene" >/dev/null 2>&1
  echo "$OUT/$scene.png"
done
