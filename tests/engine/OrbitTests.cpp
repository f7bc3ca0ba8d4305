/*
 * Checks when orbiting planets fire notes, which notes they choose, and how the clock behind them
 * behaves when free-running, following a host, frozen or reset. A typical test hands planets to
 * setPlanets, switches the orbit on through parameters and runs the processor block by block in a
 * ProcessorHarness. It then reads the result from three places: the MIDI output stamped with
 * absolute sample times, planetFireCounts and orbitPosition. Processing continues from where the
 * previous call stopped, so the steps inside a test depend on their order. The last tests feed in
 * out-of-range, non-finite and huge values, which must still give usable planets and a search that
 * ends.
 */
#include "tests/support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

using namespace vtest;

// 48 kHz, 120 bpm free-running: one beat is 24000 samples. 480-sample blocks put
// whole-beat fire times exactly on block starts.

namespace
{
// Samples per beat: 48000 * 60 / 120. It holds only at that rate and tempo, so the 160 bpm case
// below spells out its own sample counts.
constexpr int beat = 24000;

Orbital::Planet planet (int degree, int ring, float phase = 0.0f, float velocity = 0.8f, int octave = 0)
{
    // The leading true marks the planet active; without it no fire would be expected.
    return { true, degree, ring, phase, velocity, octave };
}

// Only planet 0 active.
void soloPlanet (MirrowenAudioProcessor& p, const Orbital::Planet& only)
{
    // Starts from default planets, which are inactive, so the seven untouched slots add no notes
    // to the output under test.
    Orbital::Planet all[8];
    all[0] = only;
    p.setPlanets (all);
}

// Rate choices 0, 1 and 2 run the orbit at half, normal and double speed. The planets have to be
// set separately.
void startOrbit (ProcessorHarness& h, int rateChoice = 1)
{
    h.setParam ("orbitOn", 1);
    h.setParam ("orbitRate", (float) rateChoice);
}

// A plug-in whose host plays at 120 bpm from the given position.
ScriptedPlayHead& playFrom (ProcessorHarness& h, double ppq)
{
    auto& head = h.usePlayHead();
    head.bpm = 120.0;
    head.ppq = ppq;
    head.playing = true;
    return head;
}

// Counts fires that really sent a note: a fire skipped for a full queue or an out-of-range note
// leaves it unchanged.
int fireCount (ProcessorHarness& h, int planetIndex = 0)
{
    return h->planetFireCounts[planetIndex].load();
}
} // namespace

//==============================================================================
struct FireCase
{
    double bpm;
    int rateChoice;
    int ring;
    // Fraction of a turn the planet is already ahead, so the first fire comes after the remaining
    // 1 - phase of a turn.
    float phase;
    int firstFire;  // samples
    int interval;   // samples
    int length;     // samples
};

// Rings 0 to 5 turn in 1/4, 1/2, 3/4, 1, 2 and 4 orbit beats. A note lasts 0.6 of a turn, at most
// one orbit beat and at least 30 ms. At 160 bpm and 2x, ring 0 turns in 2250 samples; 0.6 of that
// is 1350, so the 1440-sample minimum applies.
TEST (Orbit, FireIntervalAndNoteLengthFollowRingRateAndPhase)
{
    const FireCase cases[] = {
        { 120, 1, 3, 0.0f, 0, beat, 14400 },           // 1 beat per turn, notes 0.6 beats
        { 120, 2, 3, 0.0f, 0, beat / 2, 7200 },        // 2x: 0.6 orbit beats
        { 120, 0, 3, 0.0f, 0, beat * 2, 28800 },       // 1/2x
        { 120, 1, 0, 0.0f, 0, beat / 4, 3600 },
        { 120, 1, 2, 0.0f, 0, beat * 3 / 4, 10799 },   // 0.45 beats truncates one sample short
        { 120, 1, 5, 0.0f, 0, beat * 4, beat },        // capped at one orbit beat
        { 120, 2, 4, 0.0f, 0, beat, beat / 2 },
        { 120, 1, 3, 0.25f, beat * 3 / 4, beat, 14400 }, // a quarter turn ahead: due at 0.75
        { 120, 1, 1, 0.5f, beat / 4, beat / 2, 7200 },
        { 160, 2, 0, 0.0f, 0, 2250, 1440 },            // never under 30 ms
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "bpm " << c.bpm << " rate " << c.rateChoice << " ring " << c.ring << " phase " << c.phase);
        ProcessorHarness h (48000.0, 480);
        h->bpm.store (c.bpm);
        soloPlanet (h.processor(), planet (0, c.ring, c.phase));
        startOrbit (h, c.rateChoice);

        // Runs one block past the third note-off, so that three complete notes are in the output
        // whatever the case's interval.
        const auto out = h.processUntil (c.firstFire + 2 * c.interval + c.length + 480);
        const auto ons = noteOns (out);
        const auto offs = noteOffs (out);
        ASSERT_GE (ons.size(), 3u) << describe (out);
        ASSERT_GE (offs.size(), 3u) << describe (out);

        for (int i = 0; i < 3; ++i)
        {
            // The start may round to a neighbouring sample, but the distance from note-on to
            // note-off must be exact.
            EXPECT_NEAR ((double) ons[(size_t) i].time, c.firstFire + i * c.interval, 1.0) << describe (out);
            EXPECT_EQ (offs[(size_t) i].time - ons[(size_t) i].time, c.length) << describe (out);
            EXPECT_EQ (ons[(size_t) i].note(), 60);
            EXPECT_EQ (ons[(size_t) i].velocity(), 101); // trunc (0.8 * 127)
            EXPECT_EQ (ons[(size_t) i].channel(), 1);
        }
    }
}

TEST (Orbit, WholeBeatFiresAreSampleExactWith480SampleBlocks)
{
    ProcessorHarness h (48000.0, 480);
    soloPlanet (h.processor(), planet (0, 3));
    startOrbit (h);

    // The extra block begins exactly at beat 3, so the fourth note-on is included while its
    // note-off, 14400 samples later, is not. Hence four starts and three ends.
    const auto out = h.processUntil (3 * beat + 480);
    EXPECT_EQ (timesOf (noteOns (out)), (std::vector<std::int64_t> { 0, beat, 2 * beat, 3 * beat }));
    EXPECT_EQ (timesOf (noteOffs (out)), (std::vector<std::int64_t> { 14400, beat + 14400, 2 * beat + 14400 }));
    EXPECT_EQ (fireCount (h), 4);
}

TEST (Orbit, FastRingIsCappedAtEightFiresPerBlock)
{
    // Ring 0 at 2x and 999 bpm: about 13 fire times in a 100 ms block.
    ProcessorHarness h (48000.0, 4800);
    // A beat is about 2883 samples here, and ring 0 at 2x fires every eighth of it, about every
    // 360 samples.
    h->bpm.store (999.0);
    soloPlanet (h.processor(), planet (0, 0));
    startOrbit (h, 2);

    for (int b = 0; b < 4; ++b)
        EXPECT_EQ (noteOns (h.processBlock()).size(), 8u) << "block " << b;
    // Four blocks of eight: the counter follows the notes sent, not the larger number of fire
    // times that fell due.
    EXPECT_EQ (fireCount (h), 32);
}

TEST (Orbit, FullNoteOffQueueSkipsFiresSilently)
{
    ProcessorHarness h (48000.0, 480);
    soloPlanet (h.processor(), planet (0, 3));
    startOrbit (h);

    // Fills the queue by hand. The entries' times lie so far ahead that none comes due and frees a
    // slot during the block, and half the maximum leaves room for adding to them without overflow.
    h->orbitNoteOffCount = MirrowenAudioProcessor::maxOrbitNoteOffs;
    for (auto& e : h->orbitNoteOffs)
        e = { 70, 1, std::numeric_limits<std::int64_t>::max() / 2 };

    // A fire needs a free slot for its note-off before it may start a note, otherwise the note
    // would have nothing to end it.
    EXPECT_TRUE (noteOns (h.processBlock()).empty());
    EXPECT_EQ (fireCount (h), 0);
}

//==============================================================================
struct DegreeCase
{
    int key;
    int degree;
    int octave;
    int expected;  // -1: silent
};

// The degree modulo the pool size picks the tone and the quotient adds octaves, but only for
// degrees of zero or more. Degree 20 with octave 1 in C major: 20 = 2 * 7 + 6, so 71 + 24 + 12 =
// 107. For INT_MAX the octave shift alone, INT_MAX / 7 * 12, no longer fits an int.
TEST (Orbit, DegreeAndOctaveMapOntoTheScalePool)
{
    const DegreeCase cases[] = {
        { 0, 0, 0, 60 },   { 0, 6, 0, 71 },    { 0, 7, 0, 72 },    // C major from 60
        { 0, -1, 0, 71 },  { 0, -8, 0, 71 },                      // negative: wrapped, no octave shift
        { 0, 3, -1, 53 },  { 0, 20, 1, 107 },  { 0, 14, 0, 84 },
        { 0, 70, 0, -1 },  { 0, 2, -1, 52 },                      // 60 + 120 leaves the note range
        { 0, INT_MAX, 0, -1 },                                    // huge degree: no overflow, silent
        { 0, INT_MIN, 0, 69 },                                    // rem -2 wraps to the sixth tone
        { 7, 0, 0, 55 },   { 6, 0, 0, 66 },    { 7, 7, 0, 67 },    // keys above F# start below 60
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "key " << c.key << " degree " << c.degree << " octave " << c.octave);
        ProcessorHarness h (48000.0, 480);
        h.setParam ("key", (float) c.key);
        soloPlanet (h.processor(), planet (c.degree, 3, 0.0f, 0.8f, c.octave));
        startOrbit (h);

        const auto ons = noteOns (h.processBlock());
        if (c.expected < 0)
        {
            EXPECT_TRUE (ons.empty()) << describe (ons);
            // A note outside the MIDI range is dropped before it is counted as a fire.
            EXPECT_EQ (fireCount (h), 0);
        }
        else
        {
            EXPECT_EQ (notesOf (ons), std::vector<int> { c.expected });
            EXPECT_EQ (fireCount (h), 1);
        }
    }
}

// Degree 4 is the fifth tone of the seven-note scale pool: 67 in C major, 69 in D major. Once a
// chord has supplied the pool, the same degree is looked up among the chord's notes instead.
TEST (Orbit, ScalePoolFollowsKeyChangesUntilAChordArrives)
{
    ProcessorHarness h (48000.0, 480);
    soloPlanet (h.processor(), planet (4, 3));
    startOrbit (h);
    h.setParam ("mode", 0); // Live Scale: every key below 60 is a chord
    h.setParam ("chordOctave", 0);

    EXPECT_EQ (notesOf (noteOns (h.processUntil (480))), std::vector<int> { 67 });

    h.setParam ("key", 2); // D major from 62
    EXPECT_EQ (notesOf (noteOns (h.processUntil (beat + 480))), std::vector<int> { 69 });
    h.setParam ("key", 0);

    // A C chord held from just after the second fire: the pool becomes its notes, sorted.
    h.noteOn (beat + 1000, 48);
    // The orbit fires only on whole beats and none lies in this stretch, so the note-ons here are
    // the chord's own. Reading them from the output keeps the test independent of how the chord is
    // voiced.
    const auto chordOut = noteOns (h.processUntil (beat + 1480));
    auto chord = notesOf (chordOut);
    std::sort (chord.begin(), chord.end());
    ASSERT_GE (chord.size(), 2u) << describe (chordOut);
    const int c = (int) chord.size();
    // The same wrapping as for the scale, with the chord size as divisor: three notes give index 1
    // and one octave up, four give index 0 and one octave up.
    const int expected = chord[(size_t) (4 % c)] + 12 * (4 / c);

    std::vector<int> orbitNotes;
    // Only events exactly on the beat are compared, so that a note-on elsewhere in the stretch
    // cannot be taken for the orbit's.
    const auto fire = noteOns (h.processUntil (2 * beat + 480));
    for (const auto& e : fire)
        if (e.time == 2 * beat)
            orbitNotes.push_back (e.note());
    EXPECT_EQ (orbitNotes, std::vector<int> { expected }) << describe (fire);

    // Key changes no longer rebuild it.
    h.setParam ("key", 5);
    orbitNotes.clear();
    for (const auto& e : noteOns (h.processUntil (3 * beat + 480)))
        if (e.time == 3 * beat)
            orbitNotes.push_back (e.note());
    EXPECT_EQ (orbitNotes, std::vector<int> { expected });
}

TEST (Orbit, PoolFromChordIsSortedAndDegreeWrapsIntoOctaves)
{
    ProcessorHarness h (48000.0, 480);
    ChordNotes chord;
    // Deliberately out of order: degrees must count upwards through the pool whatever order the
    // chord lists its notes in.
    chord.notes[0] = 55;
    chord.notes[1] = 48;
    chord.notes[2] = 52;
    chord.count = 3;
    h->setOrbitPoolFromChord (chord);
    EXPECT_TRUE (h->orbitPoolFromChord);
    EXPECT_EQ (std::vector<int> (h->orbitPool, h->orbitPool + h->orbitPoolCount), (std::vector<int> { 48, 52, 55 }));

    soloPlanet (h.processor(), planet (4, 3));
    startOrbit (h);
    h.setParam ("key", 9);
    EXPECT_EQ (notesOf (noteOns (h.processBlock())), std::vector<int> { 64 }); // 52 + 12
}

//==============================================================================
TEST (Orbit, PluginWithHostStoppedStaysSilentUntilAChordIsHeld)
{
    // Built as a VST3 with no play head supplied, so no host transport is running. The default
    // harness would free-run and fire at once.
    ProcessorHarness h (48000.0, 480, juce::AudioProcessor::wrapperType_VST3);
    soloPlanet (h.processor(), planet (0, 3));
    startOrbit (h);
    h.setParam ("mode", 0);

    const auto quiet = h.processUntil (2 * beat);
    EXPECT_TRUE (noteOns (quiet).empty()) << describe (quiet);
    EXPECT_EQ (fireCount (h), 0);
    EXPECT_NEAR (h->orbitPosition.load(), 2.0, 1e-9); // the canvas still animates

    // The key goes down 100 samples after the fire time at beat 2, so that fire stays silent and
    // beat 3 is the first to count.
    h.noteOn (2 * beat + 100, 48);
    h.processUntil (3 * beat + 480);
    EXPECT_EQ (fireCount (h), 1); // fires at orbit time 3 while the chord is held

    // Released well before the next fire time at beat 4, so neither that one nor any later one up
    // to beat 5 may sound.
    h.noteOff (3 * beat + 1000, 48);
    h.processUntil (5 * beat);
    EXPECT_EQ (fireCount (h), 1);
}

TEST (Orbit, PlayingHostGridDrivesTheClock)
{
    ProcessorHarness h (48000.0, 480, juce::AudioProcessor::wrapperType_VST3);
    auto& head = playFrom (h, 10.5);
    soloPlanet (h.processor(), planet (0, 3));
    startOrbit (h, 2); // orbit time = ppq * 2 = 21 at the start

    // One beat covers orbit time 21 to 23. Time 21 fires on the first sample, while 23 falls on
    // the end of the last block and belongs to the next one.
    const auto out = h.processUntil (beat);
    // Next whole orbit beats: 22 at ppq 11 (12000 samples), 23 at ppq 11.5.
    EXPECT_EQ (timesOf (noteOns (out)), (std::vector<std::int64_t> { 0, beat / 2 }));
    EXPECT_NEAR (h->orbitPosition.load(), 23.0, 1e-9);

    // A jump of the host position moves the orbit with it.
    head.ppq = 100.25;
    h.processBlock();
    // orbitPosition holds the time at the end of the block: 100.25 * 2, plus 480 samples, which
    // are 0.02 beats or 0.04 at double rate.
    EXPECT_NEAR (h->orbitPosition.load(), 200.5 + 0.04, 1e-9);
}

TEST (Orbit, FreezeStopsClockAndFiringAndKeepsThePosition)
{
    ProcessorHarness h (48000.0, 480);
    soloPlanet (h.processor(), planet (0, 0));
    startOrbit (h);
    h.processUntil (4800);
    const double position = h->orbitPosition.load();
    const int fired = fireCount (h);

    h->orbitFrozen = true;
    EXPECT_TRUE (noteOns (h.processUntil (4 * beat)).empty());
    // Compared exactly, without a tolerance, because a frozen clock must not be touched at all.
    EXPECT_EQ (h->orbitPosition.load(), position);
    EXPECT_EQ (fireCount (h), fired);

    h->orbitFrozen = false;
    h.processBlocks (3);
    // Resumes from the stored position: three blocks add 3 * 0.02 beats, and the time spent frozen
    // is not made up.
    EXPECT_NEAR (h->orbitPosition.load(), position + 0.06, 1e-9);
}

TEST (Orbit, ClockRunsWhileTheOrbitIsOffAndPrepareResetsIt)
{
    ProcessorHarness h (48000.0, 480);
    h.processUntil (beat);
    EXPECT_NEAR (h->orbitPosition.load(), 1.0, 1e-9);
    EXPECT_EQ (fireCount (h), 0);

    h->prepareToPlay (48000.0, 480);
    h.processBlock();
    // One block after the reset the clock stands at 0.02; without the reset it would be at 1.02.
    EXPECT_NEAR (h->orbitPosition.load(), 0.02, 1e-12);
}

//==============================================================================
TEST (Orbit, SetPlanetsClampsOnlyTheAudioCopy)
{
    // The editor's copy returns what was set, while the copy read by the audio code is forced into
    // range: ring 9 to 5, octave 3 to 1, phase 1.25 wrapped to 0.25, velocity 0 to 0.05.
    ProcessorHarness h (48000.0, 480);
    soloPlanet (h.processor(), planet (0, 9, 1.25f, 0.0f, 3));

    Orbital::Planet back[8];
    h->getPlanets (back);
    EXPECT_EQ (back[0].ring, 9);
    EXPECT_EQ (back[0].octave, 3);
    EXPECT_EQ (back[0].phase, 1.25f);
    EXPECT_EQ (back[0].velocity, 0.0f);

    const auto& a = h->planetsAudio[0];
    EXPECT_EQ (a.ring.load(), 5);
    EXPECT_EQ (a.octave.load(), 1);
    EXPECT_EQ (a.phase.load(), 0.25f);
    EXPECT_EQ (a.velocity.load(), 0.05f);

    // Ring 5 turns in 4 beats; a quarter turn ahead it is due at beat 3.
    startOrbit (h);
    const auto ons = noteOns (h.processUntil (3 * beat + 480));
    ASSERT_EQ (ons.size(), 1u) << describe (ons);
    EXPECT_EQ (ons[0].time, 3 * beat);
    EXPECT_EQ (ons[0].note(), 72);
    // The clamped velocity is truncated as usual: 0.05 * 127 = 6.35 gives 6. The note is 60 plus
    // the one octave left after clamping.
    EXPECT_EQ (ons[0].velocity(), 6);
}

TEST (Orbit, SetPlanetsBumpsTheVersion)
{
    ProcessorHarness h;
    const int before = h->planetsVersion.load();
    Orbital::Planet all[8];
    h->setPlanets (all);
    EXPECT_EQ (h->planetsVersion.load(), before + 1);
    EXPECT_EQ (h->planetsAudio[0].active.load(), 0);
}

TEST (Orbit, NonFinitePlanetFieldsBecomeFiniteInTheAudioCopy)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();

    ProcessorHarness h (48000.0, 480);
    Orbital::Planet all[8];
    all[0] = planet (0, 3, inf, nan);
    all[1] = planet (1, 3, nan, inf);
    all[2] = planet (2, 3, -inf, -inf);
    all[3] = planet (3, 3, -1.0e-9f, 0.5f); // wraps to just below 1 in float: 1.0f, kept in range
    h->setPlanets (all);

    for (int i = 0; i < 4; ++i)
    {
        const float phase = h->planetsAudio[i].phase.load();
        const float velocity = h->planetsAudio[i].velocity.load();
        EXPECT_TRUE (phase >= 0.0f && phase < 1.0f) << i << ": " << phase;
        EXPECT_TRUE (velocity >= 0.05f && velocity <= 1.0f) << i << ": " << velocity;
    }
    // NaN has no order, so it cannot be clamped and becomes 0.8, whereas the infinities go to the
    // nearer end of the range.
    EXPECT_EQ (h->planetsAudio[0].velocity.load(), 0.8f);
    EXPECT_EQ (h->planetsAudio[1].velocity.load(), 1.0f);
    EXPECT_EQ (h->planetsAudio[2].velocity.load(), 0.05f);

    startOrbit (h);
    // All four must fire within the first 0.02 beats, so each cleaned phase has to be 0 or just
    // below 1; a value such as 0.5 would pass the range check yet fire too late.
    EXPECT_EQ (notesOf (noteOns (h.processBlock())), (std::vector<int> { 60, 62, 64, 65 }));
}

TEST (Orbit, RestoredInfinitePhaseDoesNotHangTheAudioThread)
{
    ProcessorHarness h (48000.0, 480);
    juce::MemoryBlock saved;
    h->getStateInformation (saved);
    // Edits a genuine saved state rather than building one, so the restore takes the same path as
    // a session whose attribute text holds such values.
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    auto* planets = xml->getChildByName ("PLANETS");
    ASSERT_NE (planets, nullptr) << xml->toString();
    ASSERT_GE (planets->getNumChildElements(), 3);

    planets->getChildElement (0)->setAttribute ("phase", "inf");
    planets->getChildElement (1)->setAttribute ("phase", "nan");
    planets->getChildElement (1)->setAttribute ("vel", "nan");
    // Too large for a 32-bit int, so the degree cannot come back as written.
    planets->getChildElement (2)->setAttribute ("degree", "99999999999");

    juce::MemoryBlock edited;
    juce::AudioProcessor::copyXmlToBinary (*xml, edited);
    h->setStateInformation (edited.getData(), (int) edited.getSize());
    // Runs any pending asynchronous update right here, since the test does not wait for a message
    // loop to deliver it.
    h->handleUpdateNowIfNeeded();

    for (int i = 0; i < 3; ++i)
    {
        const float phase = h->planetsAudio[i].phase.load();
        EXPECT_TRUE (phase >= 0.0f && phase < 1.0f) << i << ": " << phase;
        EXPECT_TRUE (std::isfinite (h->planetsAudio[i].velocity.load()));
    }

    startOrbit (h);
    h.processUntil (2 * beat);
    // Getting here at all shows that the fire search ended; the count shows that the repaired
    // planet still plays.
    EXPECT_GE (fireCount (h, 0), 2);
}

TEST (Orbit, HugeHostPositionStillEndsTheFireSearch)
{
    // Where k + 1 == k in doubles the search would never pass the block end.
    ProcessorHarness h (48000.0, 480, juce::AudioProcessor::wrapperType_VST3);
    // Neighbouring doubles are 16 apart at 1e17, so adding 1 to a turn counter of this size
    // changes nothing.
    playFrom (h, 1.0e17);
    Orbital::Planet all[8];
    for (int i = 0; i < 8; ++i)
        all[i] = planet (i, 0);
    h->setPlanets (all);
    startOrbit (h, 2);

    h.processBlocks (3);
    // Three blocks at no more than eight fires each. Only the upper limit is checked, because
    // exact fire times cannot be represented this far out.
    for (int i = 0; i < 8; ++i)
        EXPECT_LE (fireCount (h, i), 24);
}
