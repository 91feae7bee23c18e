#!/usr/bin/env bash
# Runs the viewer's benchmarks against the real program and prints a table; needs root, because
# the image host lives in a network namespace.
#   bench/viewer/run.sh [build dir] [viewer_bench.py options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
shift || true
if [ ! -x "$build/bench/viewer/viewer_probe" ]; then
  echo "build the probe first: ninja -C $build viewer_probe" >&2
  exit 1
fi
export QAT_SOURCE_DIR=$root QAT_BUILD_DIR=$build PYTHONDONTWRITEBYTECODE=1
exec /usr/bin/python3 "$root/bench/viewer/viewer_bench.py" "$@"
