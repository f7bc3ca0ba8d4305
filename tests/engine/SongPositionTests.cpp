#include "tests/engine/GeneratorFixture.h"
#include "tests/support/HostTempoMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

using namespace vtest;

namespace
{
// How a host reports its exact song position.
using Report = double (*) (double);

double toNearest1920th (double ppq) { return std::round (ppq * 1920.0) / 1920.0; }
double down1920th (double ppq) { return std::floor (ppq * 1920.0) / 1920.0; }
double toNearest960th (double ppq) { return std::round (ppq * 960.0) / 960.0; }
double singlePrecision (double ppq) { return (double) (float) ppq; }

struct Generator
{
    const char* what;
    double stepBeats;  // the host-grid step its notes land on, 0 for none
    void (*enable) (ProcessorHarness&);
    bool blackKeys = false;  // the song plays black keys over its chord
};

const Generator generators[] = {
    { "arpeggiator at 1/16T", 1.0 / 6.0, [] (ProcessorHarness& h) { h.setParam ("arpOn", 1); h.setParam ("arpRate", 2); } },
    { "sequencer at 1/16", 0.25,
      [] (ProcessorHarness& h) { h.setParam ("seqOn", 1); h.setParam ("seqRate", 1); h.setParam ("seqPattern", 7); } },
    { "orbit at 2x", 0.0,
      [] (ProcessorHarness& h)
      {
          h.setParam ("orbitOn", 1);
          h.setParam ("orbitRate", 2);
          Orbital::Planet planets[8];
          planets[0] = { true, 0, 0, 0.3f, 0.8f, 0 };
          planets[1] = { true, 2, 1, 0.25f, 0.6f, 0 };
          planets[2] = { true, 1, 2, 0.5f, 0.7f, 0 };
          planets[3] = { true, 4, 3, 0.0f, 0.9f, -1 };
          h->setPlanets (planets);
      } },
    { "phrases", 0.0, [] (ProcessorHarness&) {}, true },
};

struct Song
{
    const char* what;
    double sampleRate;
    int blockSize;
    double bpm;
    double start;  // song position at the first block
    Report report;
    // Positions always rounded one way lie up to a tick behind the song; the count
    // follows the host's positions and so may settle up to that far from the song.
    double oneWayTick = 0.0;
};

// A song of eleven beats: a chord key held from beat 0.3 (with black keys over it for
// the phrases), the tempo up by a quarter at beat 3, one block without a position at
// beat 5, and a loop back to start + 2 at beat 7 (beats counted at the first tempo).
Events playSong (const Generator& generator, const Song& song, bool rounded)
{
    ProcessorHarness h (song.sampleRate, song.blockSize, juce::AudioProcessor::wrapperType_VST3);
    useTriads (h);
    h.setParam ("humanize", 0);
    generator.enable (h);

    const double samplesPerBeat = 60.0 / song.bpm * song.sampleRate;
    auto at = [&] (double beat) { return (std::int64_t) std::llround (beat * samplesPerBeat); };
    auto blockAt = [&] (double beat) { return at (beat) / song.blockSize; };

    h.noteOn (at (0.3), 48);
    if (generator.blackKeys)
        for (const double beat : { 1.1, 3.9, 6.6 })
        {
            h.noteOn (at (beat), 61);
            h.noteOff (at (beat + 1.4), 61);
        }

    auto& head = h.usePlayHead();
    head.playing = true;
    head.advance = false;

    double exact = song.start;
    double tempo = song.bpm;

    for (std::int64_t block = 0; block <= blockAt (11.0); ++block)
    {
        if (block == blockAt (3.0))
            tempo *= 1.25;
        if (block == blockAt (7.0))
            exact = song.start + 2.0;

        head.bpm = tempo;
        head.ppq = block == blockAt (5.0) ? std::nullopt : std::optional<double> (rounded ? song.report (exact) : exact);
        h.processBlock();
        exact += song.blockSize / song.sampleRate * tempo / 60.0;
    }

    return h.all;
}

// Triads arpeggiated in 1/16 steps while the host plays at 120 bpm from beat 0, its
// position moving on with every block.
ScriptedPlayHead& arpeggiateAt120 (ProcessorHarness& h)
{
    useTriads (h);
    h.setParam ("arpOn", 1);
    h.setParam ("arpRate", 1);
    auto& head = h.usePlayHead();
    head.bpm = 120.0;
    head.ppq = 0.0;
    head.playing = true;
    return head;
}

// Reports the first event that differs, if any.
void expectSameEvents (const Events& got, const Events& expected)
{
    size_t i = 0;
    while (i < got.size() && i < expected.size() && describe (got[i]) == describe (expected[i]))
        ++i;

    EXPECT_TRUE (i == got.size() && i == expected.size())
        << "event " << i << ": " << (i < got.size() ? describe (got[i]) : "none") << " instead of "
        << (i < expected.size() ? describe (expected[i]) : "none");
}

// The nearest sample to the ideal time: either at a half-sample tie.
void expectOnTheNearestSample (const OutEvent& e, double ideal)
{
    EXPECT_LE (std::abs ((double) e.time - ideal), 0.5 + 1.0e-6) << describe (e) << ", ideal " << ideal;
}

// The same events, each within `samples` of its time in the other run.
void expectEventsWithin (const Events& got, const Events& expected, double samples)
{
    ASSERT_EQ (got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
    {
        EXPECT_EQ (got[i].message.getDescription(), expected[i].message.getDescription()) << i;
        EXPECT_LE (std::abs ((double) (got[i].time - expected[i].time)), samples) << describe (got[i]) << " against " << describe (expected[i]);
    }
}

// Each step note from the key to the tempo change sits on the sample its beat falls on.
void expectStepsOnTheGrid (const Events& events, const Song& song, double stepBeats)
{
    const double samplesPerBeat = 60.0 / song.bpm * song.sampleRate;
    const auto key = std::llround (0.3 * samplesPerBeat);

    for (const auto& e : between (noteOns (events), key + 1, std::llround (2.9 * samplesPerBeat)))
    {
        const double k = std::round ((song.start + (double) e.time / samplesPerBeat) / stepBeats);
        expectOnTheNearestSample (e, (k * stepBeats - song.start) * samplesPerBeat);
    }
}
} // namespace

TEST (SongPosition, RoundedHostPositionPlacesEveryGeneratedNoteOnTheSampleOfAnExactOne)
{
    const Song songs[] = {
        { "48 kHz, 1024-sample blocks, to the nearest 1/1920 beat", 48000.0, 1024, 120.0, 0.0, toNearest1920th },
        { "48 kHz, 2048-sample blocks, down to 1/1920 beat", 48000.0, 2048, 120.0, 0.0, down1920th, 1.0 / 1920.0 },
        { "44.1 kHz, 1024-sample blocks, to the nearest 1/1920 beat", 44100.0, 1024, 120.0, 16.0, toNearest1920th },
        { "96 kHz, 1024-sample blocks at 97 bpm, to the nearest 1/960 beat", 96000.0, 1024, 97.0, 0.0, toNearest960th },
        { "192 kHz, 2048-sample blocks at 140 bpm, down to 1/1920 beat", 192000.0, 2048, 140.0, 4.0, down1920th, 1.0 / 1920.0 },
        { "48 kHz, 1024-sample blocks, single precision after twenty hours", 48000.0, 1024, 120.0, 144000.0, singlePrecision },
    };

    for (const auto& song : songs)
        for (const auto& generator : generators)
        {
            SCOPED_TRACE (std::string (generator.what) + ", " + song.what);
            const auto exact = playSong (generator, song, false);
            const auto rounded = playSong (generator, song, true);
            EXPECT_GE (noteOns (exact).size(), 12u);

            if (song.oneWayTick > 0.0)
            {
                expectEventsWithin (rounded, exact, song.oneWayTick * 60.0 / song.bpm * song.sampleRate + 1.0);
                continue;
            }

            expectSameEvents (rounded, exact);
            if (generator.stepBeats > 0.0)
                expectStepsOnTheGrid (rounded, song, generator.stepBeats);
        }
}

TEST (SongPosition, LoopsLocatesAndRestartsAreTakenInTheBlockTheyHappenAndRoundingIsNot)
{
    // What the host does in the three blocks before.
    enum class Before { plays, stops, bypasses };

    struct Jump
    {
        const char* what;
        double (*report) (double expected);
        bool taken;
        Before before = Before::plays;
        double bpm = 120.0;
    };

    const Jump jumps[] = {
        { "a report rounded to the nearest 1/1920 beat", [] (double e) { return toNearest1920th (e); }, false },
        { "a report 1/480 beat ahead", [] (double e) { return e + 1.0 / 480.0; }, false },
        { "a report 1/480 beat behind", [] (double e) { return e - 1.0 / 480.0; }, false },
        { "a tempo change where the song goes on", [] (double e) { return toNearest1920th (e); }, false, Before::plays, 150.0 },
        { "a rounded report after three bypassed blocks", [] (double e) { return toNearest1920th (e); }, false, Before::bypasses },
        { "a nudge of 1/100 beat forward", [] (double e) { return toNearest1920th (e + 0.01); }, true },
        { "a nudge of 1/100 beat back", [] (double e) { return toNearest1920th (e - 0.01); }, true },
        { "a loop back to the song's start", [] (double) { return 0.0; }, true },
        { "a loop back to beat 0.7", [] (double) { return 0.7; }, true },
        { "a locate to bar 3", [] (double) { return 8.0; }, true },
        { "a restart at beat 4 after a stop", [] (double) { return 4.0; }, true, Before::stops },
        { "a tempo change with a locate to beat 8", [] (double) { return 8.0; }, true, Before::plays, 150.0 },
    };

    constexpr double stepBeats = 0.25;

    for (const auto& jump : jumps)
    {
        SCOPED_TRACE (jump.what);
        ProcessorHarness h (48000.0, 1024, juce::AudioProcessor::wrapperType_VST3);
        auto& head = arpeggiateAt120 (h);

        h.noteOn (1000, 48);
        h.processBlocks (37);

        for (int i = 0; i < 3; ++i)
        {
            head.playing = jump.before != Before::stops;
            jump.before == Before::bypasses ? h.processBypassedBlock() : h.processBlock();
        }
        head.playing = true;

        const double expected = *head.ppq;
        const double reported = jump.report (expected);
        head.ppq = reported;
        head.bpm = jump.bpm;

        const auto blockStart = h.now();
        h.processBlock();

        if (jump.taken)
            EXPECT_EQ (h->block.ppqPosition, reported);
        else
            EXPECT_NEAR (h->block.ppqPosition, expected, 1.0e-9);

        // A bypass ends the arpeggio.
        if (jump.before == Before::bypasses)
            continue;

        // A jump's steps follow the grid of the new position at once. Where the song goes
        // on, the count plays on and is drawn to the host's grid, which carries on from
        // the report: no step lost or struck twice on the way, on that grid within two
        // samples a beat later.
        const double samplesPerBeat = 60.0 / jump.bpm * 48000.0;
        const auto end = blockStart + (std::int64_t) (3.0 * samplesPerBeat);
        h.processUntil (end);

        const auto steps = noteOns (between (h.all, blockStart, end));
        ASSERT_GE (steps.size(), 11u) << describe (h.all);
        auto k = std::ceil ((jump.taken ? reported : expected) / stepBeats - 1.0e-9);
        for (const auto& step : steps)
        {
            const double ideal = (double) blockStart + (k * stepBeats - reported) * samplesPerBeat;
            if (jump.taken)
                expectOnTheNearestSample (step, ideal);
            else if (step.time >= blockStart + (std::int64_t) samplesPerBeat)
                EXPECT_LE (std::abs ((double) step.time - ideal), 2.0) << describe (step) << ", ideal " << ideal;
            else
                EXPECT_LE (std::abs ((double) step.time - ideal), 0.3 * stepBeats * samplesPerBeat) << describe (step);
            k += 1.0;
        }
    }
}

namespace
{
struct GridGenerator
{
    const char* what;
    double stepBeats;
    bool needsKey;
    void (*enable) (ProcessorHarness&);
    int note;  // the one note whose note-ons mark the steps
};

const GridGenerator gridGenerators[] = {
    { "arpeggiator at 1/16", 0.25, true, [] (ProcessorHarness& h) { h.setParam ("arpOn", 1); h.setParam ("arpRate", 1); }, -1 },
    { "sequencer at 1/16", 0.25, true,
      [] (ProcessorHarness& h) { h.setParam ("seqOn", 1); h.setParam ("seqRate", 1); h.setParam ("seqPattern", 7); }, 60 },
    { "orbit, one planet every half beat", 0.5, false,
      [] (ProcessorHarness& h)
      {
          h.setParam ("orbitOn", 1);
          h.setParam ("orbitRate", 1);
          Orbital::Planet planets[8];
          planets[0] = { true, 0, 1, 0.0f, 0.8f, 0 };
          h->setPlanets (planets);
      },
      -1 },
};

// The generator on, its key (if it needs one) down at sample 2000, the host playing.
ScriptedPlayHead& startOnTheHostsGrid (ProcessorHarness& h, const GridGenerator& generator)
{
    useTriads (h);
    h.setParam ("humanize", 0);
    generator.enable (h);
    if (generator.needsKey)
        h.noteOn (2000, 48);

    auto& head = h.usePlayHead();
    head.playing = true;
    return head;
}

struct GridResult
{
    double worst = 0.0;  // samples off the host's grid, in the checked span
    std::vector<std::int64_t> steps;  // grid step of every note, in order
};

GridResult playOnHostGrid (const HostSong& song, const GridGenerator& generator, int blockSize, bool rounded)
{
    ProcessorHarness h (hostSongRate, blockSize, juce::AudioProcessor::wrapperType_VST3);
    auto& head = startOnTheHostsGrid (h, generator);
    head.advance = false;

    while ((double) h.now() < song.seconds * hostSongRate)
    {
        const double t = (double) h.now() / hostSongRate;
        const double beat = song.position (t);
        head.ppq = rounded ? toNearest1920th (beat) : beat;
        head.bpm = song.tempoField (t);
        h.processBlock();
    }

    GridResult result;
    for (const auto& e : noteOns (h.all))
    {
        if (e.time <= 2000 || (generator.note >= 0 && e.note() != generator.note))
            continue;

        const double t = (double) e.time / hostSongRate;
        const auto place = placeOnGrid (song, generator.stepBeats, e.time);
        result.steps.push_back (place.step);
        if (t >= song.checkFrom && t < song.checkTo)
            result.worst = std::max (result.worst, std::abs (place.samplesOff));
    }
    return result;
}
} // namespace

TEST (SongPosition, CountLeftTheHostsGridWhereverItsTempoMoved)
{
    for (const auto& song : hostSongs)
        for (const auto& generator : gridGenerators)
            for (const int blockSize : { 256, 1024 })
                for (const bool rounded : { false, true })
                {
                    if (song.blockSize != 0 && blockSize != 1024)
                        continue;
                    const int size = song.blockSize != 0 ? song.blockSize : blockSize;

                    SCOPED_TRACE (std::string (song.what) + ", " + generator.what + ", " + std::to_string (size) + "-sample blocks, "
                                  + (rounded ? "rounded to 1/1920 beat" : "exact"));
                    const auto result = playOnHostGrid (song, generator, size, rounded);
                    EXPECT_LE (result.worst, rounded ? song.roundedSamples : song.exactSamples);

                    ASSERT_GT (result.steps.size(), 8u);
                    std::int64_t before = 0, after = 0;
                    EXPECT_TRUE (everyStepOnce (song, result.steps.data(), result.steps.size(), before, after))
                        << "step " << before << " then " << after;
                }
}

TEST (SongPosition, PlayAgainAfterAStopShorterThanTheToleranceWasCountedOnFromBeforeTheStop)
{
    // Stopped for 64 samples, less than the rounding a running song may show: the
    // position the host plays again from is taken, not the count from before the stop.
    ProcessorHarness h (48000.0, 1024, juce::AudioProcessor::wrapperType_VST3);
    auto& head = arpeggiateAt120 (h);

    h.noteOn (1000, 48);
    h.processBlocks (20);

    const double stoppedAt = *head.ppq;
    head.playing = false;
    h.setBlockSize (64);
    h.processBlock();
    h.setBlockSize (1024);

    head.playing = true;
    head.ppq = stoppedAt;
    const auto restart = h.now();
    h.processBlock();
    EXPECT_EQ (h->block.ppqPosition, stoppedAt);

    h.processUntil (restart + 24000);
    auto k = std::ceil (stoppedAt / 0.25 - 1.0e-9);
    for (const auto& step : noteOns (between (h.all, restart, restart + 24000)))
    {
        expectOnTheNearestSample (step, (double) restart + (k * 0.25 - stoppedAt) * 24000.0);
        k += 1.0;
    }
}

TEST (SongPosition, OrbitFiredOneSampleEarlyOnBeatsOfTheEnginesOwnCount)
{
    // A fire time a hair under a whole sample was cut down to the sample before.
    for (const double rate : { 48000.0, 44100.0 })
        for (const int blockSize : { 1024, 441 })
            for (const bool rounded : { false, true })
            {
                SCOPED_TRACE (std::to_string (rate) + " Hz, " + std::to_string (blockSize) + (rounded ? ", rounded" : ", exact"));
                ProcessorHarness h (rate, blockSize, juce::AudioProcessor::wrapperType_VST3);
                h.setParam ("orbitOn", 1);
                h.setParam ("orbitRate", 1);
                h.setParam ("humanize", 0);
                Orbital::Planet planets[8];
                planets[0] = { true, 0, 1, 0.0f, 0.8f, 0 };
                h->setPlanets (planets);

                auto& head = h.usePlayHead();
                head.playing = true;
                head.advance = false;
                head.bpm = 120.0;
                const double samplesPerBeat = rate / 2.0;
                while (h.now() < (std::int64_t) (40 * samplesPerBeat))
                {
                    const double beat = (double) h.now() / samplesPerBeat;
                    head.ppq = rounded ? toNearest1920th (beat) : beat;
                    h.processBlock();
                }

                const auto fires = noteOns (h.all);
                ASSERT_GE (fires.size(), 70u);
                for (const auto& fire : fires)
                    EXPECT_EQ (std::fmod ((double) fire.time, samplesPerBeat / 2.0), 0.0) << describe (fire);
            }
}

TEST (SongPosition, StepInsideAForwardJumpOfThePositionWasNeverPlayed)
{
    // The host jumps 0.045 beat ahead from 1.96267, over the start of beat 2: that
    // step plays once, late, at the first sample of the block; the next on its beat.
    for (const auto& generator : gridGenerators)
    {
        SCOPED_TRACE (generator.what);
        ProcessorHarness h (48000.0, 1024, juce::AudioProcessor::wrapperType_VST3);
        auto& head = startOnTheHostsGrid (h, generator);
        head.bpm = 120.0;
        head.ppq = 0.0;
        h.processBlocks (46);

        const auto jumpAt = h.now();
        const double reported = *head.ppq + 0.045;
        head.ppq = reported;
        h.processBlock();
        EXPECT_EQ (h->block.ppqPosition, reported);
        h.processUntil (jumpAt + 24000);

        Events steps;
        const auto step = (std::int64_t) (generator.stepBeats * 24000.0);
        for (const auto& e : noteOns (between (h.all, jumpAt - step, jumpAt + 2 * step)))
            if (generator.note < 0 || e.note() == generator.note)
                steps.push_back (e);

        // The step before the jump, the one jumped over, then each on the new grid.
        ASSERT_GE (steps.size(), 3u) << describe (h.all);
        EXPECT_LT (steps[0].time, jumpAt);
        EXPECT_EQ (steps[1].time, jumpAt) << describe (steps);
        const double next = (2.0 + generator.stepBeats - reported) * 24000.0;
        EXPECT_LE (std::abs ((double) (steps[2].time - jumpAt) - next), 0.5) << describe (steps);
    }
}
