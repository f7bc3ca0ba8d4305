/*
 * Checks the chord tables and builders against literal expectations. The quality table is read by
 * index, the scale chord builder turns scale, degree, type and count into tones, and
 * applyInversion then reorders a finished set of notes. Hand-written tables pin particular
 * results, while loops over the scales, types and counts check rules that hold for each
 * combination. The last test repeats the build and invert path on a stack buffer and expects no
 * allocation.
 */
#include "theory/Chords.h"
#include "theory/Scales.h"
#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    std::vector<int> build (int scale, int degree, int type, int count)
    {
        return buildScaleChordVector (scale, degree, type, count);
    }

    // Each number is followed by a space, so a failure message can append more text directly; an
    // empty vector gives an empty string.
    std::string describe (const std::vector<int>& v)
    {
        std::string s;
        for (auto x : v)
            s += std::to_string (x) + " ";
        return s;
    }
}

TEST (ChordQualities, TableEntries)
{
    // Entries 7 and 8 share the suffix "maj9", so only the intervals tell the two voicings apart.
    const struct { int index; const char* suffix; std::vector<int> intervals; } cases[] =
    {
        { 0, "", { 0, 4, 7 } },
        { 5, "5", { 0, 7, 12 } },
        { 7, "maj9", { 0, 4, 7, 11, 14 } },
        { 8, "maj9", { 0, 7, 11, 14, 16 } },
        { 13, "m9", { 0, 7, 10, 14, 15 } },
        { 25, "m7b5", { 0, 3, 6, 10 } },
        { 29, "m(maj7)", { 0, 3, 7, 11 } },
        { 30, "m6/9", { 0, 3, 7, 9, 14 } },
    };

    for (const auto& c : cases)
    {
        EXPECT_STREQ (getChordQuality (c.index).suffix, c.suffix) << c.index;
        EXPECT_EQ (getChordQuality (c.index).intervals, c.intervals) << c.index;
    }

    for (int i = 0; i < numChordQualities; ++i)
    {
        const auto& iv = getChordQuality (i).intervals;
        // Stops the test here because front() on an empty vector is undefined.
        ASSERT_FALSE (iv.empty());
        EXPECT_EQ (iv.front(), 0) << i;
        EXPECT_TRUE (std::is_sorted (iv.begin(), iv.end())) << i;
    }
}

TEST (ChordQualities, OutOfRangeIndexReadsEntryZeroNotPastTheTable)
{
    // Comparing addresses proves that the fallback is entry 0 itself, not another entry with equal
    // contents. Index 31 is the nearest one above the valid range, since 30 is still read as
    // "m6/9" above.
    EXPECT_EQ (&getChordQuality (31), &getChordQuality (0));
    EXPECT_EQ (&getChordQuality (-1), &getChordQuality (0));
    EXPECT_EQ (&getChordQuality (1000000), &getChordQuality (0));
}

TEST (ChordTypes, Names)
{
    const struct { int type; const char* name; } cases[] =
    {
        { 0, "Stacked 3rds" }, { 3, "Power (5th)" }, { 4, "Quartal (4ths)" },
        { 9, "Augmented" }, { 10, "Unknown" }, { -1, "Unknown" },
    };

    for (const auto& c : cases)
        EXPECT_STREQ (getChordTypeName (c.type), c.name) << c.type;
}

TEST (ScaleChords, BuildsDegreeChords)
{
    // Tones count semitones from the key, not from the chord root: degree 1 of major starts on 2
    // and takes alternate scale tones, giving 2, 5, 9 and then 0 an octave up, 12. The result can
    // be longer than the count asked for: type 5 with count 2 still gives 0, 4, 7, 14. Quartal
    // chords step three places through the row, so scale 19 from its second tone reads 2, 9 and
    // then 4 + 12 = 16.
    const struct { int scale, degree, type, count; std::vector<int> tones; } cases[] =
    {
        { 0, 0, 0, 3, { 0, 4, 7 } },
        { 0, 0, 0, 4, { 0, 4, 7, 11 } },
        { 0, 0, 0, 7, { 0, 4, 7, 11, 14, 17, 21 } },
        { 0, 1, 0, 4, { 2, 5, 9, 12 } },
        { 19, 3, 0, 3, { 7, 11, 14 } },              // pentatonic on its major parent
        { 21, 3, 0, 5, { 6, 9, 12, 15, 20 } },       // root outside the parent: minor thirds
        { 21, 3, 3, 5, { 6, 13, 18, 25, 30 } },
        { 11, 7, 0, 5, { 11, 14, 17, 20, 25 } },     // bebop's extra tone
        { 26, 2, 5, 4, { 3, 6, 9, 12 } },
        { 22, 0, 0, 4, { 0, 4, 8, 10 } },            // whole-tone step table
        { 22, 0, 0, 6, { 0, 4, 8, 10, 14, 18 } },
        { 0, 0, 1, 5, { 0, 2, 7, 11, 17 } },         // 14 skipped: pitch class 2 present
        { 0, 0, 1, 2, { 0, 2, 7 } },
        { 0, 0, 2, 3, { 0, 5, 7 } },
        { 0, 0, 4, 4, { 0, 5, 11, 16 } },
        { 19, 1, 4, 3, { 2, 9, 16 } },               // quartal reads the own row
        { 0, 0, 5, 2, { 0, 4, 7, 14 } },
        { 0, 0, 6, 2, { 0, 4, 7, 17 } },
        { 0, 0, 7, 2, { 0, 4, 7, 9 } },
        { 0, 0, 5, 6, { 0, 4, 7, 14, 17, 21 } },
        { 0, 0, 8, 4, { 0, 3, 6, 9 } },
        { 0, 0, 9, 3, { 0, 4, 8 } },
        { 0, 0, 3, 4, { 0, 7, 12, 19 } },
        { 0, 0, 0, 0, { 0, 4 } },                    // counts clamp to 2..10
        { 0, 0, 0, 1, { 0, 4 } },
        { 0, 0, 0, 15, { 0, 4, 7, 11, 14, 17, 21, 24, 28, 31 } },
        { 40, 1, 0, 3, { 2, 5, 9 } },                // unknown scale is major
        { -2, 1, 0, 3, { 2, 5, 9 } },
        { 0, 0, 12, 3, { 0, 4, 7 } },                // unknown type stacks thirds
        { 0, 7, 0, 3, {} },                          // no such degree
        { 0, -1, 0, 3, {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (build (c.scale, c.degree, c.type, c.count), c.tones)
            << "scale " << c.scale << " degree " << c.degree << " type " << c.type << " count " << c.count;

    // A null buffer must yield a count of 0 rather than be written to.
    EXPECT_EQ (buildScaleChord (0, 0, 0, 3, nullptr), 0);
}

TEST (ScaleChords, EveryScaleDegreeTypeAndCountGivesAscendingRootedChord)
{
    for (int scale = 0; scale < numScaleDefinitions; ++scale)
    {
        const auto& row = scaleDefinitions[scale];

        // Counts 0 to 11 reach past both ends of the 2 to 10 clamp, so each scale, degree and type
        // is tried at and beyond the limits.
        for (int degree = 0; degree < row.count; ++degree)
            for (int type = 0; type < numChordTypes; ++type)
                for (int count = 0; count <= 11; ++count)
                {
                    int tones[maxScaleChordTones];
                    const int n = buildScaleChord (scale, degree, type, count, tones);
                    const auto trace = "scale " + std::to_string (scale) + " degree " + std::to_string (degree)
                                     + " type " + std::to_string (type) + " count " + std::to_string (count);

                    // These two assertions come before the tones are read, because n bounds the
                    // loop below and at least one written tone is needed for tones[0].
                    ASSERT_GE (n, 2) << trace;
                    ASSERT_LE (n, 10) << trace;
                    EXPECT_EQ (tones[0], row.intervals[degree]) << trace;

                    // Strictly greater, so a repeated tone fails as well as a falling one. The
                    // braces in the message build a vector from the pointer range.
                    for (int i = 1; i < n; ++i)
                        ASSERT_GT (tones[i], tones[i - 1]) << trace << ": " << describe ({ tones, tones + n });
                }
    }
}

TEST (ScaleChords, InversionRaisesLowestNotes)
{
    // Inversion 2 of 60, 64, 67 lifts 60 to 72 and 64 to 76, leaving 67, 72, 76. Zero and negative
    // inversions leave the order as given, while a positive one also sorts.
    const struct { std::vector<int> notes; int inversion; std::vector<int> result; } cases[] =
    {
        { { 60, 64, 67 }, 1, { 64, 67, 72 } },
        { { 60, 64, 67 }, 2, { 67, 72, 76 } },
        { { 60, 64, 67 }, 5, { 67, 72, 76 } },   // at most count - 1 notes raised
        { { 60, 64, 67 }, 0, { 60, 64, 67 } },
        { { 67, 60, 64 }, 0, { 67, 60, 64 } },   // no inversion: not even sorted
        { { 67, 60, 64 }, 1, { 64, 67, 72 } },
        { { 60, 64, 67 }, -1, { 60, 64, 67 } },
        { { 60 }, 3, { 60 } },
        { {}, 1, {} },
    };

    for (const auto& c : cases)
    {
        // applyInversion works in place, so the case keeps its original notes for the failure
        // message.
        auto notes = c.notes;
        applyInversion (notes, c.inversion);
        EXPECT_EQ (notes, c.result) << describe (c.notes) << "inversion " << c.inversion;
    }

    applyInversion (nullptr, 3, 1);
}

TEST (ScaleChords, BuildingAndInvertingAllocateNothing)
{
    // Touches the quality table before counting starts, so that any set-up it does on first use is
    // not charged to the loop.
    getChordQuality (0);
    int tones[maxScaleChordTones];
    AllocationScope scope;

    // The range runs one index past each end of the scale table, so the fallback for unknown
    // scales is covered too. The buffer forms are used because returning a vector would itself
    // allocate.
    for (int scale = -1; scale <= numScaleDefinitions; ++scale)
        for (int type = 0; type < numChordTypes; ++type)
        {
            const int n = buildScaleChord (scale, 1, type, 10, tones);
            applyInversion (tones, n, 2);
        }

    EXPECT_EQ (scope.allocations(), 0u);
}
