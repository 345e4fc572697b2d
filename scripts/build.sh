#!/usr/bin/env bash
# Configures and builds into build/ with Ninja.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
# Configuring every time is quick and picks up source files added since the
# last build (the layers glob their folders).
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
# Qt's automatic moc/uic step keeps a timestamp that does not notice files
# added to a target after it first ran; make it look again when the target's
# file list changed.
find build -path '*_autogen.dir/AutogenInfo.json' | while read -r info; do
  name=$(basename "$(dirname "$info")" .dir)
  stamp="$(dirname "$(dirname "$(dirname "$info")")")/$name/timestamp"
  if [ -f "$stamp" ] && [ "$info" -nt "$stamp" ]; then rm -f "$stamp"; fi
done
cmake --build build "$@"
