#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang and runs each for a fixed short time from its
# committed seeds; any crash, sanitizer report, broken promise or timeout fails the run. The
# corpus grows in a temporary folder only, so nothing is written into the repository; a crash
# leaves its input in that folder and the path is printed.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${ZUMPLEK_FUZZ_SECONDS:-20}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZUMPLEK_FUZZ=ON -DZUMPLEK_TESTS=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build-fuzz --target fuzz_targets

work=$(mktemp -d)
failed=()
for target in build-fuzz/fuzz/fuzz_*; do
    name=$(basename "$target")
    mkdir -p "$work/$name/corpus" "$work/$name/crash"
    cp fuzz/corpus/"$name"/* "$work/$name/corpus/"
    echo "-- $name, ${seconds} s"
    if ! "$target" "$work/$name/corpus" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$work/$name/crash/" >"$work/$name/log" 2>&1; then
        tail -n 40 "$work/$name/log"
        echo "$name failed; its input is in $work/$name/crash/"
        failed+=("$name")
    else
        grep -E '^stat::number_of_executed_units' "$work/$name/log" || true
    fi
done
if [[ ${#failed[@]} -gt 0 ]]; then
    echo "fuzzing found faults in: ${failed[*]}"
    exit 1
fi
rm -rf "$work"
