#pragma once

#include <cstdint>

// What the engine accepts from the host's sample rate and song position, and the one
// conversion it uses from those doubles to sample and step counts. Inside these limits
// every count fits with room to spare; the clamps only ever bite on absurd input.

// Sample rates a block plays at; outside them it stays silent. Real devices run from
// 8 kHz to 768 kHz. Above 1 kHz even the fastest arpeggio step is several samples
// long, and below 4 MHz two beats at 1 bpm still fit in maxSampleCount.
constexpr double minUsableSampleRate = 1000.0;
constexpr double maxUsableSampleRate = 4.0e6;

// Song positions further than this from zero (in quarter notes, years of playing) are
// no grid: there a double no longer tells one step from the next.
constexpr double maxGridBeats = 1.0e9;

// Upper bound of every sample count derived from tempo and sample rate, small enough
// that a block offset can be added to it without overflow.
constexpr int maxSampleCount = 1 << 30;

// The value truncated towards zero and clamped to lo..hi, NaN giving lo. The plain
// cast of a value outside the target type is undefined.
template <typename Int>
Int truncClamped (double value, Int lo, Int hi)
{
    if (! (value > (double) lo))
        return lo;
    if (value >= (double) hi)
        return hi;
    return (Int) value;
}
