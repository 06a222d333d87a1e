#!/usr/bin/env bash
# The browser edition: built with emscripten into build-web/zumplek.html and its SCORM 1.2
# package, then typed at in Debian's chromium (headless, through playwright-core; alone, in a
# learning platform's frame and as a tablet), firefox-esr (through puppeteer-core) and
# WebKitGTK (through selenium-webdriver) and compared with the native program's headless
# replay from build/ (tests/browser/*.test.mjs). Every engine must be there
# (scripts/packages/web.txt): none is skipped here.
set -euo pipefail
cd "$(dirname "$0")/../.."
ZUMPLEK_WEB_OPTIONS=-DCMAKE_COMPILE_WARNING_AS_ERROR=ON scripts/build-web build-web >/dev/null
for module in playwright-core puppeteer-core selenium-webdriver hash-wasm scorm-again; do
    [[ -f node_modules/$module/package.json ]] || { npm ci --no-audit --no-fund --loglevel=error; break; }
done
ZUMPLEK_ALL_ENGINES=1 ZUMPLEK_PAGE=$PWD/build-web/zumplek.html ZUMPLEK_NATIVE=$PWD/build/zumplek node --test tests/browser/*.test.mjs
