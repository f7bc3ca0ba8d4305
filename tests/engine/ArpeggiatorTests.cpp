/*
 * Drives the processor through ProcessorHarness with the arpeggiator on and checks the number,
 * velocity and sample time of the notes that come out. A test sets parameters, queues key events
 * at absolute sample times, runs up to a time, then reads either the whole history in h.all or
 * just the events that the last run returned. Tests without a play head let the arpeggio free-run
 * from its key; the others set the host's position and playing flag, and some change them between
 * runs. The last test calls startArp directly and reads arpState.
 */
#include "tests/engine/GeneratorFixture.h"
#include "tests/engine/PadFixture.h"
#include "tests/support/Realtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace vtest;

namespace
{
// The numbers as the cases below use them: pattern 0 is up, 1 down, 2 up-down and 3 random; rate 0
// is 1/8, 1 is 1/16, 2 is 1/16T and 3 is 1/32.
void useArp (ProcessorHarness& h, int pattern, int octaves, int rate)
{
    useTriads (h);
    h.setParam ("arpOn", 1);
    h.setParam ("arpPattern", (float) pattern);
    h.setParam ("arpOctaves", (float) octaves);
    h.setParam ("arpRate", (float) rate);
}

// Each note must end exactly where the next one starts.
void expectLegatoChain (const std::vector<PlayedNote>& notes)
{
    // Writing the bound as i + 1 keeps an empty list from wrapping size() - 1 round to a huge
    // number. The last note has no follower, so its end, which may still be -1, is not looked at.
    for (size_t i = 0; i + 1 < notes.size(); ++i)
        EXPECT_EQ (notes[i].off, notes[i + 1].on) << "note " << i;
}
} // namespace

TEST (Arpeggiator, PlaysEveryDirectionOverItsOctavesAtEachRateFreeRunning)
{
    struct Case
    {
        const char* name;
        // stepSamples is the step length at 120 bpm and 48 kHz: a quarter note is 24000 samples,
        // so 1/8 is 12000, 1/16T is 24000 / 6 = 4000 and 1/32 is 3000.
        int pattern, octaves, rate, stepSamples;
        std::vector<int> notes;
    };

    // Each list runs past one full cycle, so the wrap is tested too. Up-down does not repeat its
    // end notes: 60 64 67 turns straight back to 64, which makes a cycle of four steps for three
    // notes and of sixteen for nine.
    const Case cases[] = {
        { "up, 1 octave, 1/16", 0, 1, 1, 6000, { 60, 64, 67, 60, 64, 67, 60 } },
        { "up, 2 octaves, 1/16T", 0, 2, 2, 4000, { 60, 64, 67, 72, 76, 79, 60, 64 } },
        { "down, 2 octaves, 1/32", 1, 2, 3, 3000, { 79, 76, 72, 67, 64, 60, 79, 76 } },
        { "up-down, 1 octave, 1/8", 2, 1, 0, 12000, { 60, 64, 67, 64, 60, 64, 67 } },
        { "up-down, 3 octaves, 1/16", 2, 3, 1, 6000, { 60, 64, 67, 72, 76, 79, 84, 88, 91, 88, 84, 79, 76, 72, 67, 64, 60, 64 } },
        { "down, 3 octaves, 1/8", 1, 3, 0, 12000, { 91, 88, 84, 79, 76, 72, 67, 64, 60, 91 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProcessorHarness h;
        useArp (h, c.pattern, c.octaves, c.rate);

        const std::int64_t key = 1000;
        const auto n = (std::int64_t) c.notes.size();
        h.noteOn (key, 48, 100);
        // The last of n notes starts n - 1 steps after the key, and the + 1 puts that sample
        // inside the run. In the first case that is 1000 + 6 * 6000 = 37000, so the run goes to
        // 37001.
        h.processUntil (key + (n - 1) * c.stepSamples + 1);

        const auto notes = playedNotes (h.all);
        // A wrong count has to stop the test here, because the loop indexes c.notes by the number
        // of notes played.
        ASSERT_EQ (notes.size(), c.notes.size()) << describe (h.all);

        for (size_t i = 0; i < notes.size(); ++i)
        {
            EXPECT_EQ (notes[i].note, c.notes[i]) << "step " << i;
            EXPECT_EQ (notes[i].on, key + (std::int64_t) i * c.stepSamples) << "step " << i;
            EXPECT_EQ (notes[i].velocity, 100) << "step " << i;
        }

        expectLegatoChain (notes);
    }
}

TEST (Arpeggiator, UpDownOverTwoNotesAlternatesAndRandomStaysOnTheChord)
{
    {
        ProcessorHarness h;
        // With two notes there is nothing between the ends to come back through, so a turn that
        // repeated an end note would show up as 64 64 or 60 60.
        setPads (h, { std::vector<int> { 60, 64 }, {}, {}, {}, {}, {}, {} });
        h.setParam ("arpOn", 1);
        h.setParam ("arpPattern", 2);
        h.noteOn (0, 48);
        h.processUntil (6000 * 5 + 1);
        EXPECT_EQ (notesOf (noteOns (h.all)), (std::vector<int> { 60, 64, 60, 64, 60, 64 }));
    }

    ProcessorHarness h;
    useArp (h, 3, 2, 1);
    h.noteOn (0, 48);
    // Steps 0 to 119 give 120 random picks from six notes. Comparing whole sets then checks both
    // ways: no foreign note was played, and none of the six was left out, which so many picks make
    // all but certain.
    h.processUntil (6000 * 119 + 1);

    const auto ons = noteOns (h.all);
    ASSERT_EQ (ons.size(), 120u);
    std::set<int> seen;
    for (size_t i = 0; i < ons.size(); ++i)
    {
        EXPECT_EQ (ons[i].time, (std::int64_t) i * 6000);
        seen.insert (ons[i].note());
    }
    EXPECT_EQ (seen, (std::set<int> { 60, 64, 67, 72, 76, 79 }));
    expectLegatoChain (playedNotes (h.all));
}

TEST (Arpeggiator, FirstNoteKeepsTheKeysVelocityWhileLaterStepsAreHumanised)
{
    ProcessorHarness h;
    useArp (h, 0, 1, 1);
    h.setParam ("humanize", 1.0f);
    h.noteOn (300, 48, 77);
    h.processUntil (300 + 6000 * 40 + 1);

    const auto ons = noteOns (h.all);
    ASSERT_EQ (ons.size(), 41u);
    EXPECT_EQ (ons[0].velocity(), 77);

    bool anyMoved = false;
    for (size_t i = 1; i < ons.size(); ++i)
    {
        // The range is uneven, 18 down and 17 up, so 59 to 94 here. One step may land on 77 by
        // chance, so the test only asks that at least one of the 40 later steps differs.
        EXPECT_GE (ons[i].velocity(), 77 - 18);
        EXPECT_LE (ons[i].velocity(), 77 + 17);
        anyMoved = anyMoved || ons[i].velocity() != 77;
    }
    EXPECT_TRUE (anyMoved);
}

TEST (Arpeggiator, StepsFollowTheHostGridAndAKeyOffTheGridPlaysAtOnce)
{
    struct Case
    {
        std::int64_t key;
        std::vector<std::int64_t> onTimes;
    };

    // "1/8" at 120 bpm: a grid step every 12000 samples from PPQ 0.
    const Case cases[] = {
        { 0, { 0, 12000, 24000, 36000 } },
        { 7200, { 7200, 12000, 24000, 36000 } },   // PPQ 0.3: next step on PPQ 0.5, not 0.8
        { 12000, { 12000, 24000, 36000 } },        // exactly on a step: no double note
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        ProcessorHarness h;
        useArp (h, 0, 1, 0);
        auto& head = h.usePlayHead();
        head.bpm = 120.0;
        head.ppq = 0.0;
        head.playing = true;

        h.noteOn (c.key, 48);
        h.processUntil (36001);
        EXPECT_EQ (timesOf (noteOns (h.all)), c.onTimes) << describe (h.all);
        // The grid sets when steps come, not where the pattern begins: the key at 7200 still
        // starts on 60.
        EXPECT_EQ (notesOf (noteOns (h.all)).front(), 60);
    }
}

TEST (Arpeggiator, HostJumpingBackReplaysGridStepsFromTheLoopStart)
{
    ProcessorHarness h;
    useArp (h, 0, 1, 1);
    auto& head = h.usePlayHead();
    head.bpm = 120.0;
    head.ppq = 0.0;
    head.playing = true;

    h.noteOn (0, 48);
    h.processUntil (192000);  // PPQ 8, the last step played was 31
    EXPECT_EQ (noteOns (h.all).size(), 32u);

    // 192000 is 375 blocks of 512, so the jump meets a block start. Grid step 0 now follows step
    // 31; an engine that waited for a number above the last one would stay silent until PPQ 8 came
    // round again. The expected times remain absolute harness samples.
    head.ppq = 0.0;
    const auto after = h.processUntil (192000 + 12001);
    EXPECT_EQ (timesOf (noteOns (after)), (std::vector<std::int64_t> { 192000, 198000, 204000 })) << describe (after);
}

TEST (Arpeggiator, HostStopEndsTheArpeggioOnlyWhenItsKeyIsUp)
{
    for (bool keyHeld : { true, false })
    {
        SCOPED_TRACE (keyHeld ? "key held" : "latched, key up");
        ProcessorHarness h (48000.0, 512, juce::AudioProcessor::wrapperType_VST3);
        useArp (h, 0, 1, 1);
        h.setParam ("arpLatch", keyHeld ? 0.0f : 1.0f);
        auto& head = h.usePlayHead();
        head.bpm = 120.0;
        head.ppq = 0.0;
        head.playing = true;

        h.noteOn (0, 48);
        if (! keyHeld)
            h.noteOff (7000, 48);
        // 10240 is 20 whole blocks, so the stop takes effect on exactly this sample. Steps have
        // come at 0 and 6000, 64 is sounding, and the step due at 12000 has not been played.
        h.processUntil (10240);

        head.playing = false;
        const auto after = h.processUntil (10240 + 13000);

        if (keyHeld)
        {
            // Free-running from the stop block's start: one step length after it.
            EXPECT_EQ (timesOf (noteOns (after)), (std::vector<std::int64_t> { 16240, 22240 })) << describe (after);
        }
        else
        {
            // With no key down the stop leaves a single event, the note-off of the sounding 64 on
            // the first sample of the stopped block.
            EXPECT_TRUE (noteOns (after).empty()) << describe (after);
            ASSERT_EQ (after.size(), 1u) << describe (after);
            EXPECT_TRUE (after[0].isNoteOff());
            EXPECT_EQ (after[0].note(), 64);
            EXPECT_EQ (after[0].time, 10240);
        }
    }
}

// Counterpart of the test above: a latched arpeggio ends when the host goes from playing to
// stopped, not merely because the host is stopped.
TEST (Arpeggiator, LatchedArpeggioStartedWhileTheHostIsStoppedRunsOn)
{
    ProcessorHarness h (48000.0, 512, juce::AudioProcessor::wrapperType_VST3);
    useArp (h, 0, 1, 1);
    h.setParam ("arpLatch", 1);
    auto& head = h.usePlayHead();
    head.bpm = 120.0;
    head.ppq = 4.0;
    head.playing = false;

    h.noteOn (100, 48);
    h.noteOff (2000, 48);
    // The key is up before the second step at 6100, yet steps 0 to 10 all come, which makes eleven
    // notes.
    h.processUntil (100 + 6000 * 10 + 1);
    EXPECT_EQ (noteOns (h.all).size(), 11u) << describe (h.all);
}

TEST (Arpeggiator, ReleaseEndsAnUnlatchedArpeggioAtTheKeyOffset)
{
    ProcessorHarness h;
    useArp (h, 0, 1, 1);
    h.noteOn (1000, 48);
    // Steps fall at 1000 and 7000. The key goes up at 9500, inside the second note and before a
    // third step at 13000 could start.
    h.noteOff (1000 + 6000 + 2500, 48);
    h.processUntil (60000);

    const auto notes = playedNotes (h.all);
    ASSERT_EQ (notes.size(), 2u) << describe (h.all);
    EXPECT_EQ (notes[1].note, 64);
    EXPECT_EQ (notes[1].off, 9500);
    EXPECT_TRUE (stillSounding (h.all).empty());
}

TEST (Arpeggiator, SwitchingLatchOrArpOffEndsALatchedArpeggioAtTheNextBlockStart)
{
    for (const char* param : { "arpLatch", "arpOn" })
    {
        SCOPED_TRACE (param);
        ProcessorHarness h;
        useArp (h, 0, 1, 1);
        h.setParam ("arpLatch", 1);
        h.noteOn (1000, 48);
        h.noteOff (2000, 48);
        h.processUntil (1000 + 6000 * 4 + 1);  // the key is up, the arpeggio runs on
        EXPECT_EQ (noteOns (h.all).size(), 5u);

        // 25600 is a block start between the step at 25000 and the one due at 31000. The parameter
        // change is picked up there, so the note is cut at 25600 instead of running its length.
        // Going on to 60000 leaves room for several more steps, and a single event in the result
        // shows that none came.
        h.processUntil (25600);
        h.setParam (param, 0);
        const auto after = h.processUntil (60000);
        ASSERT_EQ (after.size(), 1u) << describe (after);
        EXPECT_TRUE (after[0].isNoteOff());
        EXPECT_EQ (after[0].time, 25600);
        EXPECT_TRUE (stillSounding (h.all).empty());
    }
}

TEST (Arpeggiator, NewChordReplacesTheArpeggioAtItsKey)
{
    ProcessorHarness h;
    useArp (h, 0, 1, 1);
    h.noteOn (0, 48);
    h.noteOn (8000, 52);
    // The second key cuts 64 after 2000 samples and restarts the step clock: the next notes come
    // at 14000 and 20000, counted from 8000, not at 12000.
    h.processUntil (8000 + 6000 * 2 + 1);

    const auto notes = playedNotes (h.all);
    ASSERT_EQ (notes.size(), 5u) << describe (h.all);
    EXPECT_EQ (notes[1].note, 64);
    EXPECT_EQ (notes[1].off, 8000);
    EXPECT_EQ (notes[2].note, 64);
    EXPECT_EQ (notes[2].on, 8000);
    EXPECT_EQ (notes[3].note, 67);
    EXPECT_EQ (notes[3].on, 14000);
    EXPECT_EQ (notes[4].note, 71);
}

// The first chord's release used to send note-offs for its own notes, which the
// arpeggiator had taken over, and cut the running arpeggio note 64.
TEST (Arpeggiator, ReleasingAReplacedArpeggioChordDoesNotCutTheRunningArpeggio)
{
    ProcessorHarness h;
    useArp (h, 0, 1, 1);
    h.noteOn (0, 48);
    h.noteOn (8000, 52);    // arpeggio of 64 67 71 starts with 64
    h.noteOff (10000, 48);  // 64 is sounding
    const auto out = h.processUntil (14001);

    EXPECT_TRUE (noteOffs (between (out, 10000, 10001)).empty()) << describe (out);
    const auto notes = playedNotes (out);
    // The four notes are 60, 64, 64 and 67. Index 2 is the 64 started at 8000, which has to last
    // its full 6000 samples although the key released at 10000 belongs to a chord that also
    // contains 64.
    ASSERT_EQ (notes.size(), 4u) << describe (out);
    EXPECT_EQ (notes[2].note, 64);
    EXPECT_EQ (notes[2].off, 14000);
}

// A chord taken by the arpeggiator, whose arpeggio was then switched off, sounded
// none of its notes: its release must not cut the same notes of a later chord.
TEST (Arpeggiator, ReleasingAChordWhoseArpeggioWasSwitchedOffCutsNothing)
{
    ProcessorHarness h;
    useArp (h, 0, 1, 1);
    h.noteOn (0, 48);
    // Still inside the first step, so 60 is the only arpeggio note so far. It ends when the switch
    // is seen, before the window from 4000 that is checked below.
    h.processUntil (2048);
    h.setParam ("arpOn", 0);
    h.noteOn (4000, 52);    // plain chord 64 67 71
    h.noteOff (5000, 48);
    const auto out = h.processUntil (8192);

    EXPECT_TRUE (noteOffs (between (out, 4000, 8192)).empty()) << describe (out);
    EXPECT_EQ (stillSounding (h.all).size(), 3u);
}

TEST (Arpeggiator, FillsAllFortyEightPlacesAndLeavesOutNotesAbove127)
{
    ProcessorHarness h;
    useArp (h, 0, 3, 3);
    // startArp is called below without a key event, so the latch keeps the arpeggio going with no
    // key held.
    h.setParam ("arpLatch", 1);
    h.processBlock();  // the block snapshot now holds three octaves

    // Sixteen notes over three octaves fill 48 places: 40 to 55, 52 to 67 and 64 to 79. The ranges
    // overlap, and doubled notes keep their own places.
    ChordNotes wide;
    for (int i = 0; i < 16; ++i)
        wide.notes[wide.count++] = 40 + i;

    auto& p = h.processor();
    runRealtime ([&] { p.startArp (wide, 1, 100, 48, 0); });
    ASSERT_EQ (p.arpState.count, 48);
    const auto* notes = p.arpState.notes;
    EXPECT_TRUE (std::is_sorted (notes, notes + 48));
    EXPECT_EQ (notes[0], 40);
    EXPECT_EQ (notes[47], 79);
    EXPECT_EQ (std::count (notes, notes + 48, 64), 2);  // 52 + 12 and 40 + 24

    // The steps walk all 48 places and wrap.
    const auto out = h.processUntil (h.now() + 3000 * 48);
    // Place 0 was played by startArp itself, before this run, so ons[k] is place k + 1. Index 46
    // is therefore the last place, 47, and index 47 is the wrap to place 0.
    const auto ons = notesOf (noteOns (out));
    ASSERT_GE (ons.size(), 48u);
    EXPECT_EQ (ons[46], p.arpState.notes[47]);
    EXPECT_EQ (ons[47], p.arpState.notes[0]);

    // Nine candidates, of which 132, 134 and 144 are above 127 and drop out. The six left are
    // sorted across octaves, so 112 comes between 110 and 120.
    ChordNotes high;
    for (int n : { 100, 110, 120 })
        high.notes[high.count++] = n;
    runRealtime ([&] { p.startArp (high, 1, 100, 48, 0); });
    EXPECT_EQ (std::vector<int> (p.arpState.notes, p.arpState.notes + p.arpState.count),
               (std::vector<int> { 100, 110, 112, 120, 122, 124 }));
}
