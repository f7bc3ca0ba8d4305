#pragma once

#include <JuceHeader.h>

class MirrowenAudioProcessor;

// Two octaves from middle C (notes 60..83). Clicking or sliding over the keys sends
// notes through the processor's UI queue as a MIDI keyboard would; scale keys are marked
// and sounding notes lit.
class MelodyKeyboard : public juce::Component
{
public:
    explicit MelodyKeyboard (MirrowenAudioProcessor& processorToUse);
    ~MelodyKeyboard() override = default;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // The note under p (black keys first), or -1 in a gap or off the keys.
    int noteAtPosition (juce::Point<float> p) const;

    juce::Rectangle<float> getWhiteKeyBounds (int k) const;           // k = 0..13
    juce::Rectangle<float> getBlackKeyBounds (int octave, int j) const; // octave 0..1, j = 0..4

    static int whiteKeyNote (int k);
    static int blackKeyNote (int octave, int j);

    bool isNoteSounding (int note) const;

    // Both repaint only when a value changed.
    void setSoundingMask (juce::uint64 low, juce::uint64 high);
    void setInScaleMask (juce::uint16 mask);

    // Sends the note-off of the key held by the mouse, if any.
    void releaseCurrentNote();

    static constexpr int numWhiteKeys = 14;
    static constexpr float velocity = 0.8f;

    MirrowenAudioProcessor* processor;
    juce::uint16 inScaleMask = 0x0FFF;
    juce::uint64 soundingMask[2] {};
    int currentNote = -1;

private:
    void playNote (int note);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MelodyKeyboard)
};
