/*
 * Checks renderChordPattern against notes, starts and lengths worked out by hand. Most tests go
 * through render, which collects the output in a fixed array, and expectNotes, which compares it
 * entry by entry. The remaining cases pin the limits: 16 input notes, maxPatternNotes output
 * notes, unusable arguments, very long lengths and no heap allocation.
 */
#include "theory/ChordPatterns.h"
#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
    struct Rendered
    {
        int count = 0;
        PatternNote notes[maxPatternNotes] {};
    };

    Rendered render (int type, std::vector<int> chord, float length)
    {
        Rendered r;
        r.count = renderChordPattern (type, chord.data(), (int) chord.size(), length, r.notes);
        return r;
    }

    void expectNotes (const Rendered& r, const std::vector<PatternNote>& expected)
    {
        // A count mismatch leaves this helper at once, so the loop never compares entries that
        // were not rendered.
        ASSERT_EQ (r.count, (int) expected.size());

        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ (r.notes[i].note, expected[i].note) << "note " << i;
            EXPECT_NEAR (r.notes[i].start, expected[i].start, 1.0e-4f) << "note " << i;
            EXPECT_NEAR (r.notes[i].length, expected[i].length, 1.0e-4f) << "note " << i;
        }
    }

    // Deliberately out of order: the expected results start from 60, 64, 67, so the renderer has
    // to sort.
    const std::vector<int> triad { 64, 67, 60 };
}

TEST (ChordPatterns, TriadOverTwoBeats)
{
    // Three notes over two beats step by 2/3, and each sounds for 0.9 of its step, giving 0.6. The
    // four steps of type 2 are 0.5 long and give 0.45.
    const float third = 2.0f / 3.0f;

    // Types 7 and -1 expect the same notes as type 0.
    const struct { int type; std::vector<PatternNote> notes; } cases[] =
    {
        { 0, { { 60, 0, 0.6f }, { 64, third, 0.6f }, { 67, 2 * third, 0.6f } } },
        { 1, { { 67, 0, 0.6f }, { 64, third, 0.6f }, { 60, 2 * third, 0.6f } } },
        { 2, { { 60, 0, 0.45f }, { 64, 0.5f, 0.45f }, { 67, 1.0f, 0.45f }, { 64, 1.5f, 0.45f } } },
        { 3, { { 60, 0, 0.4f }, { 67, 0.5f, 0.4f }, { 64, 1.0f, 0.4f }, { 67, 1.5f, 0.4f } } },
        { 7, { { 60, 0, 0.6f }, { 64, third, 0.6f }, { 67, 2 * third, 0.6f } } },
        { -1, { { 60, 0, 0.6f }, { 64, third, 0.6f }, { 67, 2 * third, 0.6f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("type " + std::to_string (c.type));
        expectNotes (render (c.type, triad, 2.0f), c.notes);
    }

    const auto stabs = render (4, triad, 2.0f);
    ASSERT_EQ (stabs.count, 12);
    const float times[] = { 0.0f, 0.75f, 1.5f, 1.75f };

    // Four stabs of three notes: i / 3 picks the stab and i % 3 the chord note. For i = 7 that is
    // the stab at 1.5 and note 64.
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ (stabs.notes[i].note, 60 + (i % 3 == 1 ? 4 : (i % 3 == 2 ? 7 : 0)));
        EXPECT_FLOAT_EQ (stabs.notes[i].start, times[i / 3]);
        EXPECT_FLOAT_EQ (stabs.notes[i].length, 0.15f);
    }
}

TEST (ChordPatterns, CountsByLengthAndChordSize)
{
    std::vector<int> twenty;
    for (int i = 0; i < 20; ++i)
        twenty.push_back (80 - i);

    std::vector<int> sixteen (twenty.begin(), twenty.begin() + 16);

    // Stabs start at 0, 0.75, 1.5 and 1.75, and a start equal to the length is left out: one beat
    // holds two stabs (6 notes), 0.75 only one (3). Broken slots are 0.5 long, so 40 beats would
    // make 80 notes but stop at 64. Up-down does not repeat its end notes, so 16 notes give 16 +
    // 14 = 30.
    const struct { const char* what; int type; std::vector<int> chord; float length; int count; } cases[] =
    {
        { "stabs over one beat", 4, triad, 1.0f, 6 },
        { "stabs over 0.75", 4, triad, 0.75f, 3 },
        { "stabs of 16 notes", 4, sixteen, 2.0f, 64 },
        { "broken under one slot", 3, triad, 0.4f, 0 },
        { "broken over 80 slots", 3, triad, 40.0f, 64 },
        { "up-down of one note", 2, { 60 }, 2.0f, 1 },
        { "up-down of two notes", 2, { 60, 64 }, 2.0f, 2 },
        { "up of 20 notes uses 16", 0, twenty, 4.0f, 16 },
        { "up-down of 16 notes", 2, sixteen, 4.0f, 30 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (render (c.type, c.chord, c.length).count, c.count) << c.what;
}

TEST (ChordPatterns, SmallChordsAndTruncatedInput)
{
    expectNotes (render (2, { 60 }, 2.0f), { { 60, 0, 1.8f } });
    expectNotes (render (2, { 64, 60 }, 2.0f), { { 60, 0, 0.9f }, { 64, 1.0f, 0.9f } });

    // Two notes: every broken slot plays the lower one.
    const auto broken2 = render (3, { 64, 60 }, 2.0f);
    ASSERT_EQ (broken2.count, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (broken2.notes[i].note, 60);

    // Four notes: positions 0, 2, 0, 2.
    const auto broken4 = render (3, { 60, 64, 67, 71 }, 2.0f);
    ASSERT_EQ (broken4.count, 4);
    EXPECT_EQ (broken4.notes[0].note, 60);
    EXPECT_EQ (broken4.notes[1].note, 67);
    EXPECT_EQ (broken4.notes[2].note, 60);
    EXPECT_EQ (broken4.notes[3].note, 67);

    // Only the first 16 inputs count: 61 to 64 sit beyond them and are ignored.
    std::vector<int> chord;
    for (int i = 0; i < 16; ++i)
        chord.push_back (90 + i);
    for (int i = 0; i < 4; ++i)
        chord.push_back (61 + i);

    // Had the renderer sorted before cutting to 16, the first note would be 61. Getting 90 to 105
    // shows that it cuts first.
    const auto up = render (0, chord, 4.0f);
    ASSERT_EQ (up.count, 16);
    EXPECT_EQ (up.notes[0].note, 90);
    EXPECT_EQ (up.notes[15].note, 105);
}

TEST (ChordPatterns, BadLengthOrInputRendersNothing)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();

    // NaN needs its own case because it compares false with everything, so a plain "length <= 0"
    // test would let it through.
    for (int type = 0; type < numChordPatterns; ++type)
        for (float length : { 0.0f, -1.0f, inf, -inf, nan })
            EXPECT_EQ (render (type, triad, length).count, 0) << "type " << type << " length " << length;

    PatternNote out[maxPatternNotes];
    // Each call spoils one argument: null chord, null output, zero count, negative count.
    EXPECT_EQ (renderChordPattern (0, nullptr, 3, 2.0f, out), 0);
    EXPECT_EQ (renderChordPattern (0, triad.data(), 3, 2.0f, nullptr), 0);
    EXPECT_EQ (renderChordPattern (0, triad.data(), 0, 2.0f, out), 0);
    EXPECT_EQ (renderChordPattern (0, triad.data(), -2, 2.0f, out), 0);
}

TEST (ChordPatterns, HugeBrokenLengthIsNotTruncatedToInt)
{
    // At two slots a beat, 3.0e9 beats make 6.0e9 slots, beyond a 32-bit int, so the cap has to
    // apply before any conversion. The last kept slot, 63, starts at 63 * 0.5 = 31.5.
    for (float length : { 3.0e9f, 1.0e30f, std::numeric_limits<float>::max() })
    {
        const auto r = render (3, triad, length);
        ASSERT_EQ (r.count, maxPatternNotes) << length;
        EXPECT_FLOAT_EQ (r.notes[1].start, 0.5f) << length;
        EXPECT_FLOAT_EQ (r.notes[63].start, 31.5f) << length;
        EXPECT_FLOAT_EQ (r.notes[63].length, 0.4f) << length;
    }
}

TEST (ChordPatterns, RenderingAllocatesNothing)
{
    const int chord[] = { 67, 60, 64, 71 };
    PatternNote out[maxPatternNotes];
    // The scope notes the allocation count when it is built, so only what follows is measured.
    AllocationScope scope;
    int total = 0;

    // The loop runs one type past each end, so the out-of-range types are covered too.
    for (int type = -1; type <= numChordPatterns; ++type)
        total += renderChordPattern (type, chord, 4, 2.0f, out);

    EXPECT_EQ (scope.allocations(), 0u);
    // Shows that notes were really rendered, since a renderer that did nothing would also allocate
    // nothing.
    EXPECT_GT (total, 0);
}
