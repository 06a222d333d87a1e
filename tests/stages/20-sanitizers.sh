#!/usr/bin/env bash
# Every test again under AddressSanitizer (with leak checking) and UndefinedBehaviorSanitizer,
# and the parts that run threads or take signals under ThreadSanitizer. Any report fails the
# run: undefined behaviour is fatal, not just printed, and nothing of the program's own is
# suppressed (tests/leak_suppressions.txt names the one system library's start-up leak).
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=$(nproc)

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1
export LSAN_OPTIONS=suppressions=$PWD/tests/leak_suppressions.txt:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

echo "-- AddressSanitizer and UndefinedBehaviorSanitizer: every test"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZUMPLEK_SANITIZE=address,undefined -DCMAKE_CXX_FLAGS=-fno-sanitize-recover=all \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DZUMPLEK_SERVED_PAGE=OFF >/dev/null
cmake --build build-asan
ctest --test-dir build-asan --output-on-failure --timeout 300 -j "$jobs"

# The tone player's thread against the SDL audio callback (captured on the dummy driver), the
# termination-signal watcher, the headless backend's use of it, the whole program taking a
# SIGTERM in a window, the class server's workers under slow clients, floods and TLS, and its
# results committed together from many threads.
echo "-- ThreadSanitizer: threads and signals"
tsan_tests=(test_tone_player test_sdl_platform test_sdl_speaker_idle test_sample_ring
            test_termination_signals test_headless
            test_headless_audio test_headless_audio_program test_program_entry
            test_server_defences test_commit_queue)
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZUMPLEK_SANITIZE=thread -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build-tsan --target zumplek "${tsan_tests[@]}"
for test in "${tsan_tests[@]}"; do
    echo "-- $test"
    (cd build-tsan/tests && timeout 600 "./$test" --gtest_brief=1)
done
