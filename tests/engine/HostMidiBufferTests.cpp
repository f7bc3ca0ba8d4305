// The host's own MIDI buffer, shaped as JUCE's hosts shape it, taking everything the
// engine writes. In the RealtimeSanitizer build every block here runs in a real-time
// context, so a block that grows a buffer fails the run.

#include "tests/support/HeapUse.h"
#include "tests/support/ProcessorHarness.h"
#include "tests/support/Realtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

using namespace vtest;

namespace
{
constexpr int numChords = 32;  // every held-chord place in use
const int melodyKeys[] = { 60, 62, 64, 65, 67, 69, 71, 72, 74, 76, 77, 79, 81, 83, 84, 86 };
constexpr int melodyChannels = 4;  // 64 melody keys: every held-note place in use

// Live Scale chords of 10 notes with the harmony note on; the chords go round the
// 16 channels, so two chords share each channel, and some of their notes with it.
template <typename Host>
void setUpDenseChords (Host& h)
{
    h.setParam ("mode", 0);
    h.setParam ("chordNotes", 10);
    h.setParam ("harmonize", 1);
}

int chordChannel (int index) { return index % 16 + 1; }
int chordKey (int index) { return 20 + index; }

// What the chords of the press sound, as (channel, note); the melody keys add theirs.
std::set<std::pair<int, int>> expectedChordNotes (ProcessorHarness& h)
{
    std::set<std::pair<int, int>> out;
    for (int i = 0; i < numChords; ++i)
    {
        int notes[16], degree = 0, octaveNote = 0;
        const int n = MirrowenAudioProcessor::buildChordForNote (chordKey (i), h->getChordSettings(), notes, degree, octaveNote);
        for (int k = 0; k < n; ++k)
            out.insert ({ chordChannel (i), notes[k] });
    }
    return out;
}

template <typename Host>
void pressEverything (Host& h, std::int64_t time)
{
    for (int i = 0; i < numChords; ++i)
        h.noteOn (time, chordKey (i), 100, chordChannel (i));
    for (int ch = 1; ch <= melodyChannels; ++ch)
        for (int key : melodyKeys)
            h.noteOn (time + 1, key, 100, ch);
}

template <typename Host>
void releaseEverything (Host& h, std::int64_t time)
{
    for (int i = 0; i < numChords; ++i)
        h.noteOff (time, chordKey (i), chordChannel (i));
    for (int ch = 1; ch <= melodyChannels; ++ch)
        for (int key : melodyKeys)
            h.noteOff (time + 1, key, ch);
}

std::set<std::pair<int, int>> channelNotes (const Events& events)
{
    std::set<std::pair<int, int>> out;
    for (const auto& e : events)
        out.insert ({ e.channel(), e.note() });
    return out;
}

juce::MidiMessage sysExOfLength (int totalBytes)
{
    std::vector<juce::uint8> body ((size_t) totalBytes - 2);
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = (juce::uint8) (i % 127);
    return juce::MidiMessage::createSysExMessage (body.data(), (int) body.size());
}

int countSysEx (const Events& events, const juce::MidiMessage& sysex)
{
    int count = 0;
    for (const auto& e : events)
        if (e.message.isSysEx() && e.message.getRawDataSize() == sysex.getRawDataSize()
            && std::memcmp (e.message.getRawData(), sysex.getRawData(), (size_t) sysex.getRawDataSize()) == 0)
            ++count;
    return count;
}

// The bytes a MidiBuffer holds for these events: a 6-byte header (time, length) each.
int bytesOf (const Events& events)
{
    int bytes = 0;
    for (const auto& e : events)
        bytes += 6 + e.message.getRawDataSize();
    return bytes;
}

// What the heap may gain meanwhile from other threads (JUCE's timer thread posts to the
// message queue). The RealtimeSanitizer build sees every allocation of the block itself;
// this bound catches a block growing a work buffer to the reserve (264 KiB) in any build.
constexpr std::ptrdiff_t heapNoise = 1024;

// Host input longer than the reserve (SysEx events of 62,000 bytes) grows the engine's
// buffers in the first block that carries it; from the second such block on nothing
// grows any more.
void expectLongHostInputGrowsBuffersOnlyInItsFirstBlock (ProcessorHarness& h, int numSysEx)
{
    const auto sysex = sysExOfLength (62000);
    const auto sendSysEx = [&]
    {
        for (int i = 0; i < numSysEx; ++i)
            h.send (h.now() + i, sysex);
    };

    h.realtime = false;
    sendSysEx();
    EXPECT_EQ (countSysEx (h.processBlock(), sysex), numSysEx);
    h.realtime = true;

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        sendSysEx();
        pressEverything (h, h.now() + 10);
        auto out = h.processBlock();
        EXPECT_EQ (countSysEx (out, sysex), numSysEx);
        EXPECT_FALSE (noteOns (out).empty());
        EXPECT_LE (h.heapGrowth(), heapNoise);

        sendSysEx();
        releaseEverything (h, h.now() + 10);
        out = h.processBlock();
        EXPECT_EQ (countSysEx (out, sysex), numSysEx);
        EXPECT_FALSE (noteOffs (out).empty());
        EXPECT_LE (h.heapGrowth(), heapNoise);
    }
}

// JUCE's own graph with one MIDI input feeding two instances of the processor. It copies
// the input into the buffer of the instance it runs first, new storage every block, and
// hands the other the input's own buffer. Each instance's processBlock runs in the
// real-time context (unless told otherwise) and notes what it left on the heap.
class GraphOfTwoInstances
{
public:
    class Instance : public MirrowenAudioProcessor
    {
    public:
        using MirrowenAudioProcessor::processBlock;
        void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override
        {
            const auto heapBefore = heapBytesInUse();
            if (realtime)
                vtest::runRealtime ([&] { MirrowenAudioProcessor::processBlock (audio, midi); });
            else
                MirrowenAudioProcessor::processBlock (audio, midi);
            heapGrowth = (std::ptrdiff_t) heapBytesInUse() - (std::ptrdiff_t) heapBefore;
            outputBytes = midi.data.size();
        }

        bool realtime = true;
        std::ptrdiff_t heapGrowth = 0;
        int outputBytes = 0;
    };

    static constexpr double rate = 48000.0;
    static constexpr int blockSize = 512;

    GraphOfTwoInstances()
    {
        using IO = juce::AudioProcessorGraph::AudioGraphIOProcessor;
        constexpr int midiChannel = juce::AudioProcessorGraph::midiChannelIndex;

        graph.setPlayConfigDetails (0, 2, rate, blockSize);
        const auto input = graph.addNode (std::make_unique<IO> (IO::midiInputNode))->nodeID;
        const auto midiOutput = graph.addNode (std::make_unique<IO> (IO::midiOutputNode))->nodeID;
        const auto audioOutput = graph.addNode (std::make_unique<IO> (IO::audioOutputNode))->nodeID;

        for (auto*& instance : instances)
        {
            auto owned = std::make_unique<Instance>();
            instance = owned.get();
            const auto id = graph.addNode (std::move (owned))->nodeID;
            graph.addConnection ({ { input, midiChannel }, { id, midiChannel } });
            graph.addConnection ({ { id, midiChannel }, { midiOutput, midiChannel } });
            for (int ch = 0; ch < 2; ++ch)
                graph.addConnection ({ { id, ch }, { audioOutput, ch } });
        }

        graph.prepareToPlay (rate, blockSize);
        hostMidi.ensureSize (2048);
    }

    ~GraphOfTwoInstances() { graph.releaseResources(); }

    void setParam (const juce::String& id, float value)
    {
        for (auto* instance : instances)
        {
            auto* p = instance->apvts.getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (value));
        }
    }

    void setRealtime (bool on)
    {
        for (auto* instance : instances)
            instance->realtime = on;
    }

    void send (std::int64_t time, const juce::MidiMessage& message) { pending.push_back ({ time, message }); }
    void noteOn (std::int64_t time, int note, int velocity, int channel) { send (time, juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity)); }
    void noteOff (std::int64_t time, int note, int channel) { send (time, juce::MidiMessage::noteOff (channel, note)); }
    void controller (std::int64_t time, int number, int value) { send (time, juce::MidiMessage::controllerEvent (1, number, value)); }

    // One block through the graph; what comes out of its MIDI output.
    Events processBlock()
    {
        const auto blockEnd = position + blockSize;
        std::stable_sort (pending.begin(), pending.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
        auto it = pending.begin();
        hostMidi.clear();
        for (; it != pending.end() && it->first < blockEnd; ++it)
            hostMidi.addEvent (it->second, (int) (it->first - position));
        pending.erase (pending.begin(), it);

        graph.processBlock (audio, hostMidi);

        Events out;
        for (const auto metadata : hostMidi)
            out.push_back ({ position + metadata.samplePosition, metadata.samplePosition, metadata.getMessage() });
        position = blockEnd;
        return out;
    }

    std::int64_t now() const { return position; }

    Instance* instances[2] {};

private:
    juce::AudioProcessorGraph graph;
    juce::AudioBuffer<float> audio { 2, blockSize };
    juce::MidiBuffer hostMidi;
    std::vector<std::pair<std::int64_t, juce::MidiMessage>> pending;
    std::int64_t position = 0;
};

// On every channel, as many note-offs as note-ons for each note.
void expectBalanced (const Events& events)
{
    std::map<std::pair<int, int>, int> open;
    for (const auto& e : events)
        if (e.isNoteOn() || e.isNoteOff())
            open[{ e.channel(), e.note() }] += e.isNoteOn() ? 1 : -1;
    for (const auto& [key, count] : open)
        EXPECT_EQ (count, 0) << "channel " << key.first << " note " << key.second;
}

class HostMidiBuffer : public ::testing::TestWithParam<HostBuffer>
{
};

std::string shapeName (const ::testing::TestParamInfo<HostBuffer>& info)
{
    return info.param == HostBuffer::vst3Wrapper ? "Vst3WrapperReserves2048Bytes" : "StandalonePlayerReservesNothing";
}
} // namespace

INSTANTIATE_TEST_SUITE_P (Shapes, HostMidiBuffer, ::testing::Values (HostBuffer::vst3Wrapper, HostBuffer::standalonePlayer), shapeName);

//==============================================================================
// Hundreds of note-ons in one block used to be copied into the host's buffer, which
// grew it on the audio thread whenever they outnumbered what the host had reserved.
TEST_P (HostMidiBuffer, DenseChordOutputNoLongerGrowsTheHostsBufferOnTheAudioThread)
{
    ProcessorHarness h;
    h.useHostBuffer (GetParam());
    setUpDenseChords (h);
    const auto chordNotes = expectedChordNotes (h);

    // Three rounds, so that every buffer that changes hands with the host has carried
    // a dense block.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        pressEverything (h, h.now());
        const auto pressed = h.processBlock();
        // JUCE's VST3 wrapper asks for 2048 bytes, which MidiBuffer rounds up to 3080.
        ASSERT_GT ((int) pressed.size() * 9, 3080) << "the press must outgrow what JUCE's VST3 wrapper reserves";
        const auto sounding = channelNotes (noteOns (pressed));
        EXPECT_TRUE (std::includes (sounding.begin(), sounding.end(), chordNotes.begin(), chordNotes.end()));
        EXPECT_GE (sounding.size(), chordNotes.size() + std::size (melodyKeys));

        releaseEverything (h, h.now());
        const auto released = h.processBlock();
        EXPECT_TRUE (noteOns (released).empty());
        EXPECT_EQ (channelNotes (noteOffs (released)), sounding);
    }
}

// A bypassed block ends every sounding note and passes the host's events on; it used
// to copy all of that into the host's buffer as well.
TEST_P (HostMidiBuffer, BypassedBlockEndingDenseChordsNoLongerGrowsTheHostsBuffer)
{
    ProcessorHarness h;
    h.useHostBuffer (GetParam());
    setUpDenseChords (h);

    // A session that starts bypassed hands the host's own buffer to processBlockBypassed.
    for (int i = 0; i < 400; ++i)
        h.controller (h.now() + i, 1, i % 128);
    EXPECT_EQ (h.processBypassedBlock().size(), 400u);

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        pressEverything (h, h.now());
        const auto sounding = channelNotes (noteOns (h.processBlock()));

        // More than the press wrote, so that it outgrows what that block left behind.
        for (int i = 0; i < 400; ++i)
            h.controller (h.now() + i, 1, i % 128);
        const auto bypassed = h.processBypassedBlock();

        EXPECT_EQ (channelNotes (noteOffs (bypassed)), sounding);
        EXPECT_EQ (bypassed.size(), sounding.size() + 400);
        EXPECT_TRUE (noteOns (bypassed).empty());
    }
}

// A host SysEx as long as a MidiBuffer takes (JUCE 7 sums an event's size and its
// 6-byte header in 16 bits) passes through alongside the engine's dense output, from
// the very first block; the engine's buffers have room for both.
TEST_P (HostMidiBuffer, LongestHostSysExWithDenseOutputNeedsNoBufferToGrow)
{
    ProcessorHarness h;
    h.useHostBuffer (GetParam());
    setUpDenseChords (h);
    const auto sysex = sysExOfLength (65535 - 6);

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        h.send (h.now(), sysex);
        pressEverything (h, h.now() + 10);
        auto out = h.processBlock();
        EXPECT_EQ (countSysEx (out, sysex), 1);

        h.send (h.now() + 5, sysex);
        releaseEverything (h, h.now() + 10);
        out = h.processBlock();
        EXPECT_EQ (countSysEx (out, sysex), 1);
        EXPECT_FALSE (noteOffs (out).empty());
    }
}

// Host input longer than the engine's reserve (three SysEx events of 62,000 bytes)
// used to be copied into midiIn and out again block after block.
TEST_P (HostMidiBuffer, HostInputLongerThanTheReserveGrowsBuffersOnlyInItsFirstBlock)
{
    ProcessorHarness h;
    h.useHostBuffer (GetParam());
    setUpDenseChords (h);
    ASSERT_GT (3 * sysExOfLength (62000).getRawDataSize(), MirrowenAudioProcessor::midiBufferReserve);
    expectLongHostInputGrowsBuffersOnlyInItsFirstBlock (h, 3);
}

// MidiBuffer rounds the reserve up by half: only input longer than that real capacity
// shows whether the next output buffer keeps up with a block that outgrew it.
TEST_P (HostMidiBuffer, HostInputBeyondTheReservesRoundedUpCapacityGrowsBuffersOnlyInItsFirstBlock)
{
    ProcessorHarness h;
    h.useHostBuffer (GetParam());
    setUpDenseChords (h);
    ASSERT_GT (5 * sysExOfLength (62000).getRawDataSize(), juceArrayGrowth (MirrowenAudioProcessor::midiBufferReserve));
    expectLongHostInputGrowsBuffersOnlyInItsFirstBlock (h, 5);
}

//==============================================================================
// Hosts that hand new storage every block. The engine used to take each block's storage
// and grow a small one it got back to the 176 KiB reserve: 264 KiB allocated on the audio
// thread in every block. Now the host's buffer is written into, and grows only when it
// cannot hold the block's output.

// Pads struck in turn with the orbit running, then controller 123: 112 blocks, each
// writing less than 2048 bytes, every one checked as it comes.
template <typename CheckBlock>
Events strikePadsWithTheOrbitRunning (ProcessorHarness& h, CheckBlock&& checkBlock)
{
    h.setParam ("orbitOn", 1);

    const int pads[] = { 48, 50, 52, 53, 55, 57, 59 };
    constexpr int presses = 28;
    Events out;
    for (int i = 0; i < presses; ++i)
    {
        h.noteOn (h.now() + 100, pads[i % 7]);
        h.noteOff (h.now() + 1500, pads[i % 7]);
        if (i == presses - 1)
            h.controller (h.now() + 2000, 123, 0);
        for (int b = 0; b < 4; ++b)
        {
            SCOPED_TRACE (h.now());
            const auto block = h.processBlock();
            EXPECT_LT (bytesOf (block), 2048);
            checkBlock (block);
            out.insert (out.end(), block.begin(), block.end());
        }
    }
    return out;
}

Events strikePadsThroughAHostThatKeepsItsBuffer()
{
    ProcessorHarness h;
    return strikePadsWithTheOrbitRunning (h, [] (const Events&) {});
}

// A wrapper with a local MidiBuffer per block, roomy enough for what the blocks write.
// The blocks come out as through a host that keeps its buffer.
TEST (FreshHostMidiBuffer, EveryBlocksNewBufferThatHoldsTheOutputNoLongerMakesTheBlockAllocate)
{
    ProcessorHarness h;
    h.useHostBuffer (HostBuffer::freshEachBlock, 2048);
    const auto fresh = strikePadsWithTheOrbitRunning (h, [&] (const Events&) { EXPECT_LE (h.heapGrowth(), heapNoise); });

    EXPECT_EQ (describe (fresh), describe (strikePadsThroughAHostThatKeepsItsBuffer()));
    EXPECT_GE (noteOns (fresh).size(), 28u * 3);
    expectBalanced (fresh);
}

namespace
{
struct ReusedAddressCase
{
    const char* name;
    HostBuffer shape;
    int reserve;
};

void PrintTo (const ReusedAddressCase& c, std::ostream* os) { *os << c.name; }
std::string caseName (const ::testing::TestParamInfo<ReusedAddressCase>& c) { return c.param.name; }

class HostStorageAtAnAddressHandedOut : public ::testing::TestWithParam<ReusedAddressCase>
{
};
} // namespace

INSTANTIATE_TEST_SUITE_P (
    Hosts, HostStorageAtAnAddressHandedOut,
    ::testing::Values (ReusedAddressCase { "FreshBufferAtTheAddressJustFreed", HostBuffer::freshAtTheAddressFreed, 2048 },
                       ReusedAddressCase { "StorageGotBackShrunkInPlace", HostBuffer::shrinksWhatItGotBack, 2048 },
                       // Freed only after a block written into the host's own storage, and
                       // as large as what was handed out: the engine's reserve.
                       ReusedAddressCase { "BufferOfTheEnginesReserveFreedABlockLate", HostBuffer::freshFreedABlockLate,
                                           MirrowenAudioProcessor::midiBufferReserve }),
    caseName);

// The engine told the storage it had handed out from the host's by its address alone. A
// host buffer of 2048 bytes at that address was taken for the engine's own and grown to
// the reserve: 261 KiB reallocated on the audio thread in every block, for good. Each
// case runs in a process of its own, in the heap state of a second instance.
TEST_P (HostStorageAtAnAddressHandedOut, IsNeverTakenForTheEnginesOwnNorGrownOnTheAudioThread)
{
    // The first instance's storage goes back to the heap, which from then on serves
    // blocks of the reserve's size rather than mapping each anew.
    {
        ProcessorHarness first;
    }

    ProcessorHarness h;
    h.useHostBuffer (GetParam().shape, GetParam().reserve);
    int block = 0;
    const auto out = strikePadsWithTheOrbitRunning (h, [&] (const Events&)
    {
        EXPECT_LE (h.heapGrowth(), heapNoise);
        // The first block may trade the host's storage for the spare; after it the
        // engine writes into whatever the host hands it.
        if (++block > 1)
        {
            EXPECT_FALSE (h.hostStorageReplaced());
        }
    });

    EXPECT_GE (h.hostAddressesReused(), block - 2) << "the host model must hand storage at the freed address";
    EXPECT_EQ (describe (out), describe (strikePadsThroughAHostThatKeepsItsBuffer()));
    expectBalanced (out);
}

// Three rounds of everything pressed in one block and released in the next.
template <typename Host, typename CheckBlock>
Events pressAndReleaseEverything (Host& h, CheckBlock&& checkBlock)
{
    Events out;
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        for (const bool press : { true, false })
        {
            if (press)
                pressEverything (h, h.now());
            else
                releaseEverything (h, h.now());
            const auto block = h.processBlock();
            checkBlock (block);
            out.insert (out.end(), block.begin(), block.end());
        }
    }
    return out;
}

// The same wrapper reserving nothing: the dense blocks outgrow its buffer, which grows
// by what they write, and nothing else is allocated.
TEST (FreshHostMidiBuffer, EveryBlocksNewBufferTooSmallForTheOutputGrowsOnlyByWhatTheBlockWrites)
{
    ProcessorHarness h;
    h.useHostBuffer (HostBuffer::freshEachBlock);
    setUpDenseChords (h);
    h.realtime = false;

    expectBalanced (pressAndReleaseEverything (h, [&] (const Events& block)
    {
        EXPECT_GT (bytesOf (block), juceArrayGrowth (96 * 9)) << "the output must outgrow the host's buffer, which held 96 keys";
        EXPECT_LE (h.heapGrowth(), juceArrayGrowth (bytesOf (block)) + heapNoise);
    }));
}

// JUCE's graph, one MIDI input feeding two instances, with the host's controllers
// passing through alongside the notes: the copy the first instance gets holds its
// output, and neither instance allocates.
TEST (FreshHostMidiBuffer, GraphCopyingOneInputForTwoInstancesNoLongerMakesABlockAllocate)
{
    GraphOfTwoInstances g;
    g.setParam ("orbitOn", 1);

    const int pads[] = { 48, 50, 52, 53, 55, 57, 59 };
    Events out;
    int controllers = 0;
    for (int i = 0; i < 64; ++i)
    {
        SCOPED_TRACE (i);
        for (int c = 0; c < 64; ++c, ++controllers)
            g.controller (g.now() + c * 8, 1, c);
        if (i % 4 == 0)
            g.noteOn (g.now() + 20, pads[i / 4 % 7], 100, 1);
        if (i % 4 == 2)
            g.noteOff (g.now() + 20, pads[i / 4 % 7], 1);
        if (i == 63)
            g.controller (g.now() + 100, 123, 0);

        const auto block = g.processBlock();
        for (const auto* instance : g.instances)
            EXPECT_LE (instance->heapGrowth, heapNoise);
        out.insert (out.end(), block.begin(), block.end());
    }

    const auto passedThrough = std::count_if (out.begin(), out.end(), [] (const OutEvent& e) { return e.message.isControllerOfType (1); });
    EXPECT_EQ (passedThrough, 2 * controllers);
    EXPECT_GT (noteOns (out).size(), 2u * 16 * 5);
    expectBalanced (out);
}

// The same graph with dense chords, which outgrow the copy: it grows by what the block
// writes, and the instance with the input's own buffer allocates nothing.
TEST (FreshHostMidiBuffer, GraphCopyingOneInputForTwoInstancesGrowsTheCopyOnlyByWhatTheBlockWrites)
{
    GraphOfTwoInstances g;
    setUpDenseChords (g);
    g.setRealtime (false);

    expectBalanced (pressAndReleaseEverything (g, [&] (const Events& block)
    {
        const auto& [first, second] = g.instances;
        for (const auto* instance : g.instances)
        {
            EXPECT_GT (instance->outputBytes, juceArrayGrowth (96 * 9)) << "the output must outgrow the copy of 96 keys";
            EXPECT_LE (instance->heapGrowth, juceArrayGrowth (instance->outputBytes) + heapNoise);
        }
        EXPECT_LE (std::min (first->heapGrowth, second->heapGrowth), heapNoise);
        EXPECT_EQ (bytesOf (block), first->outputBytes + second->outputBytes);
    }));
}
