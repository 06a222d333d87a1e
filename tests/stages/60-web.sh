#!/usr/bin/env bash
# The browser edition: built with emscripten into build-web/zumplek.html and its SCORM 1.2
# package, then typed at in Debian's chromium (headless, through playwright-core), alone and in
# a learning platform's frame, and compared with the native program's headless replay from
# build/ (tests/browser/*.test.mjs).
set -euo pipefail
cd "$(dirname "$0")/../.."
ZUMPLEK_WEB_OPTIONS=-DCMAKE_COMPILE_WARNING_AS_ERROR=ON scripts/build-web build-web >/dev/null
[[ -f node_modules/playwright-core/package.json ]] || npm ci --no-audit --no-fund --loglevel=error
ZUMPLEK_PAGE=$PWD/build-web/zumplek.html ZUMPLEK_NATIVE=$PWD/build/zumplek node --test tests/browser/*.test.mjs
