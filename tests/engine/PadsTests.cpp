/*
 * Checks how the seven chord slots become sounding notes, chord names, numerals and the audio-side
 * copy. Slots hold their notes as if the key were C; the getters shift them by key and chord
 * octave, and setSlotNotes takes that shift out again before storing. A test builds its own
 * harness, sets parameters by id, changes the pads through applySlots, setSlotNotes or a preset
 * load, and then compares slots, atomics and state tree. Order matters, since an edit uses the key
 * in force at that moment.
 */
#include "tests/support/ProcessorHarness.h"

#include "theory/ChordNaming.h"

#include <gtest/gtest.h>

using namespace vtest;

namespace
{
using Notes = std::vector<int>;

ChordSlot slot (const char* name, Notes notes) { return { name, std::move (notes) }; }

// Passes a count of 1, which empties the other six pads; the empty-pad test relies on that for pad
// 1.
void setOnlySlot (MirrowenAudioProcessor& p, const ChordSlot& s)
{
    p.applySlots (&s, 1, "Test", true);
}

// Bank and preset of a factory preset found by name.
std::pair<int, int> findFactoryPreset (const std::string& name)
{
    const auto& banks = getFactoryBanks();
    for (size_t b = 0; b < banks.size(); ++b)
        for (size_t p = 0; p < banks[b].presets.size(); ++p)
            if (banks[b].presets[p].name == name)
                return { (int) b, (int) p };
    // No bank has a negative index, so callers can test the first value before using the pair.
    return { -1, -1 };
}
} // namespace

TEST (Pads, StoredNotesSoundInTheKeyAndChordOctave)
{
    // Chord octave 1 means no shift, so a note moves by 12 * (octave - 1) plus the key's offset.
    // Key 7 counts as -5: 60 - 5 = 55. Octave 3 adds 24: 60 + 24 = 84. Octave -4 takes away 60: 48
    // - 60 = -12, which is no MIDI note.
    struct Row { int key, octave, stored; Notes sounding; };
    const Row rows[] = {
        { 7, 1, 60, { 55 } },   // G sits below C
        { 6, 1, 60, { 66 } },   // F sharp above
        { 0, 3, 60, { 84 } },
        { 0, -4, 48, {} },      // -12 is dropped
        { 11, 4, 127, {} },     // beyond 127 is dropped
    };

    ProcessorHarness h;
    for (const auto& r : rows)
    {
        h.setParam ("key", (float) r.key);
        h.setParam ("chordOctave", (float) r.octave);
        setOnlySlot (h.processor(), slot ("C", { r.stored }));
        EXPECT_EQ (h->getSlotMidiNotes (0), r.sounding) << "key " << r.key << " octave " << r.octave;
    }

    // Indexes just outside 0 to 6 give an empty list and do not read past the slots.
    EXPECT_TRUE (h->getSlotMidiNotes (-1).empty());
    EXPECT_TRUE (h->getSlotMidiNotes (7).empty());
}

TEST (Pads, SetSlotNotesStoresTheCBasedFormAndNamesItInTheKey)
{
    ProcessorHarness h;
    h.setParam ("key", 7);
    // The input is what should sound in G. Taking out the key's -5 stores 55, 59, 62 as 60, 64,
    // 67, so the slot is named "C" while the getters below still report "G" with root 7.
    h->setSlotNotes (2, { 55, 59, 62 });

    EXPECT_EQ (h->slots[2].notes, (Notes { 60, 64, 67 }));
    EXPECT_EQ (h->slots[2].name, "C");
    EXPECT_TRUE (h->slotsCustom);

    int root = -1;
    EXPECT_EQ (h->getSlotChordName (2, root), "G");
    EXPECT_EQ (root, 7);

    const auto info = h->getPadChord (2);
    EXPECT_EQ (info.notes, (Notes { 55, 59, 62 }));
    EXPECT_EQ (info.name, "G");
    EXPECT_EQ (info.numeral, "I");

    // The audio copy follows at once.
    EXPECT_EQ (h->padNoteCountsAudio[2].load(), 3);
    // The copy holds the stored 64, not the sounding 59, so key and octave remain to be applied
    // when it is read.
    EXPECT_EQ (h->padNotesAudio[2][1].load(), 64);
}

TEST (Pads, SetSlotNotesSortsDropsRepeatsAndKeepsTheLowestTwelve)
{
    ProcessorHarness h;
    // The second 64 is a repeat, and 200 and -3 lie outside the MIDI range, which leaves three
    // notes.
    h->setSlotNotes (0, { 60, 64, 67, 64, 200, -3 });
    EXPECT_EQ (h->slots[0].notes, (Notes { 60, 64, 67 }));

    // Runs down from 80 to 67. Sorting comes before the cut to twelve, so 67 to 78 stay and the
    // two highest, 79 and 80, go.
    Notes fourteen;
    for (int i = 0; i < 14; ++i)
        fourteen.push_back (80 - i);
    h->setSlotNotes (1, fourteen);

    Notes lowest;
    for (int i = 0; i < 12; ++i)
        lowest.push_back (67 + i);
    EXPECT_EQ (h->slots[1].notes, lowest);
    EXPECT_EQ (h->padNoteCountsAudio[1].load(), 12);

    h->setSlotNotes (3, {});
    EXPECT_TRUE (h->slots[3].notes.empty());
    // The bytes are a UTF-8 em dash, the name given to a pad edited down to no notes.
    EXPECT_EQ (h->slots[3].name, "\xe2\x80\x94");

    const auto before = h->slots[0].notes;
    // Edits to pads 7 and -1 must be ignored and leave pad 0 as it was.
    h->setSlotNotes (7, { 60 });
    h->setSlotNotes (-1, { 60 });
    EXPECT_EQ (h->slots[0].notes, before);
}

TEST (Pads, FirstEditLabelsTheSourceAndLaterEditsKeepIt)
{
    const auto [bank, preset] = findFactoryPreset ("Dusty Keys");
    // Stops here if the name is not found, as the load below needs a real bank and preset.
    ASSERT_GE (bank, 0);

    ProcessorHarness h;
    h->loadFactoryPreset (bank, preset);
    EXPECT_EQ (h->getCurrentSourceName(), "Dusty Keys");

    h->setSlotNotes (0, { 60, 63, 67 });
    EXPECT_EQ (h->customLabel, "Edited (Dusty Keys)");
    EXPECT_EQ (h->getCurrentSourceName(), "Edited (Dusty Keys)");

    // The label is already an edited one, so it must not be wrapped a second time into "Edited
    // (Edited (...))".
    h->setSlotNotes (1, { 62, 65, 69 });
    EXPECT_EQ (h->customLabel, "Edited (Dusty Keys)");

    // The state tree is current after every edit.
    EXPECT_EQ (h->apvts.state.getProperty ("customLabel").toString(), "Edited (Dusty Keys)");
    EXPECT_EQ (h->apvts.state.getChildWithName ("SLOTS").getChild (1).getProperty ("notes").toString(), "62 65 69");

    // In Live Scale the inner text is the live source.
    ProcessorHarness live;
    live.setParam ("mode", 0);
    live.setParam ("key", 3);
    live->setSlotNotes (0, { 60 });
    EXPECT_EQ (live->customLabel, "Edited (Live Eb)");
}

TEST (Pads, UndoSwapsWithTheSnapshot)
{
    ProcessorHarness h;
    // With no snapshot taken yet there is nothing to swap, and the call reports false.
    EXPECT_FALSE (h->undoSlotEdit());

    h->loadFactoryPreset (0, 0);
    const auto original = h->slots[0].notes;
    const auto originalLabel = h->customLabel;

    h->generateSlotsFromScale();  // takes the snapshot first
    h->loadFactoryPreset (1, 3);  // the snapshot survives preset loads
    const auto loaded = h->slots[0].notes;

    // Undo brings back notes, label, custom flag, bank and preset together, and writes them to the
    // state tree as well.
    ASSERT_TRUE (h->undoSlotEdit());
    EXPECT_EQ (h->slots[0].notes, original);
    EXPECT_EQ (h->customLabel, originalLabel);
    EXPECT_FALSE (h->slotsCustom);
    EXPECT_EQ (h->bankIndex.load(), 0);
    EXPECT_EQ (h->presetIndex.load(), 0);
    EXPECT_EQ (h->apvts.state.getProperty ("bankIndex").toString(), "0");

    // The first undo put the loaded preset into the snapshot, so a second one acts as redo and a
    // third returns to the original.
    ASSERT_TRUE (h->undoSlotEdit());
    EXPECT_EQ (h->slots[0].notes, loaded);
    EXPECT_EQ (h->bankIndex.load(), 1);
    EXPECT_EQ (h->presetIndex.load(), 3);

    ASSERT_TRUE (h->undoSlotEdit());
    EXPECT_EQ (h->slots[0].notes, original);
}

TEST (Pads, GenerateFromScaleFillsEveryPadAndLiftsShortScales)
{
    ProcessorHarness h;
    h.setParam ("key", 5);  // not read: the slots are in stored form
    // The default is 4 notes; triads are needed for the names and note lists expected below.
    h.setParam ("chordNotes", 3);
    h->generateSlotsFromScale();

    const char* names[] = { "C", "Dm", "Em", "F", "G", "Am", "Bdim" };
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (h->slots[i].name, names[i]) << "pad " << i;
    EXPECT_EQ (h->slots[0].notes, (Notes { 48, 52, 55 }));
    EXPECT_EQ (h->customLabel, "Generated");
    EXPECT_TRUE (h->slotsCustom);
    EXPECT_TRUE (h->hasSnapshot);

    // Five tones: pads 5 and 6 repeat degrees 0 and 1 an octave up.
    h.setParam ("scale", 19);
    // With five degrees, pad 5 wraps to degree 0 and is lifted by 12, so it does not simply double
    // pad 0.
    h->generateSlotsFromScale();
    ASSERT_FALSE (h->slots[5].notes.empty());
    EXPECT_EQ (h->slots[5].notes.front(), h->slots[0].notes.front() + 12);
    EXPECT_EQ (h->slots[6].notes.front(), h->slots[1].notes.front() + 12);

    // Open voicing raises the second note, spread the last.
    h.setParam ("scale", 0);
    h.setParam ("voicing", 1);
    h->generateSlotsFromScale();
    // From 48, 52, 55 the middle note goes up to 64. The list is not sorted afterwards, so chord
    // order stays root, third, fifth.
    EXPECT_EQ (h->slots[0].notes, (Notes { 48, 64, 55 }));
    h.setParam ("voicing", 2);
    h->generateSlotsFromScale();
    EXPECT_EQ (h->slots[0].notes, (Notes { 48, 52, 67 }));
}

TEST (Pads, ScaleDegreesWrapAndTriggerNotesClamp)
{
    ProcessorHarness h;
    h.setParam ("key", 2);
    EXPECT_EQ (h->getScaleDegreeNote (0), 50);
    EXPECT_EQ (h->getScaleDegreeNote (7), h->getScaleDegreeNote (0));
    EXPECT_EQ (h->getScaleDegreeNote (-1), h->getScaleDegreeNote (6));
    // Degree 6 of D major is C sharp: (2 + 11) % 12 = 1, giving 49. Degrees are folded into the
    // octave from 48, so a higher degree can have a lower note.
    EXPECT_EQ (h->getScaleDegreeNote (6), 48 + (2 + 11) % 12);

    h.setParam ("scale", 19);
    EXPECT_EQ (h->getScaleDegreeNote (5), h->getScaleDegreeNote (0));

    h.setParam ("scale", 0);
    // In preset mode the triggers ignore the key, still 2 here. Pad -3 clamps to pad 0 at 48, and
    // pad 9 to pad 6 at 59.
    EXPECT_EQ (h->getPadTriggerNote (-3), 48);
    EXPECT_EQ (h->getPadTriggerNote (3), 53);
    EXPECT_EQ (h->getPadTriggerNote (9), 59);

    h.setParam ("mode", 0);
    // In Live Scale the trigger is the scale degree's own note, so it does follow the key.
    EXPECT_EQ (h->getPadTriggerNote (4), h->getScaleDegreeNote (4));
}

TEST (Pads, SlotNameWhoseRootIsNotAmongTheNotesIsNamedFromTheNotes)
{
    ProcessorHarness h;
    // The notes are D, F and A. The name's root C is not among them, so the name is not believed.
    setOnlySlot (h.processor(), slot ("Cmaj7", { 62, 65, 69 }));
    int root = -1;
    EXPECT_EQ (h->getSlotChordName (0, root), "Dm");
    EXPECT_EQ (root, 2);

    // A name that is no chord name at all is named from the notes too.
    setOnlySlot (h.processor(), slot ("Verse", { 60, 64, 67 }));
    EXPECT_EQ (h->getSlotChordName (0, root), "C");

    // A name that is kept is transposed and respelled for the key.
    h.setParam ("key", 3);
    // Key 3 moves the root from C to 3, spelled Eb and not D#; the "m7" ending is kept.
    setOnlySlot (h.processor(), slot ("Cm7", { 60, 63, 67, 70 }));
    EXPECT_EQ (h->getSlotChordName (0, root), "Ebm7");
    EXPECT_EQ (root, 3);
}

TEST (Pads, EmptyOrMissingPadGivesAnEmptyPadChord)
{
    ProcessorHarness h;
    setOnlySlot (h.processor(), slot ("C", { 60, 64, 67 }));

    const auto empty = h->getPadChord (1);
    EXPECT_TRUE (empty.notes.empty());
    EXPECT_TRUE (empty.name.isEmpty());
    EXPECT_TRUE (empty.numeral.isEmpty());

    // Covers preset mode (1) and Live Scale (0), as both have to handle a pad index out of range.
    for (float mode : { 1.0f, 0.0f })
    {
        h.setParam ("mode", mode);
        EXPECT_TRUE (h->getPadChord (-1).notes.empty());
        EXPECT_TRUE (h->getPadChord (7).name.isEmpty());
    }
}

TEST (Pads, LiveScalePadsPlayTheDegreeChords)
{
    ProcessorHarness h;
    h.setParam ("mode", 0);
    h.setParam ("chordNotes", 3);

    const auto tonic = h->getPadChord (0);
    ASSERT_FALSE (tonic.notes.empty());
    EXPECT_EQ (tonic.name, "C");
    EXPECT_EQ (tonic.numeral, "I");
    EXPECT_TRUE (std::is_sorted (tonic.notes.begin(), tonic.notes.end()));

    const auto dominant = h->getPadChord (4);
    EXPECT_EQ (dominant.name, "G");
    EXPECT_EQ (dominant.numeral, "V");

    // The chord follows the same build as a played key and leaves the slots alone.
    const auto live = h->getLiveChordForDegree (1);
    EXPECT_EQ (live.name, "Dm");
    // The live chord's name is a UTF-8 std::string and the pad's a juce::String, hence the
    // conversion before comparing.
    EXPECT_EQ (juce::String::fromUTF8 (live.name.c_str()), h->getPadChord (1).name);
    // The slots must still hold the first factory preset, the one a new processor starts with.
    EXPECT_EQ (h->slots[1].name, getFactoryBanks()[0].presets[0].slots[1].name);
}

TEST (Pads, SourceNameTellsWhereThePadsComeFrom)
{
    ProcessorHarness h;
    const auto& first = getFactoryBanks()[0].presets[0];
    EXPECT_EQ (h->getCurrentSourceName(), juce::String::fromUTF8 (first.name.c_str()));

    // The fields are set directly to reach each case alone. The custom flag is looked at before
    // bank and preset, and an empty label falls back to "Custom".
    h->slotsCustom = true;
    h->customLabel = {};
    EXPECT_EQ (h->getCurrentSourceName(), "Custom");
    h->customLabel = "Mine";
    EXPECT_EQ (h->getCurrentSourceName(), "Mine");

    h->slotsCustom = false;
    h->presetIndex = 999;
    EXPECT_EQ (h->getCurrentSourceName(), "Preset");

    // One past the last factory bank stands for the user list, whose names come from
    // userPresetNames.
    h->bankIndex = (int) getFactoryBanks().size();  // user list, empty here
    h->presetIndex = 0;
    EXPECT_EQ (h->getCurrentSourceName(), "Preset");
    h->userPresetNames.add ("Night Drive");
    EXPECT_EQ (h->getCurrentSourceName(), "Night Drive");

    // Live Scale wins over the user preset still selected here.
    h.setParam ("mode", 0);
    h.setParam ("key", 3);
    EXPECT_EQ (h->getCurrentSourceName(), "Live Eb");
    h.setParam ("key", 6);
    EXPECT_EQ (h->getCurrentSourceName(), "Live F#");
}

TEST (Pads, AudioCopyHoldsAtMostTwelveNotesPerPad)
{
    ProcessorHarness h;
    ChordSlot big[2];
    // Holds 40 to 54. applySlots keeps the first twelve in the given order, 40 to 51, where
    // setSlotNotes would sort first.
    for (int i = 0; i < 15; ++i)
        big[0].notes.push_back (40 + i);
    big[1].notes = { 72, 60 };

    h->applySlots (big, 2, "Big", true);
    EXPECT_EQ (h->slots[0].notes, std::vector<int> (big[0].notes.begin(), big[0].notes.begin() + 12));  // what it plays
    EXPECT_EQ (h->padNoteCountsAudio[0].load(), 12);
    EXPECT_EQ (h->padNotesAudio[0][11].load(), 51);
    EXPECT_EQ (h->padNoteCountsAudio[1].load(), 2);
    EXPECT_EQ (h->padNotesAudio[1][0].load(), 72);  // slot order, not sorted
    // Two slots were passed, so the remaining pads must be cleared in the audio copy too.
    for (int p = 2; p < 7; ++p)
        EXPECT_EQ (h->padNoteCountsAudio[p].load(), 0);
    EXPECT_EQ (h->customLabel, "Big");
}
