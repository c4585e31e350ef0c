#!/usr/bin/env bash
# Starts or stops the private MariaDB server of the test run:
# its own data folder, a private port and socket on 127.0.0.1.
#   mariadb-test-server.sh start DIR PORT   (prints the socket path)
#   mariadb-test-server.sh stop DIR
set -euo pipefail
cmd=$1
dir=$(realpath -m "$2")
sock=$dir/mysqld.sock
case "$cmd" in
start)
  port=$3
  if [ -S "$sock" ] && mariadb-admin --socket="$sock" -uroot ping >/dev/null 2>&1; then
    echo "$sock"; exit 0
  fi
  rm -rf "$dir"; mkdir -p "$dir/data" "$dir/tmp"
  user_opt=()
  [ "$(id -u)" -eq 0 ] && user_opt=(--user=root)
  mariadb-install-db --no-defaults --auth-root-authentication-method=normal \
    --datadir="$dir/data" "${user_opt[@]}" --skip-test-db >"$dir/install.log" 2>&1
  mariadbd --no-defaults --datadir="$dir/data" --socket="$sock" --port="$port" \
    --bind-address=127.0.0.1 --pid-file="$dir/mysqld.pid" --tmpdir="$dir/tmp" \
    --skip-log-bin --innodb-buffer-pool-size=64M --innodb-log-file-size=16M \
    --max-connections=200 "${user_opt[@]}" >"$dir/server.log" 2>&1 &
  for _ in $(seq 1 300); do
    if mariadb-admin --socket="$sock" -uroot ping >/dev/null 2>&1; then
      mariadb --socket="$sock" -uroot -e "CREATE USER IF NOT EXISTS 'kestro'@'127.0.0.1' IDENTIFIED BY 'kestro'; GRANT ALL ON *.* TO 'kestro'@'127.0.0.1' WITH GRANT OPTION; CREATE USER IF NOT EXISTS 'kestro'@'localhost' IDENTIFIED BY 'kestro'; GRANT ALL ON *.* TO 'kestro'@'localhost' WITH GRANT OPTION;"
      echo "$sock"; exit 0
    fi
    sleep 0.1
  done
  echo "MariaDB did not start; see $dir/server.log" >&2
  cat "$dir/server.log" >&2 || true
  exit 1
  ;;
stop)
  if [ -S "$sock" ]; then
    mariadb-admin --socket="$sock" -uroot shutdown >/dev/null 2>&1 || true
  fi
  if [ -f "$dir/mysqld.pid" ]; then
    kill "$(cat "$dir/mysqld.pid")" 2>/dev/null || true
  fi
  ;;
esac
