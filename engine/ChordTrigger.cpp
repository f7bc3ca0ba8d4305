/*
 * Starts, delays and releases chords. triggerChord hands a chord to the arpeggiator or the
 * sequencer, or sounds it itself as a strum or a block chord; notes that start later wait in
 * delayedNotes. emitDelayedNotes sends those that fall due, one stretch of the block at a time.
 * releaseChord ends the chord and closes the gap it leaves. Each waiting note names its chord by
 * index in heldChords, so the two arrays must change together.
 */
#include "engine/MirrowenAudioProcessor.h"

#include <algorithm>
#include <limits>

namespace
{
// Chord notes are always MIDI notes 0..127.
std::uint16_t pitchClassMask (const int* notes, int count)
{
    // Octaves fold onto one bit: 60, 64, 67 and 72 set bits 0, 4 and 7, giving 0x91.
    unsigned mask = 0;
    for (int i = 0; i < count; ++i)
        mask |= 1u << ((unsigned) notes[i] % 12u);
    return (std::uint16_t) mask;
}
} // namespace

std::uint8_t MirrowenAudioProcessor::humanizeVelocity (std::uint8_t v)
{
    const float amount = block.humanize;
    if (amount <= 0.001f)
        return v;

    const double u = random.nextFloat();
    // The random value is stretched to -1..1. At amount 1, a draw of 0.75 raises velocity 100 to
    // 109.
    const int r = (int) v - (int) ((2.0 * u - 1.0) * -18.0 * amount);
    // The floor is 1 because a note-on with velocity 0 would be read as a note-off.
    return (std::uint8_t) juce::jlimit (1, 127, r);
}

int MirrowenAudioProcessor::humanizeOffset (double spreadMs)
{
    const float amount = block.humanize;
    if (amount <= 0.001f)
        return 0;

    const double u = random.nextFloat();
    // The result may be negative, so a caller that needs a delay must set its own floor. With 15
    // ms, 48000 Hz and amount 1, a draw of 0.75 gives about 360 samples.
    return truncClamped ((2.0 * u - 1.0) * spreadMs * 0.001 * sampleRate * amount, -maxSampleCount, maxSampleCount);
}

int MirrowenAudioProcessor::getStrumDelaySamples() const
{
    // Sixteen notes' worth of it must still fit in a sample count.
    return truncClamped ((double) paramValue (params.strumRate) * 0.09 * sampleRate, 0, maxSampleCount / 16);
}

//==============================================================================
void MirrowenAudioProcessor::triggerChord (const ChordNotes& chord, int triggerNote, int channel, std::uint8_t velocity, int offset, int pad)
{
    if (chord.count <= 0 || heldChordCount >= maxHeldChords)
    {
        // The key sounds nothing; its note-off must not end a note that another key holds.
        addSilentHeldNote (triggerNote, channel);
        return;
    }

    // All the note arrays here hold 16, so the code below loops over this count and not
    // chord.count.
    const int count = juce::jmin (chord.count, 16);
    blockChord = chord;
    blockChord.count = count;

    setOrbitPoolFromChord (blockChord);

    if (pad >= 0)
        lastPadIndex.store (pad, std::memory_order_relaxed);

    const auto pitchClasses = pitchClassMask (chord.notes, count);
    chordToneMask = pitchClasses;

    // The place this chord is about to take in heldChords, needed now because its delayed notes
    // are queued before the entry is filled in.
    const int heldIndex = heldChordCount;
    bool sounded = false;

    auto addDelayed = [&] (int note, std::uint8_t v, int delay)
    {
        if (delayedNoteCount < maxDelayedNotes)
        {
            // Time is counted on the running sample clock, not from the block's start, so a note
            // can wait across several blocks.
            const auto time = blockStart + offset + delay;
            delayedNotes[delayedNoteCount++] = { note, channel, v, time, triggerNote, heldIndex };
            earliestDelayedNote = std::min (earliestDelayedNote, time);
        }
    };

    if (block.arpOn)
    {
        startArp (blockChord, channel, velocity, triggerNote, offset);
    }
    else if (block.seqOn)
    {
        startSeq (blockChord, channel, velocity, triggerNote, offset);
    }
    else if (block.strumOn && count > 1)
    {
        sounded = true;
        // At least one sample a step, so a strum rate of zero still spreads the notes.
        const int step = juce::jmax (1, getStrumDelaySamples());

        int sorted[16];
        std::copy (chord.notes, chord.notes + count, sorted);
        std::sort (sorted, sorted + count);

        for (int i = 0; i < count; ++i)
        {
            // The jitter moves each note around its own place and does not add up along the strum.
            // With a step of 2000 and a jitter of -300, the third note starts at 3700. The floor
            // of 1 keeps a large negative jitter from putting a note before the first.
            const int delay = i > 0 ? juce::jmax (1, i * step + humanizeOffset (15.0)) : 0;
            const auto v = humanizeVelocity (velocity);

            if (i == 0)
            {
                sendNoteOn (midiOut, channel, sorted[i], v, offset);
            }
            else
            {
                addDelayed (sorted[i], v, delay);
            }
        }
    }
    else
    {
        sounded = true;
        const float amount = block.humanize;

        for (int i = 0; i < count; ++i)
        {
            int delay = 0;
            // Notes here are only ever late, by less than 12 ms at amount 1, and the first is
            // never delayed so the key answers at once.
            if (i > 0 && amount > 0.05f)
                delay = truncClamped ((double) random.nextFloat() * amount * 0.012 * sampleRate, 0, maxSampleCount);

            const auto v = humanizeVelocity (velocity);

            if (delay > 0)
            {
                addDelayed (chord.notes[i], v, delay);
            }
            else
            {
                sendNoteOn (midiOut, channel, chord.notes[i], v, offset);
            }
        }
    }

    auto& held = heldChords[heldChordCount++];
    held.triggerNote = triggerNote;
    held.channel = channel;
    std::copy (chord.notes, chord.notes + count, held.notes);
    held.count = count;
    held.padIndex = pad;
    held.soundedAsChord = sounded;
    held.pitchClasses = pitchClasses;
}

// Sends the waiting notes due before target, a position in the block that is itself excluded. When
// a note is due, cursor must lie below target.
void MirrowenAudioProcessor::emitDelayedNotes (int target)
{
    const auto end = blockStart + target;

    // Most segments have nothing due.
    if (earliestDelayedNote >= end)
        return;

    int kept = 0;
    auto earliest = std::numeric_limits<std::int64_t>::max();

    // Leave the queue untouched up to the first due entry.
    for (; kept < delayedNoteCount && delayedNotes[kept].time >= end; ++kept)
        earliest = std::min (earliest, delayedNotes[kept].time);

    // Notes still waiting are packed down over the sent ones, keeping their order.
    for (int i = kept; i < delayedNoteCount; ++i)
    {
        const auto& d = delayedNotes[i];

        if (d.time < end)
        {
            // A note already overdue goes out at cursor, not in a stretch that has passed. With
            // blockStart 10000 and time 10100, the position is 100.
            const int pos = (int) juce::jlimit ((std::int64_t) cursor, (std::int64_t) target - 1, d.time - blockStart);
            sendNoteOn (midiOut, d.channel, d.note, d.velocity, pos);
        }
        else
        {
            earliest = std::min (earliest, d.time);
            delayedNotes[kept++] = d;
        }
    }

    delayedNoteCount = kept;
    // With an empty queue this is the largest value, so the next call returns at once.
    earliestDelayedNote = earliest;
}

void MirrowenAudioProcessor::releaseChord (int heldIndex, int channel, int offset)
{
    const auto& held = heldChords[heldIndex];

    if (arpState.active && arpState.triggerNote == held.triggerNote && arpState.triggerChannel == channel)
    {
        releaseArp (channel, offset);
    }
    else if (seqState.active && seqState.triggerNote == held.triggerNote && seqState.triggerChannel == channel)
    {
        releaseSeqNotes (offset);
    }
    else if (held.soundedAsChord)
    {
        // Notes still waiting to start get no note-off.
        int waiting[16];
        int waitingCount = 0;
        for (int i = 0; i < delayedNoteCount && waitingCount < 16; ++i)
            if (delayedNotes[i].heldChord == heldIndex)
                waiting[waitingCount++] = delayedNotes[i].note;

        for (int i = 0; i < held.count; ++i)
        {
            const int note = held.notes[i];
            // Each waiting entry cancels one note-off only. If a chord holds 60 twice and one of
            // them is still waiting, the other still gets its note-off.
            const auto found = std::find (waiting, waiting + waitingCount, note);

            if (found != waiting + waitingCount)
            {
                *found = waiting[--waitingCount];
                continue;
            }

            sendNoteOff (midiOut, channel, note, offset);
        }
    }

    // Drop this chord's waiting notes; later chords move down one place.
    int kept = 0;
    for (int i = 0; i < delayedNoteCount; ++i)
    {
        auto d = delayedNotes[i];
        if (d.heldChord == heldIndex)
            continue;
        if (d.heldChord > heldIndex)
            --d.heldChord;
        delayedNotes[kept++] = d;
    }
    // earliestDelayedNote may now be too early. That costs one needless scan in emitDelayedNotes,
    // which then sets it again.
    delayedNoteCount = kept;

    // Shifting keeps the chords in the order they were pressed; handleMelodyNote takes the last
    // one as the newest.
    for (int i = heldIndex + 1; i < heldChordCount; ++i)
        heldChords[i - 1] = heldChords[i];
    --heldChordCount;

    recomputeChordToneMask();
}

void MirrowenAudioProcessor::recomputeChordToneMask()
{
    // Built afresh, since a pitch class of the released chord may also belong to another held
    // chord. Zero means no chord tones.
    std::uint16_t mask = 0;
    for (int i = 0; i < heldChordCount; ++i)
        mask |= heldChords[i].pitchClasses;
    chordToneMask = mask;
}
