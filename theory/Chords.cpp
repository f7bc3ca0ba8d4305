/*
 * Builds chords on scale degrees and holds the table of named chord voicings. buildScaleChord
 * finds the degree's root in the scale's own row, then looks that root up in a seven-tone parent
 * scale, so that every second step gives a third even for pentatonic or eight-tone scales. Its
 * tone lambda hides which row is being read, and the chord type decides which steps are taken.
 * Results are semitones above the key, written through a ToneWriter into the caller's buffer.
 * applyInversion is a separate step that works on finished notes.
 */
#include "theory/Chords.h"
#include "theory/Scales.h"

#include <algorithm>

namespace
{
    // Callers pick rows by position, so inserting or reordering rows changes the meaning of stored
    // indices. Row 0 must stay the plain major chord, the fallback of getChordQuality. A repeated
    // suffix marks another voicing of the same chord.
    std::vector<ChordQuality> makeQualityTable()
    {
        return {
            { "",        { 0, 4, 7 } },
            { "m",       { 0, 3, 7 } },
            { "dim",     { 0, 3, 6 } },
            { "sus2",    { 0, 2, 7 } },
            { "sus4",    { 0, 5, 7 } },
            { "5",       { 0, 7, 12 } },
            { "maj7",    { 0, 4, 7, 11 } },
            { "maj9",    { 0, 4, 7, 11, 14 } },
            { "maj9",    { 0, 7, 11, 14, 16 } },
            { "6/9",     { 0, 4, 7, 9, 14 } },
            { "maj7#11", { 0, 4, 11, 14, 18 } },
            { "m7",      { 0, 3, 7, 10 } },
            { "m9",      { 0, 3, 7, 10, 14 } },
            { "m9",      { 0, 7, 10, 14, 15 } },
            { "m11",     { 0, 5, 10, 15, 19 } },
            { "m6",      { 0, 3, 7, 9 } },
            { "m(add9)", { 0, 3, 7, 14 } },
            { "add9",    { 0, 4, 7, 14 } },
            { "7",       { 0, 4, 7, 10 } },
            { "9",       { 0, 4, 7, 10, 14 } },
            { "13",      { 0, 4, 10, 14, 21 } },
            { "7#9",     { 0, 4, 10, 15 } },
            { "7sus4",   { 0, 5, 7, 10 } },
            { "13sus",   { 0, 5, 10, 14, 21 } },
            { "6",       { 0, 4, 7, 9 } },
            { "m7b5",    { 0, 3, 6, 10 } },
            { "dim7",    { 0, 3, 6, 9 } },
            { "7b9",     { 0, 4, 10, 13 } },
            { "7#5",     { 0, 4, 8, 10 } },
            { "m(maj7)", { 0, 3, 7, 11 } },
            { "m6/9",    { 0, 3, 7, 9, 14 } },
        };
    }

    const char* const chordTypeNames[numChordTypes] =
    {
        "Stacked 3rds", "Sus2", "Sus4", "Power (5th)", "Quartal (4ths)",
        "Add9", "Add11", "6th", "Diminished", "Augmented",
    };

    constexpr int wholeToneScale = 22;
    // Seven steps for six tones: the repeated 10 makes step 7 land on the octave, as in a
    // seven-tone scale. Steps 0, 2, 4, 6 give 0, 4, 8, 10.
    constexpr int wholeToneSteps[7] = { 0, 2, 4, 6, 8, 10, 10 };

    // The seven-tone scale whose steps build the chords of a scale, or -1
    // for the whole-tone scale, which has its own step table.
    int parentScaleOf (int scale) noexcept
    {
        // Rows without seven tones borrow a parent. Bebop dominant, for example, uses row 7, which
        // is its own row without the 11. Seven-tone rows are their own parent.
        switch (scale)
        {
            case 11: return 7;
            case 19: return 0;
            case 20: case 21: case 23: case 25: return 1;
            case 24: return 5;
            case 26: return 0;
            case wholeToneScale: return -1;
            default: return scale;
        }
    }

    int indexOfInterval (const ScaleDefinition& row, int interval) noexcept
    {
        for (int i = 0; i < row.count; ++i)
            if (row.intervals[i] == interval)
                return i;

        return -1;
    }

    // Tone at row index i, continuing into the octaves above.
    int rowTone (const ScaleDefinition& row, int i) noexcept
    {
        // The index must not be negative. In the major row, index 9 is entry 2 one octave up: 4 +
        // 12 = 16.
        return row.intervals[i % row.count] + 12 * (i / row.count);
    }

    // Appends tones while there is room; the capacity guard never trips with
    // note counts clamped to 10, but keeps the writes inside the buffer.
    struct ToneWriter
    {
        int* out;
        int count = 0;

        void add (int tone) noexcept
        {
            if (count < maxScaleChordTones)
                out[count++] = tone;
        }

        bool hasPitchClass (int tone) const noexcept
        {
            // Compares pitch classes, so a tone already present in another octave counts as a
            // duplicate.
            for (int i = 0; i < count; ++i)
                if (toPitchClass (out[i]) == toPitchClass (tone))
                    return true;

            return false;
        }
    };
}

const ChordQuality& getChordQuality (int index)
{
    // Built on the first call, which allocates; the table then stays put, so returned references
    // remain valid.
    static const std::vector<ChordQuality> table = makeQualityTable();

    if (index < 0 || index >= (int) table.size())
        index = 0;

    return table[(size_t) index];
}

const char* getChordTypeName (int type) noexcept
{
    if (type < 0 || type >= numChordTypes)
        return "Unknown";

    return chordTypeNames[type];
}

int buildScaleChord (int scale, int degree, int chordType, int noteCount, int* out) noexcept
{
    scale = sanitiseScaleIndex (scale);
    const auto& own = scaleDefinitions[scale];

    if (out == nullptr || degree < 0 || degree >= own.count)
        return 0;

    const int r = own.intervals[degree];
    // A minimum rather than an exact size for some types: sus chords write at least 3 tones and
    // the colour-tone chords at least 4, even when 2 are asked for.
    const int n = std::clamp (noteCount, 2, 10);

    const int parentIndex = parentScaleOf (scale);
    const bool wholeTone = parentIndex < 0;
    // Row 0 only gives the reference something to bind to for the whole-tone scale; the tone
    // lambda never reads it in that case.
    const auto& parent = scaleDefinitions[wholeTone ? 0 : parentIndex];
    const int p = wholeTone ? -1 : indexOfInterval (parent, r);
    // Happens for passing tones such as the 6 of the Blues row, which natural minor lacks.
    const bool rootOutsideParent = ! wholeTone && p < 0;

    // Tone s scale steps above the root, with s = 0 giving r itself. An outside root has no
    // position in the parent, so it walks the scale's own row instead.
    auto tone = [&] (int s) noexcept
    {
        if (wholeTone)
            return r + wholeToneSteps[s % 7] + 12 * (s / 7);

        if (rootOutsideParent)
            return rowTone (own, degree + s);

        return rowTone (parent, p + s);
    };

    ToneWriter w { out };

    // These types need parent thirds. From the fifth tone on, 2 is added, so five tones lie 0, 3,
    // 6, 9 and 14 above the root.
    if (rootOutsideParent && (chordType == 0 || chordType == 5 || chordType == 6 || chordType == 7))
    {
        // No parent chord exists on this root: stack minor thirds instead.
        for (int k = 0; k < n; ++k)
            w.add (r + 3 * k + (k >= 4 ? 2 : 0));

        return w.count;
    }

    switch (chordType)
    {
        case 1:
        case 2:
            w.add (r);
            w.add (r + (chordType == 1 ? 2 : 5));
            w.add (r + 7);

            // Adds thirds from the seventh up, skipping pitch classes already present. Five sus2
            // tones on the major tonic are 0, 2, 7, 11, 17, as 14 repeats the 2. A scale can run
            // out of new pitch classes, so the bound on s ends the loop and fewer than n tones may
            // come back.
            for (int s = 6; w.count < n && s < 34; s += 2)
                if (! w.hasPitchClass (tone (s)))
                    w.add (tone (s));
            break;

        // Alternates root and fifth, rising an octave per pair: four tones are 0, 7, 12, 19 above
        // the root.
        case 3:
            for (int k = 0; k < n; ++k)
                w.add (r + 12 * (k / 2) + (k % 2 == 1 ? 7 : 0));
            break;

        // Takes every third step of the scale's own row, not the parent's. The major tonic gives
        // 0, 5, 11, 16.
        case 4:
            for (int k = 0; k < n; ++k)
                w.add (rowTone (own, degree + 3 * k));
            break;

        case 5:
        case 6:
        case 7:
        {
            // Triad, one colour tone, then further thirds above it.
            const int colourStep = chordType == 5 ? 8 : (chordType == 6 ? 10 : 5);
            const int nextStep   = chordType == 5 ? 10 : (chordType == 6 ? 12 : 8);

            w.add (tone (0));
            w.add (tone (2));
            w.add (tone (4));
            w.add (tone (colourStep));

            // Has no bound on s: it ends because n is at most 10, below the writer's capacity. If
            // n could exceed that capacity, count would stop growing and the loop would not end.
            for (int s = nextStep; w.count < n; s += 2)
                w.add (tone (s));
            break;
        }

        case 8:
            for (int k = 0; k < n; ++k)
                w.add (r + 3 * k);
            break;

        case 9:
            for (int k = 0; k < n; ++k)
                w.add (r + 4 * k);
            break;

        // Type 0 and any type outside the table. Four tones on major degree 1 read parent entries
        // 1, 3, 5, 7, giving 2, 5, 9, 12.
        default:
            for (int k = 0; k < n; ++k)
                w.add (tone (2 * k));
            break;
    }

    return w.count;
}

std::vector<int> buildScaleChordVector (int scale, int degree, int chordType, int noteCount)
{
    int tones[maxScaleChordTones];
    const int count = buildScaleChord (scale, degree, chordType, noteCount, tones);
    return std::vector<int> (tones, tones + count);
}

void applyInversion (int* notes, int count, int inversion) noexcept
{
    if (notes == nullptr || count < 2 || inversion <= 0)
        return;

    // Sorting first makes the leading entries the lowest notes, whatever order the caller used.
    std::sort (notes, notes + count);

    // At least one note stays in place, as raising all of them would only transpose the chord.
    // Inversion 5 of a triad acts as 2.
    const int k = std::min (inversion, count - 1);

    for (int i = 0; i < k; ++i)
        notes[i] += 12;

    // A raised note can pass or meet others: 0, 7, 12 inverted once becomes 12, 7, 12 and is
    // sorted to 7, 12, 12. Duplicates are kept.
    std::sort (notes, notes + count);
}

void applyInversion (std::vector<int>& notes, int inversion) noexcept
{
    applyInversion (notes.data(), (int) notes.size(), inversion);
}
