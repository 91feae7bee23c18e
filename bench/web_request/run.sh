#!/usr/bin/env bash
# Starts the loopback test server and runs the WebRequest benchmark against it.
#   bench/web_request/run.sh [build dir] [benchmark options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
shift || true

dir=$(mktemp -d)
coproc SERVER { exec python3 "$root/tests/inet/test_server.py" "$dir"; }
server_pid=$SERVER_PID
trap 'kill "$server_pid" 2>/dev/null || true; rm -rf "$dir"' EXIT
read -r ready <&"${SERVER[0]}"
port_of() { sed -n "s/.* $1=\([0-9]*\).*/\1/p" <<<" $ready"; }

export SSL_CERT_FILE=$dir/ca.pem
export QAT_BENCH_HTTP_PORT QAT_BENCH_HTTPS_PORT
QAT_BENCH_HTTP_PORT=$(port_of http)
QAT_BENCH_HTTPS_PORT=$(port_of https)
"$build/bench/web_request/bench_web_request" "$@"
