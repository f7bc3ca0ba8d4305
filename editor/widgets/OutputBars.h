#pragma once

#include <JuceHeader.h>

#include "editor/look/Palette.h"

// 36 bars, one per output note from 48 to 83, lit in the current pad colour.
class OutputBars : public juce::Component
{
public:
    OutputBars() = default;
    ~OutputBars() override = default;

    void paint (juce::Graphics& g) override;

    // Repaints only when the mask or the colour changed.
    void setState (juce::uint64 low, juce::uint64 high, juce::Colour newColour);

    static constexpr int firstNote = 48;
    static constexpr int numBars = 36;

    juce::uint64 soundingMask[2] {};
    juce::Colour colour = Palette::lavender;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputBars)
};
