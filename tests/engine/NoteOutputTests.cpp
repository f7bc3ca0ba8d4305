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
    // The editor's notes are the engine's own: an unmatched release of its keys or
    // pads writes nothing (the host's own note-off passes: Routing tests).
    ProcessorHarness h;
    h->queueDirectNoteOff (60);
    h->queueNoteOff (48);
    h->queueNoteOff (40);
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

TEST (NoteOutput, SwitchingOffAndOnLeftTheSoundingNotesHanging)
{
    // JUCE's VST3 wrapper turns the host's setActive (false, true) into releaseResources
    // and prepareToPlay, the standalone player does the same on a device restart: what
    // sounded ends at sample 0 of the next block, ahead of all it writes, once however
    // often the engine is switched before that block.
    for (const int switches : { 1, 3 })
    {
        SCOPED_TRACE (switches);
        ProcessorHarness h;
        h.noteOn (10, 48);         // pad 0 of the first factory preset: Cmaj9
        h.noteOn (20, 40, 90, 3);  // below 48: passes through
        h->queueDirectNoteOn (72, 1.0f);
        EXPECT_EQ (describe (noteOns (h.processBlock())), "on 72 @0 v127 ch1\non 48 @10 v100 ch1\non 52 @10 v100 ch1\n"
                                                          "on 55 @10 v100 ch1\non 59 @10 v100 ch1\non 62 @10 v100 ch1\n"
                                                          "on 40 @20 v90 ch3\n");

        for (int i = 0; i < switches; ++i)
        {
            h->releaseResources();
            h->prepareToPlay (48000.0, 512);
        }

        h.controller (512, 64, 127);
        h.noteOn (512, 40, 80, 3);
        h->queueDirectNoteOn (72, 0.5f);
        const auto out = h.processBlock();
        ASSERT_EQ (out.size(), 10u) << describe (out);
        EXPECT_EQ (describe (Events (out.begin(), out.begin() + 7)),
                   "off 48 @512 ch1\noff 52 @512 ch1\noff 55 @512 ch1\noff 59 @512 ch1\noff 62 @512 ch1\n"
                   "off 72 @512 ch1\noff 40 @512 ch3\n");
        // The editor's note was asked for before the host's events were walked.
        EXPECT_EQ (describe (out[7]), "on 72 @512 v63 ch1");
        EXPECT_TRUE (out[8].message.isSustainPedalOn());
        EXPECT_EQ (describe (out[9]), "on 40 @512 v80 ch3");

        // The keys held across the switch let go: the host's own note-off of the pad key
        // passes (a second one, harmless), its chord's notes are ended already, and the
        // notes sounding since the switch end as ever.
        h.noteOff (1100, 48);
        h.noteOff (1200, 40, 3);
        h->queueDirectNoteOff (72);
        EXPECT_EQ (describe (h.processBlock()), "off 72 @1024 ch1\noff 48 @1100 ch1\noff 40 @1200 ch3\n");
        EXPECT_TRUE (h.processBlocks (4).empty());
    }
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

        // A second release is the host's own note-off again: harmless, and it passes too.
        h.noteOff (h.now() + 10, 48);
        EXPECT_EQ (noteOffs (h.processBlock()).size(), 1u);
    }
}
