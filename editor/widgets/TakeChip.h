#pragma once

#include <JuceHeader.h>

#include <functional>

// Starts and stops a take with a click, shows the growing event count while recording,
// and drags the finished take out of the window as a MIDI file.
class TakeChip : public juce::Component,
                 public juce::Timer
{
public:
    TakeChip() = default;
    ~TakeChip() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // Runs the 250 ms repaint timer only while a take is recorded; repaints.
    void refreshState();

    // The text shown for a recording state, full flag and event count.
    static juce::String textFor (bool recording, bool full, int count);

    static constexpr int dragThreshold = 6;

    std::function<void()> onClick;
    std::function<bool()> isRecording;
    std::function<int()> eventCount;
    std::function<bool()> isFull;
    std::function<juce::File()> fileProvider;

    bool dragging = false;
    bool pressed = false;
    bool providerAsked = false;   // this press has asked for its file

private:
    void timerCallback() override;
    bool recordingNow() const;
    void endDrag();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TakeChip)
};
