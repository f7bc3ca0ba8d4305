/*
 * Plays keys into the plug-in and checks which notes come out, and when, to the sample. White keys
 * in the melody range give a note that may be snapped, shifted by octaves or joined by a harmony
 * note; black keys start a short figure over the held chord. A chord is held first, on channel 1,
 * and the key under test mostly plays on channel 2, so filtering by channel separates its output
 * from the chord's. Block boundaries matter as much as sample times, because a figure starts in
 * the block after its key press.
 */
#include "tests/engine/GeneratorFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

using namespace vtest;

namespace
{
bool isBlackKey (int note)
{
    // Pitch class: 61 % 12 is 1, a black key, and 64 % 12 is 4, a white one. A negative note would
    // give a negative remainder and count as white.
    const int pc = note % 12;
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}
} // namespace

TEST (Melody, SnapsShiftsAndHarmonisesWhiteKeys)
{
    struct Case
    {
        const char* name;
        int key, snapOn, smartScale, noteOctave, harmonize;
        // The held chord decides some snaps. In D, 65 lies a semitone from both 64 and 66: over
        // key 50 the chord contains 66 and wins the tie, over key 52 it contains 64.
        int chordKey;  // Live Scale key held on channel 1 first, -1 for none
        int input;
        std::vector<int> expected;
    };

    // Octaves are added before the range check: with noteOctave 4, key 77 becomes 77 + 48 = 125
    // and still sounds, but a third above it passes 127 and is left out alone. Key 84 becomes 132,
    // so nothing sounds.
    const Case cases[] = {
        { "C, snap, 60 plays itself", 0, 1, 0, 0, 0, -1, 60, { 60 } },
        { "C, snap, 62 plays itself", 0, 1, 0, 0, 0, -1, 62, { 62 } },
        { "C, snap, 65 an octave up", 0, 1, 0, 1, 0, -1, 65, { 77 } },
        { "black key without a chord sounds nothing", 0, 1, 0, 0, 0, -1, 61, {} },
        { "snap off, octave down", 0, 0, 0, -1, 0, -1, 64, { 52 } },
        { "snap off, a tone outside D major", 2, 0, 0, 0, 0, -1, 65, { 65 } },
        { "snap off, black key is still a rhythm key", 0, 0, 0, 0, 0, -1, 63, {} },
        { "D, tie goes to the D major chord's F sharp", 2, 1, 0, 0, 0, 50, 65, { 66 } },
        { "D, tie goes to the E minor chord's E", 2, 1, 0, 0, 0, 52, 65, { 64 } },
        { "D, tie without a chord goes to the first tone", 2, 1, 0, 0, 0, -1, 65, { 64 } },
        { "chord tones: D to C, lower wins the tie", 0, 1, 1, 0, 0, 48, 62, { 60 } },
        { "chord tones: F to E", 0, 1, 1, 0, 0, 48, 65, { 64 } },
        { "chord tones: A to G", 0, 1, 1, 0, 0, 48, 69, { 67 } },
        { "chord tones without a chord snap to the scale", 0, 1, 1, 0, 0, -1, 62, { 62 } },
        { "harmony a third up", 0, 1, 0, 0, 1, -1, 60, { 60, 64 } },
        { "harmony above 127 is left out", 0, 0, 0, 4, 1, -1, 77, { 125 } },
        { "melody above 127 is dropped, not clamped", 0, 0, 0, 4, 1, -1, 84, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProcessorHarness h;
        useTriads (h);
        h.setParam ("key", (float) c.key);
        h.setParam ("snapOn", (float) c.snapOn);
        h.setParam ("smartScale", (float) c.smartScale);
        h.setParam ("noteOctave", (float) c.noteOctave);
        h.setParam ("harmonize", (float) c.harmonize);

        // The chord must be down before the melody key at 600, since the snap looks at what is
        // held. It is never released, which does not disturb the checks on channel 2.
        if (c.chordKey >= 0)
            h.noteOn (100, c.chordKey, 100, 1);
        h.noteOn (600, c.input, 90, 2);
        h.noteOff (1500, c.input, 2);
        h.processUntil (2048);

        const auto melody = onChannel (h.all, 2);
        const auto ons = noteOns (melody);
        // The order counts too: the harmony note follows the melody note. An empty list demands
        // that no note-on appears at all.
        EXPECT_EQ (notesOf (ons), c.expected) << describe (melody);
        for (const auto& e : ons)
        {
            EXPECT_EQ (e.time, 600);
            EXPECT_EQ (e.velocity(), 90);
        }

        // The release must end exactly the notes the press started, the harmony included, and a
        // dropped note must not send a stray note-off.
        const auto offs = noteOffs (melody);
        EXPECT_EQ (notesOf (offs), c.expected);
        for (const auto& e : offs)
            EXPECT_EQ (e.time, 1500);
    }
}

// An out-of-range melody note used to be clamped to 127 (or wrap in the MIDI byte:
// 132 is note 4); its release must not end note 4 of another source either.
TEST (Melody, DroppedMelodyNoteLeavesAnotherSourcesNoteAlone)
{
    ProcessorHarness h;
    h.setParam ("snapOn", 0);
    h.setParam ("noteOctave", 4);
    h.noteOn (0, 4);        // passes through in Chord Presets mode
    h.noteOn (100, 84);     // 84 + 48 = 132
    h.noteOff (300, 84);
    const auto first = h.processBlock();
    ASSERT_EQ (first.size(), 1u) << describe (first);
    EXPECT_EQ (first[0].note(), 4);

    // Sample 600 falls in the second block. A single event there shows that note 4 was still
    // sounding after key 84 came up at 300.
    h.noteOff (600, 4);
    const auto second = h.processBlock();
    ASSERT_EQ (second.size(), 1u) << describe (second);
    EXPECT_TRUE (second[0].isNoteOff());
    EXPECT_EQ (second[0].note(), 4);
}

TEST (Melody, SixtyFifthHeldKeyIsIgnored)
{
    ProcessorHarness h;
    h.setParam ("snapOn", 0);

    // One channel has only 40 white keys from 60 to 127, so a second channel is needed to pass 64.
    // The same note on two channels counts as two held keys. Black keys are skipped because they
    // would not play melody notes.
    std::vector<std::pair<int, int>> keys;  // note, channel
    for (int channel = 1; channel <= 2; ++channel)
        for (int note = 60; note <= 127; ++note)
            if (! isBlackKey (note))
                keys.push_back ({ note, channel });
    ASSERT_GE (keys.size(), 65u);

    for (int i = 0; i < 65; ++i)
        h.noteOn (i, keys[(size_t) i].first, 100, keys[(size_t) i].second);
    const auto out = h.processBlock();

    // With one note per key, 64 note-ons mean that the last key neither sounded nor pushed out an
    // earlier one.
    EXPECT_EQ (noteOns (out).size(), 64u);
    EXPECT_EQ (h->heldNoteCount, MirrowenAudioProcessor::maxHeldNotes);
}

namespace
{
struct PhraseNote
{
    int note;
    int on, off;  // samples from the phrase's start
};

// Rhythm key on channel 2 over the chord of key 48 (60 64 67) held on channel 1,
// pressed in the first block: the phrase starts at the second block, sample 512.
constexpr std::int64_t phraseStart = 512;

Events phraseOutput (ProcessorHarness& h)
{
    return onChannel (h.all, 2);
}

// Note-ons must match to the sample, while note-offs may differ by one. The size check returns
// from this helper on a mismatch, so the loop never indexes past the shorter list.
void expectPhrase (const Events& out, const std::vector<PhraseNote>& expected, std::int64_t start)
{
    const auto notes = playedNotes (out);
    ASSERT_EQ (notes.size(), expected.size()) << describe (out);

    for (size_t i = 0; i < notes.size(); ++i)
    {
        EXPECT_EQ (notes[i].note, expected[i].note) << i;
        EXPECT_EQ (notes[i].on, start + expected[i].on) << i;
        // Pattern times are single-precision beats.
        EXPECT_LE (std::abs (notes[i].off - (start + expected[i].off)), 1) << i << ": off at " << notes[i].off;
        EXPECT_EQ (notes[i].velocity, 80) << i;
    }
}

// Both keys fall in the first block, chord first; that order gives the figure its notes and makes
// phraseStart hold. Velocity 80 tells the figure's notes from the chord's 100.
void holdChordAndPress (ProcessorHarness& h, int rhythmKey)
{
    useTriads (h);
    h.noteOn (0, 48, 100, 1);
    h.noteOn (100, rhythmKey, 80, 2);
}
} // namespace

TEST (Phrases, BlackKeysPlayTheirFigureOnceFromTheNextBlock)
{
    struct Case
    {
        int key;
        // Key 61 divides the 48000-sample phrase into three steps of 16000, key 66 into four of
        // 12000, and each note lasts nine tenths of its step: 14400 and 10800.
        std::vector<PhraseNote> notes;
    };

    // 120 bpm: 24000 samples a beat, two beats a phrase.
    const Case cases[] = {
        { 61, { { 60, 0, 14400 }, { 64, 16000, 30400 }, { 67, 32000, 46400 } } },
        { 66, { { 60, 0, 10800 }, { 64, 12000, 22800 }, { 67, 24000, 34800 }, { 64, 36000, 46800 } } },
        { 70, { { 60, 0, 3600 }, { 64, 0, 3600 }, { 67, 0, 3600 },
                { 60, 18000, 21600 }, { 64, 18000, 21600 }, { 67, 18000, 21600 },
                { 60, 36000, 39600 }, { 64, 36000, 39600 }, { 67, 36000, 39600 },
                { 60, 42000, 45600 }, { 64, 42000, 45600 }, { 67, 42000, 45600 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        ProcessorHarness h;
        holdChordAndPress (h, c.key);
        // The figure is over by 512 + 48000 = 48512. Running on to 96000 with the key still down
        // would reveal a repeat as extra notes, and the phrase must give up its place without a
        // release.
        h.processUntil (96000);
        expectPhrase (phraseOutput (h), c.notes, phraseStart);
        EXPECT_EQ (h->phraseCount, 0);
    }
}

TEST (Phrases, ReleaseEndsSoundingNotesAtItsOffsetButNotBeforeThisBlocksNoteOn)
{
    struct Case
    {
        const char* name;
        std::int64_t release, expectedOff;
    };

    // Note 64 starts at 512 + 16000 = 16512 and would last until 30912. The first release, at
    // 20512, cuts it short; the second comes 78 samples before the note-on but in the same block,
    // so the note ends where it starts.
    const Case cases[] = {
        { "mid-note", phraseStart + 20000, phraseStart + 20000 },
        // 64 starts at 16512, offset 128 of the block from 16384; the key is up at offset 50.
        { "before the block's note-on", 16434, 16512 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProcessorHarness h;
        holdChordAndPress (h, 61);
        h.noteOff (c.release, 61, 2);
        h.processUntil (96000);

        const auto notes = playedNotes (phraseOutput (h));
        // Two notes, because the figure's third, due at 32512, must not start after the release.
        ASSERT_EQ (notes.size(), 2u) << describe (phraseOutput (h));
        EXPECT_EQ (notes[1].note, 64);
        EXPECT_EQ (notes[1].off, c.expectedOff);
    }
}

TEST (Phrases, PressingTheSameKeyAgainRestartsTheFigure)
{
    ProcessorHarness h;
    holdChordAndPress (h, 61);
    // The press at 20512 ends the old figure's 64 at once, but the new figure waits for the next
    // block, at 20992.
    h.noteOn (phraseStart + 20000, 61, 80, 2);  // block 20480..20991
    // Stops before the restarted figure's second note, due at 20992 + 16000 = 36992, so exactly
    // three notes have started.
    h.processUntil (30000);

    const auto notes = playedNotes (phraseOutput (h));
    ASSERT_EQ (notes.size(), 3u) << describe (phraseOutput (h));
    EXPECT_EQ (notes[1].note, 64);
    EXPECT_EQ (notes[1].off, phraseStart + 20000);
    EXPECT_EQ (notes[2].note, 60);
    EXPECT_EQ (notes[2].on, 20992);
    // The restart replaces the running phrase instead of adding a second one for the same key.
    EXPECT_EQ (h->phraseCount, 1);
}

TEST (Phrases, NoteOffsOnTheChordsOwnChannelAreAbsorbedWhileTheChordIsHeld)
{
    ProcessorHarness h;
    useTriads (h);
    h.noteOn (0, 48, 100, 1);
    // On channel 1 this time, so chord and figure share the same notes. The figure's 60 ends at
    // 14912, yet no note-off goes out, because the chord still holds it.
    h.noteOn (100, 61, 80, 1);
    const auto during = h.processUntil (60000);

    // Each phrase note restarts the chord's note; the phrase's own note-offs are absorbed.
    EXPECT_EQ (describe (during), "on 60 @0 v100 ch1\non 64 @0 v100 ch1\non 67 @0 v100 ch1\n"
                                  "off 60 @512 ch1\non 60 @512 v80 ch1\noff 64 @16512 ch1\non 64 @16512 v80 ch1\n"
                                  "off 67 @32512 ch1\non 67 @32512 v80 ch1\n");

    h.noteOff (60500, 48, 1);
    const auto release = h.processUntil (61440);
    EXPECT_EQ (notesOf (noteOffs (release)), (std::vector<int> { 60, 64, 67 }));
    EXPECT_TRUE (stillSounding (h.all).empty());
}

TEST (Phrases, RhythmKeyWithoutAChordLetsAnEarlierPhraseRunOn)
{
    ProcessorHarness h;
    holdChordAndPress (h, 61);
    // The figure keeps the notes it started with: 64 and 67 still follow on time after the chord
    // has gone.
    h.noteOff (1000, 48, 1);
    h.noteOn (2000, 61, 80, 2);  // no chord held now: sounds and stops nothing
    h.processUntil (96000);

    expectPhrase (phraseOutput (h), { { 60, 0, 14400 }, { 64, 16000, 30400 }, { 67, 32000, 46400 } }, phraseStart);
}

TEST (Phrases, SixteenPhrasesAtMostAndAFreedPlaceIsUsedAgain)
{
    ProcessorHarness h;
    useTriads (h);
    h.noteOn (0, 48, 100, 1);

    std::vector<int> blackKeys;
    // Collects 61, 63, 66, 68, 70 and their octaves; the 16th key is 97 and the 17th is 99.
    for (int n = 61; blackKeys.size() < 17; ++n)
        if (isBlackKey (n))
            blackKeys.push_back (n);

    for (size_t i = 0; i < blackKeys.size(); ++i)
        h.noteOn (10 + (std::int64_t) i, blackKeys[i], 80, 2);
    h.processBlock();
    EXPECT_EQ (h->phraseCount, MirrowenAudioProcessor::maxPhrases);

    // Three octaves of five figures (up, down, up-down, broken: one note; stabs:
    // three) and one more up figure start at the next block: no room for the 17th.
    // Their first notes start together, so each note goes out once and counts every holder.
    const auto start = h.processBlock();
    // Notes appear in the order in which the figures first need them: 60 from the up figure, 67
    // from the down figure, then 64 from the stabs.
    EXPECT_EQ (notesOf (noteOns (onChannel (start, 2))), (std::vector<int> { 60, 67, 64 })) << describe (start);
    EXPECT_EQ (h->noteRefCounts[1][60] + h->noteRefCounts[1][64] + h->noteRefCounts[1][67], 3 * 7 + 1);

    // Releasing the 17th key ends nothing; releasing the first frees a place.
    h.noteOff (1100, blackKeys[16], 2);
    h.noteOff (1200, blackKeys[0], 2);
    h.noteOn (1300, blackKeys[16], 80, 2);
    h.processBlock();
    EXPECT_EQ (h->phraseCount, MirrowenAudioProcessor::maxPhrases);
    // The new phrase takes the last index although the first key's phrase was the one that ended,
    // so the phrases in use stay packed at the front of the array.
    EXPECT_EQ (h->phrases[MirrowenAudioProcessor::maxPhrases - 1].triggerNote, blackKeys[16]);
    // Other figures already hold 67, so its new start still has to restart the note. No other
    // figure has a note due in this block.
    EXPECT_EQ (notesOf (noteOns (onChannel (h.processBlock(), 2))), (std::vector<int> { 67 }));  // its down figure
}
