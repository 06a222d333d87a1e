#!/usr/bin/env bash
# The browser edition's tones as a sound server hears them (tests/browser/sound/): a paced pass
# in Debian's firefox-esr and in WebKitGTK, each playing into a PulseAudio null sink that the
# test starts for itself (its own runtime folder), the sink's monitor recorded by parec at a
# low and at the server's default latency; every tone's start against its key, its length
# against the native renderer's, its height. Alone in its stage, since it checks timing: run
# beside the other browser tests, it would share the cores with them. Every engine and tool
# must be there (scripts/packages/web.txt, sound.txt): none is skipped here.
set -euo pipefail
cd "$(dirname "$0")/../.."
for tool in pulseaudio parec pactl Xvfb; do
    command -v "$tool" >/dev/null || { echo "web tones: $tool is missing (scripts/packages/)" >&2; exit 1; }
done
[[ -x build/zumplek ]] || { echo "web tones: build build/zumplek first" >&2; exit 1; }
ZUMPLEK_WEB_OPTIONS=-DCMAKE_COMPILE_WARNING_AS_ERROR=ON scripts/build-web build-web >/dev/null
for module in puppeteer-core selenium-webdriver; do
    [[ -f node_modules/$module/package.json ]] || { npm ci --no-audit --no-fund --loglevel=error; break; }
done
ZUMPLEK_ALL_ENGINES=1 ZUMPLEK_PAGE=$PWD/build-web/zumplek.html ZUMPLEK_NATIVE=$PWD/build/zumplek \
    node --test tests/browser/sound/*.test.mjs
