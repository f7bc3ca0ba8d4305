#pragma once

#include <JuceHeader.h>

#include "editor/look/Palette.h"

#include <functional>

// A selectable rounded label. A press only reports; the owner sets the selection back.
class TwChip : public juce::Component
{
public:
    TwChip() = default;
    ~TwChip() override = default;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // `largeStyle` is the onboarding's bigger chip; the editor's chips pass false.
    void setup (const juce::String& newText, juce::Colour newColour, bool largeStyle);
    // Both act only when changed.
    void setText (const juce::String& newText);
    void setSelected (bool shouldBeSelected);

    std::function<void()> onClick;
    juce::String text;
    juce::Colour colour = Palette::lavender;   // accent while selected
    bool selected = false;
    bool large = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TwChip)
};
