#!/bin/bash
# A PostgreSQL server of the database tests' own: a fresh data folder under DIR (in the build
# tree), a Unix socket there and no TCP at all, so it never meets another server on this
# machine. The port only names the socket; it is derived from DIR, so two build folders never
# share one.
# Usage: postgres-server.sh start|stop DIR
#   start  stops a server that a killed run left behind, makes a new cluster and starts it;
#          DIR/env then holds the PGHOST, PGPORT and PGUSER that reach it.
#   stop   stops the server (whatever the tests did) and removes its folders.
# initdb and postgres refuse to run as root: as root they run as the postgres user, who then
# owns the server's folder. Where that user cannot reach DIR (a build tree under /root, which
# only root may enter), the server's folder is /tmp/corvale-postgres-N instead, N named after
# DIR.
set -u
action=$1 dir=$2
id=$(printf '%s' "$dir" | cksum | cut -d' ' -f1)
port=$((40000 + id % 20000))
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bin/pg_ctl" ] || { echo "PostgreSQL is not installed (Debian package postgresql)"; exit 1; }

as_owner() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

# Stops the server whose folder is $1 if one runs: only a postgres process started on its data.
stop_server() {
  local data=$1/data pid
  [ -f "$data/postmaster.pid" ] || return 0
  pid=$(head -n 1 "$data/postmaster.pid")
  if [ -n "$pid" ] && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF -- "-D $data"; then
    as_owner "$bin/pg_ctl" -D "$data" -m immediate -w -t 20 stop >/dev/null 2>&1 || true
    # pg_ctl waits for the end; a server that did not end is not left behind either.
    kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null
  fi
  return 0
}

stop_all() {
  stop_server "$dir"
  stop_server "/tmp/corvale-postgres-$id"
  rm -rf "$dir" "/tmp/corvale-postgres-$id"
}

case $action in
  start)
    stop_all
    mkdir -p "$dir" || exit 1
    server=$dir
    if [ "$(id -u)" = 0 ]; then
      chown postgres: "$dir" || exit 1
      runuser -u postgres -- test -w "$dir" || server=/tmp/corvale-postgres-$id
      mkdir -p "$server" && chown postgres: "$server" || exit 1
    fi
    # Unix socket names are limited to 107 bytes.
    socket="$server/.s.PGSQL.$port"
    [ ${#socket} -le 107 ] || { echo "socket path too long (${#socket} bytes): $socket"; exit 1; }
    as_owner "$bin/initdb" -D "$server/data" -A trust -U postgres -E UTF8 --locale=C --no-sync \
      >"$dir/initdb.log" 2>&1 || { echo "initdb failed:"; cat "$dir/initdb.log"; exit 1; }
    # A test server: nothing it holds outlives the run, so nothing is synced to disk. Every
    # login is trusted, so only its owner (and root, the tests) may open the socket.
    as_owner "$bin/pg_ctl" -D "$server/data" -l "$server/server.log" -w -t 30 \
      -o "-c listen_addresses='' -k '$server' -p $port -c unix_socket_permissions=0700 \
          -c fsync=off -c full_page_writes=off" start \
      >/dev/null || { echo "the server did not start:"; cat "$server/server.log"; exit 1; }
    printf 'PGHOST=%s\nPGPORT=%s\nPGUSER=postgres\n' "$server" "$port" >"$dir/env"
    echo "$("$bin/postgres" -V) on $socket"
    ;;
  stop)
    stop_all
    ;;
  *)
    echo "usage: $0 start|stop DIR"
    exit 2
    ;;
esac
exit 0
