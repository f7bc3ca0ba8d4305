#pragma once

#include <string>
#include <vector>

// Names a set of MIDI notes, e.g. "Cmaj9", "Am7/E". rootHint is negative for
// any root, otherwise the pitch class the root must have (any integer is
// reduced to 0..11); a hint that fits no chord is dropped. flats picks the
// flat note names. No notes give "—" (UTF-8 em dash). Allocates.
std::string chordNameFromNotes (const std::vector<int>& notes, int rootHint, bool flats);

// Any root, sharp names.
std::string chordNameFromNotes (const std::vector<int>& notes);

// Roman numeral of the chord with this root relative to key, e.g. "V7",
// "bIII", "vii°", "viiø7" (UTF-8). Empty for a negative root or no notes.
std::string romanNumeralFor (int rootPitchClass, int key, const std::vector<int>& notes);

// Moves the root (and a slash bass) of a chord name by semitones and respells
// it; a name that does not start with a note name comes back unchanged.
std::string transposeChordName (const std::string& name, int semitones, bool flats);
