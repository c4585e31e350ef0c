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
exec "$root/build/src/kestro" --project "$root/demo" "$@"
