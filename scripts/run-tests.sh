#!/usr/bin/env bash
# Set-up, build and the whole test suite: the gcc build with every test, the clang-22
# RealtimeSanitizer build of the engine tests, then bounded libFuzzer runs of the
# state and preset readers.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$root/scripts/setup-debian.sh"

cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build/release" -j"$jobs"
ctest --test-dir "$root/build/release" -j"$jobs" --output-on-failure

CC=clang-22 CXX=clang++-22 cmake -S "$root" -B "$root/build/rtsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLODRIN_RTSAN=ON
cmake --build "$root/build/rtsan" -j"$jobs"
ctest --test-dir "$root/build/rtsan" -j"$jobs" --output-on-failure

# The editor tests again, built with clang 22's address and undefined-behaviour sanitizers
# (build/asan): a widget's late callback after the widget is gone, or any other memory or
# undefined-behaviour fault, fails the run.
CC=clang-22 CXX=clang++-22 cmake -S "$root" -B "$root/build/asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLODRIN_ASAN=ON
cmake --build "$root/build/asan" -j"$jobs"
ctest --test-dir "$root/build/asan" -j"$jobs" --output-on-failure

# libFuzzer runs of the state and preset readers (bounded, about 60 s each).
BUILD_DIR="$root/build/fuzz" "$root/tests/fuzz/run-fuzz.sh"
