#include "engine/MirrowenAudioProcessor.h"

void MirrowenAudioProcessor::markSounding (int note)
{
    if (note >= 0 && note < 128)
        blockMask[note >> 6] |= (std::uint64_t (1) << (note & 63));
}

double MirrowenAudioProcessor::sampleToBeat (int offset) const
{
    return offset / block.samplesPerBeat + block.ppqPosition;
}

ChordSettings MirrowenAudioProcessor::getChordSettings() const { return {}; }

int MirrowenAudioProcessor::buildChordForNote (int, const ChordSettings&, int[16], int& degree, int& octaveNote)
{
    degree = -1;
    octaveNote = -1;
    return 0;
}

ChordNotes MirrowenAudioProcessor::getSlotNotesForAudio (int) const { return {}; }

void MirrowenAudioProcessor::readBlockSnapshot() {}
void MirrowenAudioProcessor::readTransport() {}
void MirrowenAudioProcessor::advanceTo (int target) { cursor = juce::jmax (cursor, target); }
void MirrowenAudioProcessor::routeNoteOn (int, int, std::uint8_t, int) {}
void MirrowenAudioProcessor::routeNoteOff (int, int, int) {}
void MirrowenAudioProcessor::addSilentHeldNote (int, int) {}

void MirrowenAudioProcessor::routeEvent (const juce::MidiMessage& message, int offset)
{
    midiOut.addEvent (message, offset);
}

void MirrowenAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
    const int numSamples = buffer.getNumSamples();
    blockNumSamples = numSamples;
    blockStart = samplePosition;
    cursor = 0;
    blockMask[0] = blockMask[1] = 0;
    blockChord.count = 0;

    midiOut.clear();
    latestNoteOnPos = 0;
    flushPendingNoteOffs (midiOut);

    midiIn.clear();
    midiIn.addEvents (midiMessages, 0, -1, 0);
    drainUiEvents();

    const int last = juce::jmax (numSamples - 1, 0);
    for (const auto metadata : midiIn)
        routeEvent (metadata.getMessage(), juce::jlimit (0, last, metadata.samplePosition));

    midiMessages.clear();
    for (const auto metadata : midiOut)
        if (metadata.samplePosition >= 0)
            midiMessages.addEvent (metadata.data, metadata.numBytes, metadata.samplePosition);

    samplePosition += numSamples;
}

void MirrowenAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    // A bypassed instrument must not leave its own notes hanging: end them as
    // controller 123 would, and let the host's MIDI through.
    buffer.clear();
    midiOut.clear();
    latestNoteOnPos = 0;
    flushPendingNoteOffs (midiOut);
    sendAllNotesOff (midiOut, 0);
    for (const auto metadata : midiMessages)
        midiOut.addEvent (metadata.data, metadata.numBytes, juce::jmax (0, metadata.samplePosition));
    midiMessages.clear();
    for (const auto metadata : midiOut)
        midiMessages.addEvent (metadata.data, metadata.numBytes, metadata.samplePosition);
    samplePosition += buffer.getNumSamples();
}
