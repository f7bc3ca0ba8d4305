#include "engine/MirrowenAudioProcessor.h"

#include "theory/Chords.h"
#include "theory/Snapping.h"

#include <cmath>
#include <limits>

namespace
{
// Chord Presets keys 48..59 by pitch class: pads 0..6, or one of the special keys.
constexpr int presetPrevious = -1, presetNext = -2, replayLast = -3;
constexpr int presetKeyMap[12] = { 0, presetPrevious, 1, presetNext, 2, 3, replayLast, 4, replayLast, 5, replayLast, 6 };

// Copies a whole buffer. Both are kept sorted by time, so the bytes can be taken as
// they are; MidiBuffer::addEvent would search from the start for every event.
void copyAllEvents (const juce::MidiBuffer& source, juce::MidiBuffer& dest)
{
    dest.clear();
    dest.data.addArray (source.data);
}

// juce::Array keeps how much its storage holds to itself; its lock is the ArrayBase
// that holds the storage.
int storageCapacity (const juce::MidiBuffer& buffer)
{
    using Storage = juce::ArrayBase<juce::uint8, juce::DummyCriticalSection>;
    return static_cast<const Storage&> (buffer.data.getLock()).capacity();
}
} // namespace

void MirrowenAudioProcessor::reserveMidiBuffers()
{
    midiOut.ensureSize (midiBufferReserve);
    midiIn.ensureSize (midiBufferReserve);
    midiSpare.ensureSize (midiBufferReserve);
    midiSpareReserved = true;
}

void MirrowenAudioProcessor::handOutputToHost (juce::MidiBuffer& hostBuffer)
{
    // Events before the block start are not handed on. They lead the sorted buffer.
    const auto* first = midiOut.data.end();
    for (const auto metadata : midiOut)
    {
        if (metadata.samplePosition >= 0)
        {
            // MidiBuffer's layout: 32-bit time and 16-bit size before each event's bytes.
            first = metadata.data - sizeof (juce::int32) - sizeof (juce::uint16);
            break;
        }
    }
    const int numBytes = (int) (midiOut.data.end() - first);

    // The address alone does not tell: a host that frees what it was handed may get its
    // next, smaller buffer at that very address, or shrink what it got back in place.
    const auto* hostStorage = hostBuffer.data.begin();
    const bool handedBack = hostStorage != nullptr && hostStorage == storageHandedToHost
                            && storageCapacity (hostBuffer) == capacityHandedToHost;

    // Storage the host made itself, with the spare already given away: taking it would
    // leave the next output buffer to be grown from it, in every block of a host that
    // hands new storage each time (JUCE's graph copying one input for two plug-ins, a
    // wrapper with a buffer per block). Written into, it grows only when it cannot hold
    // this block's output, and then by what the block writes.
    if (! handedBack && ! midiSpareReserved)
    {
        hostBuffer.clear();
        hostBuffer.data.addArray (first, numBytes);
        storageHandedToHost = nullptr;
        capacityHandedToHost = 0;
        return;
    }

    // The rest goes to midiIn, whose events are all routed by now, and the two trade places.
    if (first != midiOut.data.begin())
    {
        midiIn.clear();
        midiIn.data.addArray (first, numBytes);
        midiIn.swapWith (midiOut);
    }

    // Exchanged, not copied: copying into the host's buffer would grow it whenever a
    // block writes more than the host reserved (JUCE's VST3 wrapper: 2048 bytes; the
    // standalone player: none). A host that hands back the same buffer every block gives
    // us our own storage back; the first storage of its own, whose size we cannot know,
    // is parked in midiSpare, and the reserved storage there becomes the next output buffer.
    hostBuffer.swapWith (midiOut);
    midiOut.clear();
    if (! handedBack)
    {
        midiOut.swapWith (midiSpare);
        midiSpareReserved = false;
    }
    storageHandedToHost = hostBuffer.data.begin();
    capacityHandedToHost = storageCapacity (hostBuffer);

    // After a block that outgrew the reserve, the next output buffer keeps up with it.
    midiOut.ensureSize ((size_t) juce::jmax (midiBufferReserve, hostBuffer.data.size()));
}

double MirrowenAudioProcessor::sampleToBeat (int offset) const
{
    return offset / block.samplesPerBeat + block.ppqPosition;
}

//==============================================================================
ChordSettings MirrowenAudioProcessor::getChordSettings() const
{
    ChordSettings s;
    s.key = juce::jlimit (0, 11, paramInt (params.key));
    s.scale = paramInt (params.scale);
    s.chordType = paramInt (params.chordType);
    s.chordNotes = paramInt (params.chordNotes);
    s.inversion = paramInt (params.inversion);
    s.voicing = paramInt (params.voicing);
    s.chordOctave = paramInt (params.chordOctave);
    return s;
}

int MirrowenAudioProcessor::buildChordForNote (int note, const ChordSettings& s, int out[16], int& degree, int& octaveNote)
{
    degree = -1;
    octaveNote = -1;

    const int snapped = snapToScale (note, s.key, s.scale);
    if (snapped < 0)
        return 0;

    const int d = scaleDegreeOf (snapped, s.key, s.scale);
    if (d < 0)
        return 0;

    degree = d;
    octaveNote = snapped + 12 * s.chordOctave;

    int tones[maxScaleChordTones] {};
    const int n = buildScaleChord (s.scale, d, s.chordType, s.chordNotes, tones);

    if (s.inversion > 0)
        applyInversion (tones, n, s.inversion);

    applyVoicing (tones, n, s.voicing);

    const int base = s.key + 12 * (snapped / 12 + s.chordOctave) - (snapped % 12 < s.key ? 12 : 0);

    int count = 0;
    for (int i = 0; i < n && count < 16; ++i)
    {
        const int midiNote = tones[i] + base;
        if (midiNote >= 0 && midiNote <= 127)
            out[count++] = midiNote;
    }

    return count;
}

void MirrowenAudioProcessor::applyVoicing (int* tones, int count, int voicing)
{
    // Open lifts the second tone, Spread the top one; Close leaves the chord as built.
    if (voicing == 1 && count > 2)
        tones[1] += 12;
    else if (voicing == 2 && count > 1)
        tones[count - 1] += 12;
}

ChordNotes MirrowenAudioProcessor::getSlotNotesForAudio (int pad) const
{
    ChordNotes chord;
    if (pad < 0 || pad >= numPads)
        return chord;

    const int shift = padNoteShift();
    const int stored = juce::jlimit (0, maxPadNotes, padNoteCountsAudio[pad].load (std::memory_order_relaxed));

    for (int i = 0; i < stored; ++i)
    {
        const int note = padNotesAudio[pad][i].load (std::memory_order_relaxed) + shift;
        if (note >= 0 && note <= 127)
            chord.notes[chord.count++] = note;
    }

    return chord;
}

//==============================================================================
void MirrowenAudioProcessor::readBlockSnapshot()
{
    auto& b = block;
    b.chordPresetsMode = paramInt (params.mode) == 1;
    b.settings = getChordSettings();
    b.harmonize = paramOn (params.harmonize);
    b.snapOn = paramOn (params.snapOn);
    b.arpOn = paramOn (params.arpOn);
    b.arpLatch = paramOn (params.arpLatch);
    b.seqOn = paramOn (params.seqOn);
    b.orbitOn = paramOn (params.orbitOn);
    b.noteOctave = paramInt (params.noteOctave);
    b.smartScale = paramInt (params.smartScale);
    b.arpPattern = paramInt (params.arpPattern);
    b.humanize = paramValue (params.humanize);
    b.strumOn = paramValue (params.strumRate) > 0.01f;
    b.arpOctaves = juce::jlimit (1, 3, paramInt (params.arpOctaves));
    b.arpStepBeats = getArpStepBeats();
    b.seqPattern = juce::jlimit (0, 7, paramInt (params.seqPattern));
    b.seqStepBeats = paramInt (params.seqRate) != 0 ? 0.25 : 0.5;

    static constexpr double orbitFactors[3] = { 0.5, 1.0, 2.0 };
    b.orbitRateFactor = orbitFactors[juce::jlimit (0, 2, paramInt (params.orbitRate))];
}

void MirrowenAudioProcessor::readTransport()
{
    auto& b = block;
    bool hostInformed = false;
    b.isPlaying = false;
    b.ppqValid = false;
    b.ppqPosition = 0.0;

    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            if (const auto tempo = position->getBpm())
            {
                hostInformed = true;
                if (*tempo > 1.0 && *tempo < 999.0)
                    bpm.store (*tempo, std::memory_order_relaxed);
            }

            b.isPlaying = position->getIsPlaying();

            if (const auto ppq = position->getPpqPosition())
            {
                hostInformed = true;
                // Beyond maxGridBeats (and NaN) the engine keeps its own clocks.
                if (std::abs (*ppq) <= maxGridBeats)
                {
                    b.ppqValid = true;
                    b.ppqPosition = *ppq;
                }
            }
        }
    }

    // A plug-in always follows its host; only the standalone program may run free.
    b.hostSynced = hostInformed || (wrapperType != wrapperType_Undefined && wrapperType != wrapperType_Standalone);
    b.transportStopped = b.hostSynced && wasPlaying && ! b.isPlaying;
    b.playingOnGrid = ! b.transportStopped && b.isPlaying && b.ppqValid;
    b.tempoSamplesPerBeat = 60.0 / bpm.load (std::memory_order_relaxed) * sampleRate;
    b.samplesPerBeat = b.tempoSamplesPerBeat;

    // Every generator takes the block's beat and its rate from here. A block without a
    // usable position leaves the count running: the next position is checked against it.
    if (b.playingOnGrid)
    {
        const auto counted = songClock.follow (b.ppqPosition, b.samplesPerBeat, blockStart, blockNumSamples, sampleRate);
        b.ppqPosition = counted.ppq;
        b.samplesPerBeat = counted.samplesPerBeat;
    }
    else if (! b.isPlaying)
    {
        songClock.stop();
    }
}

//==============================================================================
void MirrowenAudioProcessor::advanceTo (int target)
{
    target = juce::jmin (target, juce::jmax (cursor, blockNumSamples));
    if (target <= cursor)
        return;

    emitDelayedNotes (target);
    runArpSteps (target);
    runSeqSteps (target);
    emitSeqNoteOffs (target);
    emitOrbitNoteOffs (target);

    cursor = target;
}

void MirrowenAudioProcessor::addSilentHeldNote (int note, int channel)
{
    if (heldNoteCount < maxHeldNotes)
        heldNotes[heldNoteCount++] = { note, -1, -1, channel };
}

void MirrowenAudioProcessor::routeNoteOn (int note, int channel, std::uint8_t velocity, int offset)
{
    if (note >= 60)
    {
        handleMelodyNote (note, channel, velocity, offset);
        return;
    }

    if (! block.chordPresetsMode)
    {
        ChordNotes chord;
        int degree = -1, octaveNote = -1;
        chord.count = buildChordForNote (note, block.settings, chord.notes, degree, octaveNote);

        if (degree < 0)
            addSilentHeldNote (note, channel);
        else
            triggerChord (chord, note, channel, velocity, offset, degree < 7 ? degree : -1);
        return;
    }

    if (note < 48)
    {
        sendNoteOn (midiOut, channel, note, velocity, offset);
        return;
    }

    const int action = presetKeyMap[note % 12];

    if (action >= 0)
    {
        triggerChord (getSlotNotesForAudio (action), note, channel, velocity, offset, action);
    }
    else if (action == replayLast)
    {
        ChordNotes chord;
        const int size = juce::jlimit (0, 12, lastChordSize.load (std::memory_order_relaxed));
        for (int i = 0; i < size; ++i)
        {
            const int n = lastChordNotes[i].load (std::memory_order_relaxed);
            if (n >= 0)
                chord.notes[chord.count++] = n;
        }

        // An empty chord is remembered as a silent key by triggerChord.
        triggerChord (chord, note, channel, velocity, offset, -1);
    }
    else
    {
        pendingPresetStep.fetch_add (action == presetPrevious ? -1 : 1);
        addSilentHeldNote (note, channel);
    }
}

void MirrowenAudioProcessor::routeNoteOff (int note, int channel, int offset, bool fromHost)
{
    for (int i = 0; i < heldChordCount; ++i)
    {
        if (heldChords[i].triggerNote == note && heldChords[i].channel == channel)
        {
            releaseChord (i, channel, offset);
            return;
        }
    }

    for (int i = 0; i < heldNoteCount; ++i)
    {
        const auto held = heldNotes[i];
        if (held.inputNote != note || held.channel != channel)
            continue;

        for (int j = i + 1; j < heldNoteCount; ++j)
            heldNotes[j - 1] = heldNotes[j];
        --heldNoteCount;

        if (held.outputNote < 0)
        {
            stopPhrasesForKey (note, offset);
        }
        else
        {
            sendNoteOff (midiOut, channel, held.outputNote, offset);
            if (held.harmonyNote >= 0)
                sendNoteOff (midiOut, channel, held.harmonyNote, offset);
        }
        return;
    }

    // Unmatched: the host's own note-off still goes on, the engine's only where a note sounds.
    requestNoteOff (midiOut, channel, note, offset, fromHost);
}

void MirrowenAudioProcessor::routeEvent (const juce::uint8* data, int numBytes, int offset, bool fromHost)
{
    // Read from the raw bytes: a juce::MidiMessage of a long system-exclusive event
    // would allocate on the audio thread.
    const auto kind = noteEventKind (data, numBytes);
    const int channel = numBytes > 0 ? (data[0] & 0x0f) + 1 : 1;

    if (kind == NoteEventKind::noteOn)
    {
        routeNoteOn (data[1], channel, data[2], offset);
    }
    else if (kind == NoteEventKind::noteOff)
    {
        routeNoteOff (data[1], channel, offset, fromHost);
    }
    else if (numBytes >= 3 && (data[0] & 0xf0) == 0xb0 && (data[1] == 123 || data[1] == 120))
    {
        // Everything ends here, but never before a note-on already written in this block.
        const int pos = juce::jmax (offset, latestNoteOnPos);
        sendAllNotesOff (midiOut, pos);
        passedNotes[channel - 1][0] = passedNotes[channel - 1][1] = 0;
        addOutputEvent (midiOut, data, numBytes, pos);
    }
    else
    {
        // Notes asked for up to here go first, as they were asked for before this event.
        settleNotes (offset);
        addOutputEvent (midiOut, data, numBytes, offset);
    }
}

//==============================================================================
void MirrowenAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;

    buffer.clear();
    const int numSamples = buffer.getNumSamples();

    // Without a usable rate nothing can be placed in time (every length is in samples
    // per beat): stay silent, end what a reset queued, and let the host's MIDI through.
    if (! hasUsableSampleRate())
    {
        clearOutput();
        latestNoteOnPos = 0;
        flushPendingNoteOffs (midiOut);
        midiOut.addEvents (midiMessages, 0, -1, 0);
        notePassedThrough (midiMessages);
        handOutputToHost (midiMessages);
        finishSilentBlock (numSamples);
        return;
    }

    blockNumSamples = numSamples;
    blockStart = samplePosition;
    cursor = 0;
    blockMask[0] = blockMask[1] = 0;
    blockChord.count = 0;

    readBlockSnapshot();
    readTransport();

    clearOutput();
    latestNoteOnPos = 0;
    flushPendingNoteOffs (midiOut);
    orderingNotes = true;
    noteFloor = 0;

    copyAllEvents (midiMessages, midiIn);

    editorInputEvents = 0;
    drainUiEvents();

    // The editor's queued events went in at sample 0, right behind the host's events up
    // to there; counted only in the rare block that has any.
    int editorFirst = 0;
    if (editorInputEvents > 0)
    {
        for (const auto metadata : midiIn)
        {
            if (metadata.samplePosition > 0)
                break;
            ++editorFirst;
        }
        editorFirst -= editorInputEvents;
    }
    const int editorEnd = editorFirst + editorInputEvents;

    applyArpStopRules();
    applySeqStopRules();
    runOrbit (numSamples);
    renderPhrases (midiOut, numSamples);

    const int last = juce::jmax (numSamples - 1, 0);
    int index = 0;
    for (const auto metadata : midiIn)
    {
        const int offset = juce::jlimit (0, last, metadata.samplePosition);
        const bool fromHost = index < editorFirst || index >= editorEnd;
        ++index;
        advanceTo (offset);
        routeEvent (metadata.data, metadata.numBytes, offset, fromHost);
    }

    advanceTo (numSamples);
    settleNotes (std::numeric_limits<int>::max());
    orderingNotes = false;

    if (takeRecording.load (std::memory_order_relaxed))
        captureTake (numSamples);

    handOutputToHost (midiMessages);

    // Completes the mask and advances samplePosition.
    publishDisplayState (numSamples);
    renderPreview (buffer);
}

void MirrowenAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    // A bypassed instrument must not leave its own notes hanging: end them as
    // controller 123 would, and let the host's MIDI through.
    buffer.clear();
    clearOutput();
    latestNoteOnPos = 0;
    flushPendingNoteOffs (midiOut);
    sendAllNotesOff (midiOut, 0);
    notePassedThrough (midiMessages);
    for (const auto metadata : midiMessages)
        addOutputEvent (midiOut, metadata.data, metadata.numBytes, juce::jmax (0, metadata.samplePosition));
    handOutputToHost (midiMessages);
    finishSilentBlock (buffer.getNumSamples());
}

void MirrowenAudioProcessor::finishSilentBlock (int numSamples)
{
    // What the editor queued meanwhile is dropped, not saved up to burst out at sample 0
    // of the next sounding block; the display shows what still sounds, which is nothing
    // after a bypass.
    discardUiEvents();
    blockMask[0] = blockMask[1] = 0;
    blockChord.count = 0;
    publishDisplayState (numSamples);
}
