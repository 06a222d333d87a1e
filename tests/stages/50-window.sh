#!/usr/bin/env bash
# The drill in a real window on an X server without a screen, typed at with the Hungarian
# layout, compared with its headless replay (tests/window/window_pass.sh); the classroom lock
# (the quit word at the title screen too) and the start-up, --open-report and rescue-file
# message boxes (tests/window/lock_pass.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
bash tests/window/window_pass.sh build
bash tests/window/lock_pass.sh build
