#!/usr/bin/env bash
# Installs what is missing, builds, and runs kestro on the demo project.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"
scripts/install-deps.sh
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/kestro-ccache}
# Clones in other folders share the cache.
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
scripts/build.sh "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
# A new demo database starts with a few customers, products and orders.
db=$root/demo/sqlite.db
if [ ! -e "$db" ]; then
  rm -f "$db.new"
  sqlite3 -bail "$db.new" < "$root/demo/seed.sql"
  mv "$db.new" "$db"
fi
exec "$root/build/src/kestro" --project "$root/demo" "$@"
