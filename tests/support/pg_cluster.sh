#!/bin/sh
# A throwaway PostgreSQL 15 cluster for one test run: pg_cluster.sh start|stop DIR
# Data, log and socket live in DIR (in the build tree); the cluster listens on the socket
# only, trusts local connections and skips fsync. Run as root, the server runs as the
# unprivileged postgres user (initdb refuses root). "start" leaves a database hq_test with
# citext installed, in which every test makes schemas of its own.
set -eu
action=$1
dir=$2
bin=/usr/lib/postgresql/15/bin

as_owner() {
  if [ "$(id -u)" = 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

stop() {
  if [ -f "$dir/data/postmaster.pid" ]; then
    real=$(readlink -f "$dir")
    as_owner "$bin/pg_ctl" -D "$real/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  if [ -L "$dir" ]; then
    rm -rf "$(readlink -f "$dir")"
  fi
}

case $action in
start)
  stop
  rm -rf "$dir"
  mkdir -p "$dir"
  if [ "$(id -u)" = 0 ]; then
    chown postgres "$dir"
    # A build tree the server's user cannot reach (a checkout under /root, say): the cluster
    # lives in a folder of its own under /tmp, and DIR points there.
    if ! runuser -u postgres -- test -w "$dir"; then
      rmdir "$dir"
      real=$(mktemp -d /tmp/hq-pgtest.XXXXXX)
      chown postgres "$real"
      ln -s "$real" "$dir"
    fi
  fi
  dir=$(readlink -f "$dir")
  as_owner "$bin/initdb" -D "$dir/data" -A trust -U postgres -E UTF8 --locale=C.UTF-8 \
    --no-sync >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log"; exit 1; }
  as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
    -o "-k $dir -c listen_addresses= -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
    start >/dev/null || { cat "$dir/server.log"; exit 1; }
  as_owner "$bin/psql" -h "$dir" -U postgres -d postgres -qAt -v ON_ERROR_STOP=1 \
    -c "create database hq_test" >/dev/null
  as_owner "$bin/psql" -h "$dir" -U postgres -d hq_test -qAt -v ON_ERROR_STOP=1 \
    -c "create extension citext" >/dev/null
  ;;
stop)
  stop
  ;;
*)
  echo "usage: $0 start|stop DIR" >&2
  exit 2
  ;;
esac
