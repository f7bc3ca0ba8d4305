#pragma once

#include "engine/EngineTypes.h"
#include <atomic>

// Beats per turn of each ring, innermost (fastest) first.
constexpr double ringPeriods[6] = { 0.25, 0.5, 0.75, 1.0, 2.0, 4.0 };

// The audio thread's copy of one planet: separate 32-bit atomics written whole.
struct PlanetAudio
{
    std::atomic<int> active { 0 };
    std::atomic<int> degree { 0 };
    std::atomic<int> ring { 3 };
    std::atomic<int> octave { 0 };
    std::atomic<float> phase { 0.0f };
    std::atomic<float> velocity { 0.8f };
};
