#include "engine/TimingLimits.h"
#include "tests/engine/GeneratorFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

using namespace vtest;

namespace
{
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double maxDouble = std::numeric_limits<double>::max();
constexpr int blockSize = 512;

// A block that never returns would hang the run: past the limit the watchdog names the
// block and aborts, so the test fails instead. No sane block comes near the limit.
class BlockWatchdog
{
public:
    BlockWatchdog() : watcher ([this] { watch(); }) {}

    ~BlockWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }
        wake.notify_all();
        watcher.join();
    }

    Events block (ProcessorHarness& h, const std::string& what)
    {
        {
            std::lock_guard<std::mutex> lock (mutex);
            current = what;
            armedAt = Clock::now();
            armed = true;
        }
        wake.notify_all();

        auto out = h.processBlock();

        {
            std::lock_guard<std::mutex> lock (mutex);
            armed = false;
        }
        return out;
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr auto limit = std::chrono::seconds (20);

    void watch()
    {
        std::unique_lock<std::mutex> lock (mutex);
        while (! stopping)
        {
            if (! armed)
            {
                wake.wait (lock);
                continue;
            }

            wake.wait_until (lock, armedAt + limit);
            if (armed && ! stopping && Clock::now() >= armedAt + limit)
            {
                std::fprintf (stderr, "block did not return within %d s: %s\n", (int) limit.count(), current.c_str());
                std::abort();
            }
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    bool armed = false, stopping = false;
    Clock::time_point armedAt;
    std::string current;
    std::thread watcher;
};

struct Report
{
    const char* what;
    std::optional<double> bpm;
    std::optional<double> ppq;
    double sampleRate = 48000.0;
};

struct Generator
{
    const char* what;
    void (*enable) (ProcessorHarness&);
};

// Each at its fastest rate, so that a runaway shows at once.
const Generator generators[] = {
    { "arpeggiator", [] (ProcessorHarness& h) { h.setParam ("arpOn", 1); h.setParam ("arpRate", 3); } },
    { "sequencer", [] (ProcessorHarness& h) { h.setParam ("seqOn", 1); h.setParam ("seqRate", 1); h.setParam ("seqPattern", 7); } },
    { "orbit", [] (ProcessorHarness& h) { h.setParam ("orbitOn", 1); h.setParam ("orbitRate", 2); } },
};

// One step per sample per generator at the very most, plus what an orbit block and the
// queued note-offs can add; a runaway block writes millions.
constexpr size_t maxEventsPerBlock = 2 * blockSize + 1024;

bool maskIsDark (MirrowenAudioProcessor& p)
{
    return p.soundingNoteMask[0].load() == 0 && p.soundingNoteMask[1].load() == 0;
}
} // namespace

TEST (HostileTransport, EveryBlockEndsBoundedAndNothingHangsOnceTheHostIsSaneAgain)
{
    const Report reports[] = {
        { "position 1e19", 120.0, 1.0e19 },
        { "position -1e19", 120.0, -1.0e19 },
        { "position 1e300", 120.0, 1.0e300 },
        { "position max double", 120.0, maxDouble },
        { "position lowest double", 120.0, -maxDouble },
        { "position just past the grid limit", 120.0, maxGridBeats + 0.5 },
        { "position NaN", 120.0, notANumber },
        { "position +infinity", 120.0, infinity },
        { "position -infinity", 120.0, -infinity },
        { "tempo 0", 0.0, 4.0 },
        { "tempo -120", -120.0, 4.0 },
        { "tempo 1e9", 1.0e9, 4.0 },
        { "tempo NaN", notANumber, 4.0 },
        { "tempo +infinity", infinity, 4.0 },
        { "tempo 1e9 at position 1e19", 1.0e9, 1.0e19 },
        { "tempo 998 at the grid limit", 998.0, -maxGridBeats },
        { "sample rate 1e-300", 998.0, 4.0, 1.0e-300 },
        { "sample rate 1 Hz", 998.0, 4.0, 1.0 },
        { "sample rate 1 kHz, the lowest usable", 998.0, 4.0, minUsableSampleRate },
        { "sample rate 4 MHz, the highest usable", 1.0001, 4.0, maxUsableSampleRate },
        { "sample rate 1e12", 1.0001, 4.0, 1.0e12 },
        { "sample rate max double", 120.0, 4.0, maxDouble },
        { "sample rate +infinity", 120.0, 4.0, infinity },
        { "sample rate NaN", 120.0, 4.0, notANumber },
    };

    BlockWatchdog watchdog;

    for (const auto& report : reports)
        for (const auto& generator : generators)
        {
            const std::string what = std::string (generator.what) + ", " + report.what;
            SCOPED_TRACE (what);

            ProcessorHarness h (report.sampleRate, blockSize, juce::AudioProcessor::wrapperType_VST3);
            useTriads (h);
            h.setParam ("humanize", 0);
            generator.enable (h);

            auto& head = h.usePlayHead();
            head.bpm = report.bpm;
            head.ppq = report.ppq;
            head.playing = true;
            head.advance = false;  // the harness would step the position by the hostile tempo

            // Two keys held across the hostile blocks: one starts before them, one inside.
            h.noteOn (100, 48);
            h.noteOn (blockSize + 200, 52);
            for (int b = 0; b < 8; ++b)
            {
                const auto out = watchdog.block (h, what + ", hostile block " + std::to_string (b));
                ASSERT_LE (out.size(), maxEventsPerBlock);
            }

            // Sane again: 120 bpm at 48 kHz, playing from PPQ 64 on.
            if (report.sampleRate != 48000.0)
                h->prepareToPlay (48000.0, blockSize);
            head.bpm = 120.0;
            const auto saneStart = h.now();
            h.noteOff (saneStart + 10, 48);
            h.noteOff (saneStart + 20, 52);
            h.noteOn (saneStart + 600, 50);
            h.noteOff (saneStart + 600 + 24000, 50);

            Events sane;
            while (h.now() < saneStart + 3 * 24000)
            {
                head.ppq = 64.0 + (double) (h.now() - saneStart) / 24000.0;
                head.playing = h.now() < saneStart + 2 * 24000;
                const auto out = watchdog.block (h, what + ", sane block at " + std::to_string (h.now()));
                ASSERT_LE (out.size(), maxEventsPerBlock);
                sane.insert (sane.end(), out.begin(), out.end());
            }

            EXPECT_FALSE (noteOns (between (sane, saneStart + 600, saneStart + 24000)).empty()) << describe (sane);
            EXPECT_TRUE (stillSounding (h.all).empty()) << describe (h.all);
            EXPECT_TRUE (maskIsDark (h.processor()));
        }
}

TEST (HostileTransport, AbsurdSongPositionLeavesArpeggiatorAndSequencerOnTheirOwnClock)
{
    // Beyond the grid limit a position is no grid: 120 bpm at 48 kHz free-running, a
    // "1/16" step every 6000 samples from the key, as with no position at all.
    const std::set<std::int64_t> stepTimes { 1000, 7000, 13000, 19000 };

    for (const char* generator : { "arpOn", "seqOn" })
        for (const double ppq : { 1.0e19, -1.0e19, 2.0 * maxGridBeats, maxDouble })
        {
            SCOPED_TRACE (std::string (generator) + " at " + std::to_string (ppq));
            ProcessorHarness h (48000.0, blockSize, juce::AudioProcessor::wrapperType_VST3);
            useTriads (h);
            h.setParam (generator, 1);
            h.setParam ("arpRate", 1);
            h.setParam ("seqRate", 1);
            h.setParam ("seqPattern", 7);  // every step sounds
            auto& head = h.usePlayHead();
            head.bpm = 120.0;
            head.ppq = ppq;
            head.playing = true;

            h.noteOn (1000, 48);
            h.processUntil (1000 + 3 * 6000 + 1);
            const auto times = timesOf (noteOns (h.all));
            EXPECT_EQ (std::set<std::int64_t> (times.begin(), times.end()), stepTimes) << describe (h.all);
            EXPECT_TRUE (h->block.hostSynced);
            EXPECT_FALSE (h->block.playingOnGrid);
        }
}

TEST (HostileTransport, LongSessionPositionKeepsEveryGeneratorOnTheSampleExactGrid)
{
    // The same keys at song position base + x must play what they play at x. Every base
    // is a whole number of 16-step patterns and of every ring's turn. Blocks of 375
    // samples are 1/64 beat, so the host's position is exact at every block.
    auto run = [] (const Generator& generator, double base)
    {
        ProcessorHarness h (48000.0, 375, juce::AudioProcessor::wrapperType_VST3);
        useTriads (h);
        h.setParam ("humanize", 0);
        generator.enable (h);
        h.setParam ("arpRate", 1);
        auto& head = h.usePlayHead();
        head.bpm = 120.0;
        head.ppq = base;
        head.playing = true;

        h.noteOn (7200, 48);    // PPQ base + 0.3: the arpeggio's next step lands on + 0.5
        h.noteOn (26400, 52);   // PPQ base + 1.1: the sequence starts on step 4
        h.noteOff (60000, 52);
        h.processUntil (72000);
        return h.all;
    };

    for (const auto& generator : generators)
    {
        SCOPED_TRACE (generator.what);
        const auto expected = run (generator, 0.0);
        ASSERT_FALSE (noteOns (expected).empty());

        // The orbit truncates its offsets, so a position that the host's sums carry a
        // hair below the beat may land one sample early, at any position.
        const std::int64_t tolerance = 0;

        for (const double base : { -192.0, 12.0 * (1 << 17), 12.0 * (1 << 23), 12.0 * (1 << 26) })
        {
            SCOPED_TRACE (base);
            const auto got = run (generator, base);
            ASSERT_EQ (got.size(), expected.size()) << describe (got);
            for (size_t i = 0; i < got.size(); ++i)
            {
                EXPECT_EQ (got[i].message.getDescription(), expected[i].message.getDescription()) << i;
                EXPECT_LE (std::abs (got[i].time - expected[i].time), tolerance) << describe (got[i]);
            }
        }
    }
}
