/*
 * Names chords from their notes, writes them as Roman numerals in a key, and transposes names
 * already written. Naming tries pitch classes of the chord as root and compares the intervals
 * above each with a table of bit masks, keeping the best score. Roman numerals skip that table:
 * they take a known root and read the quality from which intervals are present. Transposing works
 * on the text alone, replacing the root and a slash bass and leaving the rest as it stands.
 */
#include "theory/ChordNaming.h"
#include "theory/Scales.h"

#include <algorithm>
#include <initializer_list>

namespace
{
    struct NamingEntry
    {
        const char* suffix;
        unsigned mask;   // pitch classes above the root, bit i = i semitones
    };

    // Intervals are folded into one octave, so 14 and 2 set the same bit. A major triad sets bits
    // 0, 4 and 7, which is 1 + 16 + 128 = 145.
    NamingEntry entry (const char* suffix, std::initializer_list<int> intervals)
    {
        unsigned mask = 0;

        for (auto i : intervals)
            mask |= 1u << toPitchClass (i);

        return { suffix, mask };
    }

    // Richer chords first; some rows leave out the fifth (or the ninth) so
    // that voicings without them are still named.
    const std::vector<NamingEntry>& getNamingTable()
    {
        // Built on the first call and shared after that. Row order matters on equal scores, since
        // the earlier row wins: 0, 2, 4, 6, 7, 11 contains both "maj9" and "maj7#11", five tones
        // each, and is named "maj9".
        static const std::vector<NamingEntry> table
        {
            entry ("13",      { 0, 4, 7, 10, 14, 9 }),
            entry ("13",      { 0, 4, 10, 2, 9 }),
            entry ("13sus",   { 0, 5, 10, 2, 9 }),
            entry ("maj9",    { 0, 4, 7, 11, 2 }),
            entry ("m11",     { 0, 3, 7, 10, 2, 5 }),
            entry ("m11",     { 0, 3, 7, 10, 5 }),
            entry ("m9",      { 0, 3, 7, 10, 2 }),
            entry ("9",       { 0, 4, 7, 10, 2 }),
            entry ("maj7#11", { 0, 4, 11, 2, 6 }),
            entry ("7#9",     { 0, 4, 10, 3 }),
            entry ("7b9",     { 0, 4, 10, 1 }),
            entry ("6/9",     { 0, 4, 7, 9, 2 }),
            entry ("m6/9",    { 0, 3, 7, 9, 2 }),
            entry ("maj9",    { 0, 4, 11, 2 }),
            entry ("m9",      { 0, 3, 10, 2 }),
            entry ("9",       { 0, 4, 10, 2 }),
            entry ("maj7",    { 0, 4, 7, 11 }),
            entry ("m(maj7)", { 0, 3, 7, 11 }),
            entry ("m7",      { 0, 3, 7, 10 }),
            entry ("7",       { 0, 4, 7, 10 }),
            entry ("7#5",     { 0, 4, 8, 10 }),
            entry ("m7b5",    { 0, 3, 6, 10 }),
            entry ("dim7",    { 0, 3, 6, 9 }),
            entry ("m6",      { 0, 3, 7, 9 }),
            entry ("6",       { 0, 4, 7, 9 }),
            entry ("7sus4",   { 0, 5, 7, 10 }),
            entry ("add9",    { 0, 4, 7, 2 }),
            entry ("m(add9)", { 0, 3, 7, 2 }),
            entry ("",        { 0, 4, 7 }),
            entry ("m",       { 0, 3, 7 }),
            entry ("dim",     { 0, 3, 6 }),
            entry ("aug",     { 0, 4, 8 }),
            entry ("sus2",    { 0, 2, 7 }),
            entry ("sus4",    { 0, 5, 7 }),
            entry ("5",       { 0, 7 }),
        };

        return table;
    }

    int countBits (unsigned mask) noexcept
    {
        int n = 0;

        // Each pass clears the lowest set bit, so 145 goes to 144, 128 and 0, a count of three.
        for (; mask != 0; mask &= mask - 1)
            ++n;

        return n;
    }

    // The three arrays are indexed together by semitones above the key: 3 gives "bIII" or "biii",
    // 6 gives "#IV" or "#iv".
    const char* const romanPrefixes[12] = { "", "b", "", "b", "", "", "#", "", "b", "", "b", "" };
    const char* const romanUpper[12] = { "I", "II", "II", "III", "III", "IV", "IV", "V", "VI", "VI", "VII", "VII" };
    const char* const romanLower[12] = { "i", "ii", "ii", "iii", "iii", "iv", "iv", "v", "vi", "vi", "vii", "vii" };

    const char* const emDash = "\xE2\x80\x94";            // —
    // The literal is split before the 7 because a hex escape takes in each hex digit that follows
    // it, so the 7 would become part of the escape.
    const char* const halfDiminishedSeventh = "\xC3\xB8" "7"; // ø7
    const char* const diminishedSeventh = "\xC2\xB0" "7";     // °7
    const char* const diminishedSign = "\xC2\xB0";            // °
}

// The notes may come in any order and with octave doublings. A hint of 0 or more limits the search
// to that root, and a negative one means no hint. For C, E, G, A with C lowest, "6" on C scores 20
// - 4 + 3 = 19 and "m7" on A scores 16, giving "C6"; with A lowest the scores swap and the name is
// "Am7".
std::string chordNameFromNotes (const std::vector<int>& notes, int rootHint, bool flats)
{
    if (notes.empty())
        return emDash;

    if (notes.size() == 1)
        return noteNameSpelled (notes.front(), flats);

    const int hint = rootHint < 0 ? -1 : toPitchClass (rootHint);

    // Sorting a copy puts the bass first without changing the caller's notes.
    auto sorted = notes;
    std::sort (sorted.begin(), sorted.end());

    const int bass = toPitchClass (sorted.front());

    // Distinct pitch classes in order of first occurrence from the bass up.
    std::vector<int> pitchClasses;

    for (auto note : sorted)
    {
        const int pc = toPitchClass (note);

        if (std::find (pitchClasses.begin(), pitchClasses.end(), pc) == pitchClasses.end())
            pitchClasses.push_back (pc);
    }

    const int n = (int) pitchClasses.size();
    int best = -1, bestRoot = bass;
    const char* bestSuffix = "";

    for (auto candidate : pitchClasses)
    {
        if (hint >= 0 && candidate != hint)
            continue;

        // The chord is described again from each candidate, with lower pitch classes wrapping
        // upward, so it can be compared with rows that start at the root.
        unsigned present = 0;

        for (auto pc : pitchClasses)
            present |= 1u << toPitchClass (pc - candidate);

        for (const auto& e : getNamingTable())
        {
            // A row fits when its own tones are present; extra tones in the chord do not rule it
            // out.
            if ((e.mask & present) != e.mask)
                continue;

            // Covering one more pitch class outweighs having the root in the bass.
            const int score = 5 * countBits (e.mask) - n + (candidate == bass ? 3 : 0);

            // Strictly greater keeps the earlier find on a tie: first the candidate nearer the
            // bass, then the higher table row.
            if (score > best)
            {
                best = score;
                bestRoot = candidate;
                bestSuffix = e.suffix;
            }
        }
    }

    // The hinted root is missing or fits no row, so the search runs again over the chord's own
    // pitch classes. The second call has no hint and cannot come back here.
    if (best == -1 && hint >= 0)
        return chordNameFromNotes (notes, -1, flats);

    // If nothing matched, the root is still the bass and the suffix empty, so 60 and 61 together
    // are simply named "C".
    std::string name = noteNameSpelled (bestRoot, flats);
    name += bestSuffix;

    // For 64, 67, 72 the root is C but the lowest note is E, which gives "C/E".
    if (bestRoot != bass)
    {
        name += "/";
        name += noteNameSpelled (bass, flats);
    }

    return name;
}

std::string chordNameFromNotes (const std::vector<int>& notes)
{
    return chordNameFromNotes (notes, -1, false);
}

// Gives an empty string for a negative root or no notes. The root is trusted as passed in and need
// not be among the notes.
std::string romanNumeralFor (int rootPitchClass, int key, const std::vector<int>& notes)
{
    if (rootPitchClass < 0 || notes.empty())
        return {};

    const int distance = toPitchClass (rootPitchClass - key);

    bool has[12] = {};

    for (auto note : notes)
        has[toPitchClass (note - rootPitchClass)] = true;

    // A chord with both thirds counts as major, so a sharp ninth over a major third does not turn
    // the numeral lower case. Diminished and augmented also need the perfect fifth to be absent.
    const bool minor = has[3] && ! has[4];
    const bool diminished = minor && has[6] && ! has[7];
    const bool augmented = has[4] && has[8] && ! has[7];
    const bool noThird = ! has[3] && ! has[4];

    std::string text = romanPrefixes[distance];
    text += minor ? romanLower[distance] : romanUpper[distance];

    if (diminished)
    {
        // The minor seventh is tested first. In C, root 11 with 59, 62, 65, 69 has intervals 0, 3,
        // 6, 10 and becomes "viiø7".
        text += has[10] ? halfDiminishedSeventh : (has[9] ? diminishedSeventh : diminishedSign);
        return text;
    }

    if (augmented)
    {
        text += "+";

        if (has[10])
            text += "7";

        return text;
    }

    if (has[11])
        text += "maj7";
    else if (has[10])
        text += "7";

    // The suspension follows any seventh already added: 55, 60, 62, 65 on root 7 in C gives
    // "V7sus4". A fourth takes priority over a second, and "5" is left for chords with neither.
    if (noThird)
    {
        if (has[5])
            text += "sus4";
        else if (has[2])
            text += "sus2";
        else if (has[7])
            text += "5";
    }

    return text;
}

// The suffix is copied unchanged, so "Am7/G" up two semitones becomes "Bm7/A".
std::string transposeChordName (const std::string& name, int semitones, bool flats)
{
    std::size_t pos = 0;
    const int root = parseNoteName (name, pos);

    // Text that does not begin with a note name, such as the dash for an empty chord, comes back
    // untouched.
    if (root < 0)
        return name;

    const std::string newRoot = noteNameSpelled (root + semitones, flats);
    const auto slash = name.find ('/', pos);

    if (slash == std::string::npos)
        return newRoot + name.substr (pos);

    // bassPos moves past the parsed name, so comparing it with the length shows whether anything
    // follows. "C6/9" up two fails to parse a bass at the 9 and becomes "D6/9".
    std::size_t bassPos = slash + 1;
    const int bass = parseNoteName (name, bassPos);

    // Only a bare note name after the slash is a bass ("6/9" is not).
    if (bass < 0 || bassPos != name.size())
        return newRoot + name.substr (pos);

    return newRoot + name.substr (pos, slash - pos) + "/" + noteNameSpelled (bass + semitones, flats);
}
