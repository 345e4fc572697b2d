#!/usr/bin/env bash
# Builds, starts the reference server with its demo data, registers this
# workstation for the demo dealer and starts the client.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
data="${DALMIRO_DATA:-$HOME/.local/share/dalmiro-server}"
mkdir -p "$data"
server=build/server/dalmiro-server
db="$data/dalmiro.sqlite"

# The sign-in boxes turn what is typed to upper case, so the demo dealer's
# user signs in as DEMO / DEMO123. The first call also creates and seeds the
# database; its output names this workstation's identifier.
registered=$("$server" --database "$db" --register-this-workstation)
ident=$(printf '%s\n' "$registered" | sed -n 's/.*istasyonu (\([^()]*\)).*/\1/p' | head -n 1)
user=DEMO
password=DEMO123
if [ -n "$ident" ]; then
  "$server" --database "$db" --register "$ident" --user "$user" --password "$password" --customer 1005 > /dev/null
else
  printf '%s\n' "$registered"
  user=demo
  password=demo123
fi

if ! (exec 3<>/dev/tcp/127.0.0.1/9090) 2>/dev/null; then
  "$server" --database "$db" --files "$data/files" > "$data/server.log" 2>&1 &
  for _ in $(seq 100); do (exec 3<>/dev/tcp/127.0.0.1/9090) 2>/dev/null && break; sleep 0.1; done
fi
if ! (exec 3<>/dev/tcp/127.0.0.1/9090) 2>/dev/null; then
  echo "dalmiro-server did not start; see $data/server.log" >&2
  exit 1
fi

echo
echo "Demo sunucusu: 127.0.0.1:9090 (web: 8080), veriler: $db"
echo "Bu iş istasyonu: ${ident:-?} — demo bayi (cari 1005)"
echo "Giriş için  Kullanıcı Adı: $user   Şifre: $password"
echo

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a build/src/dalmiro
fi
exec build/src/dalmiro
