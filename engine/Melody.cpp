/*
 * Turns single keys into melody notes and rhythm phrases. A black key plays a figure on the newest
 * held chord, or nothing if no chord is held; other keys are snapped, transposed and perhaps
 * harmonized, then recorded in heldNotes with the pitches they sounded. renderPhrases moves the
 * phrases on block by block, counting samples from each phrase's start. Stopping a phrase only
 * marks it finished; removeFinishedPhrases later frees its place.
 */
#include "engine/MirrowenAudioProcessor.h"

#include "theory/ChordPatterns.h"
#include "theory/Snapping.h"

#include <algorithm>
#include <limits>

namespace
{
// Rhythm figure played by each black key (by pitch class), -1 for a white key.
int rhythmPatternForKey (int note)
{
    // Key 61 gives 1 and so figure 0; key 70 gives 10 and so figure 4.
    switch (note % 12)
    {
        case 1:  return 0;
        case 3:  return 1;
        case 6:  return 2;
        case 8:  return 3;
        case 10: return 4;
        default: return -1;
    }
}

constexpr float phraseLengthBeats = 2.0f;

bool isMidiNote (int note) { return note >= 0 && note <= 127; }
} // namespace

void MirrowenAudioProcessor::handleMelodyNote (int note, int channel, std::uint8_t velocity, int offset)
{
    // Without a free entry the sounded pitch could not be recorded for the release, so the key is
    // ignored.
    if (heldNoteCount >= maxHeldNotes)
        return;

    const int patternType = rhythmPatternForKey (note);

    if (patternType >= 0)
    {
        if (heldChordCount > 0)
        {
            // A second press restarts the figure rather than layering it.
            stopPhrasesForKey (note, offset);
            // Freeing the stopped phrases first lets a restart succeed even when the table was
            // full.
            removeFinishedPhrases();

            if (phraseCount < maxPhrases)
            {
                const auto& chord = heldChords[heldChordCount - 1];
                PatternNote rendered[maxPatternNotes];
                const int m = renderChordPattern (patternType, chord.notes, chord.count, phraseLengthBeats, rendered);

                auto& phrase = phrases[phraseCount++];
                phrase = Phrase {};
                phrase.count = juce::jlimit (0, maxPatternNotes, m);
                std::copy (rendered, rendered + phrase.count, phrase.notes);
                phrase.triggerNote = note;
                phrase.channel = channel;
                phrase.velocity = velocity;
            }
        }

        addSilentHeldNote (note, channel);
        return;
    }

    const auto key = block.settings.key;
    const auto scale = block.settings.scale;
    int n = note;

    // Smart scale 1 uses the chord-tone snap even with an empty mask; otherwise the mask only
    // decides whether chord tones are preferred within the scale.
    if (block.snapOn)
    {
        if (block.smartScale == 1)
            n = snapToChordTones (note, key, scale, chordToneMask);
        else if (chordToneMask != 0)
            n = snapToScalePreferring (note, key, scale, chordToneMask);
        else
            n = snapToScale (note, key, scale);
    }

    // The octave shift follows the snap, so the range must be checked again: 120 moved up one
    // octave is 132.
    n += 12 * block.noteOctave;

    // Out of range the note would wrap in the MIDI byte; it sounds nothing, and its
    // release is swallowed so that it cannot end another source's note.
    if (! isMidiNote (n))
    {
        addSilentHeldNote (note, channel);
        return;
    }

    const auto v = humanizeVelocity (velocity);
    sendNoteOn (midiOut, channel, n, v, offset);

    int h = -1;

    if (block.harmonize)
    {
        // The harmony is built on the note as sounded, after snap and octave shift.
        h = harmonyNoteFor (n, key, scale);

        // A harmony equal to the melody would start the same pitch twice; -1 records that there is
        // none.
        if (isMidiNote (h) && h != n)
        {
            sendNoteOn (midiOut, channel, h, v, offset);
        }
        else
        {
            h = -1;
        }
    }

    // Both pitches are stored because the snap, octave or harmony settings may change before the
    // key is released.
    heldNotes[heldNoteCount++] = { note, n, h, channel };
}

void MirrowenAudioProcessor::renderPhrases (juce::MidiBuffer& target, int numSamples)
{
    const double spb = block.tempoSamplesPerBeat;
    const int last = juce::jmax (numSamples - 1, 0);

    bool anyFinished = false;

    for (int i = 0; i < phraseCount; ++i)
    {
        auto& phrase = phrases[i];

        if (phrase.finished)
        {
            anyFinished = true;
            continue;
        }

        // The end is excluded and counted from the phrase's start, like the start and end times of
        // its notes.
        const int end = phrase.elapsed + numSamples;
        // This is a position within one block, so the value from the last block must not hold back
        // a stop in this one.
        phrase.maxOnPos = 0;

        releaseDuePhraseNotes (phrase, end, last);

        // Stopping at the first note not yet due relies on the notes being in order of start time.
        while (phrase.nextIndex < phrase.count)
        {
            const auto& p = phrase.notes[phrase.nextIndex];
            // At 24000 samples per beat, a note on beat 0.5 starts at sample 12000.
            const int startS = truncClamped (p.start * spb, 0, maxSampleCount);

            if (startS >= end)
                break;

            const int offS = truncClamped ((p.start + p.length) * spb, 0, maxSampleCount);

            if (phrase.soundingCount < maxPatternNotes)
            {
                // The end is fixed in samples when the note starts; a later tempo change moves
                // only notes still to come.
                phrase.sounding[phrase.soundingCount++] = { p.note, offS };
                phrase.earliestOff = juce::jmin (phrase.earliestOff, offS);
                // If the tempo rose since the last block, the start may already lie behind; the
                // note then sounds at the block's first sample.
                const int pos = juce::jlimit (0, last, startS - phrase.elapsed);
                sendNoteOn (target, phrase.channel, p.note, phrase.velocity, pos);
                phrase.maxOnPos = juce::jmax (phrase.maxOnPos, pos);
            }

            ++phrase.nextIndex;
        }

        // Notes that start and end inside this block end here too.
        releaseDuePhraseNotes (phrase, end, last);

        if (phrase.nextIndex >= phrase.count && phrase.soundingCount == 0)
        {
            phrase.finished = true;
            anyFinished = true;
        }

        // Must come last, as the positions above are all measured from the old value.
        phrase.elapsed = end;
    }

    // Removal waits until the loop is done, since it moves phrases to other indices.
    if (anyFinished)
        removeFinishedPhrases();
}

void MirrowenAudioProcessor::releaseDuePhraseNotes (Phrase& phrase, int end, int last)
{
    // In most blocks no note of the phrase ends.
    if (phrase.earliestOff >= end)
        return;

    int kept = 0;
    int earliest = std::numeric_limits<int>::max();

    for (int i = 0; i < phrase.soundingCount; ++i)
    {
        const auto s = phrase.sounding[i];

        if (s.offSample < end)
        {
            // With elapsed at 1024, an end at sample 1100 lands on position 76 of the block.
            sendNoteOff (midiOut, phrase.channel, s.note, juce::jlimit (0, last, s.offSample - phrase.elapsed));
        }
        else
        {
            phrase.sounding[kept++] = s;
            earliest = juce::jmin (earliest, s.offSample);
        }
    }

    phrase.soundingCount = kept;
    // The largest value when nothing sounds, so the early return above holds until renderPhrases
    // starts another note.
    phrase.earliestOff = earliest;
}

void MirrowenAudioProcessor::stopPhrase (Phrase& phrase, int pos)
{
    // Never before a note-on this phrase already wrote in the block.
    const int p = juce::jmax (pos, phrase.maxOnPos);

    for (int i = 0; i < phrase.soundingCount; ++i)
        sendNoteOff (midiOut, phrase.channel, phrase.sounding[i].note, p);

    // With nothing left sounding, a second stop of the same phrase sends no further note-offs.
    phrase.soundingCount = 0;
    phrase.finished = true;
}

void MirrowenAudioProcessor::stopPhrasesForKey (int note, int offset)
{
    for (int i = 0; i < phraseCount; ++i)
        if (phrases[i].triggerNote == note)
            stopPhrase (phrases[i], offset);
}

void MirrowenAudioProcessor::removeFinishedPhrases()
{
    int kept = 0;

    for (int i = 0; i < phraseCount; ++i)
        if (! phrases[i].finished)
        {
            // Phrases keep their order, and those before the first gap are not copied.
            if (kept != i)
                phrases[kept] = phrases[i];

            ++kept;
        }

    phraseCount = kept;
}
