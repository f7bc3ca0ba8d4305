#pragma once

#include <JuceHeader.h>

#include "editor/widgets/TwChip.h"
#include "editor/widgets/TwGradientButton.h"

#include <functional>

class MirrowenAudioProcessor;

// The first-run screen: two lines about the instrument, a key and a mood to pick, and a
// start button. Picking a chip sets "key" or "scale" at once; the chips follow the
// parameters through refresh().
class OnboardingOverlay : public juce::Component
{
public:
    static constexpr int panelWidth = 580;
    static constexpr int panelHeight = 460;

    explicit OnboardingOverlay (MirrowenAudioProcessor& processorToUse);
    ~OnboardingOverlay() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;

    // Selects the key chip and mood chip that match the current parameters.
    void refresh();

    std::function<void()> onDismiss;

    MirrowenAudioProcessor* processor = nullptr;
    juce::OwnedArray<TwChip> keyChips;
    juce::OwnedArray<TwChip> moodChips;
    TwGradientButton startButton;
    juce::Rectangle<int> panelBounds;

private:
    void setParameterValue (const juce::String& id, float plainValue);
    void dismiss();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OnboardingOverlay)
};
