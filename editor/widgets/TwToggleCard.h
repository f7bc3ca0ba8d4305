#pragma once

#include <JuceHeader.h>

#include "editor/look/Palette.h"

#include <functional>

// A card with a title, a one-line caption that follows the state, and an on/off switch.
// A press only reports; the owner flips the state and sets it back.
class TwToggleCard : public juce::Component
{
public:
    TwToggleCard() = default;
    ~TwToggleCard() override = default;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    void setTexts (const juce::String& newTitle, const juce::String& newOffText,
                   const juce::String& newOnText, juce::Colour newAccent);
    // Acts only when changed.
    void setOn (bool shouldBeOn);

    std::function<void()> onClick;
    juce::String title;
    juce::String offText;
    juce::String onText;
    juce::Colour accent = Palette::lavender;   // colour of the on state
    bool on = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TwToggleCard)
};
