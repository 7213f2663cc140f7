#!/usr/bin/env bash
# The browser tests drive Debian's Chromium through playwright-core (no browser download).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -d "$here/node_modules/playwright-core" ]; then
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm install --prefix "$here" --no-audit --no-fund --silent playwright-core@1
fi
