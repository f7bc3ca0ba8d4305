#pragma once

#include <JuceHeader.h>

#include "editor/look/Palette.h"

#include <functional>

// A 64-pixel rotary control for a value 0..1 with a caption and a percentage beneath.
// Dragging up raises the value (100 pixels cover the whole range).
class TwKnob : public juce::Component
{
public:
    TwKnob() = default;
    ~TwKnob() override = default;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // Clamps to 0..1; changes nothing unless the value moves by more than 0.001.
    void setValue (float v);
    void setLabelAndColour (const juce::String& newLabel, juce::Colour newColour);

    std::function<void (float)> onChange;   // the new value, during a drag
    juce::String label;
    juce::Colour colour = Palette::lavender;
    float value = 0.0f;
    float dragStartValue = 0.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TwKnob)
};
