#!/usr/bin/env bash
# A private PostgreSQL cluster for the tests' PostgreSQL cases, sourced by
# scripts/test.sh:
#
#   source scripts/pgtest.sh; pgtest_start; ...; pgtest_stop
#
# Installs Debian's PostgreSQL when missing, makes a throwaway cluster in a
# temporary folder owned by an unprivileged user (postgres when run as root),
# starts it with a socket in that folder only (no TCP), and
# exports DALMIRO_TEST_PG (the tests make their own databases beside it) and
# DALMIRO_REQUIRE_PG=1 (a PostgreSQL case that cannot connect fails instead of
# being skipped).

pgtest_start() {
  local bin
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
  if [ ! -x "$bin/initdb" ]; then
    echo "Installing: postgresql"
    export DEBIAN_FRONTEND=noninteractive
    apt-get install -y -q --no-install-recommends postgresql > /dev/null 2>&1 \
      || { apt-get update -q > /dev/null && apt-get install -y -q --no-install-recommends postgresql > /dev/null; }
    bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
  fi
  PGTEST_DIR=$(mktemp -d /tmp/dalmiro-pgtest.XXXXXX)
  chmod 755 "$PGTEST_DIR"
  local as=()
  if [ "$(id -u)" = 0 ]; then
    chown postgres "$PGTEST_DIR"
    as=(runuser -u postgres --)
  fi
  # No TCP at all: the port only names the socket file in the private folder.
  local port=5499
  "${as[@]}" "$bin/initdb" -D "$PGTEST_DIR/data" -U postgres --auth=trust --no-sync > "$PGTEST_DIR/initdb.log" 2>&1 \
    || { cat "$PGTEST_DIR/initdb.log" >&2; return 1; }
  # Durable as in production: the durability cases kill servers mid-write.
  "${as[@]}" "$bin/pg_ctl" -D "$PGTEST_DIR/data" -l "$PGTEST_DIR/server.log" -w \
    -o "-p $port -k $PGTEST_DIR -c listen_addresses= -c max_connections=300 -c fsync=on" start > /dev/null \
    || { cat "$PGTEST_DIR/server.log" >&2; return 1; }
  PGTEST_CTL=("${as[@]}" "$bin/pg_ctl" -D "$PGTEST_DIR/data" -w -m fast stop)
  export DALMIRO_TEST_PG="host=$PGTEST_DIR port=$port user=postgres dbname=postgres"
  export DALMIRO_REQUIRE_PG=1
  echo "PostgreSQL for the tests: $DALMIRO_TEST_PG"
}

pgtest_stop() {
  if [ -n "${PGTEST_DIR:-}" ]; then
    "${PGTEST_CTL[@]}" > /dev/null 2>&1 || true
    rm -rf "$PGTEST_DIR"
    PGTEST_DIR=
  fi
}
