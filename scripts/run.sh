#!/usr/bin/env bash
# Builds, starts the reference server with its demo data, registers this
# workstation for the demo dealer (or, with "temsilci", for a sales
# representative) and starts the client.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
data="${DALMIRO_DATA:-$HOME/.local/share/dalmiro-server}"
mkdir -p "$data"
server=build/server/dalmiro-server
db="$data/dalmiro.sqlite"

# Creates the database with the demo data on first use and registers this machine's
# workstation identifier for the demo dealer (DEMO / DEMO123: the sign-in boxes
# turn what is typed to upper case).
registered=$("$server" --database "$db" --demo --register-this-workstation)
printf '%s\n' "$registered"
ident=$(printf '%s\n' "$registered" | sed -n 's/.*istasyonu (\([^()]*\)).*/\1/p' | head -n 1)
user=DEMO
password=DEMO123
who="demo bayi (cari 1005)"
# "temsilci": the workstation is the first sales representative's instead,
# who chooses the customer to work for after signing in.
if [ "${1:-}" = temsilci ]; then
  user=PAZARLAMA1
  password=PAZAR123
  who="satış temsilcisi Selim Aydınlı (cari 1001)"
  "$server" --database "$db" --register "$ident" --user "$user" --password "$password" --customer 1001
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
echo "Demo sunucusu: 127.0.0.1:9090 (web: 8080, ödeme sayfası: https 8443), veriler: $db"
echo "Bu iş istasyonu: ${ident:-?} — $who"
echo "Giriş için  Kullanıcı Adı: $user   Şifre: $password"
echo

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a build/src/dalmiro
fi
exec build/src/dalmiro
