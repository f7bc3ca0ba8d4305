/*
 * Plain state for a step sequencer, idle by default: no notes, no trigger and no step yet.
 */
#pragma once

#include "engine/Arpeggiator.h"
#include <cstdint>

struct SeqState
{
    int notes[16] {};
    int count = 0;
    int channel = 1;
    std::uint8_t velocity = 100;
    bool active = false;
    int triggerNote = -1;
    int triggerChannel = -1;
    int sampleCounter = 0;
    int stepIndex = 0;
    std::int64_t lastStep = noStep;
};
