#pragma once

#include <JuceHeader.h>

#include <functional>

// The call-to-action button: a lavender-to-gold body with a soft glow.
// A press calls onPress, then onClick; the release calls onRelease.
class TwGradientButton : public juce::Component
{
public:
    TwGradientButton() = default;
    ~TwGradientButton() override = default;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    void setText (const juce::String& newText, float newFontSize);

    // The body's corner size at the current height: 26 % of it, at most 12.
    float getCornerSize() const;

    std::function<void()> onClick;
    std::function<void()> onPress;
    std::function<void()> onRelease;
    juce::String text;
    float fontSize = 13.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TwGradientButton)
};
