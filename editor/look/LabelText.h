#pragma once

#include <JuceHeader.h>

class MirrowenAudioProcessor;

// A scale that has a chip of its own: the SCALE chips show `name`, the onboarding's
// mood chips show `mood`; `scale` is the row of the scale table.
struct ScaleChoice
{
    const char* name;
    const char* mood;
    int scale;
};

constexpr int numScaleChoices = 7;

inline constexpr ScaleChoice scaleChoices[numScaleChoices] {
    { "Major",      "Bright",    0 },
    { "Minor",      "Moody",     1 },
    { "Dorian",     "Soulful",   4 },
    { "Phrygian",   "Dark",      5 },
    { "Lydian",     "Dreamy",    6 },
    { "Mixolydian", "Groovy",    7 },
    { "Harm Minor", "Cinematic", 2 },
};

// The chip name of a scale, or its full name when it has no chip.
juce::String getScaleChipLabel (int scale);

juce::String noteNameString (int pitchClass, bool flats);

// The key's name as this key and scale spell it, then the scale's chip label, e.g. "Bb Major".
juce::String getKeyScaleCaption (int key, int scale);

// Whether the processor's current "key" and "scale" are spelled with flats.
bool currentKeyPrefersFlats (const MirrowenAudioProcessor& processor);
