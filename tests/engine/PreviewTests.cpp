/*
 * Renders the processor's preview sound block by block and compares it with a sine computed here.
 * Notes enter as MIDI through the harness or through queueDirectNoteOn and queueDirectNoteOff, and
 * take effect in the next processed block, so the checks on voices and audio follow one.
 * expectBlock judges the samples and busyVoices the voice table behind them; both are needed
 * because a voice can keep its note while the output is silent.
 */
#include "tests/support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace vtest;

namespace
{
// Whole turns are taken off before the multiplication by two pi, so the sine's argument stays
// within one turn however large k grows. At 440 / 48000 cycles per sample, k = 110 gives a phase
// of 1.00833 and the sine sees 0.00833.
double reference (double amplitude, double cyclesPerSample, std::int64_t k)
{
    const double phase = cyclesPerSample * (double) k;
    return amplitude * std::sin (juce::MathConstants<double>::twoPi * (phase - std::floor (phase)));
}

// Sample k of the harness's latest block, on every channel, against a reference.
void expectBlock (const ProcessorHarness& h, std::int64_t blockStart, double amplitude, double cyclesPerSample, double tolerance = 2.0e-6)
{
    // blockStart counts samples since the voice was at phase 0, which need not be the harness's
    // own time. A failing ASSERT_NEAR leaves only this helper; the calling test goes on.
    const auto& audio = h.audio();
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_NEAR (audio.getSample (ch, i), reference (amplitude, cyclesPerSample, blockStart + i), tolerance)
                << "channel " << ch << " sample " << i;
}

bool blockIsSilent (const ProcessorHarness& h)
{
    // The comparison is exact, so even the smallest residue counts as sound.
    const auto& audio = h.audio();
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (audio.getSample (ch, i) != 0.0f)
                return false;
    return true;
}

int busyVoices (ProcessorHarness& h)
{
    int n = 0;
    // A negative note marks a free voice.
    for (const auto& v : h->previewVoices)
        n += v.note >= 0 ? 1 : 0;
    return n;
}
} // namespace

TEST (Preview, A440AtFullVelocityIsAnExactSineOnEveryChannel)
{
    ProcessorHarness h (48000.0, 512, juce::AudioProcessor::wrapperType_Standalone);
    ASSERT_TRUE (h->internalSoundOn.load());

    h->queueDirectNoteOn (69, 1.0f);
    for (int b = 0; b < 4; ++b)
    {
        const auto start = h.now();
        h.processBlock();
        expectBlock (h, start, 0.15, 440.0 / 48000.0);
    }
}

TEST (Preview, VoiceSoundsFromTheBlocksFirstSampleWhateverTheNoteOnOffset)
{
    ProcessorHarness h (48000.0, 512);
    h->internalSoundOn = true;
    h.noteOn (300, 40, 127); // below 48 in Chord Presets mode: passes through

    h.processBlock();
    expectBlock (h, 0, 0.15, 440.0 * std::pow (2.0, (40 - 69) / 12.0) / 48000.0);
    // Sample 0 of the sine is zero even when the voice sounds, so sample 1 is the first to show
    // that it started ahead of the note-on's offset of 300.
    EXPECT_NE (h.audio().getSample (0, 1), 0.0f);
}

TEST (Preview, SharedNoteFollowsTheWireWithOneVoiceUntilItsLastHolderLetsGo)
{
    ProcessorHarness h (48000.0, 512);
    h->internalSoundOn = true;
    h->queueDirectNoteOn (69, 1.0f);
    h->queueDirectNoteOn (69, 1.0f);
    h.processBlock();
    EXPECT_EQ (busyVoices (h), 1);
    expectBlock (h, 0, 0.15, 440.0 / 48000.0);

    // A restart ends the voice and starts a new one, from phase 0 like its note-on.
    h->queueDirectNoteOn (69, 1.0f);
    h.processBlock();
    EXPECT_EQ (busyVoices (h), 1);
    expectBlock (h, 0, 0.15, 440.0 / 48000.0);

    // Three note-ons stand against these two note-offs, so one holder is left. The phase runs on
    // from the restart one block ago, hence 512 as the block start below.
    h->queueDirectNoteOff (69);
    h->queueDirectNoteOff (69);
    h.processBlock();
    EXPECT_EQ (busyVoices (h), 1);
    expectBlock (h, 512, 0.15, 440.0 / 48000.0);

    // Freed during the block: not rendered in it at all.
    h->queueDirectNoteOff (69);
    h.processBlock();
    EXPECT_EQ (busyVoices (h), 0);
    EXPECT_TRUE (blockIsSilent (h));
}

TEST (Preview, NoteOffOnOneChannelFreedTheVoiceOfTheSameNoteOnAnother)
{
    ProcessorHarness h (48000.0, 512);
    h->internalSoundOn = true;
    h.noteOn (10, 40, 100, 1);  // below 48 in Chord Presets mode: passes through
    h.noteOn (20, 40, 100, 2);
    h.noteOff (30, 40, 2);
    h.processBlock();

    // The release on channel 2 ends that channel's voice and leaves the same note on channel 1
    // sounding: voices are matched by note and channel.
    ASSERT_EQ (busyVoices (h), 1);
    for (const auto& v : h->previewVoices)
        if (v.note >= 0)
            EXPECT_EQ (v.channel, 1);
}

TEST (Preview, TwentyFifthNoteGetsNoVoiceAndNothingIsStolen)
{
    ProcessorHarness h (48000.0, 512);
    h->internalSoundOn = true;
    // This queues notes 40 to 64. The first 24 fill the voices, so 64 is the one left out.
    for (int n = 0; n < 25; ++n)
        h->queueDirectNoteOn (40 + n, 0.5f);
    h.processBlock();

    EXPECT_EQ (busyVoices (h), 24);
    for (const auto& v : h->previewVoices)
        EXPECT_NE (v.note, 64);

    // Releasing 40 frees voice 0, and the note-on queued after it takes that voice within the same
    // block.
    h->queueDirectNoteOff (40);
    h->queueDirectNoteOn (70, 0.5f);
    h.processBlock();
    EXPECT_EQ (busyVoices (h), 24);
    EXPECT_EQ (h->previewVoices[0].note, 70);
    EXPECT_EQ (h->previewVoices[0].level, 63.0f / 127.0f); // trunc (0.5 * 127)

    // Nothing limits the sum.
    float peak = 0.0f;
    for (int i = 0; i < h.audio().getNumSamples(); ++i)
        peak = std::max (peak, std::abs (h.audio().getSample (0, i)));
    // A single voice at full velocity peaks at 0.15, so a higher peak has to come from voices
    // adding up.
    EXPECT_GT (peak, 0.15f);
}

TEST (Preview, SoundOffGivesExactZerosAndVoicesKeepTheirNotes)
{
    ProcessorHarness h (48000.0, 512);
    // The sound is still off here, and a note-on that arrives meanwhile takes no voice.
    h->queueDirectNoteOn (60, 1.0f);
    h.processBlock();
    EXPECT_EQ (busyVoices (h), 0);
    EXPECT_TRUE (blockIsSilent (h));

    h->internalSoundOn = true;
    h->queueDirectNoteOn (64, 1.0f);
    h.processBlock();
    EXPECT_EQ (busyVoices (h), 1);

    h->internalSoundOn = false;
    h.processBlock();
    EXPECT_TRUE (blockIsSilent (h));
    EXPECT_EQ (busyVoices (h), 1);

    // Releases are followed while the sound is off; otherwise the voice would still hold 64 when
    // the sound came back on.
    h->queueDirectNoteOff (64);
    h.processBlock();
    EXPECT_EQ (busyVoices (h), 0);
}

TEST (Preview, PrepareToPlayFreesEveryVoice)
{
    ProcessorHarness h (48000.0, 512);
    h->internalSoundOn = true;
    h->queueDirectNoteOn (60, 1.0f);
    h.processBlock();
    h->prepareToPlay (48000.0, 512);
    EXPECT_EQ (busyVoices (h), 0);
}

TEST (Preview, PhaseStaysBelowOneWhenTheNoteIsAboveHalfTheSampleRate)
{
    // Note 127 is about 12544 Hz: at 8 kHz the phase moves by more than a whole turn per sample.
    ProcessorHarness h (8000.0, 64);
    h->internalSoundOn = true;
    h->queueDirectNoteOn (127, 1.0f);

    // About 1.568 turns per sample. Subtracting a single turn would not be enough: 0.9 + 1.568 =
    // 2.468 would become 1.468, still outside the range checked below.
    const double cycles = 440.0 * std::pow (2.0, (127 - 69) / 12.0) / 8000.0;
    ASSERT_GT (cycles, 1.0);
    for (int b = 0; b < 200; ++b)
    {
        const auto start = h.now();
        h.processBlock();
        const float phase = h->previewVoices[0].phase;
        ASSERT_TRUE (phase >= 0.0f && phase < 1.0f) << "block " << b << ": " << phase;
        // Blocks 49, 99, 149 and 199 are compared, with a wider tolerance for the rounding that
        // builds up over as many as 12800 samples.
        if (b % 50 == 49)
            expectBlock (h, start, 0.15, cycles, 1.0e-4);
    }
}

TEST (Preview, ZeroSampleRateRendersSilenceWithoutNaN)
{
    ProcessorHarness h (0.0, 512);
    h->internalSoundOn = true;
    h.setParam ("orbitOn", 1);
    h->queueDirectNoteOn (69, 1.0f);
    h.noteOn (10, 40); // passes through in Chord Presets mode
    const auto out = h.processBlocks (3);
    // The host's note passes; the editor's note may or may not sound; the orbit adds nothing.
    const auto notes = notesOf (noteOns (out));
    EXPECT_NE (std::find (notes.begin(), notes.end(), 40), notes.end()) << describe (out);
    for (int n : notes)
        EXPECT_TRUE (n == 40 || n == 69) << describe (out);
    EXPECT_TRUE (std::isfinite (h->orbitPosition.load())); // the orbit neither fired nor moved

    // The audio is that of the last of the three blocks. NaN equals nothing, so the comparison
    // with zero rejects it too.
    const auto& audio = h.audio();
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_EQ (audio.getSample (ch, i), 0.0f) << "channel " << ch << " sample " << i;
}
