/*
 * Supplies the fixed step-sequencer rhythms and clamped access to their names.
 */
#include "theory/SeqPatterns.h"

// Row order defines the pattern index. Each row lists sixteen velocities and then the gate:
// "Charleston" sounds only on steps 0 and 6, each held for 0.9 of a step.
const SeqPattern seqPatterns[numSeqPatterns] =
{
    { "Straight 8s",   { 0.9f, 0, 0.7f, 0, 0.85f, 0, 0.7f, 0, 0.9f, 0, 0.7f, 0, 0.85f, 0, 0.7f, 0 }, 0.55f },
    { "Four Floor",    { 0.95f, 0, 0, 0, 0.9f, 0, 0, 0, 0.95f, 0, 0, 0, 0.9f, 0, 0, 0 }, 0.6f },
    { "Offbeats",      { 0, 0, 0.85f, 0, 0, 0, 0.85f, 0, 0, 0, 0.85f, 0, 0, 0, 0.85f, 0 }, 0.5f },
    { "Trap Bounce",   { 0.95f, 0, 0, 0.7f, 0, 0, 0.85f, 0, 0, 0, 0.7f, 0, 0.9f, 0, 0, 0.6f }, 0.45f },
    { "Dembow",        { 0.95f, 0, 0, 0.8f, 0, 0, 0.9f, 0, 0.8f, 0, 0, 0.9f, 0, 0, 0.8f, 0 }, 0.5f },
    { "Gospel Bounce", { 0.9f, 0, 0.6f, 0.8f, 0, 0, 0.7f, 0, 0.9f, 0, 0.6f, 0.8f, 0, 0, 0.7f, 0 }, 0.5f },
    { "Charleston",    { 0.95f, 0, 0, 0, 0, 0, 0.85f, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, 0.9f },
    { "Pulse 16s",     { 0.85f, 0.55f, 0.65f, 0.55f, 0.8f, 0.55f, 0.65f, 0.55f,
                         0.85f, 0.55f, 0.65f, 0.55f, 0.8f, 0.55f, 0.65f, 0.55f }, 0.45f },
};

const char* getSeqPatternName (int index) noexcept
{
    // Only this name lookup clamps. Code that indexes seqPatterns directly must keep the index in
    // 0..7 itself.
    if (index < 0)
        index = 0;
    else if (index >= numSeqPatterns)
        index = numSeqPatterns - 1;

    return seqPatterns[index].name;
}

int getNumSeqPatterns() noexcept
{
    return numSeqPatterns;
}
