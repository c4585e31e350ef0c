#!/usr/bin/env bash
# Installs what is missing, builds, starts a private MariaDB server, runs every
# test (and the platform layers once more under AddressSanitizer), stops the server.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"
scripts/install-deps.sh
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/kestro-ccache}
# Clones in other folders share the cache.
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}
export QT_QPA_PLATFORM=offscreen

scripts/build.sh "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
scripts/build.sh "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DKESTRO_ASAN=ON -DKESTRO_PLATFORM_ONLY=ON

dbdir=$root/build/mariadb-test
port=${KESTRO_TEST_MYSQL_PORT:-33917}
trap 'scripts/mariadb-test-server.sh stop "$dbdir"' EXIT
export KESTRO_TEST_MYSQL_SOCKET=$(scripts/mariadb-test-server.sh start "$dbdir" "$port")
export KESTRO_TEST_MYSQL_PORT=$port
export KESTRO_TEST_MYSQL_HOST=127.0.0.1
export KESTRO_TEST_MYSQL_USER=kestro
export KESTRO_TEST_MYSQL_PASSWORD=kestro

jobs=$(nproc)
status=0
ASAN_OPTIONS=detect_leaks=0 ctest --test-dir "$root/build-asan" -j "$jobs" --output-on-failure || status=1
ctest --test-dir "$root/build" -j "$jobs" --output-on-failure || status=1
exit $status
