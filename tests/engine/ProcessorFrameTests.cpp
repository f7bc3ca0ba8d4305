/*
 * Checks the processor's outer contract with its host: the state of a new instance, its buses, and
 * events that must come out as they went in. The wrapper type given to the harness decides whether
 * an instance begins as a plug-in or as a standalone program, which changes its sound and MIDI
 * input defaults.
 */
#include "tests/support/ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace vtest;

TEST (ProcessorFrame, PassesNonNoteEventsThroughAtTheirOffsets)
{
    ProcessorHarness h;
    h.controller (10, 1, 64);
    h.send (20, juce::MidiMessage::pitchWheel (1, 9000));
    const auto out = h.processBlock();
    // A fatal check, because the lines below index both events.
    ASSERT_EQ (out.size(), 2u) << describe (out);
    EXPECT_TRUE (out[0].message.isController());
    EXPECT_EQ (out[0].time, 10);
    EXPECT_TRUE (out[1].message.isPitchWheel());
    EXPECT_EQ (out[1].time, 20);
}

TEST (ProcessorFrame, NewPlugInInstanceStartsWithTheDocumentedDefaults)
{
    ProcessorHarness h (48000.0, 512, juce::AudioProcessor::wrapperType_VST3);
    auto& p = h.processor();
    EXPECT_EQ (p.getName(), "Vellodrin");
    EXPECT_FALSE (p.internalSoundOn.load());
    EXPECT_FALSE (p.midiOpener.isTimerRunning());
    // This is the processor's own timer, separate from the one in midiOpener, which stays idle in
    // a plug-in.
    EXPECT_TRUE (p.isTimerRunning());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_TRUE (p.producesMidi());
    // No pad has been played yet; playing one stores its index from 0 up.
    EXPECT_EQ (p.lastPadIndex.load(), -1);
    EXPECT_EQ (p.planetsVersion.load(), 1);

    Orbital::Planet planets[8];
    p.getPlanets (planets);
    EXPECT_TRUE (planets[0].active && planets[1].active && planets[2].active);
    EXPECT_EQ (planets[1].degree, 2);
    EXPECT_EQ (planets[1].ring, 1);
    EXPECT_FLOAT_EQ (planets[1].phase, 0.25f);
    for (int i = 3; i < 8; ++i)
        EXPECT_FALSE (planets[i].active);
}

TEST (ProcessorFrame, StandaloneInstanceSoundsAndOpensMidiInputs)
{
    ProcessorHarness h (48000.0, 512, juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_TRUE (h->internalSoundOn.load());
    EXPECT_TRUE (h->midiOpener.isTimerRunning());
    // The interval is in milliseconds.
    EXPECT_EQ (h->midiOpener.getTimerInterval(), 500);
}

TEST (ProcessorFrame, OutputBusTakesMonoOrStereoOnly)
{
    ProcessorHarness h;
    auto layoutWith = [] (const juce::AudioChannelSet& set)
    {
        // The layout has no input bus, matching the processor's own arrangement of a single
        // output.
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (set);
        return layout;
    };
    EXPECT_TRUE (h->isBusesLayoutSupported (layoutWith (juce::AudioChannelSet::mono())));
    EXPECT_TRUE (h->isBusesLayoutSupported (layoutWith (juce::AudioChannelSet::stereo())));
    EXPECT_FALSE (h->isBusesLayoutSupported (layoutWith (juce::AudioChannelSet::create5point1())));
}

TEST (ProcessorFrame, OutputBusIsOneStereoOutputNamedOutput)
{
    ProcessorHarness h;
    EXPECT_EQ (h->getBusCount (true), 0);
    // Fatal, since getBus gives a null pointer for a bus that does not exist and the next lines
    // dereference it.
    ASSERT_EQ (h->getBusCount (false), 1);
    EXPECT_EQ (h->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (h->getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
}

TEST (ProcessorFrame, LongSystemExclusivePassesThroughUnchangedWithoutAllocating)
{
    ProcessorHarness h;
    juce::uint8 body[40];
    // Values 1 to 40 stay below 128, as data bytes inside a system exclusive message must. They
    // also differ from one another, so a lost or swapped byte shows up in the comparison.
    for (int i = 0; i < 40; ++i)
        body[i] = (juce::uint8) (i + 1);
    // JUCE adds the start and end bytes, which makes 42 bytes in all. A MidiMessage of that length
    // keeps its data on the heap, so making one while the block runs would allocate.
    const auto sysex = juce::MidiMessage::createSysExMessage (body, 40);
    h.send (30, sysex);
    // A plain note right behind it shows that the long message does not disturb the event that
    // follows.
    h.noteOn (31, 40);

    const auto out = h.processBlock();
    ASSERT_EQ (out.size(), 2u) << describe (out);
    EXPECT_TRUE (out[0].message.isSysEx());
    EXPECT_EQ (out[0].time, 30);
    EXPECT_EQ (out[0].message.getRawDataSize(), sysex.getRawDataSize());
    EXPECT_EQ (std::memcmp (out[0].message.getRawData(), sysex.getRawData(), (size_t) sysex.getRawDataSize()), 0);
    EXPECT_TRUE (out[1].isNoteOn());
}
