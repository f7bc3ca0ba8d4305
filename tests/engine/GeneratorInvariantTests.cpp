#include "tests/engine/GeneratorFixture.h"
#include "tests/engine/TempHome.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <tuple>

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

// Switched only when the script drives every source, orbit included.
const Switch orbitSwitches[] = { { "orbitOn", 0, 1 }, { "orbitRate", 0, 2 } };

// Planets on fast and slow rings, so that orbit notes land on held chord notes.
void addPlanets (ProcessorHarness& h)
{
    Orbital::Planet planets[8];
    planets[0] = { true, 0, 0, 0.0f, 0.8f, 0 };
    planets[1] = { true, 2, 1, 0.3f, 0.6f, 0 };
    planets[2] = { true, 1, 3, 0.5f, 1.0f, 0 };
    planets[3] = { true, 4, 5, 0.1f, 0.4f, -1 };
    h->setPlanets (planets);
}

// A seeded session of presses, releases, switches and transport moves in a plug-in
// whose host starts and stops. With everySource, the orbit runs too, keys come on a
// third channel, and the editor presses pads and sounds notes directly on channel 1.
// Returns the host keys still held at the end.
std::set<std::pair<int, int>> playScript (ProcessorHarness& h, std::uint32_t seed, int actions, bool everySource = false,
                                         const std::function<void()>& afterBlock = {})
{
    auto processUntil = [&] (std::int64_t t)
    {
        while (h.now() < t)
        {
            h.processBlock();
            if (afterBlock)
                afterBlock();
        }
    };

    std::mt19937 rng (seed);
    auto pick = [&] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (rng); };

    auto& head = h.usePlayHead();
    head.bpm = 120.0;
    head.ppq = 0.0;
    head.playing = true;
    useTriads (h);
    if (everySource)
        addPlanets (h);

    std::set<std::pair<int, int>> held;  // note, channel
    std::set<int> editorHeld;            // queued keys, and direct notes as note + 128
    std::int64_t time = 0;

    for (int i = 0; i < actions; ++i)
    {
        time += pick (0, 1500);
        const int action = pick (0, 99);

        if (action < 40)
        {
            const std::pair<int, int> key { pick (36, 84), pick (1, everySource ? 3 : 2) };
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
            processUntil (time);
            time = h.now();

            if (everySource && action < 84)
            {
                // The editor: a pad or key through the queue, or a direct note.
                const int key = pick (0, 1) == 0 ? pick (48, 72) : 128 + pick (36, 84);
                const bool direct = key >= 128;

                if (editorHeld.erase (key) > 0)
                    direct ? h->queueDirectNoteOff (key - 128) : h->queueNoteOff (key);
                else if (editorHeld.insert (key).second)
                    direct ? h->queueDirectNoteOn (key - 128, pick (1, 127) / 127.0f) : h->queueNoteOn (key, pick (1, 127) / 127.0f);
            }
            else if (action < 92)
            {
                const bool orbit = everySource && pick (0, 3) == 0;
                const auto& s = orbit ? orbitSwitches[pick (0, 1)] : switches[pick (0, (int) std::size (switches) - 1)];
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

    processUntil (time + 1);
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

// A note event reduced to what the alternation rule looks at.
struct NoteMark
{
    std::int64_t time;  // samples on the wire, ticks in a file
    bool on;
    int channel, note;
};

std::vector<NoteMark> marksOf (const Events& events)
{
    std::vector<NoteMark> marks;
    for (const auto& e : events)
        if (e.isNoteOn() || e.isNoteOff())
            marks.push_back ({ e.time, e.isNoteOn(), e.channel(), e.note() });
    return marks;
}

std::string describeMarks (const std::deque<NoteMark>& marks)
{
    std::string text;
    for (const auto& m : marks)
        text += (m.on ? " on@" : " off@") + std::to_string (m.time);
    return text;
}

// The host's own note-offs, which pass whether or not their note sounds.
using HostNoteOffs = std::set<std::tuple<std::int64_t, int, int>>;  // time, channel, note

HostNoteOffs hostNoteOffsOf (const ProcessorHarness& h)
{
    HostNoteOffs offs;
    for (const auto& e : h.sent)
        if (e.isNoteOff())
            offs.insert ({ e.time, e.channel(), e.note() });
    return offs;
}

// Each channel's notes go on, off, on, off..., and end silent: a note-on while its
// note sounds or a note-off while it is silent breaks that, unless that note-off is
// the host's own passing through. In a file a note must also last at least a tick.
void expectAlternation (const std::vector<NoteMark>& marks, const char* where, bool positiveLengths,
                        const HostNoteOffs& hostNoteOffs = {})
{
    std::map<std::pair<int, int>, std::deque<NoteMark>> recent;
    int faults = 0;

    for (const auto& m : marks)
    {
        auto& history = recent[{ m.channel, m.note }];
        const bool sounding = ! history.empty() && history.back().on;
        const bool hostsOwn = ! m.on && ! sounding && hostNoteOffs.count ({ m.time, m.channel, m.note }) > 0;
        const bool broken = (m.on == sounding && ! hostsOwn) || (positiveLengths && ! m.on && m.time <= history.back().time);

        history.push_back (m);
        if (history.size() > 6)
            history.pop_front();

        if (broken && faults++ < 8)
            ADD_FAILURE() << where << ": note " << m.note << " ch" << m.channel << ":" << describeMarks (history);
    }

    for (const auto& [id, history] : recent)
        if (history.back().on && faults++ < 8)
            ADD_FAILURE() << where << ": note " << id.second << " ch" << id.first << " still sounds:" << describeMarks (history);
}

std::vector<NoteMark> marksOfFile (const juce::File& file)
{
    juce::FileInputStream in (file);
    juce::MidiFile midi;
    std::vector<NoteMark> marks;

    if (! in.openedOk() || ! midi.readFrom (in, false) || midi.getNumTracks() != 1)
    {
        ADD_FAILURE() << "take file unreadable";
        return marks;
    }

    for (const auto* e : *midi.getTrack (0))
        if (e->message.isNoteOnOrOff())
            marks.push_back ({ juce::roundToInt (e->message.getTimeStamp()), e->message.isNoteOn(), e->message.getChannel(),
                               e->message.getNoteNumber() });
    return marks;
}

// Pads, live and melody keys, phrases, arpeggio, sequencer, orbit, strum, humanise
// and the editor's notes, all sharing notes: every restart must reach the wire as a
// note-off before the new note-on, each busy preview voice belongs to a note sounding
// on the wire, and the take file holds the same shape. With switchOffAndOn, the host
// switches the plug-in off and on now and then between blocks, as DAWs do mid-song.
void expectEverySourceAlternates (std::uint32_t seed, bool switchOffAndOn)
{
    TempHome home;
    ProcessorHarness h (48000.0, 512, juce::AudioProcessor::wrapperType_VST3);
    h->internalSoundOn = true;
    h->startTakeRecording();

    std::map<std::pair<int, int>, bool> sounding;
    size_t seen = 0;
    int voiceFaults = 0;
    std::mt19937 rng (seed ^ 0x5eedu);
    int switches = 0;

    auto afterBlock = [&]
    {
        for (; seen < h.all.size(); ++seen)
            if (h.all[seen].isNoteOn() || h.all[seen].isNoteOff())
                sounding[{ h.all[seen].channel(), h.all[seen].note() }] = h.all[seen].isNoteOn();

        std::set<std::pair<int, int>> voiced;
        for (const auto& v : h->previewVoices)
            if (v.note >= 0 && (! sounding[{ v.channel, v.note }] || ! voiced.insert ({ v.channel, v.note }).second)
                && voiceFaults++ < 5)
                ADD_FAILURE() << "preview voice for note " << v.note << " ch" << v.channel << " at " << h.now();

        // Now and then once, now and then twice before the next block.
        if (switchOffAndOn && std::uniform_int_distribution<int> (0, 29) (rng) == 0)
        {
            for (int i = std::uniform_int_distribution<int> (1, 2) (rng); i > 0; --i)
            {
                h->releaseResources();
                h->prepareToPlay (48000.0, h.blockSize());
            }
            ++switches;
        }
    };

    playScript (h, seed, 2500, true, afterBlock);
    const auto end = h.now() + 29;
    h.controller (end, 123, 0, 2);
    h.processUntil (end + 1);

    if (switchOffAndOn)
        ASSERT_GT (switches, 20);

    const auto wire = marksOf (h.all);
    ASSERT_GT (wire.size(), 2000u);
    // The keys held across a switch let go after it: their own note-offs pass.
    expectAlternation (wire, "wire", false, switchOffAndOn ? hostNoteOffsOf (h) : HostNoteOffs {});

    int counted = 0;
    for (const auto& channel : h->noteRefCounts)
        for (auto count : channel)
            counted += count;
    EXPECT_EQ (counted, 0);
    for (const auto& v : h->previewVoices)
        EXPECT_LT (v.note, 0) << "a preview voice outlives its note: " << v.note;

    // Take events are recorded from what was sent; the file folds every channel into one.
    ASSERT_EQ (h->takeEventCount.load(), (int) wire.size());
    const auto take = h->exportTakeToMidiFile();
    ASSERT_NE (take, juce::File());
    const auto file = marksOfFile (take);
    ASSERT_GT (file.size(), 1000u);
    for (const auto& m : file)
        ASSERT_EQ (m.channel, 1);
    expectAlternation (file, "take file", true);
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

TEST (GeneratorInvariant, EveryChannelsNotesAlternateOnTheWireInThePreviewAndInTheTake)
{
    for (std::uint32_t seed : { 3u, 42u, 808u, 31337u })
    {
        SCOPED_TRACE (seed);
        expectEverySourceAlternates (seed, false);
    }
}

// The engine used to forget what sounded when the host switched it off: the synth held
// those notes, and generators struck them again without a note-off between.
TEST (GeneratorInvariant, SwitchingOffAndOnWhileEverySourceSoundsLeftNotesHangingAndStruckThemTwice)
{
    for (std::uint32_t seed : { 5u, 64u, 2718u, 90210u })
    {
        SCOPED_TRACE (seed);
        expectEverySourceAlternates (seed, true);
    }
}
