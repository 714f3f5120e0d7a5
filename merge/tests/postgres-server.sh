#!/bin/bash
# A PostgreSQL server of the database tests' own: a fresh data folder under DIR (in the build
# tree), a Unix socket in DIR and no TCP at all, so it never meets another server on this
# machine. The port only names the socket; it is derived from DIR, so two build folders never
# share one.
# Usage: postgres-server.sh start|stop DIR
#   start  stops a server that a killed run left in DIR, makes a new cluster and starts it;
#          DIR/env then holds the PGHOST, PGPORT and PGUSER that reach it.
#   stop   stops the server (whatever the tests did) and removes DIR.
# initdb and postgres refuse to run as root: as root they run as the postgres user, who then
# owns DIR.
set -u
action=$1 dir=$2
data=$dir/data
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bin/pg_ctl" ] || { echo "PostgreSQL is not installed (Debian package postgresql)"; exit 1; }

as_owner() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

# Stops the server of DIR if one runs: only a postgres process started on this data folder.
stop_server() {
  local pid
  [ -f "$data/postmaster.pid" ] || return 0
  pid=$(head -n 1 "$data/postmaster.pid")
  if [ -n "$pid" ] && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF -- "-D $data"; then
    as_owner "$bin/pg_ctl" -D "$data" -m immediate -w -t 20 stop >/dev/null 2>&1 || true
    # pg_ctl waits for the end; a server that did not end is not left behind either.
    kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null
  fi
  return 0
}

case $action in
  start)
    stop_server
    rm -rf "$dir"
    mkdir -p "$dir" || exit 1
    [ "$(id -u)" != 0 ] || chown postgres: "$dir" || exit 1
    port=$((40000 + $(printf '%s' "$dir" | cksum | cut -d' ' -f1) % 20000))
    # Unix socket names are limited to 107 bytes.
    socket="$dir/.s.PGSQL.$port"
    [ ${#socket} -le 107 ] || { echo "socket path too long (${#socket} bytes): $socket"; exit 1; }
    as_owner "$bin/initdb" -D "$data" -A trust -U postgres -E UTF8 --locale=C --no-sync \
      >"$dir/initdb.log" 2>&1 || { echo "initdb failed:"; cat "$dir/initdb.log"; exit 1; }
    # A test server: nothing it holds outlives the run, so nothing is synced to disk. Every
    # login is trusted, so only its owner (and root, the tests) may open the socket.
    as_owner "$bin/pg_ctl" -D "$data" -l "$dir/server.log" -w -t 30 \
      -o "-c listen_addresses='' -k '$dir' -p $port -c unix_socket_permissions=0700 \
          -c fsync=off -c full_page_writes=off" start \
      >/dev/null || { echo "the server did not start:"; cat "$dir/server.log"; exit 1; }
    printf 'PGHOST=%s\nPGPORT=%s\nPGUSER=postgres\n' "$dir" "$port" >"$dir/env"
    echo "$("$bin/postgres" -V) on $socket"
    ;;
  stop)
    stop_server
    rm -rf "$dir"
    ;;
  *)
    echo "usage: $0 start|stop DIR"
    exit 2
    ;;
esac
exit 0
