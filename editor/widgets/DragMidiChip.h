#pragma once

#include <JuceHeader.h>

#include <functional>

// "DRAG MIDI": drags the seven pad chords out of the window as one MIDI file.
class DragMidiChip : public juce::Component
{
public:
    DragMidiChip() = default;
    ~DragMidiChip() override = default;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    static constexpr int dragThreshold = 6;

    std::function<juce::File()> fileProvider;
    bool dragging = false;
    bool providerAsked = false;   // this press has asked for its file

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragMidiChip)
};

// The dashed frame both drag chips share, in colour c with fill alpha f; leaves c set.
void drawDragChipFrame (juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour c, float fillAlpha);
// The turned square that marks a chip as draggable.
void drawDragChipDiamond (juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour c);
