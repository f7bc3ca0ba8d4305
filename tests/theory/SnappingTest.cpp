#include "theory/Snapping.h"
#include "theory/Scales.h"
#include "AllocationCounter.h"

#include <gtest/gtest.h>

namespace
{
    constexpr std::uint16_t bits (std::initializer_list<int> pitchClasses)
    {
        std::uint16_t mask = 0;
        for (auto p : pitchClasses)
            mask = (std::uint16_t) (mask | (1u << p));
        return mask;
    }

    const std::uint16_t cMajorTriad = bits ({ 0, 4, 7 });
}

TEST (Snapping, SnapToScale)
{
    const struct { int note, key, scale, result; } cases[] =
    {
        { 61, 0, 0, 60 },     // between C and D: down
        { 63, 0, 0, 62 },
        { 66, 0, 0, 65 },
        { 64, 0, 0, 64 },
        { -1, 0, 0, -1 },     // B is a scale tone
        { -2, 0, 0, -3 },     // Bb between A and B: down
        { 61, 2, 0, 61 },     // C# in D major
        { 71, 0, 1, 72 },     // B between Bb and the next C: up
        { 64, 0, 1, 63 },
        { 66, 0, 1, 65 },
        { 127, 8, 1, 128 },   // not clamped: the caller filters
        { 127, 5, 0, 127 },
        { 70, 0, 19, 69 },    // pentatonic: Bb between A and C, nearer A
        { 61, 0, 40, 60 },    // unknown scale is major
        { 61, 0, -5, 60 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (snapToScale (c.note, c.key, c.scale), c.result)
            << "note " << c.note << " key " << c.key << " scale " << c.scale;
}

TEST (Snapping, ScaleDegreeOf)
{
    const struct { int note, key, scale, degree; } cases[] =
    {
        { 64, 0, 0, 2 },
        { 63, 0, 0, -1 },
        { 62, 2, 0, 0 },
        { 71, 0, 11, 7 },
        { -1, 0, 0, 6 },
        { 60, 0, 99, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (scaleDegreeOf (c.note, c.key, c.scale), c.degree)
            << "note " << c.note << " key " << c.key << " scale " << c.scale;
}

TEST (Snapping, SnapToScalePreferringBreaksTiesByMask)
{
    const struct { int note; std::uint16_t mask; int result; } cases[] =
    {
        { 63, bits ({ 4 }), 64 },
        { 63, bits ({ 2 }), 62 },
        { 63, 0, 62 },
        { 63, bits ({ 2, 4 }), 62 },   // both in the mask: the first examined stays
        { 61, bits ({ 2 }), 62 },
        { 65, bits ({ 4 }), 65 },      // a scale tone is never moved
    };

    for (const auto& c : cases)
        EXPECT_EQ (snapToScalePreferring (c.note, 0, 0, c.mask), c.result) << "note " << c.note << " mask " << c.mask;

    // The mask holds absolute pitch classes: in D major, C# (1) beats D for B#.
    EXPECT_EQ (snapToScalePreferring (72, 2, 0, bits ({ 1 })), 73);
    EXPECT_EQ (snapToScalePreferring (72, 2, 0, 0), 71);
}

TEST (Snapping, SnapToChordTones)
{
    const struct { int note; std::uint16_t mask; int result; } cases[] =
    {
        { 62, cMajorTriad, 60 },     // C and E both two away: down wins
        { 65, cMajorTriad, 64 },
        { 67, cMajorTriad, 67 },
        { 70, cMajorTriad, 72 },
        { 2, bits ({ 11 }), 2 },     // B below would be -1: falls back to the scale
        { 1, bits ({ 11 }), 0 },     // likewise, C# snaps to C
        { 126, bits ({ 8 }), 125 },  // G# above would be 128: falls back
        { 63, 0, 62 },               // no mask: plain snap
        { 61, bits ({ 6 }), 66 },    // F# five above
        { 60, bits ({ 6 }), 54 },    // a tritone either side: the lower wins
    };

    for (const auto& c : cases)
        EXPECT_EQ (snapToChordTones (c.note, 0, 0, c.mask), c.result) << "note " << c.note << " mask " << c.mask;
}

TEST (Snapping, HarmonyNoteIsTwoScaleStepsUp)
{
    const struct { int note, key, scale, result; } cases[] =
    {
        { 60, 0, 0, 64 },
        { 71, 0, 0, 74 },     // B to the D above
        { 61, 0, 0, 64 },     // snapped to C first
        { 69, 0, 19, 74 },    // pentatonic A wraps to D an octave up
        { 62, 2, 0, 66 },     // D major: D to F#
        { 127, 0, 0, 131 },   // not clamped
    };

    for (const auto& c : cases)
        EXPECT_EQ (harmonyNoteFor (c.note, c.key, c.scale), c.result)
            << "note " << c.note << " key " << c.key << " scale " << c.scale;
}

TEST (Snapping, AllocatesNothing)
{
    AllocationScope scope;
    int sink = 0;

    for (int scale = 0; scale < numScaleDefinitions; ++scale)
        for (int note = 0; note < 128; ++note)
            sink += snapToScale (note, 3, scale) + scaleDegreeOf (note, 3, scale)
                  + snapToScalePreferring (note, 3, scale, cMajorTriad)
                  + snapToChordTones (note, 3, scale, cMajorTriad) + harmonyNoteFor (note, 3, scale);

    EXPECT_EQ (scope.allocations(), 0u);
    EXPECT_NE (sink, 0);
}
