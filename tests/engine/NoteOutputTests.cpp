#include "tests/support/ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace vtest;

// Direct editor events reach sendNoteOn/sendNoteOff without any routing in between.

TEST (NoteOutput, SharedNoteEndsOnlyWithItsLastHolder)
{
    ProcessorHarness h;
    h->queueDirectNoteOn (60, 1.0f);
    h->queueDirectNoteOn (60, 1.0f);
    h.processBlock();
    EXPECT_EQ (h->noteRefCounts[0][60], 2);

    h->queueDirectNoteOff (60);
    EXPECT_TRUE (h.processBlock().empty());

    h->queueDirectNoteOff (60);
    const auto out = h.processBlock();
    EXPECT_EQ (describe (out), "off 60 @1024 ch1\n");
    EXPECT_EQ (h->noteRefCounts[0][60], 0);
}

TEST (NoteOutput, UnheldNoteOffStillWritesANoteOff)
{
    ProcessorHarness h;
    h->queueDirectNoteOff (60);
    EXPECT_EQ (describe (h.processBlock()), "off 60 @0 ch1\n");
}

TEST (NoteOutput, VelocityAboveFullScaleIsWrittenAs127AndNotesOutsideRangeWriteNothing)
{
    ProcessorHarness h;
    juce::MidiBuffer out;
    out.ensureSize (1024);
    auto& p = h.processor();
    p.sendNoteOn (out, 1, 60, 200, 5);
    p.sendNoteOn (out, 1, -1, 100, 5);
    p.sendNoteOn (out, 1, 128, 100, 5);
    p.sendNoteOff (out, 1, -1, 5);
    p.sendNoteOff (out, 1, 128, 5);
    ASSERT_EQ (out.getNumEvents(), 1);
    EXPECT_EQ ((*out.begin()).getMessage().getVelocity(), 127);
    EXPECT_EQ (p.latestNoteOnPos, 5);
}

TEST (NoteOutput, ReferenceCountStopsAt255)
{
    ProcessorHarness h;
    juce::MidiBuffer out;
    out.ensureSize (65536);
    auto& p = h.processor();
    for (int i = 0; i < 300; ++i)
        p.sendNoteOn (out, 2, 50, 100, 0);
    EXPECT_EQ (p.noteRefCounts[1][50], 255);
}

TEST (NoteOutput, PrepareToPlayQueuesNoteOffsForTheNextBlock)
{
    ProcessorHarness h;
    h->queueDirectNoteOn (60, 1.0f);
    h->queueDirectNoteOn (64, 1.0f);
    h.processBlock();

    h->prepareToPlay (48000.0, 512);
    for (auto& row : h->noteRefCounts)
        for (auto c : row)
            ASSERT_EQ (c, 0);

    const auto out = h.processBlock();
    EXPECT_EQ (describe (out), "off 60 @512 ch1\noff 64 @512 ch1\n");
}

TEST (NoteOutput, ReleaseResourcesQueuesNothing)
{
    ProcessorHarness h;
    h->queueDirectNoteOn (60, 1.0f);
    h.processBlock();

    h->releaseResources();
    h->prepareToPlay (48000.0, 512);
    EXPECT_TRUE (h.processBlock().empty());
}

TEST (NoteOutput, BypassedBlockEndsTheEngineNotesAndPassesHostMidi)
{
    ProcessorHarness h;
    h->queueDirectNoteOn (60, 1.0f);
    h.processBlock();

    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 10), 7);
    h->processBlockBypassed (audio, midi);

    std::vector<juce::MidiMessage> out;
    for (const auto m : midi)
        out.push_back (m.getMessage());
    ASSERT_EQ (out.size(), 2u);
    EXPECT_TRUE (out[0].isNoteOff());
    EXPECT_EQ (out[0].getNoteNumber(), 60);
    EXPECT_TRUE (out[1].isController());
    EXPECT_EQ (h->noteRefCounts[0][60], 0);
}
