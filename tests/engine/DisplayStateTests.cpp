/*
 * Compares what the processor publishes for display with the notes it really plays. After each
 * block the tests read the sounding-note mask, held-pad mask and last chord, and check them
 * against the block's events or the engine's own state. Expected chords are mostly asked from the
 * processor, so the tests do not depend on which notes the default pads hold.
 */
#include "tests/support/ProcessorHarness.h"
#include "tests/support/Realtime.h"

#include <gtest/gtest.h>

#include <set>

using namespace vtest;

namespace
{
std::set<int> soundingNotes (ProcessorHarness& h)
{
    std::set<int> notes;
    // The 128 notes are spread over 64-bit words: n >> 6 picks the word and n & 63 the bit, so
    // note 67 is bit 3 of word 1.
    for (int n = 0; n < 128; ++n)
        if ((h->soundingNoteMask[n >> 6].load() >> (n & 63)) & 1)
            notes.insert (n);
    return notes;
}

std::set<int> started (const Events& out)
{
    std::set<int> notes;
    for (const auto& e : noteOns (out))
        notes.insert (e.note());
    return notes;
}

std::vector<int> lastChord (ProcessorHarness& h)
{
    std::vector<int> notes;
    for (const auto& n : h->lastChordNotes)
        notes.push_back (n.load());
    return notes;
}

std::vector<int> padChordNotes (ProcessorHarness& h, int pad)
{
    const auto chord = h->getSlotNotesForAudio (pad);
    return std::vector<int> (chord.notes, chord.notes + chord.count);
}
} // namespace

TEST (DisplayState, HeldPadChordLightsItsNotesPadAndLastChord)
{
    ProcessorHarness h (48000.0, 512);
    const auto pad2 = padChordNotes (h, 2);
    ASSERT_FALSE (pad2.empty());

    h.noteOn (100, 52); // pad 2
    h.processBlock();
    // A second block without key events shows that the lights come from held state and not just
    // from notes started in the same block.
    h.processBlock();
    EXPECT_EQ (soundingNotes (h), std::set<int> (pad2.begin(), pad2.end()));
    EXPECT_EQ (h->heldPadMask.load(), 1 << 2);
    EXPECT_EQ (h->lastPadIndex.load(), 2);
    ASSERT_EQ (h->lastChordSize.load(), (int) pad2.size());
    auto expected = pad2;
    // The published chord has twelve places, and the unused ones hold -1.
    expected.resize (12, -1);
    EXPECT_EQ (lastChord (h), expected);

    h.noteOff (h.now() + 10, 52);
    h.processBlock();
    EXPECT_TRUE (soundingNotes (h).empty());
    EXPECT_EQ (h->heldPadMask.load(), 0);
    EXPECT_EQ (h->lastChordSize.load(), (int) pad2.size()); // the last chord stays
}

TEST (DisplayState, LastChordKeepsItsFirstTwelveNotesAndClearsTheRest)
{
    ProcessorHarness h;
    auto& p = h.processor();
    // Writes the block's chord directly, so that sizes can be tested without finding keys that
    // produce them.
    auto publish = [&p] (int count)
    {
        p.blockChord.count = count;
        for (int i = 0; i < count; ++i)
            p.blockChord.notes[i] = 40 + i;
        vtest::runRealtime ([&p] { p.publishDisplayState (0); });
    };

    // Notes 52 and 53 are past the twelfth place and are dropped, and the size is cut to match.
    // The smaller chord that follows must overwrite the nine places left from this one.
    publish (14);
    EXPECT_EQ (p.lastChordSize.load(), 12);
    EXPECT_EQ (lastChord (h), (std::vector<int> { 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51 }));

    publish (3);
    EXPECT_EQ (lastChord (h), (std::vector<int> { 40, 41, 42, -1, -1, -1, -1, -1, -1, -1, -1, -1 }));
    EXPECT_EQ (p.lastChordSize.load(), 3);

    // A block without a chord leaves the last one on show.
    publish (0);
    EXPECT_EQ (p.lastChordSize.load(), 3);
}

TEST (DisplayState, ArpeggioLightsOnlyItsSoundingNote)
{
    ProcessorHarness h (48000.0, 512);
    h.setParam ("arpOn", 1);
    const auto pad0 = padChordNotes (h, 0);
    ASSERT_GE (pad0.size(), 2u);

    h.noteOn (0, 48);
    h.processBlocks (4);
    for (int b = 0; b < 20; ++b)
    {
        const auto out = h.processBlock();
        // A note started in this block is lit even if it has already ended, so the expected set
        // joins the block's note-ons with the note the arpeggio is holding now.
        auto expected = started (out);
        if (h->arpState.active && h->arpState.lastNote >= 0)
            expected.insert (h->arpState.lastNote);
        ASSERT_EQ (soundingNotes (h), expected) << "block " << b << "\n" << describe (out);
        EXPECT_LE (soundingNotes (h).size(), 2u);
    }
    EXPECT_EQ (h->heldPadMask.load(), 1);
}

TEST (DisplayState, SequencerLightsStartedAndPendingStepNotesOnly)
{
    ProcessorHarness h (48000.0, 512);
    h.setParam ("seqOn", 1);
    const auto pad0 = padChordNotes (h, 0);

    h.noteOn (0, 48);
    bool sawPending = false;
    for (int b = 0; b < 30; ++b)
    {
        const auto out = h.processBlock();
        auto expected = started (out);
        // Each waiting note-off stands for a step note that still sounds, perhaps from an earlier
        // block.
        for (int i = 0; i < h->seqNoteOffCount; ++i)
            expected.insert (h->seqNoteOffs[i].note);
        sawPending = sawPending || h->seqNoteOffCount > 0;
        ASSERT_EQ (soundingNotes (h), expected) << "block " << b << "\n" << describe (out);
    }
    // Without this the loop could pass with both sets empty throughout.
    EXPECT_TRUE (sawPending);
}

TEST (DisplayState, MelodyKeyLightsItsOutputAndHarmonyUntilReleased)
{
    ProcessorHarness h (48000.0, 512);
    h.setParam ("harmonize", 1);
    h.noteOn (0, 64);
    const auto first = h.processBlock();
    ASSERT_EQ (h->heldNoteCount, 1) << describe (first);

    const auto held = h->heldNotes[0];
    ASSERT_GE (held.outputNote, 0);
    std::set<int> expected { held.outputNote };
    // A negative harmonyNote means that no second note sounds, so only the output note is
    // expected.
    if (held.harmonyNote >= 0)
        expected.insert (held.harmonyNote);

    h.processBlock();
    EXPECT_EQ (soundingNotes (h), expected);

    h.noteOff (h.now(), 64);
    h.processBlock();
    EXPECT_TRUE (soundingNotes (h).empty());
}

TEST (DisplayState, OrbitNoteLightsUntilItsNoteOff)
{
    ProcessorHarness h (48000.0, 480);
    // The other planets stay at their defaults, and the exact set below shows that they add no
    // light.
    Orbital::Planet all[8];
    all[0] = { true, 0, 3, 0.0f, 0.8f, 0 };
    h->setPlanets (all);
    h.setParam ("orbitOn", 1);

    // With blocks of 480 the run ends after exactly 30 blocks, right where the note's length is
    // up. Blocks of 512 would put the note-off inside a block, and the lit state at the boundary
    // would go untested.
    h.processUntil (14400); // the note lasts 14400 samples; its note-off is due at the next block
    EXPECT_EQ (soundingNotes (h), std::set<int> { 60 });
    h.processBlock();
    EXPECT_TRUE (soundingNotes (h).empty());
}
