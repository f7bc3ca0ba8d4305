#pragma once

#include <JuceHeader.h>

#include "editor/look/Palette.h"

#include <vector>

// The panel above the pads: the last chord, its numeral and notes, the key and scale,
// and an emblem that flares with every new chord. It animates on its own timer.
class KolveReadout : public juce::Component,
                     public juce::Timer
{
public:
    struct Ring
    {
        float radius = 8.0f;
        float alpha = 0.9f;
        juce::Colour colour;
    };

    KolveReadout();
    ~KolveReadout() override;

    void paint (juce::Graphics& g) override;

    // Always repaints; the readout counts as active from then on.
    void setChord (const juce::String& newChordName, const juce::String& newNumeral,
                   const juce::StringArray& newNoteNames, juce::Colour newAccent);
    // A new expanding ring and a stronger flare (the pulse saturates at maxPulse).
    void addPulse (juce::Colour ringColour, float amount);
    // Repaints only when the caption changed.
    void setKeyCaption (const juce::String& caption);

    // One animation step, as the 33 ms timer runs it.
    void advanceAnimation();

    static constexpr int maxRings = 14;
    static constexpr float maxPulse = 1.4f;

    juce::String chordName;
    juce::String numeral { "press a pad" };
    juce::String keyCaption;
    juce::StringArray noteNames;
    juce::Colour accent = Palette::lavender;
    bool active = false;
    std::vector<Ring> rings;
    float phase = 0.0f;
    float pulse = 0.0f;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KolveReadout)
};
