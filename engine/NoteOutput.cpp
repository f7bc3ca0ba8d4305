#include "engine/MirrowenAudioProcessor.h"

#include <algorithm>
#include <limits>

namespace
{
int clampChannel (int channel) { return juce::jlimit (1, 16, channel); }
} // namespace

void MirrowenAudioProcessor::clearOutput()
{
    midiOut.clear();
    // The lowest int lets the first event take the append path whatever its position.
    midiOutLastTime = std::numeric_limits<int>::min();
    midiOutTrackedSize = 0;
}

// Appends straight to midiOut's storage when the event is not earlier than the last one, which
// spares addEvent's search for the insertion point. Other targets and out-of-order events go
// through addEvent, because the buffer must stay sorted by time.
void MirrowenAudioProcessor::addOutputEvent (juce::MidiBuffer& target, const juce::uint8* bytes, int numBytes, int pos)
{
    if (&target != &midiOut)
    {
        target.addEvent (bytes, numBytes, pos);
        return;
    }

    // A size we did not leave behind means the buffer was cleared or written elsewhere.
    if (midiOut.data.size() != midiOutTrackedSize)
        midiOutLastTime = midiOut.getNumEvents() > 0 ? midiOut.getLastEventTime() : std::numeric_limits<int>::min();

    if (pos >= midiOutLastTime && numBytes > 0)
    {
        // MidiBuffer's layout: 32-bit time, 16-bit size, then the bytes.
        const auto time = (juce::int32) pos;
        const auto size = (juce::uint16) numBytes;
        midiOut.data.addArray (reinterpret_cast<const juce::uint8*> (&time), (int) sizeof (time));
        midiOut.data.addArray (reinterpret_cast<const juce::uint8*> (&size), (int) sizeof (size));
        midiOut.data.addArray (bytes, numBytes);
        midiOutLastTime = pos;
    }
    else
    {
        midiOut.addEvent (bytes, numBytes, pos);
        // An early event leaves the last time alone: after an event at 100, one at 40 keeps it at
        // 100.
        midiOutLastTime = juce::jmax (midiOutLastTime, pos);
    }

    midiOutTrackedSize = midiOut.data.size();
}

void MirrowenAudioProcessor::writeNoteOff (juce::MidiBuffer& target, int channel, int note, int pos)
{
    // 0x80 is a note-off on channel 1, so channel 3 gives 0x82.
    const juce::uint8 bytes[3] = { (juce::uint8) (0x80 + clampChannel (channel) - 1), (juce::uint8) (note & 0x7f), 0 };
    addOutputEvent (target, bytes, 3, pos);
}

void MirrowenAudioProcessor::sendNoteOn (juce::MidiBuffer& target, int channel, int note, std::uint8_t velocity, int pos)
{
    if (note < 0 || note > 127)
        return;

    // sendAllNotesOff sets noteFloor to its own position. A note placed earlier than that would be
    // cut off by the reset's note-offs.
    if (orderingNotes)
        pos = juce::jmax (pos, noteFloor);

    // Recorded on request rather than on output, so that sendAllNotesOff also covers note-ons
    // still waiting in the queue.
    latestNoteOnPos = juce::jmax (latestNoteOnPos, pos);

    // Every note-on the block asks for lights its key in the published mask.
    markSounding (note);

    requestNote (target, { pos, clampChannel (channel), note, velocity, true });
}

void MirrowenAudioProcessor::sendNoteOff (juce::MidiBuffer& target, int channel, int note, int pos)
{
    requestNoteOff (target, channel, note, pos, false);
}

void MirrowenAudioProcessor::requestNoteOff (juce::MidiBuffer& target, int channel, int note, int pos, bool fromHost)
{
    if (note < 0 || note > 127)
        return;

    if (orderingNotes)
        pos = juce::jmax (pos, noteFloor);

    requestNote (target, { pos, clampChannel (channel), note, 0, false, fromHost });
}

void MirrowenAudioProcessor::requestNote (juce::MidiBuffer& target, const NoteRequest& request)
{
    if (orderingNotes && &target == &midiOut)
    {
        // No later request lands before the scheduler's cursor, so what lies before it is final.
        if (noteRequestCount == maxNoteRequests)
            settleNotes (cursor - 1);

        if (noteRequestCount == maxNoteRequests)
        {
            // Still full, so requests up to and including this position play now and the new one
            // follows them directly through putNote. Later positions stay queued.
            settleNotes (request.pos);
        }
        else
        {
            // Behind every request at the same position: equal positions keep their call order.
            int i = noteRequestCount++;
            for (; i > 0 && noteRequests[i - 1].pos > request.pos; --i)
                noteRequests[i] = noteRequests[i - 1];
            noteRequests[i] = request;
            return;
        }
    }

    putNote (target, request);
}

void MirrowenAudioProcessor::settleNotes (int upTo)
{
    int done = 0;

    for (; done < noteRequestCount && noteRequests[done].pos <= upTo; ++done)
        putNote (midiOut, noteRequests[done]);

    // Moves the unsettled rest to the front. The ranges may overlap, which std::copy allows when
    // the destination starts before the source.
    std::copy (noteRequests + done, noteRequests + noteRequestCount, noteRequests);
    noteRequestCount -= done;
}

void MirrowenAudioProcessor::putNote (juce::MidiBuffer& target, const NoteRequest& r)
{
    const int ch = r.channel, note = r.note, pos = r.pos;
    auto& count = noteRefCounts[ch - 1][note];

    if (! r.on)
    {
        if (count > 1)
        {
            --count;
            return;
        }

        // Nothing sounds: a note-off of the engine's own would stand on the wire without
        // its note-on, unless the host's own note-on passed while the engine stood aside.
        // The host's own note-off always goes on: its key may have been down before the
        // engine came in or was switched on, and a second note-off is harmless where a
        // swallowed one hangs a note.
        if (count == 0)
        {
            if (takePassedNote (ch, note) || r.hostNoteOff)
                writeNoteOff (target, ch, note, pos);
            return;
        }

        count = 0;
        writeNoteOff (target, ch, note, pos);
        stopPreviewVoices (ch, note);
        return;
    }

    auto& onTime = noteOnTimes[ch - 1][note];
    const auto time = samplePosition + pos;

    if (count == 0 && takePassedNote (ch, note))
        writeNoteOff (target, ch, note, pos);

    if (count > 0)
    {
        // Started at this very sample already: that one note-on serves both holders.
        if (onTime == time)
        {
            if (count < 255)
                ++count;
            return;
        }

        // A restart ends the sounding note first, so that every note-on has its own note-off.
        writeNoteOff (target, ch, note, pos);
        stopPreviewVoices (ch, note);
    }

    const juce::uint8 bytes[3] = { (juce::uint8) (0x90 + ch - 1), (juce::uint8) note, (juce::uint8) juce::jmin (127, (int) r.velocity) };
    addOutputEvent (target, bytes, 3, pos);
    onTime = time;

    if (count < 255)
        ++count;

    if (internalSoundOn.load (std::memory_order_relaxed))
        startPreviewVoice (ch, note, (float) r.velocity / 127.0f);
}

// Reads and clears the mark in one step, so a passed note-on is answered by one note-off at most.
// Each channel has two 64-bit words: note 70 is bit 6 of word 1.
bool MirrowenAudioProcessor::takePassedNote (int channel, int note)
{
    auto& word = passedNotes[channel - 1][note >> 6];
    const auto bit = std::uint64_t (1) << (note & 63);
    const bool passed = (word & bit) != 0;
    word &= ~bit;
    return passed;
}

// Tracks the host's open notes so that putNote can end them later. Controllers 123 (all notes off)
// and 120 (all sound off) clear both words of their channel.
void MirrowenAudioProcessor::notePassedThrough (const juce::MidiBuffer& hostEvents)
{
    for (const auto metadata : hostEvents)
    {
        const auto* data = metadata.data;
        const int numBytes = metadata.numBytes;
        const auto kind = noteEventKind (data, numBytes);
        const int ch = numBytes > 0 ? (data[0] & 0x0f) : 0;

        // A note byte above 127 would index past the channel's two words: 200 >> 6 is 3.
        if (kind != NoteEventKind::other && data[1] > 127)
            continue;

        if (kind == NoteEventKind::noteOn)
            passedNotes[ch][data[1] >> 6] |= std::uint64_t (1) << (data[1] & 63);
        else if (kind == NoteEventKind::noteOff)
            takePassedNote (ch + 1, data[1]);
        else if (numBytes >= 3 && (data[0] & 0xf0) == 0xb0 && (data[1] == 123 || data[1] == 120))
            passedNotes[ch][0] = passedNotes[ch][1] = 0;
    }
}

// Ends the sounding notes at a position no earlier than the latest note-on, since a note-on left
// behind the reset would hang. A key with several holders gets a single note-off, as only one
// note-on is open on the wire.
void MirrowenAudioProcessor::sendAllNotesOff (juce::MidiBuffer& target, int pos)
{
    const int p = juce::jmax (pos, latestNoteOnPos);

    // What was asked for up to here happens first; later requests are all note-offs
    // of sources that the reset ends.
    settleNotes (p);

    for (int ch = 0; ch < 16; ++ch)
        for (int note = 0; note < 128; ++note)
            if (noteRefCounts[ch][note] > 0)
                writeNoteOff (target, ch + 1, note, p);

    resetEngineState (false);
    freeAllPreviewVoices();
    noteFloor = p;
}

// With queueNoteOffs set, sounding keys join the pending list before their counts are wiped, as
// the counts are the only record used to find them. Without it the pending list is emptied as
// well.
void MirrowenAudioProcessor::resetEngineState (bool queueNoteOffs)
{
    if (queueNoteOffs)
    {
        for (int ch = 0; ch < 16; ++ch)
            for (int note = 0; note < 128; ++note)
                if (noteRefCounts[ch][note] > 0 && pendingNoteOffCount < maxPendingNoteOffs)
                    pendingNoteOffs[pendingNoteOffCount++] = { ch + 1, note };
    }
    else
    {
        pendingNoteOffCount = 0;
    }

    noteRequestCount = 0;
    heldChordCount = 0;
    heldNoteCount = 0;
    delayedNoteCount = 0;
    seqNoteOffCount = 0;
    orbitNoteOffCount = 0;
    phraseCount = 0;

    arpState = ArpState {};
    seqState = SeqState {};
    chordToneMask = 0;

    std::memset (noteRefCounts, 0, sizeof (noteRefCounts));
}

// Sends the entries due before target and packs the rest to the front in their old order. Entry
// times are absolute, so one can wait across blocks. An overdue entry moves up to the cursor: with
// cursor 64 and target 128, due 40 goes out at 64 and due 100 at 100.
void MirrowenAudioProcessor::emitScheduledNoteOffs (ScheduledNoteOff* list, int& count, int target)
{
    int kept = 0;

    for (int i = 0; i < count; ++i)
    {
        const auto entry = list[i];
        const auto due = entry.time - blockStart;

        if (due < target)
            sendNoteOff (midiOut, entry.channel, entry.note,
                         (int) juce::jlimit ((std::int64_t) cursor, (std::int64_t) juce::jmax (cursor, target - 1), due));
        else
            list[kept++] = entry;
    }

    count = kept;
}

// Writes the bytes directly, because resetEngineState has already zeroed the counts and putNote
// would treat these notes as silent.
void MirrowenAudioProcessor::flushPendingNoteOffs (juce::MidiBuffer& target)
{
    for (int i = 0; i < pendingNoteOffCount; ++i)
    {
        writeNoteOff (target, pendingNoteOffs[i].channel, pendingNoteOffs[i].note, 0);
        stopPreviewVoices (pendingNoteOffs[i].channel, pendingNoteOffs[i].note);
    }

    pendingNoteOffCount = 0;
}
