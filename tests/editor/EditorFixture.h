#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "editor/MirrowenAudioProcessorEditor.h"

#include <memory>
#include <vector>

// A real processor with the whole editor on top, driven by calling the handlers and
// the refresh tick directly (no message loop runs in the tests).
class EditorFixture : public ::testing::Test
{
protected:
    void TearDown() override
    {
        editor.reset();
        processor.reset();
    }

    MirrowenAudioProcessorEditor& openEditor (bool onboardingSeen = true)
    {
        processor->onboardingSeen.store (onboardingSeen);
        editor = std::make_unique<MirrowenAudioProcessorEditor> (*processor);
        return *editor;
    }

    // The processor as the standalone program makes it; call before openEditor.
    void useStandaloneProcessor()
    {
        editor.reset();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        processor = std::make_unique<MirrowenAudioProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor->midiOpener.stopTimer();
    }

    void tick() { editor->timerCallback(); }

    float param (const juce::String& id) const { return processor->apvts.getRawParameterValue (id)->load(); }

    // As a host would set it: a plain value through the parameter's own range.
    void setParam (const juce::String& id, float value)
    {
        auto* p = processor->apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    // Everything the editor queued for the audio thread, in order; empties the queue.
    std::vector<UiNoteEvent> drainQueue()
    {
        std::vector<UiNoteEvent> events;
        auto& fifo = processor->uiEventFifo;
        const auto scope = fifo.read (fifo.getNumReady());
        scope.forEach ([&] (int index) { events.push_back (processor->uiEvents[index]); });
        return events;
    }

    juce::Image paintEditor() { return wtest::paintOf (*editor); }

    // The topmost child apart from JUCE's resize corner, which always stays on top.
    juce::Component* topChild() const
    {
        for (int i = editor->getNumChildComponents(); --i >= 0;)
            if (auto* c = editor->getChildComponent (i); dynamic_cast<juce::ResizableCornerComponent*> (c) == nullptr)
                return c;
        return nullptr;
    }

    std::unique_ptr<MirrowenAudioProcessor> processor = std::make_unique<MirrowenAudioProcessor>();
    std::unique_ptr<MirrowenAudioProcessorEditor> editor;
};

// Counts the change gestures and value changes of one parameter.
struct GestureRecorder : juce::AudioProcessorParameter::Listener
{
    explicit GestureRecorder (juce::AudioProcessorParameter& p) : param (p) { param.addListener (this); }
    ~GestureRecorder() override { param.removeListener (this); }

    void parameterValueChanged (int, float) override { ++changes; changesInsideGesture += inGesture ? 1 : 0; }
    void parameterGestureChanged (int, bool starting) override
    {
        inGesture = starting;
        gestures += starting ? 1 : 0;
    }

    juce::AudioProcessorParameter& param;
    bool inGesture = false;
    int gestures = 0, changes = 0, changesInsideGesture = 0;
};

// One child and the logical bounds it must have.
struct LayoutRow
{
    juce::Component* component;
    const char* name;
    juce::Rectangle<int> bounds;
};

inline void expectLayout (std::initializer_list<LayoutRow> rows)
{
    for (const auto& row : rows)
    {
        ASSERT_NE (row.component, nullptr) << row.name;
        EXPECT_EQ (row.component->getBounds(), row.bounds) << row.name;
    }
}

// A one-track file holding the given chords, one per beat (960 ticks).
inline juce::File writeMidiFile (const juce::String& name, const std::vector<std::vector<int>>& chords)
{
    juce::MidiMessageSequence track;
    double t = 0.0;
    for (const auto& chord : chords)
    {
        for (const int n : chord)
        {
            track.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) 100), t);
            track.addEvent (juce::MidiMessage::noteOff (1, n), t + 900.0);
        }
        t += 960.0;
    }
    track.updateMatchedPairs();

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    midi.addTrack (track);

    auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    midi.writeTo (out, 1);
    return file;
}

// A left-button press at pos in c's own coordinates.
inline juce::MouseEvent pressOn (juce::Component& c, juce::Point<float> pos = { 5.0f, 5.0f })
{
    return wtest::pressAt (c, pos);
}

inline void click (juce::Component& c) { c.mouseDown (pressOn (c)); }
