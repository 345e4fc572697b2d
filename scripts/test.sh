#!/usr/bin/env bash
# Builds everything and runs the whole test suite, the PostgreSQL cases
# against a private cluster started for the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
source scripts/pgtest.sh
pgtest_start
trap pgtest_stop EXIT
cd build
ctest --output-on-failure --timeout 300 -j2
