#pragma once

#include <vector>

// A chord-name suffix and its voicing above the root.
struct ChordQuality
{
    const char* suffix;          // "" for the plain major chord
    std::vector<int> intervals;  // ascending semitones above the root
};

constexpr int numChordQualities = 31;

// Entry of the fixed 31-entry quality table; an index outside 0..30 gives entry 0.
const ChordQuality& getChordQuality (int index);

// The ten ways of building a chord on a scale degree ("chordType" parameter).
constexpr int numChordTypes = 10;

// Name of a chord type; "Unknown" outside 0..9.
const char* getChordTypeName (int type) noexcept;

// Capacity the out buffer of buildScaleChord must have.
constexpr int maxScaleChordTones = 16;

// Writes the chord of a scale degree as ascending semitones above the key into
// out (which must hold maxScaleChordTones ints) and returns the tone count;
// 0 for a degree outside the scale or a null out. Allocates nothing.
int buildScaleChord (int scale, int degree, int chordType, int noteCount, int* out) noexcept;

// The same tones as a vector (empty when buildScaleChord gives none). Allocates.
std::vector<int> buildScaleChordVector (int scale, int degree, int chordType, int noteCount);

// Raises the lowest `inversion` notes (at most count - 1) by an octave, in
// place, and leaves the notes sorted ascending. Allocates nothing.
void applyInversion (int* notes, int count, int inversion) noexcept;
void applyInversion (std::vector<int>& notes, int inversion) noexcept;
