#pragma once

#include <JuceHeader.h>

#include <functional>

// A value text between a "-" and a "+" area, each 34 pixels wide. A press on either
// side reports the step; the owner changes the value and sets the text back.
class TwStepper : public juce::Component
{
public:
    TwStepper() = default;
    ~TwStepper() override = default;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // Acts only when changed.
    void setValueText (const juce::String& text);

    std::function<void (int)> onStep;   // -1 or +1
    juce::String valueText { "0" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TwStepper)
};
