#pragma once

#include <JuceHeader.h>

#include <functional>

// A plain text button. With a non-zero `dotColour` it draws a dot at the left and
// left-aligns its text after it.
class TwTextButton : public juce::Component
{
public:
    TwTextButton() = default;
    ~TwTextButton() override = default;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // Acts only when one of the three changed. Owners set `dotColour` directly and repaint.
    void setText (const juce::String& newText, float newFontSize, bool useMono);

    std::function<void()> onClick;
    juce::String text;
    float fontSize = 13.0f;
    bool mono = false;
    juce::Colour dotColour { 0x00000000 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TwTextButton)
};
