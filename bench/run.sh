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
trap 'exit 130' INT TERM HUP # through the EXIT trap, so the server stops
socket=$(scripts/mariadb-test-server.sh start "$dbdir" "$port")
export KESTRO_TEST_MYSQL_SOCKET=$socket
export KESTRO_TEST_MYSQL_PORT=$port
export KESTRO_TEST_MYSQL_HOST=127.0.0.1
export KESTRO_TEST_MYSQL_USER=kestro
export KESTRO_TEST_MYSQL_PASSWORD=kestro

out=$build/bench-results
rm -rf "$out"
mkdir -p "$out"
echo "load before: $(uptime)"

# program (under build/bench/) | what is measured | the figure's line, \K
# just before the number | goal: <= or >= and the bound | unit [| a line
# printed beside the row, such as the peak memory]
rows=$(cat <<'EOF'
core_format/core_format|FloatToStr / Qt's number|ratio BM_FloatToStr / BM_FloatToStr_Qt = \K[0-9.]+|<=|1|x
core_format/core_format|FormatFloat / Qt's number|ratio BM_FormatFloat / BM_FormatFloat_Qt = \K[0-9.]+|<=|1|x
csv_load/csv_load_bench|Python csv / TCsv|Python csv / TCsv: \K[0-9.]+|>=|3|x
csv_load/csv_load_bench|TCsv memory / file|held by the document: [0-9.]+ MB = \K[0-9.]+|<=|2|x
grid_fill/grid_fill|grid / bare loop, SQLite|SQLite +grid / bare loop: \K[0-9.]+|<=|1.25|x
grid_fill/grid_fill|grid / bare loop, MariaDB|MariaDB +grid / bare loop: \K[0-9.]+|<=|2|x
grid_fill/grid_fill|grid memory / values, SQLite|SQLite +grid memory / value bytes: \K[0-9.]+|<=|3|x
grid_fill/grid_fill|grid memory / values, MariaDB|MariaDB +grid memory / value bytes: \K[0-9.]+|<=|3|x
load_forms/load_forms|loader / direct construction|ratio loader / direct construction = \K[0-9.]+|<=|1.1|x
pascal_binding/pascal_binding|binding / Lua (slowest workload)|^\S+ +\K[0-9.]+(?=x +-?[0-9]+ +same result)|<=|1|x
pascal_vs_lua/pascal_vs_lua|script engine / Lua (slowest, hook off)|^\S+ +\K[0-9.]+(?=x +[0-9.]+x)|<=|2|x
pascal_vs_lua/pascal_vs_lua|script engine / Lua, (s + i) mod k loop (hook off)|^addmod50M +\K[0-9.]+(?=x)|<=|1|x
pascal_vs_lua/pascal_vs_lua|script engine / Lua, the loop over program variables|^addmod50M_globals +\K[0-9.]+(?=x)|<=|1|x
pascal_start/pascal_start|runner start / lua5.4 start, empty program|runner / lua5.4 \(best wall time\): \K[0-9.]+|<=|3|x
report_pdf/report_pdf|report PDF / bare drawing|report / bare drawing: \K[0-9.]+|<=|1.25|x
report_pdf/report_pdf|report PDF / bare drawing, CPU time|report / bare drawing, CPU time: \K[0-9.]+|<=|1.25|x
report_band/report_band|report band of 20,000 / 5,000 objects|20,000 objects / 5,000 objects: \K[0-9.]+|<=|6|x
report_band/report_band|report of 20,000 / 5,000 rows with an expression|20,000 rows / 5,000 rows: \K[0-9.]+|<=|6|x
grid_columns/grid_columns|grid layout of 20,000 / 2,000 columns|20,000 columns / 2,000 columns: \K[0-9.]+|<=|15|x
rtf_load/rtf_load|RTF read / HTML read|BM_ReadRtf / BM_ReadHtml = \K[0-9.]+|<=|1.5|x
rtf_load/rtf_load|RTF write / HTML write|BM_WriteRtf / BM_WriteHtml = \K[0-9.]+|<=|1.5|x
script_host/script_host|script positions tracked / not|positions tracked / not tracked: +\K[0-9.]+|<=|1.1|x
sql_fetch/sql_fetch|result set / bare loop, SQLite|ratio SQLite/ResultSet / SQLite/Bare = \K[0-9.]+|<=|1.1|x
sql_fetch/sql_fetch|result set / bare loop, MariaDB|ratio MySQL/ResultSet / MySQL/Bare = \K[0-9.]+|<=|1.1|x
startup/startup|start-up over the empty program|difference: \K-?[0-9.]+(?= ms)|<=|100| ms
tree_fill/tree_fill|tree / bare loop, SQLite|SQLite +tree / bare loop: \K[0-9.]+|<=|1.5|x
csv_export/csv_export_bench|CSV export / sqlite3 -csv|export vs sqlite3 -csv -header: \K[0-9.]+|<=|1.5|x
csv_import/csv_import_bench|CSV import / bare prepared loop|import vs bare prepared loop: \K[0-9.]+|<=|1.1|x
designer_open/designer_open|designer open / engine load|designer open / engine load: \K[0-9.]+|<=|1.5|x
designer_open/designer_open|designer open / engine load, CPU time|designer open / engine load, CPU time: \K[0-9.]+|<=|1.5|x
docx_replace/docx_replace|DOCX replace / python3-docx|ours / python3-docx = \K[0-9.]+|<=|0.5|x
gif_write/gif_write|GIF write / Pillow|TGIFImage vs Pillow save_all: \K[0-9.]+|<=|1|x
http_download/http_download|HTTP download / curl|HTTPGetFile / curl = \K[0-9.]+|<=|1.2|x
picture_container/picture_container|pictures from archive / bare inflate|BM_BareInflateAndDecode = \K[0-9.]+|<=|1.15|x
rc5_file/rc5_file|RC5 file form / bare loop|file form / bare loop = \K[0-9.]+|<=|1.2|x
report_exports/report_exports|report export / bare writer (slowest)|report / bare writer: \K[0-9.]+|<=|1.25|x
report_exports/report_exports|report export / bare writer (slowest), CPU time|report / bare writer, CPU time: \K[0-9.]+|<=|1.25|x
script_dataset/script_dataset|script data set / python3 sqlite3|script data set / python3 sqlite3: +\K[0-9.]+|<=|1|x
script_files/script_files|GetFilesList / find -iname|BM_GetFilesList / BM_FindIname = \K[0-9.]+|<=|1.5|x
script_files/script_files|directory copy / cp -r|BM_DirectoryCopy / BM_CpR = \K[0-9.]+|<=|1.3|x
chart_render/chart_render|chart / bare polyline|chart / bare polyline: \K[0-9.]+|<=|1|x
richtext_add/richtext_add|AddNL and Format / one edit block|AddNL and Format / one edit block: \K[0-9.]+|<=|1.5|x
map_markers/map_markers|map markers / bare loop, SQLite|SQLite +map markers / bare loop: \K[0-9.]+|<=|1.25|x
map_markers/map_markers|map markers / bare loop, MariaDB|MariaDB +map markers / bare loop: \K[0-9.]+|<=|2|x
net_clients/net_clients|FTP Get / curl|FTP Get / curl = \K[0-9.]+|<=|1.2|x
net_clients/net_clients|mail parse / Python email|mail parse / Python email = \K[0-9.]+|<=|0.3|x
script_text/script_text|regular expression Exec / pcre2grep|BM_ScriptExec / BM_Pcre2grep: +\K[0-9.]+|<=|1.2|x
script_text/script_text|script match walk / Python finditer|BM_ScriptWalk / BM_PythonFinditer: +\K[0-9.]+|<|1|x
script_text/script_text|JSON round trip / Python json|BM_ScriptJson / BM_PythonJson: +\K[0-9.]+|<=|1.5|x
script_text/script_text|empty-match regex walk / Python finditer|BM_ScriptEmptyMatches / BM_PythonEmptyMatches: +\K[0-9.]+|<=|1.5|x
import_dialog/import_dialog|dialog / import core, 100,000 lines|import dialog / import core: \K[0-9.]+|<=|1.25|x|^measured: \K.*
import_dialog/import_dialog|dialog peak memory / core's|import dialog peak / core peak: \K[0-9.]+|<|2|x|^measured: \K.*
report_road/report_road|Orders to PDF / engine, per record|report road / report engine per record: \K[0-9.]+|<=|1.1|x|^measured: \K.*
report_road/report_road|Orders to PDF peak memory / engine's|report road peak / core peak: \K[0-9.]+|<|2|x|^measured: \K.*
grid_search/grid_search|search button / the same grid's fill, 100,000 rows|grid search / grid fill: \K[0-9.]+|<=|1.1|x|^measured: \K.*
grid_search/grid_search|search peak memory / fill's|grid search peak / fill peak: \K[0-9.]+|<|2|x|^measured: \K.*
EOF
)

# Every benchmark program runs once: those of the table and any other one
# built under bench/ (one whose goal is not in the table yet still gets a
# row, without a figure).
declare -A ran
programs=$(cut -d'|' -f1 <<<"$rows")
for dir in "$build"/bench/*/; do
  name=$(basename "$dir")
  grep -q "^$name/" <<<"$programs" && continue
  for exe in "$dir"*; do
    case $exe in *.so | *.a) continue ;; esac
    if [ -f "$exe" ] && [ -x "$exe" ]; then
      programs+=$'\n'"$name/$(basename "$exe")"
      rows+=$'\n'"$name/$(basename "$exe")|(no goal in this table)|-|-|-|"
    fi
  done
done
# Each program runs on the processor it starts on, with the programs it
# starts: in a virtual machine some processors are slowed for a while by work
# outside it, and a program that starts another one for its baseline
# (python3, lua, the empty program) could have its own side on a slowed
# processor and the other on a fresh one. Pinned, both sides of a ratio meet
# the same one.
pinned() {
  local cpu
  cpu=$(cut -d' ' -f39 /proc/self/stat)
  if command -v taskset >/dev/null && taskset -c "$cpu" true 2>/dev/null; then
    taskset -c "$cpu" "$@"
  else
    "$@"
  fi
}
while read -r program; do
  [ -n "${ran[$program]:-}" ] && continue
  ran[$program]=1
  name=${program%%/*}
  echo "running $name ..." >&2
  if ! (cd "$build/bench/$name" && pinned "./${program#*/}") >"$out/$name.txt" 2>&1; then
    echo "$name failed; see $out/$name.txt" >&2
  fi
done <<<"$programs"

echo "load after:  $(uptime)"
printf '\n%-58s %10s %10s  %s\n' "benchmark" "measured" "goal" "met"
status=0
while IFS='|' read -r program label pattern op goal unit beside; do
  name=${program%%/*}
  if [ "$op" = "-" ]; then
    printf '%-58s %10s %10s  %s\n' "$name: $label" "-" "-" "ran (see $out/$name.txt)"
    continue
  fi
  # several matches (one per workload): the one furthest from the goal
  value=$(grep -oP "$pattern" "$out/$name.txt" 2>/dev/null |
          sort -g | { if [ "$op" = ">=" ]; then head -n1; else tail -n1; fi; } || true)
  if [ -z "$value" ]; then
    met="no figure (see $out/$name.txt)"
    status=1
  elif awk -v v="$value" -v g="$goal" -v op="$op" 'BEGIN { exit !(op == "<=" ? v <= g : op == "<" ? v < g : v >= g) }'; then
    met=yes
  else
    met=no
    status=1
  fi
  note=
  if [ -n "$beside" ]; then
    note=$(grep -oP "$beside" "$out/$name.txt" 2>/dev/null | head -n1 || true)
  fi
  printf '%-58s %10s %10s  %s%s\n' "$name: $label" "${value:-?}${value:+$unit}" "$op $goal$unit" "$met" \
    "${note:+  ($note)}"
done <<<"$rows"
exit $status
