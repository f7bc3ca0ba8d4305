#include "tests/support/ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace vtest;

// Direct editor events reach sendNoteOn/sendNoteOff without any routing in between.

TEST (NoteOutput, SharedNoteEndsOnlyWithItsLastHolder)
{
    ProcessorHarness h;
    h->queueDirectNoteOn (60, 1.0f);
    h->queueDirectNoteOn (60, 1.0f);
    // Both start at the same sample: one note-on serves them.
    EXPECT_EQ (describe (h.processBlock()), "on 60 @0 v127 ch1\n");
    EXPECT_EQ (h->noteRefCounts[0][60], 2);

    h->queueDirectNoteOff (60);
    EXPECT_TRUE (h.processBlock().empty());

    h->queueDirectNoteOff (60);
    const auto out = h.processBlock();
    EXPECT_EQ (describe (out), "off 60 @1024 ch1\n");
    EXPECT_EQ (h->noteRefCounts[0][60], 0);
}

TEST (NoteOutput, RestartOfASoundingNoteWasASecondNoteOnWithoutANoteOffBetween)
{
    ProcessorHarness h;
    h->queueDirectNoteOn (60, 1.0f);
    h.processBlock();

    h->queueDirectNoteOn (60, 0.5f);
    EXPECT_EQ (describe (h.processBlock()), "off 60 @512 ch1\non 60 @512 v63 ch1\n");
    EXPECT_EQ (h->noteRefCounts[0][60], 2);

    // The count still decides: the first holder to let go sends nothing.
    h->queueDirectNoteOff (60);
    EXPECT_TRUE (h.processBlock().empty());
    h->queueDirectNoteOff (60);
    EXPECT_EQ (describe (h.processBlock()), "off 60 @1536 ch1\n");
}

TEST (NoteOutput, NoteOffOfANoteThatDoesNotSoundWasWrittenAlone)
{
    ProcessorHarness h;
    h->queueDirectNoteOff (60);
    h.noteOff (100, 40, 2);  // no key holds it: not routed anywhere
    EXPECT_TRUE (h.processBlock().empty());
}

TEST (NoteOutput, KeyNoteEndingBeforeAnOrbitNoteOfTheSameBlockWasCountedAsStillHeld)
{
    // The orbit plans its whole block before the keys are routed: its note-on at 375
    // was counted first, so the key's note-off at 200 was absorbed and 60 went on twice.
    ProcessorHarness h;
    Orbital::Planet planets[8];
    planets[0] = { true, 0, 3, 0.984375f, 0.8f, 0 };  // scale degree 0 (60) at 1/64 beat: sample 375
    h->setPlanets (planets);
    h.setParam ("orbitOn", 1);
    h.noteOn (100, 60);  // a melody key: 60
    h.noteOff (200, 60);

    const auto out = h.processUntil (24000);
    EXPECT_EQ (describe (out), "on 60 @100 v100 ch1\noff 60 @200 ch1\non 60 @375 v101 ch1\noff 60 @14775 ch1\n");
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

TEST (NoteOutput, HostNoteStartedWhileTheEngineStoodAsideLostItsNoteOff)
{
    for (const bool bypassed : { true, false })
    {
        SCOPED_TRACE (bypassed ? "bypassed" : "no usable sample rate");
        ProcessorHarness h;
        if (! bypassed)
            h->prepareToPlay (1.0, 512);

        const auto standAside = [&] { return bypassed ? h.processBypassedBlock() : h.processBlock(); };

        h.noteOn (h.now() + 3, 48);
        const auto passed = standAside();
        ASSERT_EQ (passed.size(), 1u);
        EXPECT_TRUE (passed[0].isNoteOn());

        // A second such block leaves the host's note alone.
        EXPECT_TRUE (standAside().empty());

        if (! bypassed)
            h->prepareToPlay (48000.0, 512);

        // Back to work: the key's release finds no chord, and its note-off must still go out.
        h.noteOff (h.now() + 10, 48);
        const auto offs = noteOffs (h.processBlock());
        ASSERT_EQ (offs.size(), 1u);
        EXPECT_EQ (offs[0].note(), 48);

        // Only once: a second release is not a note-off without its note-on.
        h.noteOff (h.now() + 10, 48);
        EXPECT_TRUE (h.processBlock().empty());
    }
}
