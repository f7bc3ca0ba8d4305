/*
 * Presses and releases chord keys and compares the resulting note events, mostly as text lines
 * that show order, sample, velocity and channel together. The tests cover strummed and humanised
 * starts, then releases where chords share notes, are still partly waiting, were refused or were
 * handed to a generator. Several also read the processor's counters, since a leftover held chord
 * or delayed note would do harm only in later blocks. Pad chords are on the white keys from 48, so
 * 50 is pad 1, 52 is pad 2 and 53 is pad 3.
 */
#include "tests/engine/PadFixture.h"

#include <gtest/gtest.h>

using namespace vtest;

namespace
{
using Lines = std::vector<std::string>;

// Pads for these tests: pad 0 a C triad given out of order, pad 1 shares 64 with it,
// pad 2 is empty, pad 3 a single note, pad 4 disjoint from pad 0.
const std::array<std::vector<int>, 7> trigPads { { { 67, 60, 64 }, { 64, 69, 72 }, {}, { 62 }, { 50, 53, 57 }, {}, {} } };

void configure (ProcessorHarness& h, float strum = 0.0f, float humanize = 0.0f)
{
    setPads (h, trigPads);
    h.setParam ("strumRate", strum);
    h.setParam ("humanize", humanize);
}
} // namespace

TEST (ChordTrigger, StrumRunsUpwardsAcrossBlockBoundaries)
{
    ProcessorHarness h;
    configure (h, 1.0f);
    // Full strum is 90 ms between notes, 4320 samples at 48 kHz. The notes fall due at 100, 4420
    // and 8740, so the later two wait through many blocks of 512. They are sorted for the strum,
    // although the pad lists 67 first.
    EXPECT_EQ (h->getStrumDelaySamples(), 4320);
    h.noteOn (100, 48, 90);
    const auto out = h.processUntil (10240);
    EXPECT_EQ (noteLines (out), (Lines { "on 60 @100 v90 ch1", "on 64 @4420 v90 ch1", "on 67 @8740 v90 ch1" }));
}

TEST (ChordTrigger, StrumAtTheThresholdPlaysThePlainChordInItsOwnOrder)
{
    ProcessorHarness h;
    // This small a value counts as no strum at all: no delay and no sorting, so the notes come out
    // as the pad lists them.
    configure (h, 0.01f);
    h.noteOn (100, 48);
    EXPECT_EQ (noteLines (h.processBlock()), (Lines { "on 67 @100 v100 ch1", "on 60 @100 v100 ch1", "on 64 @100 v100 ch1" }));
}

TEST (ChordTrigger, SingleNoteChordWithStrumPlaysAtOnce)
{
    ProcessorHarness h;
    configure (h, 1.0f);
    h.noteOn (30, 53);
    h.noteOff (40, 53);
    EXPECT_EQ (noteLines (h.processBlock()), (Lines { "on 62 @30 v100 ch1", "off 62 @40 ch1" }));
    // A lone note has nothing to wait for, so nothing may be left in the delay queue to sound
    // after the release.
    EXPECT_EQ (h->delayedNoteCount, 0);
}

TEST (ChordTrigger, ReleasingAHalfStartedStrumEndsOnlyTheStartedNotes)
{
    ProcessorHarness h;
    configure (h, 1.0f);
    h.noteOn (0, 48);
    // The strum is due at 0, 4320 and 8640. At 5000 two notes have started and get note-offs; the
    // third is dropped from the queue, or it would start later with no key to end it.
    h.noteOff (5000, 48);
    const auto out = h.processUntil (20000);
    EXPECT_EQ (noteLines (out), (Lines { "on 60 @0 v100 ch1", "on 64 @4320 v100 ch1", "off 60 @5000 ch1", "off 64 @5000 ch1" }));
    EXPECT_EQ (h->delayedNoteCount, 0);
    EXPECT_EQ (h->heldChordCount, 0);
}

TEST (ChordTrigger, SharedNoteSoundsUntilItsLastChordIsReleased)
{
    ProcessorHarness h;
    configure (h);
    h.noteOn (10, 48);
    h.noteOn (20, 50);
    h.noteOff (100, 48);
    auto out = h.processBlock();
    // The second pad restarts 64: a note-off first, so each note-on keeps its own note-off.
    EXPECT_EQ (noteLines (out), (Lines { "on 67 @10 v100 ch1", "on 60 @10 v100 ch1", "on 64 @10 v100 ch1", "off 64 @20 ch1",
                                         "on 64 @20 v100 ch1", "on 69 @20 v100 ch1", "on 72 @20 v100 ch1", "off 67 @100 ch1",
                                         "off 60 @100 ch1" }));
    // One bit for each pitch class of the chord still held: 64 % 12 = 4, 69 % 12 = 9 and 72 % 12 =
    // 0. The classes of the released pad's 60 and 67 are gone, except that 0 is also needed by 72.
    EXPECT_EQ (h->chordToneMask, (1 << 4) | (1 << 9) | (1 << 0));

    h.noteOff (600, 50);
    out = noteOffs (h.processBlock());
    EXPECT_EQ (noteLines (out), (Lines { "off 64 @600 ch1", "off 69 @600 ch1", "off 72 @600 ch1" }));
    EXPECT_EQ (h->chordToneMask, 0);
}

TEST (ChordTrigger, HumaniseAtFivePercentChangesNothing)
{
    ProcessorHarness h;
    configure (h, 0.0f, 0.05f);
    for (int i = 0; i < 10; ++i)
    {
        h.noteOn (i * 1000, 48, 80);
        h.noteOff (i * 1000 + 500, 48);
    }
    const auto ons = noteOns (h.processUntil (10240));
    ASSERT_EQ (ons.size(), 30u);
    for (size_t i = 0; i < ons.size(); ++i)
    {
        // Notes come in groups of three, so i / 3 is the number of the chord and its key time is
        // that times 1000.
        EXPECT_EQ (ons[i].time, (std::int64_t) (i / 3) * 1000);
        EXPECT_EQ (ons[i].velocity(), 80);
    }
}

TEST (ChordTrigger, HumaniseSpreadsTimingAndVelocityWithinItsBounds)
{
    struct Bound
    {
        float humanize;
        int maxDelay;   // samples at 48 kHz: 12 ms x humanize
        int velocityLo, velocityHi;
    };
    // 0.06 is just above the amount that changes nothing in the test before. 12 ms is 576 samples,
    // and 576 * 0.06 = 34.56 is cut to 34. At full amount velocity 80 may fall by 18 or rise by
    // 17.
    const Bound bounds[] = { { 0.06f, 34, 79, 81 }, { 1.0f, 576, 62, 97 } };

    for (const auto& b : bounds)
    {
        SCOPED_TRACE (b.humanize);
        ProcessorHarness h;
        configure (h, 0.0f, b.humanize);
        for (int i = 0; i < 40; ++i)
        {
            h.noteOn (i * 2000, 48, 80);
            // The release comes 1500 samples after the key, later than the longest delay of 576,
            // so no waiting note is dropped and all 120 start. Chords also cannot overlap, which
            // the grouping by i / 3 relies on.
            h.noteOff (i * 2000 + 1500, 48);
        }
        const auto ons = noteOns (h.processUntil (82000));
        ASSERT_EQ (ons.size(), 120u);

        bool spread = false;
        for (size_t i = 0; i < ons.size(); ++i)
        {
            const auto delay = ons[i].time - (std::int64_t) (i / 3) * 2000;
            // The first note out of each chord is never delayed, so a key press is always heard at
            // once.
            if (i % 3 == 0)
            {
                EXPECT_EQ (delay, 0);
            }
            EXPECT_GE (delay, 0);
            EXPECT_LE (delay, b.maxDelay);
            EXPECT_GE (ons[i].velocity(), b.velocityLo);
            EXPECT_LE (ons[i].velocity(), b.velocityHi);
            spread = spread || delay > 0;
        }
        EXPECT_TRUE (spread);
    }
}

TEST (ChordTrigger, HumaniseFunctionsFollowTheBlockAmount)
{
    ProcessorHarness h;
    configure (h, 0.0f, 0.0f);
    h.processBlock();
    EXPECT_EQ (h->humanizeVelocity (100), 100);
    EXPECT_EQ (h->humanizeOffset (15.0), 0);

    h.setParam ("humanize", 1.0f);
    // The humanise functions read the amount taken at the start of a block, so a new parameter
    // value needs a block before it counts.
    h.processBlock();
    for (int i = 0; i < 200; ++i)
    {
        // 120 - 18 gives 102, while 120 + 17 would pass the MIDI limit and is held at 127. At the
        // low end velocity stays at 1 or more, because a note-on with velocity 0 means note-off.
        const int v = h->humanizeVelocity (120);
        EXPECT_GE (v, 102);
        EXPECT_LE (v, 127);
        EXPECT_EQ (h->humanizeVelocity (1) >= 1, true);
        // Offsets can go either way here: 15 ms at 48 kHz is 720 samples.
        const int o = h->humanizeOffset (15.0);
        EXPECT_GE (o, -720);
        EXPECT_LE (o, 720);
    }
}

//==============================================================================
// Faults mended in the release paths.

TEST (ChordTrigger, SilentKeyReleaseNoLongerCutsAnotherChordsNote)
{
    // Pad 2 is empty; its key number 52 is also a note of the chord below.
    ProcessorHarness h;
    setPads (h, { { { 48, 52, 55 }, {}, {}, {}, {}, {}, {} } });
    h.noteOn (0, 48);
    h.noteOn (100, 52);
    h.noteOff (200, 52);
    const auto out = h.processBlock();
    EXPECT_TRUE (noteOffs (out).empty()) << describe (out);

    // All three note-offs still come from the chord's own key, including 52, so the silent key has
    // not taken that note out of the held chord.
    h.noteOff (600, 48);
    EXPECT_EQ (noteLines (h.processBlock()), (Lines { "off 48 @600 ch1", "off 52 @600 ch1", "off 55 @600 ch1" }));
}

TEST (ChordTrigger, SilentKeyReleaseNoLongerCutsANoteWhenLiveScaleKeyIsOutOfRange)
{
    // At chord octave -4, key 48 sounds 0 4 7 while key 4's chord lies below note 0.
    ProcessorHarness h;
    h.setParam ("mode", 0);
    h.setParam ("chordNotes", 3);
    h.setParam ("chordOctave", -4);
    h.noteOn (0, 48);
    h.noteOn (100, 4);
    h.noteOff (200, 4);
    const auto out = h.processBlock();
    // Note 4 of this chord equals the number of the released key, so a note-off sent by key number
    // would appear as a fourth line.
    EXPECT_EQ (noteLines (out), (Lines { "on 0 @0 v100 ch1", "on 4 @0 v100 ch1", "on 7 @0 v100 ch1" }));
}

TEST (ChordTrigger, RefusedThirtyThirdChordKeyNoLongerCutsAHeldNote)
{
    ProcessorHarness h;
    setPads (h, { { { 48, 52, 55 }, { 40 }, {}, {}, {}, {}, {} } });
    // Two pad keys on each of 16 channels hold 32 chords, which fills the table.
    for (int ch = 1; ch <= 16; ++ch)
    {
        h.noteOn (0, 48, 100, ch);
        h.noteOn (0, 50, 100, ch);
    }
    h.processBlock();
    ASSERT_EQ (h->heldChordCount, 32);

    // A 33rd chord key on channel 1, its number equal to a held pad note.
    h.setParam ("mode", 0);
    h.noteOn (600, 52);
    h.noteOff (700, 52);
    EXPECT_TRUE (noteLines (h.processBlock()).empty());
}

TEST (ChordTrigger, ReleaseOfAReplacedArpOrSeqChordNoLongerSendsNoteOffs)
{
    for (const char* generator : { "arpOn", "seqOn" })
    {
        SCOPED_TRACE (generator);
        ProcessorHarness h;
    configure (h);
        h.setParam (generator, 1);
        h.noteOn (0, 48);      // pad 0: 60 64 67
        h.noteOn (3000, 56);   // replay: the same chord again replaces the generator
        h.noteOff (4001, 48);  // first key released: its chord never sounded as a chord
        const auto out = h.processUntil (6000);

        for (const auto& e : out)
            if (e.isNoteOff() && e.time == 4001)
                ADD_FAILURE() << "note-off at the release of a replaced chord: " << describe (e);
        // The chord of key 56 is the one still held.
        EXPECT_EQ (h->heldChordCount, 1);
    }
}

TEST (ChordTrigger, SameKeyHeldTwiceReleasesOnlyItsOwnWaitingStrumNotes)
{
    // A host key and an on-screen pad press of the same note and channel.
    ProcessorHarness h;
    configure (h, 1.0f);
    h.noteOn (0, 48);
    h.processBlock();
    // Queued after the first block, so this press starts at 512 and its strum is due at 512, 4832
    // and 9152. The host key's own 64 and 67, due at 4320 and 8640, must vanish with its release
    // at 1000.
    h->queueNoteOn (48, 1.0f);
    h.noteOff (1000, 48);  // releases the older chord, the host key's
    const auto out = h.processUntil (12000);

    EXPECT_EQ (noteLines (out), (Lines { "off 60 @512 ch1", "on 60 @512 v127 ch1",  // the pad press restarts 60, counted twice
                                         "on 64 @4832 v127 ch1", "on 67 @9152 v127 ch1" }))
        << describe (out);

    // The run to 12000 finished its block, so the queued release lands on the next block start, 24
    // * 512 = 12288.
    h->queueNoteOff (48);
    EXPECT_EQ (noteLines (h.processBlock()), (Lines { "off 67 @12288 ch1", "off 60 @12288 ch1", "off 64 @12288 ch1" }));
}
