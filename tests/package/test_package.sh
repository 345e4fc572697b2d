#!/usr/bin/env bash
# The Debian packages of this build, made with CPack as `cmake --build build
# --target package` makes them and unpacked into a throwaway root: their
# dependencies come from the shared libraries, the settings file is a
# conffile and valid as shipped, the unit passes systemd's own check, the
# menu entry names an icon that is there, and the programs run from there.
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/dalmiro-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Packages what is built (the test runs after the build), into a folder of its own.
cpack --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack"; }
server=$(ls "$work"/out/dalmiro-server_*.deb)
client=$(ls "$work"/out/dalmiro_*.deb)

depends=$(dpkg-deb -f "$server" Depends)
for d in libqt6core6 libqt6network6 libcurl4 libsystemd0 libsqlite3-0 libpq5 libsodium23 libqt6sql6-sqlite libqt6sql6-psql adduser; do
  [[ "$depends" == *"$d"* ]] || fail "dalmiro-server does not depend on $d: $depends"
done
[[ "$(dpkg-deb -f "$client" Depends)" == *libqt6widgets6* ]] || fail "dalmiro does not depend on libqt6widgets6"
dpkg-deb --ctrl-tarfile "$server" | tar -xO ./conffiles | grep -qx /etc/dalmiro/server.conf || fail "server.conf is no conffile"
for script in postinst prerm postrm; do
  dpkg-deb --ctrl-tarfile "$server" | tar -xO "./$script" > "$work/$script"
  sh -n "$work/$script" || fail "$script does not parse"
done

root="$work/root"
dpkg -x "$server" "$root"
dpkg -x "$client" "$root"
for f in usr/bin/dalmiro usr/bin/dalmiro-server usr/bin/dalmiro-admin usr/bin/dalmiro-call \
         lib/systemd/system/dalmiro-server.service etc/dalmiro/server.conf \
         usr/share/applications/dalmiro.desktop usr/share/icons/hicolor/64x64/apps/dalmiro.png \
         usr/share/doc/dalmiro-server/operations.md; do
  [ -e "$root/$f" ] || fail "$f is not in the packages"
done
# Stripped: a package of programs with their debugging information would be ten times the size.
if file "$root/usr/bin/dalmiro-server" | grep -q "with debug_info"; then fail "dalmiro-server is not stripped"; fi
grep -qx 'Icon=dalmiro' "$root/usr/share/applications/dalmiro.desktop" || fail "the menu entry names no icon"
grep -qx 'Exec=dalmiro' "$root/usr/share/applications/dalmiro.desktop" || fail "the menu entry starts no dalmiro"
if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate "$root/usr/share/applications/dalmiro.desktop" || fail "desktop-file-validate"
fi

export QT_QPA_PLATFORM=offscreen HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
help=$("$root/usr/bin/dalmiro-server" --help) || fail "dalmiro-server --help"
[[ "$help" == *"--mail-host"* && "$help" == *"--database"* ]] || fail "dalmiro-server --help: $help"
"$root/usr/bin/dalmiro-admin" --help | grep -q "yedek DOSYA" || fail "dalmiro-admin --help"
"$root/usr/bin/dalmiro-call" --help > /dev/null 2>&1 || [ $? -le 2 ] || fail "dalmiro-call does not start"
# The settings as shipped are valid (their paths are the service's, read here as they are).
if "$root/usr/bin/dalmiro-server" --help | grep -q -- "--check-config"; then
  "$root/usr/bin/dalmiro-server" --config "$root/etc/dalmiro/server.conf" --check-config > "$work/check.log" 2>&1 \
    || { cat "$work/check.log" >&2; fail "the shipped server.conf does not pass --check-config"; }
fi

# systemd's own check of the unit, its programs read from the unpacked root.
if command -v systemd-analyze > /dev/null; then
  mkdir -p "$work/unit"
  sed "s|/usr/bin/dalmiro-server|$root/usr/bin/dalmiro-server|g" "$root/lib/systemd/system/dalmiro-server.service" \
    > "$work/unit/dalmiro-server.service"
  systemd-analyze verify "$work/unit/dalmiro-server.service" || fail "systemd-analyze verify"
else
  echo "systemd-analyze is not installed: the unit was not verified"
fi
echo "packages: $(basename "$server") $(basename "$client"): ok"
