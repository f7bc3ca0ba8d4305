#pragma once

#include "engine/TimingLimits.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Marks "no grid step played yet"; below every real step number.
constexpr std::int64_t noStep = -(std::int64_t (1) << 62);

// Step length in beats for each "arpRate" choice.
constexpr double arpRateBeats[4] = { 0.5, 0.25, 1.0 / 6.0, 0.125 };

struct ArpState
{
    int notes[48] {};
    int count = 0;
    int channel = 1;
    std::uint8_t velocity = 100;
    int index = 0;
    int direction = 1;
    int sampleCounter = 0;
    int lastNote = -1;
    bool active = false;
    int triggerNote = -1;
    int triggerChannel = -1;
    std::int64_t lastStep = noStep;
};

// Step timing shared by the arpeggiator and the sequencer, for one block segment
// cursor..target-1.

// The grid step (of stepBeats) that holds the beat; a key there counts it as played.
inline std::int64_t gridStepAt (double beat, double stepBeats)
{
    return truncClamped<std::int64_t> (std::floor (beat / stepBeats + 1e-9), noStep + 1, -noStep);
}

// On the host's grid: calls playStep (k, pos) for every step k (at beat k * stepBeats)
// inside the segment that is later than lastStep, and records it as played.
template <typename PlayStep>
void playGridSteps (int cursor, int target, double samplesPerBeat, double stepBeats, double ppq,
                    std::int64_t& lastStep, PlayStep&& playStep)
{
    const double endBeat = target / samplesPerBeat + ppq - 1e-9;

    // Steps up to lastStep are played. In most segments the next one lies beyond the
    // end (stepBeats > 0), and there is no first step to look for.
    if (! (endBeat > (double) (lastStep + 1) * stepBeats))
        return;

    auto k = truncClamped<std::int64_t> (std::ceil ((cursor / samplesPerBeat + ppq) / stepBeats - 1e-9), noStep + 1, -noStep);

    // More than one step per sample never happens at a usable rate and position; the
    // bound holds whatever the numbers.
    for (int left = target - cursor + 1; left > 0 && endBeat > (double) k * stepBeats; --left, ++k)
    {
        if (k <= lastStep)
            continue;

        const double exact = std::nearbyint (((double) k * stepBeats - ppq) * samplesPerBeat);
        playStep (k, truncClamped (exact, cursor, target - 1));
        lastStep = k;
    }
}

// Free-running: calls playStep (pos) every stepSamples, counting from the samples
// already elapsed since the last step; returns the elapsed count at the segment's end.
template <typename PlayStep>
int playFreeRunningSteps (int cursor, int target, int stepSamples, int elapsed, PlayStep&& playStep)
{
    int pos = cursor + stepSamples - std::clamp (elapsed, 0, stepSamples);

    for (; pos < target; pos += stepSamples)
        playStep (pos);

    return stepSamples + target - pos;
}

// The step due after lastStep when the block starts inside it: a song position that
// moved on by a hair more than the samples played passed over its start. It plays late,
// at the block's first sample, rather than never; noStep when there is none.
inline std::int64_t passedGridStep (std::int64_t lastStep, double stepBeats, double ppq)
{
    // Only the step after lastStep can be passed over, and only where the block starts
    // past its beat; most blocks need not work out the step they start in.
    if (lastStep == noStep || ! ((double) (lastStep + 1) * stepBeats < ppq - 1e-9))
        return noStep;

    const auto k = gridStepAt (ppq, stepBeats);
    return k == lastStep + 1 ? k : noStep;
}

// True when the host has jumped back by more than half a step behind lastStep.
inline bool gridJumpedBack (std::int64_t lastStep, double stepBeats, double ppq)
{
    return lastStep != noStep && ((double) lastStep - 0.5) * stepBeats > ppq;
}
