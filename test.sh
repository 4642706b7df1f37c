#!/bin/sh
# Installs what is missing, builds, and runs every test:
#   1. the whole project with warnings as errors, and ctest;
#   2. the tests again under AddressSanitizer and UndefinedBehaviorSanitizer;
#   3. the parsers' fuzz targets (clang, libFuzzer), each for a short time.
# Set GLIMMERDOC_QUICK=1 to run only step 1.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
"$here/scripts/install-deps.sh" --test
jobs=$(nproc)

echo "== build and test" >&2
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMMERDOC_WERROR=ON >/dev/null
cmake --build "$here/build" -j"$jobs"
ctest --test-dir "$here/build" --output-on-failure -j"$jobs"

echo "== the Debian package: built, unpacked into a scratch root, run" >&2
"$here/packaging/test-deb.sh" "$here/build"

if [ "${GLIMMERDOC_QUICK:-0}" = "1" ]; then exit 0; fi

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer" >&2
cmake -S "$here" -B "$here/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGLIMMERDOC_SANITIZE=ON \
  -DGLIMMERDOC_GUI=OFF -DGLIMMERDOC_WERROR=ON >/dev/null
cmake --build "$here/build-asan" -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir "$here/build-asan" --output-on-failure -j"$jobs"

echo "== fuzz targets" >&2
CC=clang CXX=clang++ cmake -S "$here" -B "$here/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DGLIMMERDOC_FUZZ=ON -DGLIMMERDOC_FUZZ_SECONDS="${GLIMMERDOC_FUZZ_SECONDS:-30}" >/dev/null
cmake --build "$here/build-fuzz" -j"$jobs"
ctest --test-dir "$here/build-fuzz" --output-on-failure -L fuzz
