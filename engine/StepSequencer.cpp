/*
 * Plays a stored chord as a repeating 16-step velocity pattern. startSeq copies the chord into
 * seqState and sounds its first step. After that, runSeqSteps drives the steps, locked to the song
 * position on the grid or by a sample counter when free-running. Both routes end in seqStep, which
 * sends note-ons and lists the matching note-offs for emitSeqNoteOffs. seqState.lastStep is the
 * last grid step taken; noStep there makes applySeqStopRules skip its grid handling.
 */
#include "engine/MirrowenAudioProcessor.h"

#include "theory/SeqPatterns.h"

#include <cmath>
#include <iterator>

namespace
{
constexpr int seqSteps = 16;
constexpr int minSeqNoteSamples = 16;

int wrapStep (std::int64_t k) { return wrapIndex (k, seqSteps); }
} // namespace

int MirrowenAudioProcessor::getSeqStepSamples() const
{
    return stepSamplesFor (paramInt (params.seqRate) != 0 ? 0.25 : 0.5);
}

void MirrowenAudioProcessor::startSeq (const ChordNotes& chord, int channel, std::uint8_t velocity, int triggerNote, int offset)
{
    // A previous sequence ends at this key.
    releaseSeqNotes (offset);

    auto& seq = seqState;
    // The limit keeps the copy below inside seq.notes, and a negative count becomes an empty
    // chord.
    seq.count = juce::jlimit (0, (int) std::size (seq.notes), chord.count);
    std::copy (chord.notes, chord.notes + seq.count, seq.notes);
    seq.channel = channel;
    seq.velocity = velocity;
    seq.active = true;
    seq.triggerNote = triggerNote;
    seq.triggerChannel = channel;
    seq.sampleCounter = 0;
    seq.stepIndex = 0;
    seq.lastStep = noStep;

    if (block.playingOnGrid)
    {
        // Start on the pattern step that the song position selects, at once.
        const auto k = gridStepAt (sampleToBeat (offset), block.seqStepBeats);
        seq.lastStep = k;
        seqStep (wrapStep (k), offset);
    }
    else
    {
        // Step 0 sounds at the key's own offset, which leaves stepIndex at 1.
        seqAdvance (offset);
    }
}

void MirrowenAudioProcessor::seqStep (int idx, int pos)
{
    const auto& row = seqPatterns[juce::jlimit (0, numSeqPatterns - 1, block.seqPattern)];
    const float value = row.stepVelocity[wrapStep (idx)];

    // A zero in the table is a rest. seqAdvance has already moved stepIndex on, so the pattern
    // keeps its timing.
    if (value <= 0.0f)
        return;

    // Single precision, like the table: 100 x 0.9f gives 90.
    const int stepSamples = getSeqStepSamples();
    // With 6000 samples and a gate of 0.5 the note lasts 3000; with 20 samples the product 10 is
    // raised to 16.
    const int length = juce::jmax (minSeqNoteSamples, (int) ((float) stepSamples * row.gate));
    const auto& seq = seqState;

    for (int i = 0; i < seq.count; ++i)
    {
        // The check comes before the note-on, so no note sounds without a listed note-off. The
        // rest of the chord is dropped.
        if (seqNoteOffCount >= maxSeqNoteOffs)
            break;

        const int note = seq.notes[i];
        seqNoteOffs[seqNoteOffCount++] = { note, seq.channel, blockStart + pos + length };

        // The lower limit matters: 1 x 0.5f truncates to 0, and MIDI reads a note-on of velocity 0
        // as a note-off.
        const int v = juce::jlimit (1, 127, (int) ((float) seq.velocity * value));
        sendNoteOn (midiOut, seq.channel, note, humanizeVelocity ((std::uint8_t) v), pos);
    }
}

void MirrowenAudioProcessor::seqAdvance (int pos)
{
    const int idx = seqState.stepIndex;
    seqState.stepIndex = (seqState.stepIndex + 1) % seqSteps;
    seqStep (idx, pos);
}

void MirrowenAudioProcessor::releaseSeqNotes (int pos)
{
    for (int i = 0; i < seqNoteOffCount; ++i)
        sendNoteOff (midiOut, seqNoteOffs[i].channel, seqNoteOffs[i].note, pos);

    // Emptied here so that emitSeqNoteOffs does not end the same notes again.
    seqNoteOffCount = 0;
    seqState.active = false;
    seqState.count = 0;
}

void MirrowenAudioProcessor::applySeqStopRules()
{
    auto& seq = seqState;

    // No latch, and a stopping host does not stop the sequence.
    if (seq.active && ! block.seqOn)
        releaseSeqNotes (0);

    if (seq.lastStep == noStep)
        return;

    if (! block.playingOnGrid)
    {
        // Free-running goes on with the step after the last grid step.
        seq.stepIndex = wrapStep (seq.lastStep + 1);
        seq.lastStep = noStep;
        seq.sampleCounter = 0;
    }
    else if (gridJumpedBack (seq.lastStep, block.seqStepBeats, block.ppqPosition))
    {
        seq.lastStep = noStep;
    }
    else if (const auto k = passedGridStep (seq.lastStep, block.seqStepBeats, block.ppqPosition); k != noStep)
    {
        if (block.seqOn && seq.active && seq.count > 0)
            seqStep (wrapStep (k), 0);
        // Moves on even when nothing was played, so a silent sequence still keeps its place on the
        // grid.
        seq.lastStep = k;
    }
}

void MirrowenAudioProcessor::runSeqSteps (int target)
{
    auto& seq = seqState;

    if (! block.seqOn || ! seq.active || seq.count <= 0)
        return;

    if (block.playingOnGrid)
    {
        // Locked to the song position: step k mod 16 always plays at beat k * stepBeats.
        playGridSteps (cursor, target, block.samplesPerBeat, block.seqStepBeats, block.ppqPosition, seq.lastStep,
                       [this] (std::int64_t k, int pos) { seqStep (wrapStep (k), pos); });
        seq.sampleCounter = 0;
        return;
    }

    seq.sampleCounter = playFreeRunningSteps (cursor, target, getSeqStepSamples(), seq.sampleCounter,
                                              [this] (int pos) { seqAdvance (pos); });
}

void MirrowenAudioProcessor::emitSeqNoteOffs (int target)
{
    emitScheduledNoteOffs (seqNoteOffs, seqNoteOffCount, target);
}
