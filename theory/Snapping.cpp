/*
 * Moves notes onto scale or chord tones and derives a harmony note from the scale. Work is done on
 * the distance above the key, then shifted back to the original octave. snapNearest does the scale
 * search for both scale-snapping functions, while snapToChordTones searches the mask first and
 * falls back to the scale.
 */
#include "theory/Snapping.h"
#include "theory/Scales.h"

#include <cstdlib>

namespace
{
    bool maskHas (std::uint16_t mask, int pitch) noexcept
    {
        // Bit 0 stands for C whatever the key is, so callers pass absolute pitches. Bits 12 to 15
        // are never tested.
        return (mask & (1u << toPitchClass (pitch))) != 0;
    }

    // Nearest scale tone; with preferInMask, an equally near tone whose pitch
    // class is in the mask replaces a choice that is not.
    int snapNearest (int note, int key, int scale, std::uint16_t mask, bool preferInMask) noexcept
    {
        const auto& row = getScaleDefinition (scale);
        const int rel = toPitchClass (note - key);
        // The nearest key tone at or below the note; results are built up from here.
        const int base = note - rel;

        int best = 12, choice = row.intervals[0], lift = 0;
        bool choiceInMask = false;

        for (int i = 0; i < row.count; ++i)
        {
            const int h = row.intervals[i];
            const int d0 = std::abs (h - rel);
            // Also measures to the tone an octave up, so a note just below the key can snap
            // upward: 71 in C natural minor becomes 72.
            const int d1 = std::abs (h + 12 - rel);
            const int d = d0 < d1 ? d0 : d1;
            const bool inMask = preferInMask && maskHas (mask, key + h);

            // Otherwise ties keep the earlier row entry: 61 in C major gives 60, but 62 if the
            // mask holds D and not C.
            if (d < best || (d == best && inMask && ! choiceInMask))
            {
                best = d;
                choice = h;
                lift = d1 < d0 ? 12 : 0;
                choiceInMask = inMask;
            }
        }

        return base + choice + lift;
    }
}

int snapToScale (int note, int key, int scale) noexcept
{
    return snapNearest (note, key, scale, 0, false);
}

int scaleDegreeOf (int note, int key, int scale) noexcept
{
    const auto& row = getScaleDefinition (scale);
    const int rel = toPitchClass (note - key);

    for (int i = 0; i < row.count; ++i)
        if (row.intervals[i] == rel)
            return i;

    return -1;
}

int snapToScalePreferring (int note, int key, int scale, std::uint16_t mask) noexcept
{
    return snapNearest (note, key, scale, mask, true);
}

int snapToChordTones (int note, int key, int scale, std::uint16_t mask) noexcept
{
    if (mask != 0)
    {
        // Six semitones each way reach every pitch class, and the lower note wins ties. Only the
        // 0..127 limits can hide a chord tone: from note 2, pitch class 9 would be -3 or 9, so the
        // scale is used.
        for (int d = 0; d <= 6; ++d)
        {
            const int below = note - d;

            if (below >= 0 && maskHas (mask, below))
                return below;

            const int above = note + d;

            if (d > 0 && above <= 127 && maskHas (mask, above))
                return above;
        }
    }

    return snapToScale (note, key, scale);
}

int harmonyNoteFor (int note, int key, int scale) noexcept
{
    const auto& row = getScaleDefinition (scale);
    const int s = snapToScale (note, key, scale);
    const int rel = toPitchClass (s - key);

    for (int i = 0; i < row.count; ++i)
    {
        if (row.intervals[i] == rel)
        {
            // Two row steps up, a third in seven-tone scales. In C major, 71 has i = 6 and j = 8,
            // giving 60 + 2 + 12 = 74.
            const int j = i + 2;
            return s - rel + row.intervals[j % row.count] + 12 * (j / row.count);
        }
    }

    return s;
}
