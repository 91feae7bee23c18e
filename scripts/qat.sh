#!/usr/bin/env bash
# Sets up a Debian machine for Quillo-AR Tamsel and builds it.
#   bash scripts/qat.sh run    install what is needed, build, and start the program beside the
#                              bundled image host (--no-host: the program alone)
#   bash scripts/qat.sh test   install what is needed, build, and run every test
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-test}
jobs=$(nproc)

build_packages=(cmake ninja-build g++ pkg-config libxcb1-dev libxcb-shm0-dev libxcb-randr0-dev
  libcairo2-dev libpango1.0-dev libgdk-pixbuf-2.0-dev libcurl4-openssl-dev libssl-dev duktape-dev
  libfontconfig-dev libpng-dev
  fonts-arphic-uming fonts-wqy-microhei ca-certificates)
test_packages=(libgtest-dev libgmock-dev googletest libbenchmark-dev clang-14 libclang-rt-14-dev clang-tidy-14 clang-format-14
  xvfb openbox xdotool x11-utils imagemagick feh faketime python3-pil curl procps wmctrl
  linux-perf gdb desktop-file-utils)
# The bundled image host that the program downloads from when it is run.
host_packages=(python3 openssl iproute2 util-linux)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

configure_and_build() {  # dir, extra cmake arguments...
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DQAT_WERROR=ON "$@" >"$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; return 1; }
  cmake --build "$dir" -j "$jobs"
}

tidy() {  # build folder, pattern of the files to check
  run-clang-tidy-14 -p "$1" -j "$jobs" -quiet "$2" >"$1/tidy.log" 2>&1 && return 0
  # run-clang-tidy colours its report: the escapes go, the findings stay.
  sed 's/\x1b\[[0-9;]*m//g' "$1/tidy.log" | grep -E ': (warning|error):' | sort -u ||
    tail -n 40 "$1/tidy.log"
  return 1
}

case "$mode" in
run)
  case "${2:-}" in
  "" | --no-host) ;;
  *) echo "usage: $0 run [--no-host]" >&2; exit 2 ;;
  esac
  install_packages "${build_packages[@]}" "${host_packages[@]}"
  # A build folder made before, by the test command too, keeps its settings.
  settings=()
  [ -f build/CMakeCache.txt ] || settings=(-DQAT_TESTS=OFF -DQAT_BENCH=OFF)
  configure_and_build build "${settings[@]}"
  exec bash scripts/run_program.sh ${2:+"$2"} ./build/quillo-ar-tamsel
  ;;
test)
  install_packages "${build_packages[@]}" "${host_packages[@]}" "${test_packages[@]}"
  export QAT_SOURCE_DIR=$PWD

  echo "== Unit tests with AddressSanitizer and UndefinedBehaviorSanitizer"
  configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug -DQAT_SANITIZE=address,undefined -DQAT_BENCH=OFF
  ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1 \
    LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    bash -c 'cd build-asan && ctest -j "$0" --output-on-failure -LE "e2e|realtime"' "$jobs"

  echo "== Thread tests with ThreadSanitizer"
  configure_and_build build-tsan -DCMAKE_BUILD_TYPE=Debug -DQAT_SANITIZE=thread -DQAT_BENCH=OFF
  TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/tsan.supp" \
    bash -c 'cd build-tsan && ctest -j "$0" --output-on-failure -L "runtime|win|toolkit"' "$jobs"

  echo "== Every fuzzer: the text routines, the response header digest and redirects, the picture decoder"
  CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DQAT_FUZZ=ON -DQAT_TESTS=OFF -DQAT_BENCH=OFF >build-fuzz.configure.log 2>&1 ||
    { cat build-fuzz.configure.log; exit 1; }
  cmake --build build-fuzz -j "$jobs" --target fuzzers
  for fuzzer in build-fuzz/fuzz/fuzz_*; do
    [ -x "$fuzzer" ] || continue
    mkdir -p "build-fuzz/corpus/$(basename "$fuzzer")"
    "$fuzzer" -max_total_time="${QAT_FUZZ_SECONDS:-60}" -max_len=512 -print_final_stats=1 \
      -artifact_prefix=build-fuzz/ "build-fuzz/corpus/$(basename "$fuzzer")" 2>&1 | tail -n 12
  done

  echo "== The whole build with clang-14, warnings as errors, and its unit tests"
  CC=clang-14 CXX=clang++-14 configure_and_build build-clang
  (cd build-clang && ctest -j "$jobs" --output-on-failure -LE "e2e|realtime")

  # The checks are those of .clang-tidy; any finding fails the run. The clang build names every
  # source but the fuzzers, which the fuzz build names.
  echo "== The sources as .clang-format lays them out"
  find util viewer platform assets desktop tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) \
    -print0 | xargs -0 clang-format-14 --dry-run --Werror

  echo "== clang-tidy over the program, its tests, benchmarks and fuzzers"
  tidy build-clang "$PWD/(util|viewer|platform|assets|desktop|tests|bench)/"
  tidy build-fuzz "$PWD/fuzz/"

  echo "== Build and run every test"
  configure_and_build build
  (cd build && ctest -j "$jobs" --output-on-failure)
  ;;
*)
  echo "usage: $0 run|test" >&2
  exit 2
  ;;
esac
