/*
 * Checks the queue that carries key presses from the editor to the audio block. Normal events join
 * the block's MIDI input and are played like host notes, while direct ones go straight to the
 * output. Nothing leaves the queue until a block runs, which the tests use to fill it or to
 * collect several events. Bypassed blocks and blocks without a sample rate empty it without
 * playing the notes.
 */
#include "tests/support/ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace vtest;

TEST (UiQueue, NoteOnNeedsThirtyTwoFreePlacesWhileNoteOffNeedsOne)
{
    ProcessorHarness h;
    auto& p = h.processor();

    // The queue holds 511 events. The 480th note-on still finds 32 places free and is taken; the
    // next finds 31 and is dropped. The reserve leaves room for note-offs, so notes already queued
    // can still be ended.
    for (int i = 0; i < 480; ++i)
        p.queueNoteOn (40, 0.8f);
    EXPECT_EQ (p.uiEventFifo.getNumReady(), 480);

    p.queueNoteOn (40, 0.8f);  // 31 free: dropped
    EXPECT_EQ (p.uiEventFifo.getNumReady(), 480);

    p.queueNoteOff (40);
    EXPECT_EQ (p.uiEventFifo.getNumReady(), 481);

    // 481 and 30 more make 511, which uses the very last place.
    for (int i = 0; i < 30; ++i)
        p.queueNoteOff (40);
    EXPECT_EQ (p.uiEventFifo.getNumReady(), 511);

    p.queueDirectNoteOff (40);  // full: dropped
    EXPECT_EQ (p.uiEventFifo.getNumReady(), 511);
}

TEST (UiQueue, DirectNoteOnVelocityIsClampedToOneAndFullScale)
{
    struct Case { float velocity; int expected; };
    // Velocity 0 becomes 1 because a note-on with velocity 0 means note-off in MIDI. 0.75 * 127 is
    // 95.25, sent as 95.
    for (auto c : { Case { 0.0f, 1 }, Case { 1.5f, 127 }, Case { 0.75f, 95 } })
    {
        ProcessorHarness h;
        h->queueDirectNoteOn (64, c.velocity);
        const auto out = h.processBlock();
        ASSERT_EQ (out.size(), 1u) << describe (out);
        EXPECT_TRUE (out[0].isNoteOn());
        EXPECT_EQ (out[0].channel(), 1);
        EXPECT_EQ (out[0].offset, 0);
        EXPECT_EQ (out[0].velocity(), c.expected) << c.velocity;
    }
}

TEST (UiQueue, NormalEventsEnterTheInputOnChannelOneAfterHostEvents)
{
    ProcessorHarness h;
    h.controller (0, 7, 100, 3);
    h->queueNoteOn (40, 0.8f);
    h.processBlock();

    std::vector<juce::MidiMessage> input;
    // After the block, midiIn still holds the merged input, so it shows the order in which the
    // processor handled the events.
    for (const auto m : h->midiIn)
        input.push_back (m.getMessage());

    ASSERT_EQ (input.size(), 2u);
    EXPECT_TRUE (input[0].isController());
    EXPECT_TRUE (input[1].isNoteOn());
    EXPECT_EQ (input[1].getChannel(), 1);
    EXPECT_EQ (input[1].getNoteNumber(), 40);
    // 0.8 * 127 is 101.6, which is cut to 101 and not rounded up.
    EXPECT_EQ (input[1].getVelocity(), 101);
}

TEST (UiQueue, EventsWaitWhileNoBlockRunsAndAreHandledInOrder)
{
    ProcessorHarness h;
    h->queueDirectNoteOn (60, 1.0f);
    h->queueDirectNoteOff (60);
    h->queueDirectNoteOn (62, 1.0f);
    const auto out = h.processBlock();
    // All three share offset 0, so only their order keeps the note-off for 60 from coming before
    // its note-on.
    EXPECT_EQ (describe (out), "on 60 @0 v127 ch1\noff 60 @0 ch1\non 62 @0 v127 ch1\n");
    EXPECT_EQ (h->uiEventFifo.getNumReady(), 0);
}

TEST (UiQueue, SilentBlocksDropQueuedNotesAndPublishThatNothingSounds)
{
    struct SilentCase
    {
        const char* what;
        void (*silentBlock) (ProcessorHarness&);
        void (*resume) (ProcessorHarness&);
    };
    // Bypass needs no step to resume, since the next normal block ends it; the missing rate has to
    // be set again through prepareToPlay.
    const SilentCase cases[] = {
        { "bypassed",
          [] (ProcessorHarness& h) { h.processBypassedBlock(); },
          [] (ProcessorHarness&) {} },
        { "no usable sample rate",
          [] (ProcessorHarness& h)
          {
              h->prepareToPlay (0.0, 512);
              h.processBlock();
          },
          [] (ProcessorHarness& h) { h->prepareToPlay (48000.0, 512); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness h;
        auto& p = h.processor();

        // Pad 0 held from the editor: its notes and the pad are lit.
        p.queueNoteOn (48, 0.8f);
        // Notes must really sound and pad 0 must be held (bit 0, so the mask is 1), or the zeros
        // checked later would prove nothing.
        ASSERT_FALSE (noteOns (h.processBlock()).empty());
        ASSERT_NE (p.soundingNoteMask[0].load() | p.soundingNoteMask[1].load(), 0u);
        ASSERT_EQ (p.heldPadMask.load(), 1);

        // The first silent block ends the pad's notes and the display goes dark.
        c.silentBlock (h);
        EXPECT_EQ (p.soundingNoteMask[0].load() | p.soundingNoteMask[1].load(), 0u);
        EXPECT_EQ (p.heldPadMask.load(), 0);

        // Presses made meanwhile are dropped, not saved up for later.
        p.queueNoteOff (48);
        p.queueNoteOn (50, 0.8f);
        p.queueNoteOn (52, 0.8f);
        p.queueDirectNoteOn (64, 0.75f);
        c.silentBlock (h);
        EXPECT_EQ (p.uiEventFifo.getNumReady(), 0);
        EXPECT_EQ (p.soundingNoteMask[0].load() | p.soundingNoteMask[1].load(), 0u);
        EXPECT_EQ (p.heldPadMask.load(), 0);

        c.resume (h);
        // Twenty blocks leave time for a press that was kept or delayed to show up as a note-on.
        const auto after = h.processBlocks (20);
        EXPECT_TRUE (noteOns (after).empty()) << describe (after);
        EXPECT_EQ (p.soundingNoteMask[0].load() | p.soundingNoteMask[1].load(), 0u);
    }
}
