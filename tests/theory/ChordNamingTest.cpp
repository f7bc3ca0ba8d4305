#include "theory/ChordNaming.h"

#include <gtest/gtest.h>

namespace
{
    // UTF-8 bytes, written out so the test does not depend on the source encoding.
    const std::string emDash = "\xE2\x80\x94";
    const std::string degree = "\xC2\xB0";
    const std::string oSlash = "\xC3\xB8";
}

TEST (ChordNaming, NonAsciiSignsAreUtf8Bytes)
{
    EXPECT_EQ (chordNameFromNotes ({}), emDash);
    EXPECT_EQ (emDash, std::string ({ (char) 0xE2, (char) 0x80, (char) 0x94 }));

    const auto halfDim = romanNumeralFor (11, 0, { 71, 74, 77, 81 });
    EXPECT_EQ (halfDim, "vii" + oSlash + "7");
    EXPECT_EQ (oSlash, std::string ({ (char) 0xC3, (char) 0xB8 }));

    const auto dim = romanNumeralFor (11, 0, { 71, 74, 77 });
    EXPECT_EQ (dim, "vii" + degree);
    EXPECT_EQ (degree, std::string ({ (char) 0xC2, (char) 0xB0 }));
}

TEST (ChordNaming, NamesFromNotes)
{
    const struct { std::vector<int> notes; int hint; bool flats; const char* name; } cases[] =
    {
        { { 61 }, -1, false, "C#" },
        { { 61 }, -1, true, "Db" },
        { { 60, 64, 67 }, -1, false, "C" },
        { { 67, 60, 64 }, -1, false, "C" },                 // input order does not matter
        { { 64, 67, 72 }, -1, false, "C/E" },
        { { 60, 63, 67 }, -1, false, "Cm" },
        { { 60, 64, 67, 71, 74 }, -1, false, "Cmaj9" },
        { { 62, 65, 69, 72 }, -1, false, "Dm7" },
        { { 60, 64, 67, 69 }, -1, false, "C6" },            // bass bonus over Am7/C
        { { 57, 60, 64, 67 }, -1, false, "Am7" },
        { { 64, 67, 69, 72 }, -1, false, "Am7/E" },         // A and C score alike; A first
        { { 60, 67 }, -1, false, "C5" },
        { { 60, 64 }, -1, false, "C" },                     // nothing fits: the bass
        { { 60, 61 }, -1, false, "C" },
        { { 60, 72, 84 }, -1, false, "C" },                 // one pitch class, no entry fits
        { { 60, 64, 67, 70 }, 0, true, "C7" },
        { { 60, 64, 67, 70 }, 4, false, "Edim/C" },         // root forced to E
        { { 60, 64, 67 }, 2, false, "C" },                  // hint fits nothing: dropped
        { { 60, 64, 67, 70 }, 16, false, "Edim/C" },        // any integer hint reduces to a pitch class
        { { 60, 64, 67, 70 }, -7, false, "C7" },            // any negative hint means any root
        { { 58, 62, 65 }, -1, true, "Bb" },
        { { 58, 62, 65 }, -1, false, "A#" },
        { { 63, 67, 70, 72 }, -1, true, "Eb6" },            // bass bonus decides a tie of coverage
        { { 47, 50, 53, 57 }, -1, false, "Bm7b5" },
        { { 54, 57, 60, 63 }, -1, false, "F#dim7" },
        { { 50, 57, 60, 64, 65 }, -1, false, "Dm9" },       // no third at the bottom
        { { 48, 52, 58, 62, 69 }, -1, false, "C13" },       // no fifth
        { { -3, 0, 4 }, -1, false, "Am" },                  // negative notes wrap
    };

    for (const auto& c : cases)
    {
        std::string notes;
        for (auto n : c.notes)
            notes += std::to_string (n) + " ";

        EXPECT_EQ (chordNameFromNotes (c.notes, c.hint, c.flats), c.name)
            << notes << "hint " << c.hint << (c.flats ? " flats" : "");
    }

    EXPECT_EQ (chordNameFromNotes ({ 64, 67, 72 }), "C/E");
}

TEST (ChordNaming, RomanNumerals)
{
    const struct { int root, key; std::vector<int> notes; std::string numeral; } cases[] =
    {
        { 0, 0, { 60, 64, 67 }, "I" },
        { 2, 0, { 62, 65, 69 }, "ii" },
        { 7, 0, { 67, 71, 74, 77 }, "V7" },
        { 11, 0, { 71, 74, 77 }, "vii" + degree },
        { 11, 0, { 71, 74, 77, 81 }, "vii" + oSlash + "7" },
        { 11, 0, { 71, 74, 77, 80 }, "vii" + degree + "7" },
        { 10, 0, { 70, 74, 77 }, "bVII" },
        { 3, 0, { 63, 67, 70 }, "bIII" },
        { 6, 0, { 66, 69, 73 }, "#iv" },
        { 0, 0, { 60, 64, 68 }, "I+" },
        { 0, 0, { 60, 64, 68, 70 }, "I+7" },
        { 0, 0, { 60, 64, 67, 71 }, "Imaj7" },
        { 0, 0, { 60, 65, 67 }, "Isus4" },
        { 0, 0, { 60, 62, 67 }, "Isus2" },
        { 0, 0, { 60, 67 }, "I5" },
        { 0, 0, { 60, 65, 67, 70 }, "I7sus4" },
        { 9, 0, { 57, 60, 64, 67 }, "vi7" },
        { 2, 2, { 62, 66, 69 }, "I" },                 // relative to the key
        { 0, 2, { 60, 64, 67 }, "bVII" },
        { -1, 0, { 60, 64, 67 }, "" },
        { 0, 0, {}, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (romanNumeralFor (c.root, c.key, c.notes), c.numeral) << "root " << c.root << " key " << c.key;
}

TEST (ChordNaming, TransposeChordName)
{
    const struct { const char* name; int semitones; bool flats; const char* result; } cases[] =
    {
        { "Cmaj7", 2, false, "Dmaj7" },
        { "F#m7/C#", 1, true, "Gm7/D" },
        { "Bb", 2, false, "C" },
        { "C/E", -1, true, "B/Eb" },
        { "C6/9", 2, false, "D6/9" },     // "/" not followed by a note name
        { "C/Ex", 2, false, "D/Ex" },     // characters after the bass
        { "cmaj7", 2, false, "cmaj7" },
        { "", 3, false, "" },
        { "Am", -14, false, "Gm" },
        { "E/G#", 12, true, "E/Ab" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (transposeChordName (c.name, c.semitones, c.flats), c.result)
            << c.name << " by " << c.semitones;
}
