#pragma once

#include "theory/ChordPatterns.h"
#include <cstdint>
#include <limits>

// One running rhythm figure started by a black key above the chord range.
struct Phrase
{
    struct Sounding
    {
        int note = 0;
        int offSample = 0;
    };

    PatternNote notes[64] {};
    int count = 0;
    int triggerNote = -1;
    int channel = 1;
    std::uint8_t velocity = 100;
    int nextIndex = 0;
    int elapsed = 0;
    Sounding sounding[64] {};
    int soundingCount = 0;
    // No sounding note ends before this sample; the first that does may end later.
    int earliestOff = std::numeric_limits<int>::max();
    int maxOnPos = 0;
    bool finished = false;
};
