#!/usr/bin/env bash
# Runs the hosted real-time test program of the RealtimeSanitizer build on a built
# Vellodrin.vst3: every process() call in a real-time context, so that any allocation,
# lock or blocking call of the module, JUCE's VST3 wrapper in it included, fails the run.
#
# Usage: run-hosted-realtime.sh <rtsan build dir> <Vellodrin.vst3>
#
# Let through: the parameter listener locks (rtsan.supp), and the processor's callback
# lock that the wrapper's processAudio takes around processBlock. A suppression by call
# stack cannot single that one out, since processAudio is on the stack of everything
# processBlock does; so the sanitizer reports every call and this script accepts only
# a mutex call made by processAudio itself.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
program="$1/tests/host/realtime/vellodrin_hosted_realtime"
module=$2
symbolizer=/usr/lib/llvm-22/bin/llvm-symbolizer

[[ -x "$program" ]] || { echo "no hosted real-time program at $program" >&2; exit 1; }
[[ -d "$module" ]] || { echo "no VST3 module at $module" >&2; exit 1; }
[[ -x "$symbolizer" ]] || { echo "$symbolizer is missing (Debian package llvm-22)" >&2; exit 1; }

report=$(mktemp)
trap 'rm -f "$report"' EXIT

status=0
RTSAN_OPTIONS="halt_on_error=false:print_suppressions=false:suppressions=$here/rtsan.supp:external_symbolizer_path=$symbolizer" \
VELLODRIN_VST3="$module" "$program" 2>"$report" || status=$?

# Each report names the intercepted call, then frame #0 (the interceptor) and #1 (its caller).
awk '
    /in real-time context!/ { call = $0; caller = ""; expectCaller = 1; next }
    expectCaller && /^ *#1 / {
        expectCaller = 0
        if (call ~ /`pthread_mutex_(un)?lock`/ && $0 ~ / in void juce::JuceVST3Component::processAudio<float>\(/) {
            callbackLock++
            next
        }
        print call; print; unsafe++
    }
    END {
        if (unsafe) { print unsafe " unsafe call(s) in the real-time context" > "/dev/stderr"; exit 1 }
        # The callback lock is taken on every block: without its report the sanitizer saw nothing of the module.
        if (! callbackLock) { print "no report of the callback lock: the real-time context did not reach the module" > "/dev/stderr"; exit 1 }
    }
' "$report" || { cat "$report" >&2; exit 1; }

[[ $status -eq 0 ]] || { cat "$report" >&2; exit "$status"; }
grep -v "^    #\|in real-time context!\|^==.*ERROR: RealtimeSanitizer\|^SUMMARY: RealtimeSanitizer\|^$" "$report" >&2 || true
