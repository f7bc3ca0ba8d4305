#pragma once

#include <JuceHeader.h>

// The editor's list boxes and their pop-up lists in the palette and the condensed font,
// in place of JUCE's grey default. The boxes' own colours stay set on each box.
class ComboBoxLook : public juce::LookAndFeel_V4
{
public:
    ComboBoxLook();

    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;

    static constexpr float fontSize = 13.0f;
};
