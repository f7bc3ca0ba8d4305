#!/usr/bin/env bash
# Set-up, build and the whole test suite: the gcc build with every test, the clang-22
# RealtimeSanitizer build of the engine tests, the built VST3 module's process() under
# RealtimeSanitizer, the editor tests under address and undefined-behaviour sanitizers,
# then bounded libFuzzer runs of the state, preset and MIDI file readers.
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

# The release build's Vellodrin.vst3 through JUCE's VST3 hosting, every process() call
# in RealtimeSanitizer's real-time context (a host program of the RealtimeSanitizer build).
"$root/tests/host/realtime/run-hosted-realtime.sh" "$root/build/rtsan" \
    "$root/build/release/plugin/Vellodrin_artefacts/Release/VST3/Vellodrin.vst3"

# The editor tests again, built with clang 22's address and undefined-behaviour sanitizers
# (build/asan): a widget's late callback after the widget is gone, or any other memory or
# undefined-behaviour fault, fails the run.
CC=clang-22 CXX=clang++-22 cmake -S "$root" -B "$root/build/asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLODRIN_ASAN=ON
cmake --build "$root/build/asan" -j"$jobs"
ctest --test-dir "$root/build/asan" -j"$jobs" --output-on-failure

# libFuzzer runs of the state, preset and MIDI file readers (bounded, about 60 s each).
BUILD_DIR="$root/build/fuzz" "$root/tests/fuzz/run-fuzz.sh"
