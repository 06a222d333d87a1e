#!/usr/bin/env bash
# The class server's benchmarks (bench/run runs them; on their own, after a build with
# `cmake --build build --target bench_tools`):
#   bench/class_server.sh BUILD_DIR PAGE WORK_DIR
# Prints one line "row|benchmark|goal|measured|met" a figure. The server (and the database
# server, and SQLite's own commit loop it is compared with) run on two cores
# (ZUMPLEK_BENCH_CPUS, the machine's last two by default), the load generator on the others
# (ZUMPLEK_BENCH_LOAD_CPUS). The generator talks to loopback only, each pupil from a loopback
# address of its own, and every run of it is bounded in pupils and seconds.
set -euo pipefail
build=$1
page=$2
work=$3
program=$build/zumplek
load=$build/bench/bench_class_load
cores=$(nproc)
server_cpus=${ZUMPLEK_BENCH_CPUS:-$((cores - 2)),$((cores - 1))}
load_cpus=${ZUMPLEK_BENCH_LOAD_CPUS:-0-$((cores - 3))}
seconds=${ZUMPLEK_BENCH_SECONDS:-10}
lesson_seconds=${ZUMPLEK_BENCH_LESSON_SECONDS:-60}
# The path pupils' pages send their progress to; "auto" finds the server's, if it has one.
progress_path=${ZUMPLEK_BENCH_PROGRESS:-auto}
mkdir -p "$work"

pin() { taskset -c "$server_cpus" "$@"; }
generate() { taskset -c "$load_cpus" "$load" "$@"; }
field() { awk -v f="$1" '$1 == f { print $2 }' "$2"; }
met_at_most() { awk -v v="$1" -v g="$2" 'BEGIN { print (v != "" && v <= g) ? "yes" : "no" }'; }
met_at_least() { awk -v v="$1" -v g="$2" 'BEGIN { print (v != "" && v >= g) ? "yes" : "no" }'; }
percent() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f", (b > 0) ? 100 * a / b : 0 }'; }
row() { echo "row|$1|$2|$3|$4"; }
note() { echo "  $*" >&2; }

server_pid=""
port="" join="" key=""
cluster=""
cleanup() {
    [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null || true
    [[ -n "$cluster" ]] && stop_cluster
    return 0
}
trap cleanup EXIT

# start_server NAME [RESULTS_DB]: a server of its own, with a store of its own, on a free port.
start_server() {
    local dir=$work/$1
    mkdir -p "$dir/data"
    {
        echo "RESTART_WORD = kezdjukujra"
        echo "QUIT_WORD = vegeazorank"
        echo "LISTEN = 127.0.0.1:0"
        [[ -n "${2:-}" ]] && echo "RESULTS_DB = $2"
    } >"$dir/zumplek.conf"
    # env and taskset each become the program: the pid is the server's own.
    env XDG_DATA_HOME="$dir/data" ZUMPLEK_PAGE="$page" taskset -c "$server_cpus" "$program" \
        --serve --config "$dir/zumplek.conf" >"$dir/stdout.txt" 2>"$dir/stderr.txt" &
    server_pid=$!
    for _ in $(seq 500); do
        port=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$dir/stdout.txt" 2>/dev/null | head -1 | cut -d: -f3 || true)
        join=$(sed -n 's/.*join code: \([A-Z0-9]*\).*/\1/p' "$dir/stdout.txt" 2>/dev/null || true)
        key=$(sed -n 's/.*tanar?kulcs=\([0-9a-f]*\).*/\1/p' "$dir/stdout.txt" 2>/dev/null || true)
        [[ -n "$port" && -n "$join" && -n "$key" ]] && return 0
        sleep 0.02
    done
    echo "bench: the class server did not start:" >&2
    cat "$dir/stderr.txt" >&2
    exit 1
}
stop_server() {
    kill -TERM "$server_pid"
    wait "$server_pid" || true
    server_pid=""
}
# The server's CPU time in clock ticks, and its threads' context switches (every wake-up).
ticks() { awk '{ print $14 + $15 }' "/proc/$server_pid/stat"; }
switches() {
    cat /proc/"$server_pid"/task/*/status 2>/dev/null |
        awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { s += $2 } END { print s }'
}
peak_kb() { awk '/^VmHWM/ { print $2 }' "/proc/$server_pid/status"; }

note "the class server on cores $server_cpus, the load from cores $load_cpus; load average $(cut -d' ' -f1-3 /proc/loadavg)"

# --- Stored per second ---------------------------------------------------------------------
clients=32
pin "$load" file-record "$work/record.csv" "$seconds" >"$work/record.txt"
record_rate=$(field rate "$work/record.txt")
row "The results file, one pass's row appended as the drill records it (locked, written, synced), a second" \
    "reported (the file record)" "$record_rate (p99 $(field append_p99_ms "$work/record.txt") ms)" "-"

pin "$load" sqlite-direct "$work/direct.sqlite" "$seconds" >"$work/direct.txt"
direct_rate=$(field rate "$work/direct.txt")

start_server sqlite
generate results "$port" "$join" "$clients" "$seconds" >"$work/sqlite_rate.txt"
sqlite_rate=$(field rate "$work/sqlite_rate.txt")
sqlite_share=$(percent "$sqlite_rate" "$direct_rate")
row "Results stored (SQLite, synchronous=FULL) and acknowledged over HTTP a second, $clients pupils sending at once" \
    "≥ 70 % of one row a transaction straight into SQLite in the same run" \
    "$sqlite_rate a second, $sqlite_share % of $direct_rate; p99 $(field ack_p99_ms "$work/sqlite_rate.txt") ms; $(field failed "$work/sqlite_rate.txt") failed" \
    "$(met_at_least "$sqlite_share" 70)"
stop_server

# --- 500 pupils at once: send to acknowledgement, and the server's memory ------------------
# Five classes of 500, one after another on the same server: each loads the page, then all
# send at the same moment. The figure is the middle one of the five, the range beside it (on
# a shared machine the other work on the same two cores moves single runs).
start_server burst
bursts=5
for n in $(seq "$bursts"); do
    generate burst "$port" "$join" 500 1 >"$work/burst_$n.txt"
done
burst_kb=$(peak_kb)
stop_server
burst_fields() { for n in $(seq "$bursts"); do field "$1" "$work/burst_$n.txt"; done | sort -n; }
middle() { awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
range() { awk 'NR == 1 { lo = $1 } { hi = $1 } END { print lo "–" hi }'; }
burst_p99=$(burst_fields ack_p99_ms | middle)
acked=$(burst_fields acknowledged | awk '{ s += $1 } END { print s }')
row "A result's send to its acknowledgement, 500 pupils sending at the same moment (p99, middle of $bursts classes; their range; median)" \
    "≤ 50 ms" \
    "$burst_p99 ms ($(burst_fields ack_p99_ms | range) ms; median $(burst_fields ack_median_ms | middle) ms; $acked of $((bursts * 500)) acknowledged)" \
    "$(met_at_most "$burst_p99" 50)"
row "The page to 500 pupils opening it at the same moment, as their browsers ask for it (gzip taken; p99, middle of $bursts classes; their range)" \
    "reported" \
    "$(burst_fields page_p99_ms | middle) ms ($(burst_fields page_p99_ms | range) ms; $(burst_fields pages | awk '{ s += $1 } END { print s }') of $((bursts * 500)) loaded)" "-"
row "Server memory, $bursts classes of 500 pupils loading the page and sending at once (VmHWM)" "≤ 50 MB" \
    "$(awk -v k="$burst_kb" 'BEGIN { printf "%.1f MB", k / 1024 }')" \
    "$(met_at_most "$burst_kb" $((50 * 1024)))"

# --- Idle with 30 pupils connected ---------------------------------------------------------
start_server idle
idle_seconds=20
generate idle "$port" 30 "$((idle_seconds + 2))" >"$work/idle.txt" &
idle_pid=$!
for _ in $(seq 500); do grep -q '^ready' "$work/idle.txt" && break; sleep 0.02; done
before_ticks=$(ticks)
before_switches=$(switches)
sleep $((idle_seconds / 2))
middle_switches=$(switches)
sleep $((idle_seconds / 2))
after_ticks=$(ticks)
after_switches=$(switches)
wait "$idle_pid" || true
hz=$(getconf CLK_TCK)
idle_cpu=$(awk -v t=$((after_ticks - before_ticks)) -v hz="$hz" -v s="$idle_seconds" \
    'BEGIN { printf "%.3f", 100 * t / hz / s }')
wakeups=$((after_switches - before_switches))
later_wakeups=$((after_switches - middle_switches))
row "Server idle CPU, 30 pupils with the page loaded and connected, nobody typing, over $idle_seconds s" \
    "≤ 0.1 % of a core" "$idle_cpu %" "$(met_at_most "$idle_cpu" 0.1)"
# A connection left idle is closed once, after its keep-alive time: that is one wake-up each,
# not a periodic one; the second half of the time must have none.
row "Server wake-ups over the same $idle_seconds s (its threads' context switches; in its second half)" \
    "none periodic" "$wakeups ($later_wakeups)" "$([[ "$later_wakeups" -eq 0 ]] && echo yes || echo no)"
stop_server

# --- A lesson of 1,000 pupils, watched by the dashboard ------------------------------------
start_server lesson
generate lesson "$port" "$join" "$key" 1000 "$lesson_seconds" 30 "$progress_path" >"$work/lesson.txt"
lesson_kb=$(peak_kb)
stop_server
lost=$(field lost "$work/lesson.txt")
duplicated=$(field duplicated "$work/lesson.txt")
unacked=$(field unacknowledged "$work/lesson.txt")
if [[ $(field progress_path "$work/lesson.txt") != none ]]; then
    answers="30 progress messages ($(field progress_sent "$work/lesson.txt") taken, $(field progress_failed "$work/lesson.txt") refused) and one result"
else
    answers="one result (no progress messages: the server takes none yet)"
fi
row "A lesson of 1,000 pupils over $lesson_seconds s, each $answers" \
    "0 lost, 0 duplicated" \
    "$lost lost, $duplicated duplicated, $unacked never acknowledged ($(field retries "$work/lesson.txt") sends again; $(field csv_rows "$work/lesson.txt") rows in the lesson's CSV; server peak $(awk -v k="$lesson_kb" 'BEGIN { printf "%.1f MB", k / 1024 }'))" \
    "$([[ "$lost" -eq 0 && "$duplicated" -eq 0 && "$unacked" -eq 0 ]] && echo yes || echo no)"
shown_median=$(field shown_median_ms "$work/lesson.txt")
shown_max=$(field shown_max_ms "$work/lesson.txt")
row "A result's send to the dashboard's answer holding it, through that lesson ($(field shown_count "$work/lesson.txt") results; median; max)" \
    "≤ 250 ms median, ≤ 1 s always" "$shown_median ms (max $shown_max ms; $(field dashboard_missing "$work/lesson.txt") missing, $(field dashboard_twice "$work/lesson.txt") twice)" \
    "$([[ $(met_at_most "$shown_median" 250) == yes && $(met_at_most "$shown_max" 1000) == yes ]] && echo yes || echo no)"

# --- PostgreSQL ----------------------------------------------------------------------------
postgres_bin=$(dirname "$(ls /usr/lib/postgresql/*/bin/initdb 2>/dev/null | sort -V | tail -1)")
as_user=()
cluster_dir=""
start_cluster() {
    # A folder of its own that the database's user can reach (the work folder may not be).
    cluster_dir=$(mktemp -d /tmp/zumplek-bench-cluster-XXXXXX)
    mkdir -p "$cluster_dir/socket"
    if [[ $(id -u) -eq 0 ]]; then
        chmod 755 "$cluster_dir"
        chown -R nobody: "$cluster_dir"
        as_user=(runuser -u nobody --)
    fi
    "${as_user[@]}" "$postgres_bin/initdb" -D "$cluster_dir/data" -A trust -U zumplek --no-sync \
        -E UTF8 --locale=C >"$cluster_dir/initdb.log" 2>&1
    # The database server's durability is its own default: every commit flushed to disk.
    pin "${as_user[@]}" "$postgres_bin/pg_ctl" -D "$cluster_dir/data" -l "$cluster_dir/log" -w \
        -o "-k $cluster_dir/socket -c listen_addresses='' -c fsync=on -c synchronous_commit=on -c max_connections=200" \
        start >/dev/null
    cluster=yes
}
stop_cluster() {
    "${as_user[@]}" "$postgres_bin/pg_ctl" -D "$cluster_dir/data" -m fast -w stop >/dev/null 2>&1 || true
    cluster=""
    rm -rf "$cluster_dir"
}
if [[ ! -x "$postgres_bin/initdb" || ! -x "$postgres_bin/pgbench" ]]; then
    row "Results stored (PostgreSQL) and acknowledged over HTTP a second" "≥ 70 % of pgbench" \
        "not measured: no initdb or pgbench" "no"
    exit 0
fi
start_cluster
database="postgresql://zumplek@/postgres?host=$cluster_dir/socket"
# The server makes the schema; pgbench inserts the same row into a table of the same shape.
start_server postgres "$database"
stop_server
"$postgres_bin/psql" -q -d "$database" -c \
    "CREATE TABLE bench_results (LIKE zumplek_results INCLUDING ALL)" >/dev/null
cat >"$work/insert.sql" <<'SQL'
INSERT INTO bench_results (pass_id, lesson, received, date_time, name, errors, mark, class, csv_row)
VALUES (md5(random()::text || clock_timestamp()::text), 'BENCH1', '2026-12-23T09:42:00',
        '2026-12-23T09:42:00', 'Pupil', 0, 5, '7.b', E'2026-12-23T09:42:00,Pupil,0,00:03:00,5,30,no,,7.b\r\n');
SQL
pgbench_rate() {
    pin "$postgres_bin/pgbench" -n -f "$work/insert.sql" -c "$1" -j "$1" -T "$seconds" \
        -d "$database" 2>/dev/null | awk '/^tps/ { printf "%.0f", $3 }'
}
pg_one=$(pgbench_rate 1)
pg_many=$(pgbench_rate "$clients")
start_server postgres "$database"
generate results "$port" "$join" "$clients" "$seconds" >"$work/postgres_rate.txt"
stop_server
postgres_rate=$(field rate "$work/postgres_rate.txt")
pg_share=$(percent "$postgres_rate" "$pg_many")
row "Results stored (PostgreSQL, synchronous_commit=on) and acknowledged over HTTP a second, $clients pupils sending at once" \
    "≥ 70 % of pgbench's one-row INSERT a transaction, same run" \
    "$postgres_rate a second, $pg_share % of pgbench's $pg_many with $clients clients ($(percent "$postgres_rate" "$pg_one") % of its $pg_one with one); p99 $(field ack_p99_ms "$work/postgres_rate.txt") ms; $(field failed "$work/postgres_rate.txt") failed" \
    "$(met_at_least "$pg_share" 70)"
stop_cluster
