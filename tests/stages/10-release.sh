#!/usr/bin/env bash
# A Release build with warnings as errors, as for a target that cannot run on the build machine:
# every program it links names a dynamic loader that does not exist, so any build step that ran
# one of them would fail. The default targets are built and installed (tests are not built),
# all but the class server's page: it is the browser edition, built and checked by the install
# and web stages.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build-release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
    -DZUMPLEK_TESTS=OFF -DZUMPLEK_SERVED_PAGE=OFF \
    -DCMAKE_EXE_LINKER_FLAGS=-Wl,--dynamic-linker=/nonexistent/ld.so >/dev/null
cmake --build "$build"
if "$build/zumplek" --version >/dev/null 2>&1; then
    echo "10-release: the program runs here, so this build proves nothing" >&2
    exit 1
fi
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
[[ -f "$prefix/bin/zumplek" && -f "$prefix/share/icons/hicolor/48x48/apps/zumplek.png" ]] || {
    echo "10-release: the install lacks the program or its icons" >&2
    exit 1
}
echo "10-release: a Release build with warnings as errors never runs what it builds"
