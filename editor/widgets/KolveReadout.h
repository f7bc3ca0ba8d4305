#pragma once

#include <JuceHeader.h>

#include "engine/FramePacedTimer.h"
#include "editor/look/LayerCache.h"
#include "editor/look/Palette.h"

#include <functional>
#include <vector>

// The panel above the pads: the last chord, its numeral and notes, the key and scale,
// and an emblem that flares with every new chord. It animates on its own timer.
class KolveReadout : public juce::Component,
                     public FramePacedTimer
{
public:
    struct Ring
    {
        float radius = 8.0f;
        float alpha = 0.9f;
        juce::Colour colour;
    };

    KolveReadout();
    ~KolveReadout() override;

    void paint (juce::Graphics& g) override;
    // A hidden readout does not tick; shown again, it catches up with the ticks it missed.
    void visibilityChanged() override;

    // Always repaints; the readout counts as active from then on.
    void setChord (const juce::String& newChordName, const juce::String& newNumeral,
                   const juce::StringArray& newNoteNames, juce::Colour newAccent);
    // A new expanding ring and a stronger flare (the pulse saturates at maxPulse).
    void addPulse (juce::Colour ringColour, float amount);
    // Repaints only when the caption changed.
    void setKeyCaption (const juce::String& caption);

    // One animation step, as the 33 ms timer runs it.
    void advanceAnimation();
    // The area the emblem draws into in the current state, in the readout's coordinates.
    juce::Rectangle<int> emblemBounds() const;
    float emblemReach (float e) const;

    // Draws what lies under the readout, in the parent's coordinates. Once set, the readout
    // paints its whole bounds itself, so a frame needs nothing from the parent.
    std::function<void (juce::Graphics&)> paintUnderneath;

    static constexpr int maxRings = 14;
    static constexpr float maxPulse = 1.4f;

    juce::String chordName;
    juce::String numeral { "press a pad" };
    juce::String keyCaption;
    juce::StringArray noteNames;
    juce::Colour accent = Palette::lavender;
    bool active = false;
    std::vector<Ring> rings;
    float phase = 0.0f;
    float pulse = 0.0f;

private:
    void timerCallback() override;
    void paintPanel (juce::Graphics& g);
    void paintEmblem (juce::Graphics& g, juce::Point<float> centre, float e);
    void paintTexts (juce::Graphics& g);

    // The panel and what lies under it: the same in every frame.
    LayerCache panelLayer;
    // What the last frame's emblem covered; the next frame repaints it and the new one.
    juce::Rectangle<int> lastEmblemBounds;
    // The glowing core: the same picture for as long as its colour stays the same.
    LayerCache coreLayer;
    juce::Colour coreLayerColour;
    juce::uint32 hiddenAtMs = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KolveReadout)
};
