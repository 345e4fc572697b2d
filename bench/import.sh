#!/usr/bin/env bash
# The import benchmark: bench_import on SQLite and on PostgreSQL side by side
# (a catalogue with its search index into an empty database, the same again,
# 1,000-row price updates, a dealer's searches alone and during updates).
#
#   bash bench/import.sh [--items 100000] [--runs 3] [--seconds 15] [--sqlite-only | --pg-only]
#
# PostgreSQL: the database DALMIRO_BENCH_PG names (its public schema is dropped
# and made anew for every run), or else a private cluster made with initdb
# under build/import/pg (Debian's postgresql package, installed with apt-get
# when missing; port 5491, socket only, fsync and synchronous_commit on),
# stopped at the end. Build first (bash scripts/build.sh -j2).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
BENCH=$BUILD/bench/bench_import
WORK=$BUILD/import
ITEMS=100000 RUNS=3 SECS=15 SQLITE=1 PG=1
while [ $# -gt 0 ]; do
  case "$1" in
    --items) ITEMS=$2; shift ;;
    --runs) RUNS=$2; shift ;;
    --seconds) SECS=$2; shift ;;
    --sqlite-only) PG=0 ;;
    --pg-only) SQLITE=0 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
for f in "$BENCH" "$BUILD/server/dalmiro-admin" "$BUILD/server/dalmiro-server"; do
  [ -x "$f" ] || { echo "$f is missing: bash scripts/build.sh -j2" >&2; exit 1; }
done
mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd)
PGCTL=
cleanup() { if [ -n "$PGCTL" ]; then $PGCTL stop -m fast > /dev/null || true; fi; }
trap cleanup EXIT
as_postgres() { if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }

if [ $SQLITE = 1 ]; then
  echo "== SQLite; $(uptime)"
  "$BENCH" --items "$ITEMS" --runs "$RUNS" --seconds "$SECS" --work "$WORK/sqlite"
fi
if [ $PG = 1 ]; then
  if [ -n "${DALMIRO_BENCH_PG:-}" ]; then
    CONN=$DALMIRO_BENCH_PG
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
    [ -f "$DATA/PG_VERSION" ] || as_postgres "$PGBIN/initdb" -D "$DATA" -U postgres --auth=trust > "$WORK/pg/initdb.log"
    PGCTL="as_postgres $PGBIN/pg_ctl -D $DATA -l $WORK/pg/server.log -w"
    PGOPTS="-p 5491 -k $SOCK -c listen_addresses= -c shared_buffers=256MB -c max_wal_size=4GB -c synchronous_commit=on -c fsync=on"
    $PGCTL start -o "$PGOPTS" > /dev/null
    psql "host=$SOCK port=5491 user=postgres dbname=postgres" -qAt -c "SELECT 1 FROM pg_database WHERE datname = 'dalmiro_import'" \
      | grep -q 1 || psql "host=$SOCK port=5491 user=postgres dbname=postgres" -qAt -c "CREATE DATABASE dalmiro_import"
    CONN="host=$SOCK port=5491 user=postgres dbname=dalmiro_import"
  fi
  echo "== PostgreSQL; $(uptime)"
  "$BENCH" --items "$ITEMS" --runs "$RUNS" --seconds "$SECS" --work "$WORK/pg-files" --pg "$CONN"
fi
