#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One row of the scale table: the tones as semitones above the key.
struct ScaleDefinition
{
    int count;          // number of tones, 5 to 8
    int intervals[8];   // strictly ascending, first is 0; entries from count on are 0
};

constexpr int numScaleDefinitions = 27;

// Indexed by the "scale" parameter. Readers must map an index outside
// 0..26 to row 0 (getScaleDefinition does this).
extern const ScaleDefinition scaleDefinitions[numScaleDefinitions];

// ((x mod 12) + 12) mod 12: any integer, negative ones included, to 0..11.
constexpr int toPitchClass (int x) noexcept { return ((x % 12) + 12) % 12; }

// Index outside 0..26 counts as 0, the major scale.
constexpr int sanitiseScaleIndex (int scale) noexcept
{
    return (scale >= 0 && scale < numScaleDefinitions) ? scale : 0;
}

// Display name of a scale; "Unknown" for an index outside 0..26.
const char* getScaleName (int scale) noexcept;

const ScaleDefinition& getScaleDefinition (int scale) noexcept;

// The row's first `count` intervals. Allocates: not for the audio thread.
std::vector<int> getScaleIntervals (int scale);

// Sharp name of the pitch class of any integer.
const char* noteName (int pitch) noexcept;

// Flat name when flats is true, else the sharp name.
const char* noteNameSpelled (int pitch, bool flats) noexcept;

// Whether names in this key and scale are spelled with flats.
bool prefersFlats (int key, int scale) noexcept;

// Reads a note name ("C", "F#", "Bb"...) starting at pos. Answers its pitch
// class and advances pos past it, or answers -1 and leaves pos unchanged.
int parseNoteName (const std::string& text, std::size_t& pos) noexcept;
int parseNoteName (const std::string& text) noexcept;
