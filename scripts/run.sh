#!/usr/bin/env bash
# Builds, starts the reference server with its demo data, registers this
# workstation for the demo dealer and starts the client.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
data="${DALMIRO_DATA:-$HOME/.local/share/dalmiro-server}"
mkdir -p "$data"
server=build/server/dalmiro-server
if [ -x "$server" ] && "$server" --help 2>/dev/null | grep -q -- '--register'; then
  "$server" --database "$data/dalmiro.sqlite" --register-this-workstation || true
  if ! (exec 3<>/dev/tcp/127.0.0.1/9090) 2>/dev/null; then
    "$server" --database "$data/dalmiro.sqlite" --files "$data/files" > "$data/server.log" 2>&1 &
    for _ in $(seq 50); do (exec 3<>/dev/tcp/127.0.0.1/9090) 2>/dev/null && break; sleep 0.1; done
  fi
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a build/src/dalmiro
fi
exec build/src/dalmiro
