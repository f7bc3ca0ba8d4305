#pragma once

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
