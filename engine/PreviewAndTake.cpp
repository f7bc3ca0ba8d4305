/*
 * Sounds notes as simple sine voices, records outgoing note events with beat times, and publishes
 * which notes, pads and chord a display can show. Voices live in a fixed set of slots where a
 * negative note marks a free one: starting claims a slot, stopping releases it, and rendering
 * mixes the occupied ones into the buffer. The take is read from midiOut and the display state
 * from the held and pending notes, so both reflect what those hold at the moment of the call.
 */
#include "engine/MirrowenAudioProcessor.h"

#include <array>
#include <cmath>

namespace
{
// The pitch of every MIDI note in Hz, worked out once rather than for each voice of each block.
const auto noteFrequencies = []
{
    std::array<double, 128> hz {};
    // Twelve notes double the frequency: note 57 gives 220 Hz, 69 gives 440 Hz and 81 gives 880
    // Hz.
    for (int note = 0; note < 128; ++note)
        hz[(size_t) note] = 440.0 * std::pow (2.0, (note - 69) / 12.0);
    return hz;
}();
} // namespace

//============================================================================== preview voices
void MirrowenAudioProcessor::startPreviewVoice (int channel, int note, float level)
{
    if (! internalSoundOn.load (std::memory_order_relaxed))
        return;

    // The first free slot is taken; when all are occupied the new note goes unheard rather than
    // cutting off a sounding one.
    for (auto& v : previewVoices)
    {
        if (v.note < 0)
        {
            v = { note, 0.0f, level, channel };
            return;
        }
    }
}

// Every match is freed, since starting the same note twice occupies two slots.
void MirrowenAudioProcessor::stopPreviewVoices (int channel, int note)
{
    // Per channel, like the notes the voices follow.
    for (auto& v : previewVoices)
        if (v.note == note && v.channel == channel)
            v.note = -1;
}

void MirrowenAudioProcessor::freeAllPreviewVoices()
{
    for (auto& v : previewVoices)
        v.note = -1;
}

void MirrowenAudioProcessor::renderPreview (juce::AudioBuffer<float>& buffer)
{
    // Voices keep their slots and phases while the sound is off, so one not stopped meanwhile
    // resumes where it paused.
    if (! internalSoundOn.load (std::memory_order_relaxed))
        return;

    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    auto* const* channels = buffer.getArrayOfWritePointers();

    for (auto& v : previewVoices)
    {
        if (v.note < 0)
            continue;

        // Voices start only for MIDI notes.
        const double inc = noteFrequencies[(size_t) v.note] / sampleRate;
        // Voices add up in the buffer, so each is kept low: six at level 1 peak at 0.9 together at
        // most.
        const float amplitude = v.level * 0.15f;
        double phase = v.phase;

        // A run of the voice's samples at a time, then added to each channel in one go.
        constexpr int runLength = 64;
        float run[runLength];

        for (int start = 0; start < numSamples; start += runLength)
        {
            // The last run may be shorter: 480 samples make seven runs of 64 and one of 32.
            const int n = juce::jmin (runLength, numSamples - start);

            for (int k = 0; k < n; ++k)
            {
                run[k] = std::sin ((float) (juce::MathConstants<double>::twoPi * phase)) * amplitude;

                // Drop the whole part, not just 1: above half the sample rate inc itself exceeds 1.
                phase += inc;
                if (phase >= 1.0)
                    phase -= std::floor (phase);
            }

            for (int ch = 0; ch < numChannels; ++ch)
                juce::FloatVectorOperations::add (channels[ch] + start, run, n);
        }

        // A double just below 1 can round up to 1.0f, which would break the rule that a stored
        // phase stays below one cycle.
        const auto stored = (float) phase;
        v.phase = stored < 1.0f ? stored : 0.0f;
    }
}

//============================================================================== take capture
void MirrowenAudioProcessor::captureTake (int numSamples)
{
    if (! takeRecording.load (std::memory_order_acquire))
        return;

    // The audio thread itself empties the take when it takes the restart, so events a
    // block wrote while the editor restarted the take never survive into the new one.
    if (takeResetPending.exchange (false, std::memory_order_acq_rel))
    {
        takeClock = 0.0;
        takeEventCount.store (0, std::memory_order_release);
    }

    // At 120 bpm and 48 kHz this is 1/24000 beat per sample. Without a usable rate it is 0, so the
    // clock stands still.
    const double beatsPerSample = hasUsableSampleRate() ? bpm.load (std::memory_order_relaxed) / (sampleRate * 60.0) : 0.0;
    int count = takeEventCount.load (std::memory_order_relaxed);

    for (const auto metadata : midiOut)
    {
        const auto kind = noteEventKind (metadata.data, metadata.numBytes);
        if (kind == NoteEventKind::other)
            continue;

        const bool on = kind == NoteEventKind::noteOn;
        const auto velocity = metadata.data[2];

        // A full take drops further notes, but the clock below still advances.
        if (count >= takeCapacity)
            break;

        // Channels are stored from 1, so status 0x93 gives 4; a note-off always stores velocity 0.
        takeBuffer[(size_t) count] = { (float) (metadata.samplePosition * beatsPerSample + takeClock), on,
                                       (std::uint8_t) (metadata.data[1] & 0x7f), (std::uint8_t) (on ? velocity : 0),
                                       (std::uint8_t) ((metadata.data[0] & 0x0f) + 1) };
        ++count;
        // Released only after the entry is written, so a reader that acquires the count finds
        // every counted entry complete.
        takeEventCount.store (count, std::memory_order_release);
    }

    takeClock += numSamples * beatsPerSample;
}

//============================================================================== published display state
void MirrowenAudioProcessor::publishDisplayState (int numSamples)
{
    if (! block.arpOn && ! block.seqOn)
        for (int c = 0; c < heldChordCount; ++c)
            for (int n = 0; n < heldChords[c].count; ++n)
                markSounding (heldChords[c].notes[n]);

    if (block.arpOn && arpState.active)
        markSounding (arpState.lastNote);

    for (int i = 0; i < seqNoteOffCount; ++i)
        markSounding (seqNoteOffs[i].note);

    for (int i = 0; i < orbitNoteOffCount; ++i)
        markSounding (orbitNoteOffs[i].note);

    for (int i = 0; i < heldNoteCount; ++i)
    {
        markSounding (heldNotes[i].outputNote);
        markSounding (heldNotes[i].harmonyNote);
    }

    soundingNoteMask[0].store (blockMask[0], std::memory_order_relaxed);
    soundingNoteMask[1].store (blockMask[1], std::memory_order_relaxed);

    wasPlaying = block.isPlaying;
    samplePosition += numSamples;

    // One bit per pad: chords held from pads 0 and 3 give 9.
    int padMask = 0;
    for (int c = 0; c < heldChordCount; ++c)
        if (heldChords[c].padIndex >= 0 && heldChords[c].padIndex < numPads)
            padMask |= 1 << heldChords[c].padIndex;
    heldPadMask.store (padMask, std::memory_order_relaxed);

    // An empty chord publishes nothing, so the previous one stays on display.
    if (blockChord.count > 0)
    {
        const int n = juce::jmin (blockChord.count, 12);
        for (int i = 0; i < 12; ++i)
            lastChordNotes[i].store (i < n ? blockChord.notes[i] : -1, std::memory_order_relaxed);
        lastChordSize.store (n, std::memory_order_relaxed);
    }
}
