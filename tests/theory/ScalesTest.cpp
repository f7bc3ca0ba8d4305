/*
 * Checks the scale table and the note-name helpers built around it. One test states the rules that
 * table rows keep, and another repeats the rows in full so that a changed tone, count or name is
 * caught. The rest cover lookups with unknown indices, spelling of pitches with sharps or flats,
 * the choice between the two for a key, and parsing a name back into a pitch class. Unknown scales
 * are named "Unknown" but behave as major.
 */
#include "theory/Scales.h"

#include <gtest/gtest.h>

#include <cstring>

TEST (Scales, TableRowsAscendFromZeroAndMatchTheirCount)
{
    for (int s = 0; s < numScaleDefinitions; ++s)
    {
        const auto& row = scaleDefinitions[s];
        SCOPED_TRACE (getScaleName (s));
        // A row has eight cells, so the count must be known to fit before it bounds the loops
        // below.
        ASSERT_GE (row.count, 5);
        ASSERT_LE (row.count, 8);
        EXPECT_EQ (row.intervals[0], 0);

        // Tones rise strictly and stay under 12, so a row covers one octave without repeating a
        // pitch class.
        for (int i = 1; i < row.count; ++i)
        {
            EXPECT_GT (row.intervals[i], row.intervals[i - 1]);
            EXPECT_LT (row.intervals[i], 12);
        }

        // Cells beyond the count are filler and must be zero; the full-row comparison in the next
        // test relies on this too.
        for (int i = row.count; i < 8; ++i)
            EXPECT_EQ (row.intervals[i], 0);
    }
}

// Every row whole: name, count and tones, so a slip in any one of them shows.
TEST (Scales, EveryRowHoldsItsTones)
{
    // Rows with fewer than eight tones are filled with zeros by the initializer, which lets the
    // test compare the eight cells without regard to the count.
    const struct { const char* name; int count; int intervals[8]; } table[] =
    {
        { "Pop / Bright (Major)", 7, { 0, 2, 4, 5, 7, 9, 11 } },
        { "Sad Pop (Natural Minor)", 7, { 0, 2, 3, 5, 7, 8, 10 } },
        { "Dark Jazz (Harmonic Minor)", 7, { 0, 2, 3, 5, 7, 8, 11 } },
        { "Jazz / Smooth (Melodic Minor)", 7, { 0, 2, 3, 5, 7, 9, 11 } },
        { "R&B / Neo-Soul (Dorian)", 7, { 0, 2, 3, 5, 7, 9, 10 } },
        { "Metal / Dark (Phrygian)", 7, { 0, 1, 3, 5, 7, 8, 10 } },
        { "Gospel / Uplifting (Lydian)", 7, { 0, 2, 4, 6, 7, 9, 11 } },
        { "Funk / Dominant (Mixolydian)", 7, { 0, 2, 4, 5, 7, 9, 10 } },
        { "Grunge / Doom (Locrian)", 7, { 0, 1, 3, 5, 6, 8, 10 } },
        { "Latin / Flamenco (Phrygian Dom)", 7, { 0, 1, 4, 5, 7, 8, 10 } },
        { "Exotic / Gypsy (Hungarian Min)", 7, { 0, 2, 3, 6, 7, 8, 11 } },
        { "Bebop / Swing (Bebop Dom)", 8, { 0, 2, 4, 5, 7, 9, 10, 11 } },
        { "Arabic / Byzantine (Dbl Harmonic)", 7, { 0, 1, 4, 5, 7, 8, 11 } },
        { "Mysterious / Film (Enigmatic)", 7, { 0, 1, 4, 6, 8, 10, 11 } },
        { "Fusion / Prog (Lydian Dom)", 7, { 0, 2, 4, 6, 7, 9, 10 } },
        { "Tension / Outside (Altered)", 7, { 0, 1, 3, 4, 6, 8, 10 } },
        { "Classical Dark (Neapolitan Min)", 7, { 0, 1, 3, 5, 7, 8, 11 } },
        { "Cinematic (Neapolitan Maj)", 7, { 0, 1, 3, 5, 7, 9, 11 } },
        { "Persian / Eastern", 7, { 0, 1, 4, 5, 6, 8, 11 } },
        { "Happy / Bright (Penta Maj)", 5, { 0, 2, 4, 7, 9 } },
        { "Lo-Fi / Chill (Penta Min)", 5, { 0, 3, 5, 7, 10 } },
        { "Blues / Gritty", 6, { 0, 3, 5, 6, 7, 10 } },
        { "Dreamy / Floaty (Whole Tone)", 6, { 0, 2, 4, 6, 8, 10 } },
        { "Japanese / Zen (Hirajoshi)", 5, { 0, 2, 3, 7, 8 } },
        { "Japanese / Dark (In Sen)", 5, { 0, 1, 5, 7, 10 } },
        { "Deep Blues / Moody (Min Blues)", 6, { 0, 3, 5, 6, 7, 10 } },
        { "Gospel Blues (Maj Blues)", 6, { 0, 2, 3, 4, 7, 9 } },
    };

    // Must stop the test on a mismatch, because the loop takes its limit from the real table and
    // would otherwise read past the end of this one.
    ASSERT_EQ (numScaleDefinitions, 27);
    for (int s = 0; s < numScaleDefinitions; ++s)
    {
        SCOPED_TRACE (s);
        EXPECT_STREQ (getScaleName (s), table[s].name);
        EXPECT_EQ (scaleDefinitions[s].count, table[s].count);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (scaleDefinitions[s].intervals[i], table[s].intervals[i]) << "tone " << i;
    }
}

TEST (Scales, NamesAndUnknownIndices)
{
    const struct { int scale; const char* name; } cases[] =
    {
        { 0, "Pop / Bright (Major)" },
        { 11, "Bebop / Swing (Bebop Dom)" },
        { 21, "Blues / Gritty" },
        { 25, "Deep Blues / Moody (Min Blues)" },
        { 26, "Gospel Blues (Maj Blues)" },
        { 27, "Unknown" },
        { -1, "Unknown" },
    };

    for (const auto& c : cases)
        EXPECT_STREQ (getScaleName (c.scale), c.name) << c.scale;
}

TEST (Scales, IntervalsUseMajorForIndicesOutsideTheTable)
{
    const std::vector<int> major { 0, 2, 4, 5, 7, 9, 11 };
    EXPECT_EQ (getScaleIntervals (27), major);
    EXPECT_EQ (getScaleIntervals (-3), major);
    // The fallback is the first row itself, not a copy of it.
    EXPECT_EQ (&getScaleDefinition (-3), &scaleDefinitions[0]);
    EXPECT_EQ (getScaleIntervals (11), (std::vector<int> { 0, 2, 4, 5, 7, 9, 10, 11 }));
    EXPECT_EQ (getScaleIntervals (19), (std::vector<int> { 0, 2, 4, 7, 9 }));
}

TEST (Scales, NoteNamesWrapAnyInteger)
{
    // Pitches are reduced to 0 to 11 first, also below zero: -14 + 24 is 10, spelled "Bb" with
    // flats and "A#" with sharps.
    const struct { int pitch; bool flats; const char* name; } cases[] =
    {
        { 13, false, "C#" },
        { -1, false, "B" },
        { 10, true, "Bb" },
        { 10, false, "A#" },
        { -14, true, "Bb" },
        { 1, true, "Db" },
        { 6, true, "Gb" },
        { 120, true, "C" },
    };

    for (const auto& c : cases)
        EXPECT_STREQ (noteNameSpelled (c.pitch, c.flats), c.name) << c.pitch << (c.flats ? " flats" : "");

    // The short form spells with sharps.
    EXPECT_STREQ (noteName (13), "C#");
    EXPECT_STREQ (noteName (-1), "B");
}

TEST (Scales, PrefersFlatsByKeyOrRelativeMajor)
{
    // A scale that counts as minor is judged by its relative major, three semitones up: A minor is
    // 9 + 3 = 12, which wraps to C, and D dorian is 2 + 3 = 5, F. Having a major third is enough
    // to count as major, as the whole-tone row shows. Keys wrap too, so -1 is B.
    const struct { int key, scale; bool flats; } cases[] =
    {
        { 0, 0, true },    // C major
        { 7, 0, false },   // G major
        { 5, 0, true },    // F major
        { 9, 1, true },    // A minor -> C
        { 4, 1, false },   // E minor -> G
        { 2, 4, true },    // D dorian (minor) -> F
        { 6, 0, false },   // F# major
        { -1, 0, false },  // B major
        { 3, 0, true },    // Eb major
        { 2, 6, false },   // D lydian counts as major
        { 0, 22, true },   // whole tone holds a major third
        { 7, 40, false },  // unknown scale reads as major
    };

    for (const auto& c : cases)
        EXPECT_EQ (prefersFlats (c.key, c.scale), c.flats) << "key " << c.key << " scale " << c.scale;
}

TEST (Scales, ParseNoteName)
{
    // The end column is the position after the call: just past the characters used on success,
    // unchanged on failure. Accidentals wrap around the octave, so "Cb" is 0 - 1, giving 11, and
    // "B#" is 11 + 1, giving 0.
    const struct { const char* text; std::size_t start; int pitch; std::size_t end; } cases[] =
    {
        { "Bb7", 0, 10, 2 },
        { "F#m", 0, 6, 2 },
        { "E", 0, 4, 1 },
        { "c", 0, -1, 0 },
        { "H", 0, -1, 0 },
        { "C", 1, -1, 1 },     // at the end of the text
        { "", 0, -1, 0 },
        { "Cb", 0, 11, 2 },
        { "B#", 0, 0, 2 },
        { "C##", 0, 1, 2 },    // one accidental only
        { "G/B", 2, 11, 3 },
        { "Am", 5, -1, 5 },    // past the end
    };

    for (const auto& c : cases)
    {
        // The parser moves this position, so it needs a variable of its own rather than the
        // constant case.
        std::size_t pos = c.start;
        EXPECT_EQ (parseNoteName (c.text, pos), c.pitch) << c.text;
        EXPECT_EQ (pos, c.end) << c.text;
    }

    // Without a position, parsing begins at the first character: A is 9, and the flat lowers it to
    // 8.
    EXPECT_EQ (parseNoteName ("Ab"), 8);
    EXPECT_EQ (parseNoteName ("x"), -1);
}
