// The host's own MIDI buffer, shaped as JUCE's hosts shape it, taking everything the
// engine writes. In the RealtimeSanitizer build every block here runs in a real-time
// context, so a block that grows a buffer fails the run.

#include "tests/support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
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
void setUpDenseChords (ProcessorHarness& h)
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

void pressEverything (ProcessorHarness& h, std::int64_t time)
{
    for (int i = 0; i < numChords; ++i)
        h.noteOn (time, chordKey (i), 100, chordChannel (i));
    for (int ch = 1; ch <= melodyChannels; ++ch)
        for (int key : melodyKeys)
            h.noteOn (time + 1, key, 100, ch);
}

void releaseEverything (ProcessorHarness& h, std::int64_t time)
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
// grows the engine's buffers in the first block that carries it. It used to be copied
// into midiIn and out again block after block; from the second such block on nothing
// grows any more.
TEST_P (HostMidiBuffer, HostInputLongerThanTheReserveGrowsBuffersOnlyInItsFirstBlock)
{
    ProcessorHarness h;
    h.useHostBuffer (GetParam());
    setUpDenseChords (h);
    const auto sysex = sysExOfLength (62000);
    ASSERT_GT (3 * sysex.getRawDataSize(), MirrowenAudioProcessor::midiBufferReserve);

    const auto sendSysEx = [&]
    {
        for (int i = 0; i < 3; ++i)
            h.send (h.now() + i, sysex);
    };

    h.realtime = false;
    sendSysEx();
    EXPECT_EQ (countSysEx (h.processBlock(), sysex), 3);
    h.realtime = true;

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        sendSysEx();
        pressEverything (h, h.now() + 10);
        auto out = h.processBlock();
        EXPECT_EQ (countSysEx (out, sysex), 3);
        EXPECT_FALSE (noteOns (out).empty());

        sendSysEx();
        releaseEverything (h, h.now() + 10);
        out = h.processBlock();
        EXPECT_EQ (countSysEx (out, sysex), 3);
        EXPECT_FALSE (noteOffs (out).empty());
    }
}
