/*
 * Hashes integers to repeatable values and blends neighbours into a smooth curve.
 */
#include "editor/look/Noise.h"

#include <cmath>

float hashNoise (std::uint32_t seed, std::uint32_t index) noexcept
{
    std::uint32_t h = index * 668265263u + seed * 374761393u;
    h = (h ^ (h >> 13)) * 1274126177u;
    const auto u = (h ^ (h >> 16)) & 0xffffu;
    return (float) ((double) u / 32767.5 - 1.0);
}

float smoothNoise (std::uint32_t seed, float x) noexcept
{
    // Rounding down keeps f within 0..1 below zero too: -0.25 gives i = -1, f = 0.75.
    const auto i = (int) std::floor (x);
    const auto f = x - (float) i;
    const auto a = hashNoise (seed, (std::uint32_t) i);
    const auto b = hashNoise (seed, (std::uint32_t) (i + 1));
    return a + (b - a) * f * f * (3.0f - 2.0f * f);
}
