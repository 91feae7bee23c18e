#!/usr/bin/env bash
# Starts the program on the user's display beside the bundled image host, so that it downloads
# real fortune pictures over verified HTTPS from the start.
#   bash scripts/run_program.sh [--no-host] PROGRAM
#
# The host runs in a private network namespace where img.tamsel.test is the loopback address and
# the host's certificate authority is trusted, and the program runs in the same namespace. As root
# that is a named namespace (`ip netns`); as another user an unprivileged user, network and mount
# namespace, where the system allows one. Nothing outside changes: not /etc/hosts, not the
# system's trusted certificates. Everything made for the run is removed when the program ends,
# however it ends. Where no namespace can be made, one line says why and the program starts alone;
# --no-host starts it alone on purpose. Run through sudo, the program and the host run as the user
# who called sudo: the program never runs as root for someone else.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
host_dir=$here/image_host
python=/usr/bin/python3

with_host=1
if [ "${1:-}" = --no-host ]; then
  with_host=0
  shift
fi
[ $# -eq 1 ] || { echo "usage: $0 [--no-host] PROGRAM" >&2; exit 2; }
program=$(realpath -- "$1")

# The user the program runs as: whoever called sudo, when it was sudo that made this script root.
# Their environment is rebuilt from what the program needs, so nothing of root's reaches it.
run_as=()
drop_uid=
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
  entry=$(getent passwd -- "$SUDO_USER") || { echo "$0: no such user: $SUDO_USER" >&2; exit 1; }
  IFS=: read -r _ _ drop_uid drop_gid _ drop_home _ <<<"$entry"
  user_env=(HOME="$drop_home" USER="$SUDO_USER" LOGNAME="$SUDO_USER" PATH=/usr/local/bin:/usr/bin:/bin)
  for name in DISPLAY XAUTHORITY LANG LANGUAGE LC_ALL LC_CTYPE LC_MESSAGES; do
    if [ -n "${!name:-}" ]; then user_env+=("$name=${!name}"); fi
  done
  run_as=(setpriv --reuid="$drop_uid" --regid="$drop_gid" --init-groups -- env -i "${user_env[@]}")
fi

tmp=
ns=
etc=
made_netns_dir=0
namespace_pid=
namespace_by_unshare=0

# Ends a child of this script: TERM to it (or to the process that stands for it), then KILL when it
# has not ended within the grace time (3 s unless told).
stop() {  # pid [target [tenths of a second]]
  local pid=$1 target=${2:-$1} tenths=${3:-30}
  kill -TERM "$target" 2>/dev/null || true
  for _ in $(seq "$tenths"); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid"; fi
  wait "$pid" 2>/dev/null || true
}

cleanup() {
  trap - EXIT INT TERM HUP
  if [ -n "$namespace_pid" ]; then
    # unshare ignores TERM while it waits; its child, the namespace's first process, takes it.
    local first=
    if [ "$namespace_by_unshare" -eq 1 ]; then
      read -r first _ <"/proc/$namespace_pid/task/$namespace_pid/children" 2>/dev/null || true
    fi
    # Longer than the namespace's own grace time, which it takes to end the program and the host.
    stop "$namespace_pid" "${first:-$namespace_pid}" 50
  fi
  if [ -n "$ns" ]; then ip netns del "$ns" 2>/dev/null || true; fi
  if [ -n "$etc" ]; then rm -rf -- "$etc"; fi
  if [ "$made_netns_dir" -eq 1 ]; then rmdir /etc/netns 2>/dev/null || true; fi
  if [ -n "$tmp" ]; then rm -rf -- "$tmp"; fi
}

alone() {
  cleanup
  exec "${run_as[@]}" "$program"
}

say_alone() {  # one line on why the host does not run, then the program alone
  echo "No image host ($1); starting the program alone, without downloads." >&2
  alone
}

[ "$with_host" -eq 1 ] || alone

# A private network reaches the display only through its socket file: abstract sockets and TCP
# belong to the network outside.
display=${DISPLAY:-}
if ! [[ $display =~ ^(unix)?:([0-9]+)(\.[0-9]+)?$ && -S /tmp/.X11-unix/X${BASH_REMATCH[2]} ]]; then
  say_alone "the display '${display}' has no socket file that a private network reaches"
fi

trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
tmp=$(mktemp -d "${TMPDIR:-/tmp}/qat-run.XXXXXX")

# The certificate authority signs the host's certificate and is then thrown away, so that nothing
# else can be signed by the authority the namespace trusts.
sh "$host_dir/make_ca.sh" "$tmp" >"$tmp/make_ca.log" 2>&1 ||
  say_alone "make_ca.sh failed: $(tail -n 1 "$tmp/make_ca.log")"
rm -f -- "$tmp/ca.key"
printf '127.0.0.1 localhost img.tamsel.test\n::1 localhost\n' >"$tmp/hosts"
if [ -n "$drop_uid" ]; then chown -R "$drop_uid:$drop_gid" "$tmp"; fi
# The system's certificates with the host's authority beside them: in the bundle, and under its
# subject hash in the folder, where the program looks a chain's authority up.
cp -a /etc/ssl/certs "$tmp/certs"
rm -f -- "$tmp/certs/ca-certificates.crt"
cat /etc/ssl/certs/ca-certificates.crt "$tmp/ca.pem" >"$tmp/certs/ca-certificates.crt"
ca_hash=$(openssl x509 -hash -noout -in "$tmp/ca.pem")
n=0
while [ -e "$tmp/certs/$ca_hash.$n" ]; do n=$((n + 1)); done
cp "$tmp/ca.pem" "$tmp/certs/$ca_hash.$n"

# Inside the namespace: the host, and once it listens, the program, both under the given command
# prefix; the program's exit status is this function's. It reaches the namespace through bash -c
# and declare -f.
# shellcheck disable=SC2317  # run by bash -c in the namespace
run_inside() {  # host_dir tmp python program [prefix...]
  local host_dir=$1 tmp=$2 python=$3 program=$4 status=0
  shift 4
  # Not local: the EXIT trap reads them after this function has returned.
  host='' program_pid=''
  # The host listens on 443 under the user's own id; only in this namespace are low ports open.
  echo 0 >/proc/sys/net/ipv4/ip_unprivileged_port_start
  trap 'exit 143' TERM
  trap 'exit 130' INT
  "$@" "$python" "$host_dir/image_host.py" --port 443 --tls-cert "$tmp/server.pem" \
    --tls-key "$tmp/server.key" --ready-file "$tmp/ready" >"$tmp/host.log" 2>&1 &
  host=$!
  trap 'kill -TERM $program_pid "$host" 2>/dev/null; [ -z "$program_pid" ] || stop "$program_pid"
        stop "$host"' EXIT
  until [ -s "$tmp/ready" ]; do
    kill -0 "$host" 2>/dev/null || { cat "$tmp/host.log" >&2; return 1; }
    sleep 0.05
  done
  "$@" "$program" &
  program_pid=$!
  wait "$program_pid" || status=$?
  return "$status"
}

# Sets the names up in the unprivileged namespace, which has no /etc/netns.
# shellcheck disable=SC2317  # run by bash -c in the namespace
in_user_namespace() {  # the arguments of run_inside
  ip link set lo up &&
    mount --bind "$2/hosts" /etc/hosts &&
    mount --bind "$2/certs" /etc/ssl/certs &&
    run_inside "$@"
}

functions=$(declare -f stop run_inside in_user_namespace)
status=0
if [ "$(id -u)" -eq 0 ]; then
  command -v ip >/dev/null || say_alone "ip (iproute2) is not installed"
  # A name of its own for every run, so that two runs never share a namespace.
  ns=qat-run-$$-$(od -An -N4 -tx4 /dev/urandom | tr -d ' ')
  ip netns add "$ns" 2>"$tmp/netns.log" ||
    { ns=; say_alone "ip netns add: $(head -n 1 "$tmp/netns.log")"; }
  ip -n "$ns" link set lo up
  # `ip netns exec` lays /etc/netns/NAME/* over /etc: the hosts file, and an /etc/ssl with the
  # system's certificates and the host's authority; /etc/ssl/private is left out.
  [ -d /etc/netns ] || made_netns_dir=1
  etc=/etc/netns/$ns
  mkdir -p "$etc/ssl"
  cp "$tmp/hosts" "$etc/hosts"
  cp -a "$tmp/certs" "$etc/ssl/certs"
  if [ -e /etc/ssl/openssl.cnf ]; then cp -a /etc/ssl/openssl.cnf "$etc/ssl/"; fi
  chmod -R a+rX "$etc"
  ip netns exec "$ns" bash -c "$functions; run_inside \"\$@\"" run_inside \
    "$host_dir" "$tmp" "$python" "$program" "${run_as[@]}" &
  namespace_pid=$!
else
  command -v unshare >/dev/null || say_alone "unshare (util-linux) is not installed"
  unshare --user --map-root-user --net --mount true 2>"$tmp/unshare.log" ||
    say_alone "unshare: $(head -n 1 "$tmp/unshare.log")"
  # The namespace's root is this user; the host and the program run under the user's own id.
  unshare --user --map-root-user --net --mount --pid --fork --kill-child \
    bash -c "$functions; in_user_namespace \"\$@\"" in_user_namespace \
    "$host_dir" "$tmp" "$python" "$program" \
    unshare --user --map-user="$(id -u)" --map-group="$(id -g)" &
  namespace_pid=$!
  namespace_by_unshare=1
fi
wait "$namespace_pid" || status=$?
exit "$status"
