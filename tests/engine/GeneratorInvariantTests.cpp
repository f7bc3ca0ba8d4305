#include "tests/engine/GeneratorFixture.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <set>

using namespace vtest;

namespace
{
struct Switch
{
    const char* id;
    int lo, hi;
    float unit = 1.0f;  // value = a whole number in lo..hi times unit
};

// Generator and routing switches the script flips between blocks.
const Switch switches[] = {
    { "arpOn", 0, 1 }, { "seqOn", 0, 1 }, { "arpLatch", 0, 1 }, { "arpPattern", 0, 3 }, { "arpRate", 0, 3 },
    { "arpOctaves", 1, 3 }, { "seqPattern", 0, 7 }, { "seqRate", 0, 1 }, { "harmonize", 0, 1 }, { "snapOn", 0, 1 },
    { "smartScale", 0, 1 }, { "noteOctave", -1, 1 }, { "mode", 0, 1 }, { "strumRate", 0, 5, 0.2f }, { "humanize", 0, 5, 0.2f },
};

// A seeded session of presses, releases, switches and transport moves in a plug-in
// whose host starts and stops. Returns the keys still held at the end.
std::set<std::pair<int, int>> playScript (ProcessorHarness& h, std::uint32_t seed, int actions)
{
    std::mt19937 rng (seed);
    auto pick = [&] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (rng); };

    auto& head = h.usePlayHead();
    head.bpm = 120.0;
    head.ppq = 0.0;
    head.playing = true;
    useTriads (h);

    std::set<std::pair<int, int>> held;  // note, channel
    std::int64_t time = 0;

    for (int i = 0; i < actions; ++i)
    {
        time += pick (0, 1500);
        const int action = pick (0, 99);

        if (action < 40)
        {
            const std::pair<int, int> key { pick (36, 84), pick (1, 2) };
            if (held.insert (key).second)
                h.noteOn (time, key.first, pick (1, 127), key.second);
        }
        else if (action < 75)
        {
            if (! held.empty())
            {
                auto it = held.begin();
                std::advance (it, pick (0, (int) held.size() - 1));
                h.noteOff (time, it->first, it->second);
                held.erase (it);
            }
        }
        else
        {
            // Parameters and transport change between blocks.
            h.processUntil (time);
            time = h.now();

            if (action < 92)
            {
                const auto& s = switches[pick (0, (int) std::size (switches) - 1)];
                h.setParam (s.id, (float) pick (s.lo, s.hi) * s.unit);
            }
            else if (action < 96)
            {
                head.playing = ! head.playing;
            }
            else
            {
                head.ppq = pick (0, 64) * 0.25 + pick (0, 99) * 0.001;  // a jump, often backwards
            }

            static constexpr int sizes[] = { 64, 128, 256, 480, 512 };
            h.setBlockSize (sizes[pick (0, 4)]);
        }
    }

    h.processUntil (time + 1);
    return held;
}

void expectSilence (ProcessorHarness& h)
{
    EXPECT_TRUE (stillSounding (h.all).empty()) << describe (h.all.size() > 60 ? Events (h.all.end() - 60, h.all.end()) : h.all);

    int counted = 0;
    for (const auto& channel : h->noteRefCounts)
        for (auto count : channel)
            counted += count;
    EXPECT_EQ (counted, 0);
}
} // namespace

TEST (GeneratorInvariant, ControllerOneTwentyThreeLeavesNoNoteWithoutItsNoteOff)
{
    for (std::uint32_t seed : { 11u, 23u, 47u, 2024u })
    {
        SCOPED_TRACE (seed);
        ProcessorHarness h (48000.0, 512, juce::AudioProcessor::wrapperType_VST3);
        playScript (h, seed, 1500);
        ASSERT_FALSE (noteOns (h.all).empty());

        const auto end = h.now() + 37;
        h.controller (end, 123, 0, 5);
        h.processUntil (end + 96000);

        std::int64_t allOff = -1;
        for (const auto& e : h.all)
            if (e.message.isAllNotesOff())
                allOff = e.time;
        ASSERT_GE (allOff, end);

        for (const auto& e : noteOns (h.all))
            EXPECT_LE (e.time, allOff) << describe (e);
        expectSilence (h);
    }
}

TEST (GeneratorInvariant, ReleasingEveryKeyAndSwitchingGeneratorsOffLeavesSilence)
{
    for (std::uint32_t seed : { 5u, 99u, 1234u, 777u })
    {
        SCOPED_TRACE (seed);
        ProcessorHarness h (48000.0, 512, juce::AudioProcessor::wrapperType_VST3);
        const auto held = playScript (h, seed, 1500);

        auto time = h.now() + 10;
        for (const auto& key : held)
            h.noteOff (time++, key.first, key.second);
        h.processUntil (time + 1);
        h.setParam ("arpOn", 0);
        h.setParam ("seqOn", 0);

        // Long enough for every phrase and strummed note to end.
        h.processUntil (h.now() + 3 * 48000);
        expectSilence (h);
    }
}
