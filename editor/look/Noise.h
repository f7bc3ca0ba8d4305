#pragma once

#include <cstdint>

// Deterministic value noise for the hand-drawn look: the same arguments always give
// the same value, so a shape drawn twice looks the same.

// A hash of (seed, index) mapped to -1..1.
float hashNoise (std::uint32_t seed, std::uint32_t index) noexcept;

// hashNoise at the integers around x, blended with a smoothstep; -1..1.
float smoothNoise (std::uint32_t seed, float x) noexcept;
