#include "tests/engine/GeneratorFixture.h"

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
        { "48 kHz, 2048-sample blocks, down to 1/1920 beat", 48000.0, 2048, 120.0, 0.0, down1920th },
        { "44.1 kHz, 1024-sample blocks, to the nearest 1/1920 beat", 44100.0, 1024, 120.0, 16.0, toNearest1920th },
        { "96 kHz, 1024-sample blocks at 97 bpm, to the nearest 1/960 beat", 96000.0, 1024, 97.0, 0.0, toNearest960th },
        { "192 kHz, 2048-sample blocks at 140 bpm, down to 1/1920 beat", 192000.0, 2048, 140.0, 4.0, down1920th },
        { "48 kHz, 1024-sample blocks, single precision after twenty hours", 48000.0, 1024, 120.0, 144000.0, singlePrecision },
    };

    for (const auto& song : songs)
        for (const auto& generator : generators)
        {
            SCOPED_TRACE (std::string (generator.what) + ", " + song.what);
            const auto exact = playSong (generator, song, false);
            const auto rounded = playSong (generator, song, true);
            EXPECT_GE (noteOns (exact).size(), 12u);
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
        useTriads (h);
        h.setParam ("arpOn", 1);
        h.setParam ("arpRate", 1);
        auto& head = h.usePlayHead();
        head.bpm = 120.0;
        head.ppq = 0.0;
        head.playing = true;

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

        const double position = jump.taken ? reported : expected;
        if (jump.taken)
            EXPECT_EQ (h->block.ppqPosition, reported);
        else
            EXPECT_NEAR (h->block.ppqPosition, expected, 1.0e-9);

        // A bypass ends the arpeggio.
        if (jump.before == Before::bypasses)
            continue;

        // From there the steps follow the grid of that position at the block's tempo.
        const double samplesPerBeat = 60.0 / jump.bpm * 48000.0;
        const auto end = blockStart + (std::int64_t) (1.5 * samplesPerBeat);
        h.processUntil (end);

        const auto steps = noteOns (between (h.all, blockStart, end));
        ASSERT_GE (steps.size(), 5u) << describe (h.all);
        auto k = std::ceil (position / stepBeats - 1.0e-9);
        for (const auto& step : steps)
        {
            expectOnTheNearestSample (step, (double) blockStart + (k * stepBeats - position) * samplesPerBeat);
            k += 1.0;
        }
    }
}
