#pragma once

#include <JuceHeader.h>

#include "editor/look/Palette.h"

#include <functional>

// One of the seven chord pads: plays while held, opens the chord editor from its EDIT
// corner or a right-click, and drags its chord out of the window as a MIDI file.
class TwPad : public juce::Component
{
public:
    TwPad() = default;
    ~TwPad() override = default;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // Each repaints only when something changed.
    void setContent (const juce::String& newNumberText, const juce::String& newChordName,
                     const juce::String& newNumeral, const juce::String& newNoteText, juce::Colour newColour);
    void setHeld (bool shouldBeHeld);
    void setEditable (bool shouldBeEditable);

    juce::Rectangle<int> getEditBounds() const;

    // The seeds of the two rough outlines come from the leading digits of the number text.
    int getNumberValue() const;

    static constexpr int dragThreshold = 8;

    std::function<void()> onPress;
    std::function<void()> onRelease;
    std::function<void()> onEdit;
    std::function<juce::File()> fileProvider;

    juce::String numberText;
    juce::String chordName;
    juce::String numeral;
    juce::String noteText;
    juce::Colour colour = Palette::lavender;
    bool held = false;
    bool pressed = false;
    bool editable = false;
    bool dragging = false;
    bool providerAsked = false;   // this press has asked for its file (refused drags stay refused)

private:
    void endDrag();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TwPad)
};

// The small pad of the ORBIT tab: the chord name only, plays while pressed.
class MiniPad : public juce::Component
{
public:
    MiniPad() = default;
    ~MiniPad() override = default;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // Both repaint only when something changed.
    void setContent (const juce::String& newLabel, juce::Colour newColour);
    void setHeld (bool shouldBeHeld);

    std::function<void()> onPress;
    std::function<void()> onRelease;

    juce::String label;
    juce::Colour colour { 0xffff3d9a };
    bool held = false;
    bool pressed = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MiniPad)
};
