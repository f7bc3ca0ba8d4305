/*
 * Turns a chord into a short rhythmic phrase. renderChordPattern rejects unusable input, sorts a
 * stack copy of the notes and hands it to the branch for the pattern type. The branches share one
 * PatternWriter, which appends to the caller's buffer and whose count becomes the result.
 */
#include "theory/ChordPatterns.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr int maxPatternChordNotes = 16;

    struct PatternWriter
    {
        PatternNote* out;
        int count = 0;

        // Notes past the buffer's capacity are dropped.
        void add (int note, float start, float length) noexcept
        {
            if (count < maxPatternNotes)
                out[count++] = { note, start, length };
        }
    };

    void renderUp (const int* s, int n, float step, PatternWriter& w) noexcept
    {
        for (int i = 0; i < n; ++i)
            w.add (s[i], (float) i * step, 0.9f * step);
    }

    void renderBroken (const int* s, int n, float lengthBeats, PatternWriter& w) noexcept
    {
        // Eighth-note slots. A huge length is never converted to int: only the
        // first slots can be written, and once the length is that large it is a
        // whole number, so every slot is exactly half a beat.
        const float twice = lengthBeats * 2.0f;
        const float slots = std::trunc (twice);

        if (slots < 1.0f)
            return;

        // Stretches the slots to fill the length: 2.25 beats give 4 slots of 0.5625. Doubling a
        // huge finite length can overflow to infinity, and dividing by that would make the step 0.
        const float step = std::isfinite (twice) ? lengthBeats / slots : 0.5f;
        const int used = slots < (float) maxPatternNotes ? (int) slots : maxPatternNotes;
        // Three notes cycle as low, high, middle, high. The modulo keeps the indices valid for
        // smaller chords, so two notes just repeat the lowest.
        const int order[4] = { 0, 2 % n, 4 % n, 2 % n };

        for (int j = 0; j < used; ++j)
            w.add (s[order[j % 4]], (float) j * step, 0.8f * step);
    }

    void renderStabs (const int* s, int n, float lengthBeats, PatternWriter& w) noexcept
    {
        // A one-beat phrase keeps the stabs at 0 and 0.75. Sixteen notes in four stabs make 64,
        // exactly the buffer's capacity.
        for (float t : { 0.0f, 0.75f, 1.5f, 1.75f })
        {
            if (! (t < lengthBeats))
                break;

            for (int i = 0; i < n; ++i)
                w.add (s[i], t, 0.15f);
        }
    }
}

int renderChordPattern (int patternType, const int* notes, int count, float lengthBeats, PatternNote* out) noexcept
{
    if (notes == nullptr || out == nullptr || count < 1)
        return 0;

    if (! std::isfinite (lengthBeats) || ! (lengthBeats > 0.0f))
        return 0;

    const int n = std::min (count, maxPatternChordNotes);
    int s[maxPatternChordNotes];
    // The cut to 16 comes before the sort, so input order decides which notes of a larger chord
    // survive.
    std::copy (notes, notes + n, s);
    std::sort (s, s + n);

    PatternWriter w { out };
    const float L = lengthBeats;

    switch (patternType)
    {
        case 1:
        {
            const float step = L / (float) n;

            for (int i = 0; i < n; ++i)
                w.add (s[n - 1 - i], (float) i * step, 0.9f * step);
            break;
        }

        case 2:
        {
            // Up to the top and back, repeating neither end.
            const float step = n == 1 ? L / 1.0f : L / (float) (2 * n - 2);
            // Four notes make six steps: 0, 1, 2, 3 here, then 2, 1 below. One note needs its own
            // divisor because 2 * n - 2 would be 0.
            renderUp (s, n, step, w);

            for (int k = 1; k <= n - 2; ++k)
                w.add (s[n - 1 - k], (float) (n - 1 + k) * step, 0.9f * step);
            break;
        }

        case 3:
            renderBroken (s, n, L, w);
            break;

        case 4:
            renderStabs (s, n, L, w);
            break;

        default:
            renderUp (s, n, L / (float) n, w);
            break;
    }

    return w.count;
}
