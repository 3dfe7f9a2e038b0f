#!/usr/bin/env bash
# Load and kill trials of tembro-account-server against SQLite and a private PostgreSQL (started here,
# as the user nobody when run as root). Usage: bench/account_server.sh BUILD_DIR [SECONDS] [CPUS]
#   SECONDS: length of each load run (default 30); CPUS: taskset list for the server (default 0,1)
#   PG_CONNECTIONS (environment): the server's connections to PostgreSQL (default 16)
set -euo pipefail
build="${1:?build folder with bench/account_server_load}"
seconds="${2:-30}"
cpus="${3:-0,1}"
load="$build/bench/account_server_load"
work=$(mktemp -d)
trap 'if [ -n "${pgbin:-}" ] && [ -d "$work/pg" ]; then $as "$pgbin/pg_ctl" -D "$work/pg" -m fast -w stop >/dev/null || true; fi; rm -rf "$work"' EXIT

echo "== machine: $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg) (shared with other work)"
"$load" hash
for mode in update signin; do
  rm -f "$work"/a.db*
  "$load" load --mode "$mode" --database "$work/a.db" --clients 50 --seconds "$seconds" --cpus "$cpus"
done
rm -f "$work"/k.db*
"$load" kill --database "$work/k.db" --rounds 20

pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1 || true)
if [ -z "$pgbin" ]; then
  echo "== PostgreSQL runs skipped: no /usr/lib/postgresql/*/bin (apt install postgresql)"
  exit 0
fi
as=""
if [ "$(id -u)" = 0 ]; then chown nobody "$work"; as="runuser -u nobody --"; fi
$as "$pgbin/initdb" -D "$work/pg" -A trust -U tembro >/dev/null
$as "$pgbin/pg_ctl" -D "$work/pg" -l "$work/pg.log" -w -o "-k $work -c listen_addresses='' -c max_connections=200" start >/dev/null
export TEMBRO_ACCOUNT_SERVER_DATABASE_CONNECTIONS="${PG_CONNECTIONS:-16}"
echo "== PostgreSQL $("$pgbin/postgres" --version | awk '{print $3}'), $TEMBRO_ACCOUNT_SERVER_DATABASE_CONNECTIONS connections per server"
n=0
for mode in update signin; do
  n=$((n + 1))
  psql -q "postgresql:///postgres?host=$work&user=tembro" -c "CREATE DATABASE load$n"
  "$load" load --mode "$mode" --database "postgresql:///load$n?host=$work&user=tembro" --clients 50 \
    --seconds "$seconds" --cpus "$cpus"
done
psql -q "postgresql:///postgres?host=$work&user=tembro" -c "CREATE DATABASE kill"
"$load" kill --database "postgresql:///kill?host=$work&user=tembro" --rounds 20
