#pragma once

#include <JuceHeader.h>

#include "editor/widgets/TwChip.h"
#include "editor/widgets/TwGradientButton.h"
#include "editor/widgets/TwTextButton.h"

#include <functional>
#include <memory>
#include <vector>

class MirrowenAudioProcessor;

// Rebuilds one pad's chord: a five-octave keyboard, shape swaps, semitone shifts and an
// audition through direct note events. Every edit goes to the pad at once.
class ChordEditorModal : public juce::Component
{
public:
    ChordEditorModal (MirrowenAudioProcessor& processor, int padIndex);
    ~ChordEditorModal() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;

    static constexpr int lowestNote = 36;   // C2
    static constexpr int highestNote = 96;  // C7
    static constexpr int numWhiteKeys = 36;
    static constexpr int previewReleaseMs = 450;

    static bool isBlackKey (int note);

    juce::Rectangle<float> getKeyBounds (int note) const;
    int keyAtPosition (juce::Point<float> p) const;

    void previewChord (const std::vector<int>& chord);
    void stopPreview();
    void setQuality (int shape);
    void transposeChord (int semitones);

    std::function<void()> onClose;

    MirrowenAudioProcessor* processor = nullptr;
    int padIndex = 0;
    std::vector<int> notes;         // absolute MIDI notes, ascending
    std::vector<int> previewNotes;  // direct note-ons still waiting for their note-off
    int previewSerial = 0;          // counts auditions; a release belongs to one of them

    TwGradientButton hearButton;
    TwTextButton flatButton, sharpButton, closeButton;
    std::vector<std::unique_ptr<TwChip>> qualityChips;

    juce::Rectangle<int> panelBounds, keyboardBounds;

private:
    juce::Colour padColour() const;
    void scheduleRelease();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordEditorModal)
};
