#!/usr/bin/env bash
# The load benchmark: dalmiro-server instances on loopback with a 100,000-item
# demo catalogue and load dealers of their own, and bench_load against them;
# the first instance's /metrics is read every 5 s meanwhile.
#
#   bash bench/load.sh [--pg] [--instances N] [--dealers 50] [--seconds 60] [--runs 3]
#                      [--think MS [--open]] [--mix counter|letters] [--kept] [--items 100000]
#                      [--warmup S] [--port 9200]
#
# Instance i listens on port 9200+i for remote calls and 8200+i for the web
# side (--port moves both: P+i and P-1000+i).
#
# SQLite: a seeded file is kept under build/load and copied afresh for each run.
# --pg: PostgreSQL, the one DALMIRO_BENCH_PG names ("host=... dbname=... user=...",
# a scratch database the run may drop and create databases beside), or else a
# private cluster made with initdb under build/load/pg (Debian's postgresql
# package, installed with apt-get when missing; port 5490, socket only), stopped
# at the end. Several instances share the one database; the dealers are split
# between their ports. Build first (bash scripts/build.sh -j2).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
SERVER=${SERVER:-$BUILD/server/dalmiro-server}
LOAD=$BUILD/bench/bench_load
WORK=$BUILD/load
PG=0 INSTANCES=1 DEALERS=50 SECONDS_=60 RUNS=3 THINK=0 KEPT= ITEMS=100000 OPEN= MIX=counter WARMUP=5 PORT0=9200
while [ $# -gt 0 ]; do
  case "$1" in
    --pg) PG=1 ;;
    --instances) INSTANCES=$2; shift ;;
    --dealers) DEALERS=$2; shift ;;
    --seconds) SECONDS_=$2; shift ;;
    --runs) RUNS=$2; shift ;;
    --think) THINK=$2; shift ;;
    --kept) KEPT=--kept ;;
    --open) OPEN=--open ;;
    --mix) MIX=$2; shift ;;
    --warmup) WARMUP=$2; shift ;;
    --items) ITEMS=$2; shift ;;
    --port) PORT0=$2; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
for f in "$SERVER" "$LOAD"; do
  [ -x "$f" ] || { echo "$f is missing: bash scripts/build.sh -j2" >&2; exit 1; }
done
mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd)

PIDS=()
PGCTL=
SCRAPER=
cleanup() {
  if [ -n "$SCRAPER" ]; then kill "$SCRAPER" 2>/dev/null || true; fi
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ -n "$PGCTL" ]; then $PGCTL stop -m fast > /dev/null || true; fi
}
trap cleanup EXIT

as_postgres() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

# PostgreSQL: the connection string of a database the run may replace
# (base: seeded once; run: a fresh copy of base for each run).
if [ $PG = 1 ]; then
  if [ -n "${DALMIRO_BENCH_PG:-}" ]; then
    PGBASE=$DALMIRO_BENCH_PG
  else
    PGBIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
    if [ ! -x "$PGBIN/initdb" ] && [ "$(id -u)" = 0 ] && command -v apt-get > /dev/null; then
      echo "installing PostgreSQL (Debian's postgresql package)..."
      DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends postgresql postgresql-client > "$WORK/apt.log" 2>&1 \
        || { apt-get update -q > /dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
               postgresql postgresql-client > "$WORK/apt.log" 2>&1; } || true
      PGBIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
    fi
    [ -x "$PGBIN/initdb" ] || { echo "PostgreSQL is not installed (Debian: apt-get install postgresql)" >&2; exit 1; }
    DATA=$WORK/pg/data SOCK=$WORK/pg/sock
    mkdir -p "$WORK/pg" "$SOCK"
    [ "$(id -u)" = 0 ] && chown postgres "$WORK/pg" "$SOCK"
    if [ ! -f "$DATA/PG_VERSION" ]; then
      as_postgres "$PGBIN/initdb" -D "$DATA" -U postgres --auth=trust > "$WORK/pg/initdb.log"
    fi
    # Durable as in production (fsync, synchronous_commit); connections for
    # every server thread of every instance; checkpoints spread out.
    PGCTL="as_postgres $PGBIN/pg_ctl -D $DATA -l $WORK/pg/server.log -w"
    # (One line: pg_ctl hands it to a shell, where a line break ends the command.)
    PGOPTS="-p 5490 -k $SOCK -c listen_addresses= -c max_connections=400 -c shared_buffers=256MB"
    PGOPTS+=" -c max_wal_size=4GB -c checkpoint_timeout=15min -c synchronous_commit=on -c fsync=on"
    $PGCTL start -o "$PGOPTS" > /dev/null
    PGBASE="host=$SOCK port=5490 user=postgres dbname=postgres"
  fi
  psql_() { psql "$(echo "$PGBASE" | sed 's/dbname=[^ ]*//') dbname=postgres" -qAt -v ON_ERROR_STOP=1 "$@"; }
  pgdb() { echo "$(echo "$PGBASE" | sed 's/dbname=[^ ]*//') dbname=$1"; }
  # Seeded under another name and renamed when done: a base that exists is whole.
  if [ -z "$(psql_ -c "SELECT 1 FROM pg_database WHERE datname = 'dalmiro_load_base_$ITEMS'")" ]; then
    echo "seeding PostgreSQL with $ITEMS items..."
    psql_ -c "DROP DATABASE IF EXISTS dalmiro_load_seed" -c "CREATE DATABASE dalmiro_load_seed"
    "$SERVER" --pg "$(pgdb dalmiro_load_seed)" --size "$ITEMS" --demo --init --dealers 200 > "$WORK/seed-pg.log"
    psql_ -c "ALTER DATABASE dalmiro_load_seed RENAME TO dalmiro_load_base_$ITEMS"
  fi
else
  BASE=$WORK/base-$ITEMS.sqlite
  if [ ! -f "$BASE" ]; then
    echo "seeding $BASE..."
    "$SERVER" --database "$BASE.new" --size "$ITEMS" --demo --init --dealers 200 > "$WORK/seed.log"
    mv "$BASE.new" "$BASE"
  fi
fi

for run in $(seq 1 "$RUNS"); do
  if [ $PG = 1 ]; then
    psql_ -c "DROP DATABASE IF EXISTS dalmiro_load_run" -c "CREATE DATABASE dalmiro_load_run TEMPLATE dalmiro_load_base_$ITEMS"
    STORE=(--pg "$(pgdb dalmiro_load_run)")
  else
    rm -f "$WORK/run.sqlite" "$WORK/run.sqlite-wal" "$WORK/run.sqlite-shm"
    cp "$BASE" "$WORK/run.sqlite"
    STORE=(--database "$WORK/run.sqlite")
  fi
  PIDS=() PORTS=()
  for i in $(seq 0 $((INSTANCES - 1))); do
    port=$((PORT0 + i))
    # Every simulated dealer comes from 127.0.0.1, as dealers behind a
    # balancer come from its address: the per-address cap is raised.
    # More dealers than the base has are added at start (their passwords
    # hashed then; each one's first sign-in falls in the warm-up).
    MORE=()
    [ "$DEALERS" -gt 200 ] && MORE=(--dealers "$DEALERS")
    # The web side only for /metrics, read while the load runs.
    "$SERVER" "${STORE[@]}" --port $port --web-port $((PORT0 - 1000 + i)) --web-tls-port -1 --listen 127.0.0.1 \
      --max-per-address 1000 "${MORE[@]}" > "$WORK/server-$i.log" 2>&1 &
    PIDS+=($!) PORTS+=($port)
  done
  for i in "${!PORTS[@]}"; do
    for _ in $(seq 150); do
      grep -q "listening on port ${PORTS[$i]}" "$WORK/server-$i.log" && break
      kill -0 "${PIDS[$i]}" 2> /dev/null || break
      sleep 0.2
    done
    grep -q "listening on port ${PORTS[$i]}" "$WORK/server-$i.log" || {
      echo "instance $i did not start:" >&2; cat "$WORK/server-$i.log" >&2; exit 1; }
  done
  echo "== run $run of $RUNS: $([ $PG = 1 ] && echo PostgreSQL || echo SQLite), $INSTANCES instance(s), $ITEMS items; $(uptime)"
  # /metrics of the first instance read every 5 s during the load, as a
  # monitoring system would; each read's time kept.
  : > "$WORK/scrapes.txt"
  ( while sleep 5; do
      curl -s -o "$WORK/metrics.txt.new" -w '%{time_total}\n' "http://127.0.0.1:$((PORT0 - 1000))/metrics" >> "$WORK/scrapes.txt" \
        && mv "$WORK/metrics.txt.new" "$WORK/metrics.txt"
    done ) &
  SCRAPER=$!
  "$LOAD" --port "$(IFS=,; echo "${PORTS[*]}")" --dealers "$DEALERS" --seconds "$SECONDS_" --think "$THINK" $KEPT $OPEN \
    --mix "$MIX" --warmup "$WARMUP" \
    --server-pid "$(IFS=,; echo "${PIDS[*]}")" || true
  kill $SCRAPER 2> /dev/null || true
  wait $SCRAPER 2> /dev/null || true
  if [ -s "$WORK/metrics.txt" ]; then
    echo "/metrics of instance 0, read $(wc -l < "$WORK/scrapes.txt") times during the run (seconds a read took:" \
         "$(sort -g "$WORK/scrapes.txt" | awk '{ v[NR] = $1 } END { if (NR) printf "min %.4f median %.4f max %.4f", v[1], v[int((NR + 1) / 2)], v[NR] }'));" \
         "the last read ($WORK/metrics.txt):"
    grep -E '^dalmiro_(calls_total|refusals_total|connections_open|db_commit_seconds_count|db_sync_seconds_count|database_up)|^process_' \
      "$WORK/metrics.txt" | sed 's/^/  /'
  fi
  for pid in "${PIDS[@]}"; do kill "$pid"; done
  for pid in "${PIDS[@]}"; do wait "$pid" || true; done
  PIDS=()
done
