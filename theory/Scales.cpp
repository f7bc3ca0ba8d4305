/*
 * Holds the scale table and the naming rules for pitches and keys. Lookups that return a scale row
 * send a bad index to the major scale, while getScaleName reports it as unknown. Note names go
 * both ways: pitch classes are spelled from two parallel name tables, and parseNoteName turns text
 * back into a pitch class.
 */
#include "theory/Scales.h"

const ScaleDefinition scaleDefinitions[numScaleDefinitions] =
{
    { 7, { 0, 2, 4, 5, 7, 9, 11 } },      // Major
    { 7, { 0, 2, 3, 5, 7, 8, 10 } },      // Natural minor
    { 7, { 0, 2, 3, 5, 7, 8, 11 } },      // Harmonic minor
    { 7, { 0, 2, 3, 5, 7, 9, 11 } },      // Melodic minor
    { 7, { 0, 2, 3, 5, 7, 9, 10 } },      // Dorian
    { 7, { 0, 1, 3, 5, 7, 8, 10 } },      // Phrygian
    { 7, { 0, 2, 4, 6, 7, 9, 11 } },      // Lydian
    { 7, { 0, 2, 4, 5, 7, 9, 10 } },      // Mixolydian
    { 7, { 0, 1, 3, 5, 6, 8, 10 } },      // Locrian
    { 7, { 0, 1, 4, 5, 7, 8, 10 } },      // Phrygian dominant
    { 7, { 0, 2, 3, 6, 7, 8, 11 } },      // Hungarian minor
    { 8, { 0, 2, 4, 5, 7, 9, 10, 11 } },  // Bebop dominant
    { 7, { 0, 1, 4, 5, 7, 8, 11 } },      // Double harmonic
    { 7, { 0, 1, 4, 6, 8, 10, 11 } },     // Enigmatic
    { 7, { 0, 2, 4, 6, 7, 9, 10 } },      // Lydian dominant
    { 7, { 0, 1, 3, 4, 6, 8, 10 } },      // Altered
    { 7, { 0, 1, 3, 5, 7, 8, 11 } },      // Neapolitan minor
    { 7, { 0, 1, 3, 5, 7, 9, 11 } },      // Neapolitan major
    { 7, { 0, 1, 4, 5, 6, 8, 11 } },      // Persian
    { 5, { 0, 2, 4, 7, 9 } },             // Pentatonic major
    { 5, { 0, 3, 5, 7, 10 } },            // Pentatonic minor
    { 6, { 0, 3, 5, 6, 7, 10 } },         // Blues
    { 6, { 0, 2, 4, 6, 8, 10 } },         // Whole tone
    { 5, { 0, 2, 3, 7, 8 } },             // Hirajoshi
    { 5, { 0, 1, 5, 7, 10 } },            // In Sen
    { 6, { 0, 3, 5, 6, 7, 10 } },         // Minor blues
    { 6, { 0, 2, 3, 4, 7, 9 } },          // Major blues
};

namespace
{
    // Must stay in the same order as scaleDefinitions, because one index serves both tables.
    const char* const scaleNames[numScaleDefinitions] =
    {
        "Pop / Bright (Major)",
        "Sad Pop (Natural Minor)",
        "Dark Jazz (Harmonic Minor)",
        "Jazz / Smooth (Melodic Minor)",
        "R&B / Neo-Soul (Dorian)",
        "Metal / Dark (Phrygian)",
        "Gospel / Uplifting (Lydian)",
        "Funk / Dominant (Mixolydian)",
        "Grunge / Doom (Locrian)",
        "Latin / Flamenco (Phrygian Dom)",
        "Exotic / Gypsy (Hungarian Min)",
        "Bebop / Swing (Bebop Dom)",
        "Arabic / Byzantine (Dbl Harmonic)",
        "Mysterious / Film (Enigmatic)",
        "Fusion / Prog (Lydian Dom)",
        "Tension / Outside (Altered)",
        "Classical Dark (Neapolitan Min)",
        "Cinematic (Neapolitan Maj)",
        "Persian / Eastern",
        "Happy / Bright (Penta Maj)",
        "Lo-Fi / Chill (Penta Min)",
        "Blues / Gritty",
        "Dreamy / Floaty (Whole Tone)",
        "Japanese / Zen (Hirajoshi)",
        "Japanese / Dark (In Sen)",
        "Deep Blues / Moody (Min Blues)",
        "Gospel Blues (Maj Blues)",
    };

    const char* const sharpNames[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const char* const flatNames[12]  = { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };

    // Letter values A..G.
    const int letterValues[7] = { 9, 11, 0, 2, 4, 5, 7 };
}

const char* getScaleName (int scale) noexcept
{
    if (scale < 0 || scale >= numScaleDefinitions)
        return "Unknown";

    return scaleNames[scale];
}

const ScaleDefinition& getScaleDefinition (int scale) noexcept
{
    return scaleDefinitions[sanitiseScaleIndex (scale)];
}

std::vector<int> getScaleIntervals (int scale)
{
    const auto& row = getScaleDefinition (scale);
    // Stops at count, so the zero padding at the end of a row is not mistaken for extra tones.
    return std::vector<int> (row.intervals, row.intervals + row.count);
}

const char* noteName (int pitch) noexcept
{
    return sharpNames[toPitchClass (pitch)];
}

const char* noteNameSpelled (int pitch, bool flats) noexcept
{
    return (flats ? flatNames : sharpNames)[toPitchClass (pitch)];
}

bool prefersFlats (int key, int scale) noexcept
{
    const auto& row = getScaleDefinition (scale);
    bool isMajor = false;

    // A row counts as major if it holds the interval 4, even beside a 3 as in Major blues. A row
    // with neither, such as In Sen, is treated as minor.
    for (int i = 0; i < row.count; ++i)
        if (row.intervals[i] == 4)
            isMajor = true;

    // Minor scales take the spelling of their relative major.
    const int p = toPitchClass (isMajor ? key : key + 3);
    // Flats for C, Db, Eb, F, Ab and Bb, sharps for the rest. A minor maps to 9 + 3 = 12, so 0,
    // and uses flats; E minor maps to 7 and uses sharps.
    return p == 0 || p == 1 || p == 3 || p == 5 || p == 8 || p == 10;
}

int parseNoteName (const std::string& text, std::size_t& pos) noexcept
{
    if (pos >= text.size())
        return -1;

    const char letter = text[pos];

    // Only capitals are accepted, so lower-case text is not read as a note.
    if (letter < 'A' || letter > 'G')
        return -1;

    // Can leave 0..11 after the accidental: "Cb" becomes -1 and "B#" becomes 12. toPitchClass
    // brings them back to 11 and 0.
    int value = letterValues[letter - 'A'];
    std::size_t next = pos + 1;

    if (next < text.size())
    {
        // At most one accidental is read; the rest stays for the caller. In "F#m7" pos ends at 2,
        // on the "m".
        if (text[next] == '#')      { ++value; ++next; }
        else if (text[next] == 'b') { --value; ++next; }
    }

    // Written only on success, which is what keeps pos unchanged when -1 is returned.
    pos = next;
    return toPitchClass (value);
}

int parseNoteName (const std::string& text) noexcept
{
    std::size_t pos = 0;
    // Text after the note name is ignored, so "Am7" gives 9.
    return parseNoteName (text, pos);
}
