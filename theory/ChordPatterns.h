#pragma once

// One note of a rendered chord-rhythm phrase; times in beats from its start.
struct PatternNote
{
    int note;
    float start;
    float length;
};

// Pattern types: 0 up, 1 down, 2 up-down, 3 broken, 4 stabs; others play as up.
constexpr int numChordPatterns = 5;

// Capacity the out buffer of renderChordPattern must have.
constexpr int maxPatternNotes = 64;

// Renders the chord (first 16 notes used) over lengthBeats into out, which
// must hold maxPatternNotes entries; returns the number of notes written.
// A length that is not finite or not above 0 renders nothing. Allocates nothing.
int renderChordPattern (int patternType, const int* notes, int count, float lengthBeats, PatternNote* out) noexcept;
