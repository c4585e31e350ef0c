#!/usr/bin/env bash
# Builds the benchmarks, starts a private MariaDB server (as ./test.sh does)
# so that the MariaDB halves run too, runs every benchmark once and prints
# one table: benchmark, measured figure, goal, met or not. The server stops
# on exit, also when a step fails. The figures are ratios of runs made in the
# same process one after another, so they hold on a busy machine only
# roughly: read them with the load printed at the top.
#   bench/run.sh [BUILD_DIR]        (default: build)
# Each benchmark's whole output is kept in BUILD_DIR/bench-results/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=$(realpath -m "${1:-$root/build}")

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/kestro-ccache}
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
export QT_QPA_PLATFORM=offscreen
scripts/build.sh "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo

dbdir=$build/mariadb-bench
port=${KESTRO_BENCH_MYSQL_PORT:-33919}
trap 'scripts/mariadb-test-server.sh stop "$dbdir"' EXIT
export KESTRO_TEST_MYSQL_SOCKET=$(scripts/mariadb-test-server.sh start "$dbdir" "$port")
export KESTRO_TEST_MYSQL_PORT=$port
export KESTRO_TEST_MYSQL_HOST=127.0.0.1
export KESTRO_TEST_MYSQL_USER=kestro
export KESTRO_TEST_MYSQL_PASSWORD=kestro

out=$build/bench-results
rm -rf "$out"
mkdir -p "$out"
echo "load before: $(uptime)"

# program (under build/bench/) | what is measured | the figure's line, \K
# just before the number | goal: <= or >= and the bound | unit
rows=$(cat <<'EOF'
core_format/core_format|FloatToStr / Qt's number|ratio BM_FloatToStr / BM_FloatToStr_Qt = \K[0-9.]+|<=|1|x
core_format/core_format|FormatFloat / Qt's number|ratio BM_FormatFloat / BM_FormatFloat_Qt = \K[0-9.]+|<=|1|x
csv_load/csv_load_bench|Python csv / TCsv|Python csv / TCsv: \K[0-9.]+|>=|3|x
csv_load/csv_load_bench|TCsv memory / file|held by the document: [0-9.]+ MB = \K[0-9.]+|<=|2|x
grid_fill/grid_fill|grid / bare loop, SQLite|SQLite +grid / bare loop: \K[0-9.]+|<=|2|x
grid_fill/grid_fill|grid / bare loop, MariaDB|MariaDB +grid / bare loop: \K[0-9.]+|<=|2|x
grid_fill/grid_fill|grid memory / values, SQLite|SQLite +grid memory / value bytes: \K[0-9.]+|<=|3|x
grid_fill/grid_fill|grid memory / values, MariaDB|MariaDB +grid memory / value bytes: \K[0-9.]+|<=|3|x
load_forms/load_forms|loader / direct construction|ratio loader / direct construction = \K[0-9.]+|<=|1.5|x
pascal_binding/pascal_binding|binding / Lua (slowest workload)|^\S+ +\K[0-9.]+(?=x +-?[0-9]+ +same result)|<=|2|x
pascal_vs_lua/pascal_vs_lua|script engine / Lua (slowest, hook off)|^\S+ +\K[0-9.]+(?=x +[0-9.]+x)|<=|2|x
report_pdf/report_pdf|report PDF / bare drawing|report / bare drawing: \K[0-9.]+|<=|2|x
rtf_load/rtf_load|RTF read / HTML read|BM_ReadRtf / BM_ReadHtml = \K[0-9.]+|<=|1.5|x
rtf_load/rtf_load|RTF write / HTML write|BM_WriteRtf / BM_WriteHtml = \K[0-9.]+|<=|1.5|x
script_host/script_host|script positions tracked / not|positions tracked / not tracked: +\K[0-9.]+|<=|1.5|x
sql_fetch/sql_fetch|result set / bare loop, SQLite|ratio SQLite/ResultSet / SQLite/Bare = \K[0-9.]+|<=|1.3|x
sql_fetch/sql_fetch|result set / bare loop, MariaDB|ratio MySQL/ResultSet / MySQL/Bare = \K[0-9.]+|<=|1.3|x
startup/startup|start-up over the empty program|difference: \K-?[0-9.]+(?= ms)|<=|250| ms
tree_fill/tree_fill|tree / bare loop, SQLite|SQLite +tree / bare loop: \K[0-9.]+|<=|3|x
EOF
)

declare -A ran
while IFS='|' read -r program _; do
  [ -n "${ran[$program]:-}" ] && continue
  ran[$program]=1
  name=${program%%/*}
  echo "running $name ..." >&2
  if ! (cd "$build/bench/$name" && "./${program#*/}") >"$out/$name.txt" 2>&1; then
    echo "$name failed; see $out/$name.txt" >&2
  fi
done <<<"$rows"

echo "load after:  $(uptime)"
printf '\n%-58s %10s %10s  %s\n' "benchmark" "measured" "goal" "met"
status=0
while IFS='|' read -r program label pattern op goal unit; do
  name=${program%%/*}
  # several matches (one per workload): the one furthest from the goal
  value=$(grep -oP "$pattern" "$out/$name.txt" 2>/dev/null |
          sort -g | { if [ "$op" = "<=" ]; then tail -n1; else head -n1; fi; } || true)
  if [ -z "$value" ]; then
    met="no figure (see $out/$name.txt)"
    status=1
  elif awk -v v="$value" -v g="$goal" -v op="$op" 'BEGIN { exit !(op == "<=" ? v <= g : v >= g) }'; then
    met=yes
  else
    met=no
    status=1
  fi
  printf '%-58s %10s %10s  %s\n' "$name: $label" "${value:-?}${value:+$unit}" "$op $goal$unit" "$met"
done <<<"$rows"
exit $status
