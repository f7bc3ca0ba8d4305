#pragma once

#include <JuceHeader.h>

#include <functional>

// A row of equal segments with one highlighted. A press reports the segment under the
// mouse; the owner decides and sets the highlight back.
class TwSegControl : public juce::Component
{
public:
    TwSegControl() = default;
    ~TwSegControl() override = default;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    void setItems (const juce::StringArray& newItems);
    // Acts only when changed; an index outside the items highlights nothing.
    void setSelectedIndex (int index);

    std::function<void (int)> onChange;   // the index of the segment pressed
    juce::StringArray items { "LIVE", "PRESETS" };
    int selectedIndex = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TwSegControl)
};
