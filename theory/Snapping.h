#pragma once

#include <cstdint>

// Results are not clamped to 0..127 (a note near the top may snap to 128,
// a harmony note may lie above 127); callers keep only valid notes.
// Masks hold absolute pitch classes: bit p set means pitch class p (0 = C).

// Nearest tone of the scale to note.
int snapToScale (int note, int key, int scale) noexcept;

// Index of note's pitch class in the scale's row, or -1 when not a scale tone.
int scaleDegreeOf (int note, int key, int scale) noexcept;

// Like snapToScale, but among equally near tones one in the mask wins.
int snapToScalePreferring (int note, int key, int scale, std::uint16_t mask) noexcept;

// Nearest note (up to 6 semitones away, lower wins a tie, within 0..127)
// whose pitch class is in the mask; otherwise snapToScale.
int snapToChordTones (int note, int key, int scale, std::uint16_t mask) noexcept;

// The scale tone two degrees above the snapped note.
int harmonyNoteFor (int note, int key, int scale) noexcept;
