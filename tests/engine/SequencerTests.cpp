/*
 * Runs the chord sequencer over many blocks and checks the exact sample at which each step starts
 * and ends. A held key supplies the chord, the pattern decides which of 16 steps sound and how
 * loud, and the timing comes from the key press or, while the host plays, from the song position.
 * The remaining tests end or replace a sequence early, by release, switch or a second key, and
 * check that its notes end in time and that nothing of a newer sequence is cut.
 */
#include "tests/engine/GeneratorFixture.h"

#include <gtest/gtest.h>

using namespace vtest;

namespace
{
// Rate 1 gives four steps to the beat and rate 0 two: at 120 BPM and 48 kHz, 6000 and 12000
// samples.
void useSeq (ProcessorHarness& h, int pattern, int rate = 1)
{
    useTriads (h);
    h.setParam ("seqOn", 1);
    h.setParam ("seqPattern", (float) pattern);
    h.setParam ("seqRate", (float) rate);
}

const std::vector<int> cMajor { 60, 64, 67 };
} // namespace

TEST (Sequencer, PlaysEachPatternsHitsVelocitiesAndGateLengths)
{
    struct Hit
    {
        int step, velocity;
    };

    // One row per pattern and rate. length is the gate in samples and grows with the step: pattern
    // 0 holds 0.55 of a step, which is 3300 of 6000 or 6600 of 12000.
    struct Case
    {
        int pattern, rate, stepSamples, length;
        std::vector<Hit> hits;
    };

    // Velocities and gates in single precision, as the table holds them: 100 x 0.9f is 90.
    const Case cases[] = {
        { 0, 1, 6000, 3300, { { 0, 90 }, { 2, 70 }, { 4, 85 }, { 6, 70 }, { 8, 90 }, { 10, 70 }, { 12, 85 }, { 14, 70 } } },
        { 0, 0, 12000, 6600, { { 0, 90 }, { 2, 70 }, { 4, 85 }, { 6, 70 }, { 8, 90 }, { 10, 70 }, { 12, 85 }, { 14, 70 } } },
        { 1, 1, 6000, 3600, { { 0, 95 }, { 4, 90 }, { 8, 95 }, { 12, 90 } } },
        { 2, 1, 6000, 3000, { { 2, 85 }, { 6, 85 }, { 10, 85 }, { 14, 85 } } },
        { 3, 1, 6000, 2700, { { 0, 95 }, { 3, 70 }, { 6, 85 }, { 10, 70 }, { 12, 90 }, { 15, 60 } } },
        { 4, 1, 6000, 3000, { { 0, 95 }, { 3, 80 }, { 6, 90 }, { 8, 80 }, { 11, 90 }, { 14, 80 } } },
        { 5, 1, 6000, 3000, { { 0, 90 }, { 2, 60 }, { 3, 80 }, { 6, 70 }, { 8, 90 }, { 10, 60 }, { 11, 80 }, { 14, 70 } } },
        { 6, 0, 12000, 10800, { { 0, 95 }, { 6, 85 } } },
        { 7, 1, 6000, 2700, { { 0, 85 }, { 1, 55 }, { 2, 65 }, { 3, 55 }, { 4, 80 }, { 5, 55 }, { 6, 65 }, { 7, 55 },
                              { 8, 85 }, { 9, 55 }, { 10, 65 }, { 11, 55 }, { 12, 80 }, { 13, 55 }, { 14, 65 }, { 15, 55 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("pattern " + std::to_string (c.pattern) + " rate " + std::to_string (c.rate));
        ProcessorHarness h;
        useSeq (h, c.pattern, c.rate);

        // 700 is not a block boundary, so a sequence that started with the block instead of the
        // key would fail.
        const std::int64_t key = 700;
        h.noteOn (key, 48, 100);
        h.processUntil (key + 16 * (std::int64_t) c.stepSamples + 1);  // one cycle and the next step 0

        auto expectedHits = c.hits;
        // Step 16 is step 0 of the next cycle and repeats its velocity, which shows that the
        // pattern wraps. Pattern 2 is first heard at step 2, so it gets no such extra hit.
        if (expectedHits.front().step == 0)
            expectedHits.push_back ({ 16, expectedHits.front().velocity });

        const auto notes = playedNotes (h.all);
        ASSERT_EQ (notes.size(), expectedHits.size() * 3) << describe (h.all);

        for (size_t i = 0; i < notes.size(); ++i)
        {
            // Each hit plays three notes, so i / 3 picks the hit and i % 3 the chord tone.
            const auto& hit = expectedHits[i / 3];
            const auto on = key + (std::int64_t) hit.step * c.stepSamples;
            EXPECT_EQ (notes[i].note, cMajor[i % 3]) << "step " << hit.step;
            EXPECT_EQ (notes[i].on, on) << "step " << hit.step;
            EXPECT_EQ (notes[i].velocity, hit.velocity) << "step " << hit.step;
            // Processing may stop before the gate of the wrapped hit has ended, so its end is not
            // checked.
            if (hit.step < 16)
                EXPECT_EQ (notes[i].off, on + c.length) << "step " << hit.step;
        }
    }
}

TEST (Sequencer, KeyOnTheHostGridStartsOnTheStepTheSongPositionSelects)
{
    ProcessorHarness h;
    useSeq (h, 7);  // every step sounds, so velocities name the steps
    auto& head = h.usePlayHead();
    head.bpm = 120.0;
    head.ppq = 0.0;
    head.playing = true;

    // 26400 / 24000 is PPQ 1.1, and 1.1 * 4 = 4.4 lies inside step 4. That step sounds at once,
    // although it began at 24000, and the following steps return to the grid at 30000 and 36000.
    h.noteOn (26400, 48);  // PPQ 1.1: step 4 at once
    h.processUntil (36001);

    const auto ons = noteOns (h.all);
    ASSERT_EQ (ons.size(), 9u) << describe (h.all);
    EXPECT_EQ (ons[0].time, 26400);
    EXPECT_EQ (ons[0].velocity(), 80);
    EXPECT_EQ (ons[3].time, 30000);  // step 5 on PPQ 1.25
    EXPECT_EQ (ons[3].velocity(), 55);
    EXPECT_EQ (ons[6].time, 36000);
    EXPECT_EQ (ons[6].velocity(), 65);
}

TEST (Sequencer, HostStopContinuesFreeRunningWithTheStepAfterTheLastOnePlayed)
{
    ProcessorHarness h (48000.0, 512, juce::AudioProcessor::wrapperType_VST3);
    useSeq (h, 7);
    auto& head = h.usePlayHead();
    head.bpm = 120.0;
    head.ppq = 0.0;
    head.playing = true;

    h.noteOn (0, 48);
    h.processUntil (30720);  // steps 0..5 played on the grid
    head.playing = false;
    const auto after = h.processUntil (30720 + 12001);

    const auto ons = noteOns (after);
    ASSERT_EQ (ons.size(), 6u) << describe (after);
    // The free-running clock counts a whole step from the block in which the host stopped: 30720 +
    // 6000 = 36720, not 36000 as on the grid. The velocities 65 and 55 show that the pattern goes
    // on with steps 6 and 7 instead of starting over.
    EXPECT_EQ (ons[0].time, 36720);
    EXPECT_EQ (ons[0].velocity(), 65);  // step 6
    EXPECT_EQ (ons[3].time, 42720);
    EXPECT_EQ (ons[3].velocity(), 55);  // step 7
}

TEST (Sequencer, ReleaseOrSwitchingOffEndsSoundingNotesBeforeTheirGate)
{
    {
        ProcessorHarness h;
        useSeq (h, 6);
        h.noteOn (1000, 48);
        // Pattern 6 holds its notes for 0.9 of a step, 5400 samples here, so the gate alone would
        // end them at 6400.
        h.noteOff (2500, 48);
        h.processUntil (48000);
        const auto notes = playedNotes (h.all);
        ASSERT_EQ (notes.size(), 3u) << describe (h.all);
        for (const auto& n : notes)
            EXPECT_EQ (n.off, 2500);
    }

    ProcessorHarness h;
    useSeq (h, 6);
    h.noteOn (1000, 48);
    h.processUntil (2048);
    // 2048 is a block boundary, and the change takes effect at the start of the next block. Step 6
    // would have come at 37000, so three notes in all also show that the sequence has stopped.
    h.setParam ("seqOn", 0);
    h.processUntil (48000);
    const auto notes = playedNotes (h.all);
    ASSERT_EQ (notes.size(), 3u) << describe (h.all);
    for (const auto& n : notes)
        EXPECT_EQ (n.off, 2048);

    // The key's later release finds nothing left to end.
    h.noteOff (50000, 48);
    EXPECT_TRUE (h.processUntil (51200).empty());
}

TEST (Sequencer, SequenceStartedBeforeTheArpeggiatorRunsUntilItsKeyIsReleased)
{
    ProcessorHarness h;
    useSeq (h, 7);
    h.noteOn (0, 48);
    h.processUntil (1024);
    h.setParam ("arpOn", 1);
    h.noteOn (3000, 50);  // becomes an arpeggio; the sequence goes on beside it
    h.noteOff (20000, 48);
    h.processUntil (40000);

    const auto seqOns = between (onChannel (noteOns (h.all), 1), 0, 40000);
    int sequenced = 0;
    for (const auto& e : seqOns)
        if (e.note() == 60 || e.note() == 67)
            ++sequenced;
    // The next step would fall at 24000, after the release at 20000. Two of the chord's three
    // tones are counted for each step.
    EXPECT_EQ (sequenced, 2 * 4) << describe (h.all);  // steps at 0, 6000, 12000, 18000

    for (const auto& n : playedNotes (h.all))
        if (n.note == 60 || n.note == 67)
        {
            EXPECT_GE (n.off, 0);
            // The step at 18000 has a gate of 2700 samples and would last until 20700; the release
            // has to cut it short.
            EXPECT_LE (n.off, 20000);
        }
}

// The first chord's release used to end its own notes 64 and 67, which the new
// sequence was playing.
TEST (Sequencer, ReleasingAReplacedSequenceChordDoesNotCutTheNewSequence)
{
    ProcessorHarness h;
    useSeq (h, 6);  // Charleston: long notes at steps 0 and 6
    h.noteOn (0, 48);
    h.noteOn (8000, 52);   // 64 67 71 start at once
    h.noteOff (9000, 48);
    const auto out = h.processUntil (12000);

    // The new notes start at 8000 and their gate runs until 13400, so in this span any event would
    // be a mistaken note-off or an extra note.
    EXPECT_TRUE (between (out, 8001, 12000).empty()) << describe (out);
    const auto sounding = stillSounding (h.all);
    ASSERT_EQ (sounding.size(), 3u) << describe (h.all);
    EXPECT_EQ (sounding[0].on, 8000);
}

TEST (Sequencer, FullNoteOffListSkipsTheRestOfAStep)
{
    ProcessorHarness h;
    useSeq (h, 7);
    h.noteOn (0, 48);
    h.processUntil (3072);  // step 0 has ended

    // Fill the list up to two free places with entries that end nothing.
    auto& p = h.processor();
    // The time of 2^40 samples is far beyond the test, so these entries never come due and keep
    // their places.
    while (p.seqNoteOffCount < MirrowenAudioProcessor::maxSeqNoteOffs - 2)
        p.seqNoteOffs[p.seqNoteOffCount++] = { -1, 1, std::int64_t (1) << 40 };

    const auto step1 = h.processUntil (6001);
    // A note starts only if its note-off finds a place in the list. 60 and 64 take the last two,
    // and 67 stays silent rather than sounding without an end.
    EXPECT_EQ (notesOf (noteOns (step1)), (std::vector<int> { 60, 64 })) << describe (step1);
    EXPECT_EQ (p.seqNoteOffCount, MirrowenAudioProcessor::maxSeqNoteOffs);

    h.noteOff (7000, 48);
    h.processUntil (7680);
    // The release empties the list, including the filler entries that were not yet due.
    EXPECT_EQ (p.seqNoteOffCount, 0);
    EXPECT_TRUE (stillSounding (h.all).empty()) << describe (h.all);
}
