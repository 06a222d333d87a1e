#!/usr/bin/env bash
# Counts the system calls a waiting program makes: PROGRAM ARGS... is started with its standard
# input a pipe that stays open and silent, left to settle into its wait at the name prompt,
# then traced with `strace -f` (every thread) for SECONDS. Prints "syscalls N" and, below it,
# the calls seen. A program that sleeps in one blocking wait makes none.
#   bench/pipe_wakeups.sh SECONDS PROGRAM ARGS...
set -euo pipefail
seconds=$1
shift
work=$(mktemp -d /tmp/zumplek-pipe-XXXXXX)
pid=""
cleanup() {
    [[ -n "$pid" ]] && kill "$pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
mkfifo "$work/input"
exec 4<>"$work/input"  # a writer that stays and says nothing
"$@" <"$work/input" >"$work/out.txt" 2>"$work/err.txt" &
pid=$!
sleep 3  # start-up and the first frame
# -f with -p attaches every thread of the process; strace ends when its time is up.
timeout -s INT "$seconds" strace -f -qq -o "$work/trace.txt" -p "$pid" 2>/dev/null || true
kill -0 "$pid" 2>/dev/null || { echo "the program did not keep waiting" >&2; cat "$work/err.txt" >&2; exit 1; }
# Every call that returned in the window (a periodic wake-up returns, if only with a
# timeout); the wait an attach finds the program in returns only when something comes.
grep -e ' = ' "$work/trace.txt" | grep -v -e 'restart_syscall' >"$work/calls.txt" || true
echo "syscalls $(wc -l <"$work/calls.txt")"
head -20 "$work/calls.txt"
