/*
 * Plays a chord as single notes written to midiOut, stepping on the host's beat grid while it runs
 * and on a sample count otherwise. startArp fills the shared arpState and plays the first note at
 * once; for later block segments runArpSteps decides when arpStep moves on. applyArpStopRules must
 * run before a block's first segment, because it settles the step position they count from.
 * lastNote is the one sounding note or -1, so its note-off goes out before it is replaced or
 * dropped.
 */
#include "engine/MirrowenAudioProcessor.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
// Compared directly with the arpPattern parameter's value, so these numbers must keep matching its
// choices.
enum ArpDirection { arpUp = 0, arpDown = 1, arpUpDown = 2, arpRandom = 3 };
}

double MirrowenAudioProcessor::getArpStepBeats() const
{
    return arpRateBeats[juce::jlimit (0, 3, paramInt (params.arpRate))];
}

int MirrowenAudioProcessor::getArpStepSamples() const
{
    return stepSamplesFor (getArpStepBeats());
}

int MirrowenAudioProcessor::stepSamplesFor (double beats) const
{
    // At 120 bpm and 48000 Hz, 0.25 beats gives 6000 samples. The minimum of 1 keeps the loop in
    // playFreeRunningSteps moving forward.
    return truncClamped (60.0 / bpm.load (std::memory_order_relaxed) * beats * sampleRate, 1, maxSampleCount);
}

void MirrowenAudioProcessor::startArp (const ChordNotes& chord, int channel, std::uint8_t velocity, int triggerNote, int offset)
{
    auto& arp = arpState;

    if (arp.lastNote >= 0)
        sendNoteOff (midiOut, arp.channel, arp.lastNote, offset);

    arp.lastNote = -1;
    arp.count = 0;

    for (int o = 0; o < block.arpOctaves; ++o)
        for (int i = 0; i < chord.count; ++i)
        {
            const int n = chord.notes[i] + 12 * o;

            if (n <= 127 && arp.count < (int) std::size (arp.notes))
                arp.notes[arp.count++] = n;
        }

    // Octave copies of a wide chord interleave: 60, 64, 79 over two octaves is filled as 60, 64,
    // 79, 72, 76, 91, and the patterns need rising order.
    std::sort (arp.notes, arp.notes + arp.count);

    arp.channel = channel;
    arp.velocity = velocity;
    arp.active = true;
    arp.triggerNote = triggerNote;
    arp.triggerChannel = channel;
    arp.sampleCounter = 0;
    arp.direction = 1;

    // On the grid, the step the key landed on counts as played.
    arp.lastStep = block.playingOnGrid
                       ? gridStepAt (sampleToBeat (offset), block.arpStepBeats)
                       : noStep;

    // An empty chord gives -1 here for the down pattern; the count checks keep it from being used.
    arp.index = block.arpPattern == arpDown ? arp.count - 1 : 0;

    if (arp.count > 0)
    {
        // The first note keeps the key's own velocity.
        const int n = arp.notes[arp.index];
        sendNoteOn (midiOut, arp.channel, n, arp.velocity, offset);
        arp.lastNote = n;
    }
}

// Needs at least one note: the modulo and nextInt both fail on a count of zero, which arpStep
// rules out first.
void MirrowenAudioProcessor::advanceArpIndex (int direction)
{
    auto& arp = arpState;
    const int count = arp.count;

    switch (direction)
    {
        case arpUp:
            arp.index = (arp.index + 1) % count;
            break;

        case arpDown:
            // Adding count - 1 steps back without going negative: with three notes, index 0 goes
            // to 2.
            arp.index = (arp.index + count - 1) % count;
            break;

        case arpUpDown:
            // Turning notes are not repeated: 0, 1, 2, 1, 0, 1, ...
            if (count > 1)
            {
                arp.index += arp.direction;

                if (arp.index >= count)
                {
                    arp.direction = -1;
                    arp.index = count - 2;
                }
                else if (arp.index < 0)
                {
                    arp.index = 1;
                    arp.direction = 1;
                }
            }
            break;

        case arpRandom:
            arp.index = random.nextInt (count);
            break;

        default:
            break;
    }
}

void MirrowenAudioProcessor::arpStep (int pos)
{
    auto& arp = arpState;

    if (arp.lastNote >= 0)
        sendNoteOff (midiOut, arp.channel, arp.lastNote, pos);

    arp.lastNote = -1;

    if (arp.count <= 0)
        return;

    advanceArpIndex (block.arpPattern);

    const int n = arp.notes[juce::jlimit (0, arp.count - 1, arp.index)];
    sendNoteOn (midiOut, arp.channel, n, humanizeVelocity (arp.velocity), pos);
    arp.lastNote = n;
}

void MirrowenAudioProcessor::applyArpStopRules()
{
    auto& arp = arpState;

    if (arp.active)
    {
        bool chordHeld = false;

        for (int i = 0; i < heldChordCount; ++i)
            if (heldChords[i].triggerNote == arp.triggerNote && heldChords[i].channel == arp.triggerChannel)
                chordHeld = true;

        // A latched arpeggio outlives its key, but not the host's transport stopping; a chord
        // still held survives that and goes on in free-running time.
        const bool stop = ! block.arpOn
                          || (! block.arpLatch && ! chordHeld)
                          || (block.transportStopped && ! chordHeld);

        if (stop)
        {
            if (arp.lastNote >= 0)
                sendNoteOff (midiOut, arp.channel, arp.lastNote, 0);

            // Also resets lastStep to noStep, so the grid checks below are skipped.
            arp = ArpState {};
        }
    }

    if (arp.lastStep == noStep)
        return;

    if (! block.playingOnGrid)
    {
        // Free-running timing restarts from the start of this block.
        arp.sampleCounter = 0;
        arp.lastStep = noStep;
    }
    else if (gridJumpedBack (arp.lastStep, block.arpStepBeats, block.ppqPosition))
    {
        // The host jumped back by more than half a step: play those steps again.
        arp.lastStep = noStep;
    }
    else if (const auto k = passedGridStep (arp.lastStep, block.arpStepBeats, block.ppqPosition); k != noStep)
    {
        if (block.arpOn && arp.active && arp.count > 0)
            arpStep (0);
        // Recorded even when nothing played, so the same step is not found again.
        arp.lastStep = k;
    }
}

void MirrowenAudioProcessor::runArpSteps (int target)
{
    auto& arp = arpState;

    if (! block.arpOn || ! arp.active || arp.count <= 0)
        return;

    if (block.playingOnGrid)
    {
        playGridSteps (cursor, target, block.samplesPerBeat, block.arpStepBeats, block.ppqPosition, arp.lastStep,
                       [this] (std::int64_t, int pos) { arpStep (pos); });
        arp.sampleCounter = 0;
        return;
    }

    // With 6000-sample steps and 5800 elapsed, a segment 0..512 plays at 200 and returns 312 for
    // the next one.
    arp.sampleCounter = playFreeRunningSteps (cursor, target, getArpStepSamples(), arp.sampleCounter,
                                              [this] (int pos) { arpStep (pos); });
}

void MirrowenAudioProcessor::releaseArp (int channel, int offset)
{
    auto& arp = arpState;

    // A latched arpeggio runs on after its key is up.
    if (block.arpLatch)
        return;

    if (arp.lastNote >= 0)
        sendNoteOff (midiOut, channel, arp.lastNote, offset);

    arp.active = false;
    arp.lastNote = -1;
    // With no notes and active off, runArpSteps does nothing until the next startArp.
    arp.count = 0;
}
