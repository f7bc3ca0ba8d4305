#!/usr/bin/env bash
# Builds the libFuzzer targets (clang-22, address and undefined-behaviour sanitizers)
# in build/fuzz and runs each for a bounded time; fails on any crash, hang or report.
# FUZZ_SECONDS caps the time per target (default 60); STATE_RUNS, PRESET_RUNS and MIDI_RUNS
# set the number of inputs; BUILD_DIR the build folder.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-"$root/build/fuzz"}
seconds=${FUZZ_SECONDS:-60}
jobs=$(nproc)

CC=clang-22 CXX=clang++-22 cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLODRIN_FUZZ=ON
cmake --build "$build" -j"$jobs" --target state_fuzzer preset_fuzzer midi_fuzzer

# JUCE's singletons and the long-lived processor are still reachable at exit; LeakSanitizer
# stays on for everything else. Reports stop the run at once.
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

work="$build/fuzz-run"
rm -rf "$work"
mkdir -p "$work"

# The preset and MIDI targets write files on every run and JUCE syncs each one to disk, so their
# HOME lives in memory where there is a tmpfs.
scratch="$work"
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    scratch=$(mktemp -d /dev/shm/vellodrin-fuzz-XXXXXX)
fi
trap 'rm -rf "$scratch/"*-tmp; [ "$scratch" = "$work" ] || rm -rf "$scratch"' EXIT

status=0
passed=0
failed=0
for target in state_fuzzer preset_fuzzer midi_fuzzer; do
    corpus="$work/$target-corpus"
    tmp="$scratch/$target-tmp"
    mkdir -p "$corpus" "$tmp"
    echo "== $target: ${seconds}s"
    # Seeds come from the real writers at start-up; crash inputs land in $work.
    # A fixed seed and run count make the run the same every time, so a red CI run is
    # always a real finding that reproduces; the time limit only caps a slow machine.
    case $target in
        state_fuzzer) runs=${STATE_RUNS:-120000}; dict=(-dict="$root/tests/fuzz/xml.dict") ;;
        preset_fuzzer) runs=${PRESET_RUNS:-30000}; dict=(-dict="$root/tests/fuzz/xml.dict") ;;
        *) runs=${MIDI_RUNS:-30000}; dict=() ;;
    esac
    if ! (cd "$work" && TMPDIR="$tmp" VELLODRIN_FUZZ_SEEDS="$corpus" "$build/tests/fuzz/$target" \
            -seed=1 -runs="$runs" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -max_len=65536 \
            "${dict[@]}" -print_final_stats=1 \
            -artifact_prefix="$work/$target-" "$corpus"); then
        echo "== $target FAILED; reproducer: $(ls "$work/$target-"crash-* "$work/$target-"timeout-* "$work/$target-"oom-* "$work/$target-"leak-* 2>/dev/null | head -1)"
        status=1
        failed=$((failed + 1))
    else
        passed=$((passed + 1))
    fi
    rm -rf "$tmp"
done

echo "fuzz: $passed passed, $failed failed"
exit $status
