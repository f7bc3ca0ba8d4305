/*
 * Checks how the processor stores the notes it sends out in takeBuffer while a take is recorded.
 * The tests drive a ProcessorHarness through blocks, or call captureTake directly, then read
 * takeEventCount and the stored events. A take begins with startTakeRecording, is filled by the
 * blocks that follow and stops growing once takeRecording is false. The count says how many
 * entries are valid, so it is checked before the buffer is read.
 */
#include "tests/support/ProcessorHarness.h"
#include "tests/support/Realtime.h"

#include <gtest/gtest.h>

using namespace vtest;

// 120 bpm at 48 kHz: 24000 samples per beat. Notes below 48 pass straight through
// in the default Chord Presets mode, which makes them easy to place.

namespace
{
TakeEvent takeEvent (ProcessorHarness& h, int index)
{
    return h->takeBuffer[(size_t) index];
}
} // namespace

TEST (Take, EventsAreStoredInBeatsSinceTheTakeStarted)
{
    ProcessorHarness h (48000.0, 512);
    // Moves on first, so that beats counted from sample 0 would fail: 24000 samples after the
    // take's start must be beat 1.0, and 36000 must be 1.5.
    h.processUntil (5000);

    h->startTakeRecording();
    const auto start = h.now();
    h.noteOn (start + 24000, 40, 90, 3);
    h.noteOff (start + 36000, 40, 3);
    h.processUntil (start + 40000);

    ASSERT_EQ (h->takeEventCount.load(), 2);
    const auto on = takeEvent (h, 0);
    EXPECT_FLOAT_EQ (on.beat, 1.0f);
    EXPECT_TRUE (on.noteOn);
    EXPECT_EQ (on.note, 40);
    EXPECT_EQ (on.velocity, 90);
    EXPECT_EQ ((int) on.channel, 3);

    const auto off = takeEvent (h, 1);
    EXPECT_FLOAT_EQ (off.beat, 1.5f);
    EXPECT_FALSE (off.noteOn);
    EXPECT_EQ (off.note, 40);
    EXPECT_EQ (off.velocity, 0);
    EXPECT_EQ ((int) off.channel, 3);
}

TEST (Take, StoppingKeepsTheEventsAndCapturesNoMore)
{
    ProcessorHarness h (48000.0, 512);
    h->startTakeRecording();
    h.noteOn (100, 40);
    h.processBlock();
    h->takeRecording = false;
    // Sample 600 lies in the second block, 512 to 1023, which runs after the flag was cleared.
    h.noteOff (600, 40);
    h.processBlocks (2);
    EXPECT_EQ (h->takeEventCount.load(), 1);
    EXPECT_EQ (takeEvent (h, 0).note, 40);
}

TEST (Take, RestartEmptiesTheTakeAndRestartsTheClock)
{
    ProcessorHarness h (48000.0, 512);
    h->startTakeRecording();
    h.noteOn (1000, 40);
    h.noteOff (2000, 40);
    h.processUntil (30000);
    ASSERT_EQ (h->takeEventCount.load(), 2);

    h->startTakeRecording();
    EXPECT_EQ (h->takeEventCount.load(), 0);

    const auto start = h.now();
    // With the old clock still running this note would land past beat 1.25; restarted, 12000 /
    // 24000 gives 0.5.
    h.noteOn (start + 12000, 41);
    h.processUntil (start + 13000);
    ASSERT_EQ (h->takeEventCount.load(), 1);
    EXPECT_EQ (takeEvent (h, 0).note, 41);
    EXPECT_FLOAT_EQ (takeEvent (h, 0).beat, 0.5f);
}

TEST (Take, RestartThatLandsWhileABlockCapturesDoesNotKeepTheOldEvents)
{
    // The editor's reset of the count raced with a block that stored its own count
    // afterwards: the audio thread must empty the take itself when it takes the restart.
    ProcessorHarness h (48000.0, 512);
    h->takeRecording = true;
    h.processUntil (24000);
    h->takeEventCount = 5;
    h->takeResetPending = true;

    h.noteOn (h.now(), 42);
    h.processBlock();
    ASSERT_EQ (h->takeEventCount.load(), 1);
    EXPECT_EQ (takeEvent (h, 0).note, 42);
    EXPECT_FLOAT_EQ (takeEvent (h, 0).beat, 0.0f);
}

TEST (Take, FullTakeIgnoresFurtherEvents)
{
    ProcessorHarness h (48000.0, 512);
    h->startTakeRecording();
    // Lets the audio thread take the restart first; one still pending would empty the take after
    // the count is set below.
    h.processBlock();

    h->takeEventCount = MirrowenAudioProcessor::takeCapacity - 2;
    const auto t = h.now();
    // Two places are left: 40 and 41 fill them and 42 is dropped.
    h.noteOn (t + 10, 40);
    h.noteOn (t + 20, 41);
    h.noteOn (t + 30, 42);
    h.processBlock();
    EXPECT_EQ (h->takeEventCount.load(), MirrowenAudioProcessor::takeCapacity);
    EXPECT_EQ (takeEvent (h, MirrowenAudioProcessor::takeCapacity - 1).note, 41);

    h.noteOff (h.now() + 5, 40);
    h.processBlock();
    EXPECT_EQ (h->takeEventCount.load(), MirrowenAudioProcessor::takeCapacity);
    EXPECT_TRUE (h->takeRecording.load());
}

TEST (Take, ZeroSampleRateStoresEventsAtTheClocksCurrentBeat)
{
    ProcessorHarness h (48000.0, 512);
    h->startTakeRecording();
    h.processUntil (12000);
    const double clock = h->takeClock;
    ASSERT_GT (clock, 0.0);

    auto& p = h.processor();
    p.sampleRate = 0.0;
    p.midiOut.clear();
    // Samples 300 and 400 would give two different beats at 48 kHz; at rate 0 both get the clock's
    // own beat.
    p.sendNoteOn (p.midiOut, 1, 60, 100, 300);
    p.sendNoteOff (p.midiOut, 1, 60, 400);
    vtest::runRealtime ([&p] { p.captureTake (512); });

    ASSERT_EQ (p.takeEventCount.load(), 2);
    EXPECT_EQ (takeEvent (h, 0).beat, (float) clock);
    EXPECT_EQ (takeEvent (h, 1).beat, (float) clock);
    EXPECT_EQ (p.takeClock, clock);
}
