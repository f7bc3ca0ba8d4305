/*
 * Checks how a processor's state is written to a binary block and read back: the exact bytes,
 * which blocks are accepted, and what damaged or extreme values turn into. The helpers build
 * blocks by hand from XML text. Restoring takes two steps, setStateInformation and then an
 * asynchronous reload; restore() runs both, while some tests leave the reload pending and edit the
 * processor in between. Pads come from stored slots, a factory preset or a user preset file, and
 * slotsCustom together with the bank and preset index decides which.
 */
#include "tests/engine/TempHome.h"
#include "tests/support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <optional>
#include <thread>

using namespace vtest;

namespace
{
using Notes = std::vector<int>;

// A bankIndex equal to this count, one past the last factory bank, stands for the user presets, so
// tests use it both as a limit and as that index.
int bankCount() { return (int) getFactoryBanks().size(); }

juce::MemoryBlock stateOf (MirrowenAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Needs a block of at least 9 bytes: it skips the 8 bytes of magic and length and leaves out the
// closing zero byte, so a 109-byte block gives 100 bytes of text.
juce::String textOf (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

// The binary form around any text, with its length field set to `length` (none: the text's).
juce::MemoryBlock blockOf (const juce::String& xml, std::optional<int> length = {}, std::uint32_t magic = 0x21324356)
{
    juce::MemoryOutputStream out;
    // writeInt stores the low byte first, so 0x21324356 becomes the bytes 56 43 32 21, which read
    // as "VC2!".
    out.writeInt ((int) magic);
    out.writeInt (length.value_or ((int) xml.getNumBytesAsUTF8()));
    out.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// The attributes are glued directly to the root name, so a non-empty string must begin with its
// own space. One space, not a line break, follows the XML declaration, as in the text the
// processor writes.
juce::MemoryBlock treeBlock (const juce::String& attributes, const juce::String& children, const char* root = "Vellodrin")
{
    return blockOf (juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <") + root + attributes + ">" + children + "</" + root + ">");
}

// Runs the pending reload at once on the calling thread, as no message loop delivers it here.
// Tests about the time between the two steps must call setStateInformation themselves.
void restore (ProcessorHarness& h, const juce::MemoryBlock& block)
{
    h->setStateInformation (block.getData(), (int) block.getSize());
    h->handleUpdateNowIfNeeded();
}

juce::String slotXml (const char* name, const char* notes)
{
    return juce::String ("<SLOT name=\"") + name + "\" notes=\"" + notes + "\"/>";
}

juce::String threeSlots() { return "<SLOTS>" + slotXml ("C", "60 64 67") + slotXml ("Dm", "62 65 69") + slotXml ("Em", "64 67 71") + "</SLOTS>"; }

void expectSlot (const ChordSlot& s, const std::string& name, const Notes& notes)
{
    EXPECT_EQ (s.name, name);
    EXPECT_EQ (s.notes, notes);
}

// Both sides must have seven slots to read; the pointer lets a factory preset's array be compared
// as well as another processor's pads.
bool sameSlots (const MirrowenAudioProcessor& a, const ChordSlot* b)
{
    for (int i = 0; i < 7; ++i)
        if (a.slots[i].name != b[i].name || a.slots[i].notes != b[i].notes)
            return false;
    return true;
}
} // namespace

TEST (PluginState, BinaryFormIsMagicLengthOneLineXmlAndAZeroByte)
{
    ProcessorHarness h;
    const auto block = stateOf (h.processor());
    const auto* bytes = static_cast<const std::uint8_t*> (block.getData());

    // Stops the test before the header is read and before size - 9, which is unsigned and would
    // wrap to a huge number for a shorter block.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
    // The length field counts the text alone, without the 8 header bytes and the closing zero
    // byte.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (std::uint32_t) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = textOf (block);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Vellodrin ")) << text;
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    // A fresh tree holds the parameters, the first factory preset and the three planets.
    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("bankIndex", -1), 0);
    EXPECT_EQ (xml->getStringAttribute ("slotsCustom"), "0");
    // The width is absent from the tree until an editor sets it, and the getter then reports 0.
    EXPECT_FALSE (xml->hasAttribute ("editorWidth"));
    EXPECT_EQ (xml->getChildByName ("SLOTS")->getNumChildElements(), 7);
    // All eight positions are written, including those that hold no active planet.
    EXPECT_EQ (xml->getChildByName ("PLANETS")->getNumChildElements(), 8);
    // The velocity is the float 0.65 widened to a double, which is why its text shows
    // 0.6499999761581421.
    EXPECT_TRUE (text.contains ("<PLANET active=\"1\" degree=\"2\" ring=\"1\" phase=\"0.25\" vel=\"0.6499999761581421\" oct=\"0\"/>")) << text;
    EXPECT_EQ (h->getEditorWidth(), 0);
}

TEST (PluginState, RoundTripRestoresEverythingTheStateHolds)
{
    ProcessorHarness a;
    a.setParam ("key", 5);
    a.setParam ("scale", 3);
    a.setParam ("humanize", 0.37f);
    a.setParam ("arpOn", 1);
    a.setParam ("chordOctave", -2);
    a.setParam ("orbitRate", 2);
    a->loadFactoryPreset (2, 4);
    a->setSlotNotes (1, { 40, 44, 47 });
    ChordSlot withZero { "Low", { 0, 12, 19 } };
    // This writes the pad array behind the tree's back, so saveSlotsToState has to follow or the
    // saved block would miss the pad.
    a->slots[6] = withZero;
    a->saveSlotsToState();
    a->setEditorWidth (1234);

    Orbital::Planet planets[8];
    a->getPlanets (planets);
    // Ring, phase, velocity and octave all differ from what a restore fills in for a missing
    // attribute (3, 0, 0.8 and 0), so a lost attribute would show.
    planets[5] = { true, -3, 5, 0.125f, 0.33f, -1 };
    planets[0].active = false;
    a->setPlanets (planets);

    ProcessorHarness b;
    // Without this check the flag found set after the restore would prove nothing.
    ASSERT_FALSE (b->onboardingSeen.load());
    restore (b, stateOf (a.processor()));

    // Pad 6 is left out because it does not come back unchanged: its note 0 is lost on the way.
    for (int i = 0; i < 6; ++i)
        expectSlot (b->slots[i], a->slots[i].name, a->slots[i].notes);
    expectSlot (b->slots[6], "Low", { 12, 19 });  // a stored 0 is not read back
    EXPECT_EQ (b->customLabel, a->customLabel);
    EXPECT_TRUE (b->slotsCustom);
    EXPECT_EQ (b->bankIndex.load(), 2);
    EXPECT_EQ (b->presetIndex.load(), 4);
    EXPECT_EQ (b->getEditorWidth(), 1234);
    EXPECT_TRUE (b->onboardingSeen.load());
    EXPECT_FALSE (b->reloadPending.load());

    Orbital::Planet restored[8];
    b->getPlanets (restored);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (restored[i].active, planets[i].active) << i;
        EXPECT_EQ (restored[i].degree, planets[i].degree) << i;
        EXPECT_EQ (restored[i].ring, planets[i].ring) << i;
        EXPECT_FLOAT_EQ (restored[i].phase, planets[i].phase) << i;
        EXPECT_FLOAT_EQ (restored[i].velocity, planets[i].velocity) << i;
        EXPECT_EQ (restored[i].octave, planets[i].octave) << i;
    }

    const auto& pa = a->getParameters();
    const auto& pb = b->getParameters();
    ASSERT_EQ (pa.size(), pb.size());
    // getValue is the normalised 0 to 1 form, which lets parameters with different ranges be
    // compared in one loop.
    for (int i = 0; i < pa.size(); ++i)
        EXPECT_FLOAT_EQ (pb[i]->getValue(), pa[i]->getValue()) << pa[i]->getName (64);
    // Checks one real value as well, since the loop would also pass if both processors had stayed
    // at their defaults.
    EXPECT_FLOAT_EQ (b.param ("humanize"), 0.37f);
}

TEST (PluginState, RoundTripOfAUserPresetReadsTheSameFileAgain)
{
    // Must be declared before the harnesses: HOME then points at the fresh folder for as long as
    // they live, and they are destroyed before it is deleted.
    TempHome home;
    // The files differ in label and note only. The last digit is the letter's code modulo 10, so
    // 'a' (97), 'b' (98) and 'c' (99) give the notes 67, 68 and 69.
    for (auto name : { "a", "b", "c" })
        home.write (juce::String (ownPresets) + name + ".vldpreset",
                    juce::String ("<VELLODRIN_PRESET name=\"") + name + "!\"><SLOT name=\"C\" notes=\"6" + juce::String (name[0] % 10) + "\"/></VELLODRIN_PRESET>");

    ProcessorHarness a;
    a->loadUserPreset (1);
    ProcessorHarness b;
    restore (b, stateOf (a.processor()));

    EXPECT_TRUE (sameSlots (b.processor(), a->slots));
    EXPECT_EQ (b->customLabel, "b!");
    EXPECT_FALSE (b->slotsCustom);
    // The state names a position in the user list rather than custom pads, so the second processor
    // has to find the file "b" through index 1.
    EXPECT_EQ (b->bankIndex.load(), bankCount());
    EXPECT_EQ (b->presetIndex.load(), 1);
}

// A host may save again right after loading, before the reload has run, so the block has to match
// both before and after it. Custom pads and factory presets take different paths in the reload,
// hence the two rounds.
TEST (PluginState, GetSetGetIsByteIdentical)
{
    for (bool custom : { true, false })
    {
        SCOPED_TRACE (custom ? "custom pads" : "factory preset");
        ProcessorHarness a;
        a.setParam ("humanize", 0.43f);
        a.setParam ("key", 9);
        a->loadFactoryPreset (4, 7);
        if (custom)
            a->setSlotNotes (0, { 50, 53, 57 });
        a->setEditorWidth (1100);

        const auto first = stateOf (a.processor());
        ProcessorHarness b;
        b->setStateInformation (first.getData(), (int) first.getSize());
        EXPECT_TRUE (stateOf (b.processor()) == first);  // before the reload

        // The reload may write pads and planets into the tree again; the bytes must come out the
        // same, down to the order of the attributes.
        b->handleUpdateNowIfNeeded();
        const auto after = stateOf (b.processor());
        EXPECT_TRUE (after == first) << textOf (first) << "\n" << textOf (after);
    }
}

TEST (PluginState, RestoreAcceptanceRules)
{
    const juce::String body = "<PARAM id=\"key\" value=\"5\"/>";
    const auto good = treeBlock ("", body);
    const auto goodText = textOf (good);
    // A comment longer than the size limit makes the text too big while it stays valid XML, so
    // size is the only reason left to reject it.
    const auto padding = "<!--" + juce::String::repeatedString ("x", MirrowenAudioProcessor::maxStateBytes) + "-->";

    struct Row { const char* what; juce::MemoryBlock block; bool accepted; };
    // The accepted rows show that the root's case does not matter and that a length reaching past
    // the data is cut to it. A length of 20 leaves only the start of the XML declaration, and the
    // other magic has 'W' where 'V' belongs.
    const Row rows[] = {
        { "the tree as written", good, true },
        { "root in lower case", treeBlock ("", body, "vellodrin"), true },
        { "root in upper case", treeBlock ("", body, "VELLODRIN"), true },
        { "length beyond the block uses the block", blockOf (goodText, 1 << 20), true },
        { "another root", treeBlock ("", body, "Other"), false },
        { "only eight bytes", juce::MemoryBlock (good.getData(), 8), false },
        { "another magic", blockOf (goodText, {}, 0x21324357), false },
        { "length 0", blockOf (goodText, 0), false },
        { "negative length", blockOf (goodText, -5), false },
        { "length cuts the text short", blockOf (goodText, 20), false },
        { "not XML", blockOf ("plain words"), false },
        { "bigger than any real state", treeBlock ("", body + padding), false },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        ProcessorHarness h;
        restore (h, r.block);
        // 5 is the value in the block and 0 the default, so a rejected block must leave the
        // parameter untouched.
        EXPECT_EQ (h.param ("key"), r.accepted ? 5.0f : 0.0f);
        EXPECT_EQ (h->onboardingSeen.load(), r.accepted);
        // Holds for both outcomes: a rejected block leaves the first factory preset in place, and
        // an accepted one without pad properties selects that same preset.
        EXPECT_EQ (h->slots[0].name, getFactoryBanks()[0].presets[0].slots[0].name);
    }

    ProcessorHarness h;
    // A null pointer with a positive size and a valid pointer with size 0 must both be turned away
    // before any header byte is read.
    h->setStateInformation (nullptr, 100);
    h->setStateInformation (good.getData(), 0);
    EXPECT_FALSE (h->onboardingSeen.load());
}

TEST (PluginState, RestoredPadPropertiesDecideBetweenStoredPadsAndPresets)
{
    struct Row
    {
        const char* what;
        juce::String attributes;
        bool custom;
        // Compared for custom pads only, which is why the preset rows can leave it null.
        const char* label;
    };

    const Row rows[] = {
        { "custom with three slots", " slotsCustom=\"1\" customLabel=\"Mine\" bankIndex=\"3\" presetIndex=\"6\"", true, "Mine" },
        { "custom as the word true", " slotsCustom=\"TRUE\" customLabel=\"Mine\"", true, "Mine" },
        { "custom as yes with blanks", " slotsCustom=\" yes \" customLabel=\"Mine\"", true, "Mine" },
        { "custom without a label", " slotsCustom=\"1\"", true, "Custom" },
        { "abc is not custom", " slotsCustom=\"abc\" bankIndex=\"3\" presetIndex=\"6\"", false, nullptr },
        { "not custom: the named preset", " slotsCustom=\"0\" customLabel=\"Mine\" bankIndex=\"3\" presetIndex=\"6\"", false, nullptr },
        { "negative bank is clamped", " bankIndex=\"-4\" presetIndex=\"6\"", false, nullptr },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        ProcessorHarness h;
        // Starts from a preset that no row names, so pads left over from before the restore cannot
        // pass for restored ones.
        h->loadFactoryPreset (1, 1);
        restore (h, treeBlock (r.attributes, threeSlots()));

        // Reads the expected indexes out of the row's own attributes, so a row that leaves one out
        // expects 0.
        const auto tree = juce::ValueTree::fromXml (*juce::parseXML (textOf (treeBlock (r.attributes, {}))));
        const int bank = tree.getProperty ("bankIndex", 0);
        const int preset = tree.getProperty ("presetIndex", 0);

        EXPECT_EQ (h->slotsCustom, r.custom);
        if (r.custom)
        {
            expectSlot (h->slots[0], "C", { 60, 64, 67 });
            expectSlot (h->slots[2], "Em", { 64, 67, 71 });
            // Three slots are stored, so the other four pads must be emptied rather than keep the
            // notes of the preset loaded before.
            for (int p = 3; p < 7; ++p)
                expectSlot (h->slots[p], "", {});
            EXPECT_EQ (h->customLabel, r.label);
            // With custom pads the indexes are only carried along, exactly as stored; no preset is
            // looked up with them.
            EXPECT_EQ (h->bankIndex.load(), bank);
            EXPECT_EQ (h->presetIndex.load(), preset);
            EXPECT_EQ (h->apvts.state.getChildWithName ("SLOTS").getNumChildren(), 3);  // not rewritten
        }
        else
        {
            // The bank is brought into the factory range before the lookup, so -4 becomes 0 and
            // the row expects preset 6 of bank 0.
            const int b = juce::jlimit (0, bankCount() - 1, bank);
            EXPECT_TRUE (sameSlots (h.processor(), getFactoryBanks()[(size_t) b].presets[(size_t) preset].slots));
            EXPECT_EQ (h->bankIndex.load(), b);
            EXPECT_EQ (h->presetIndex.load(), preset);
            // Loading a preset writes its seven slots into the tree in place of the three stored
            // ones, which were ignored.
            EXPECT_EQ (h->apvts.state.getChildWithName ("SLOTS").getNumChildren(), 7);
        }
    }

    // Without any pad properties: factory bank 0, preset 0.
    ProcessorHarness h;
    h->loadFactoryPreset (5, 5);
    restore (h, treeBlock ("", {}));
    EXPECT_EQ (h->bankIndex.load(), 0);
    EXPECT_EQ (h->presetIndex.load(), 0);
    EXPECT_TRUE (sameSlots (h.processor(), getFactoryBanks()[0].presets[0].slots));

    // Slots are taken by position, whatever their tag, and at most seven.
    juce::String eight = "<SLOTS><FOO name=\"X\" notes=\"70\"/>";
    for (int i = 0; i < 7; ++i)
        eight << slotXml ("C", "60");
    restore (h, treeBlock (" slotsCustom=\"1\"", eight + "</SLOTS>"));
    expectSlot (h->slots[0], "X", { 70 });
    expectSlot (h->slots[6], "C", { 60 });
}

// Zero and 200 are skipped without using up a place, so the twelve kept notes are the first valid
// ones in text order, 36 to 47.
TEST (PluginState, RestoredNoteListOfAMillionNotesKeepsTheTwelveAPadHolds)
{
    std::string notes = "0 200 ";
    // Makes about 3.2 MB of text, averaging 3.2 characters per note. It has to stay within
    // maxStateBytes, or the whole block would be rejected before its notes are read.
    for (int i = 0; i < 1000000; ++i)
        notes += std::to_string (36 + i % 80) + ' ';

    ProcessorHarness h;
    restore (h, treeBlock (" slotsCustom=\"1\"", "<SLOTS>" + slotXml ("C", notes.c_str()) + "</SLOTS>"));

    expectSlot (h->slots[0], "C", { 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47 });
    EXPECT_EQ (h->getPadChord (0).notes.size(), 12u);
}

// Here the files carry no name attribute, so the label is the file's own name, and index 2 picks
// the third file.
TEST (PluginState, RestoredStateNamingAUserPresetLoadsItFromTheFreshList)
{
    TempHome home;
    for (auto name : { "a", "b", "c" })
        home.write (juce::String (ownPresets) + name + ".vldpreset",
                    juce::String ("<VELLODRIN_PRESET><SLOT name=\"C\" notes=\"60\"/></VELLODRIN_PRESET>"));

    const auto attributes = " bankIndex=\"" + juce::String (bankCount()) + "\" presetIndex=\"2\"";

    ProcessorHarness h;
    restore (h, treeBlock (attributes, {}));
    EXPECT_EQ (h->customLabel, "c");
    EXPECT_EQ (h->presetIndex.load(), 2);

    // Fewer files than the index, and no stored pads: factory bank 0, preset 0.
    home.appData().getChildFile (juce::String (ownPresets) + "c.vldpreset").deleteFile();
    // Moves the processor away from the user preset, so that ending at bank 0, preset 0 can only
    // come from the second restore.
    h->loadFactoryPreset (3, 3);
    restore (h, treeBlock (attributes, {}));
    EXPECT_EQ (h->bankIndex.load(), 0);
    EXPECT_EQ (h->presetIndex.load(), 0);
    // Two entries show that the folder was listed again after the file was deleted; index 2 is
    // then past the end.
    EXPECT_EQ (h->userPresetFiles.size(), 2);
}

// When the named user preset cannot be loaded, the slots stored in the state are the next choice.
// They then count as custom pads under the stored label, even though the state said
// slotsCustom="0", and the pads from before the restore must not survive.
TEST (PluginState, RestoreNamingAnUnreadableUserPresetNoLongerKeepsThePreviousPads)
{
    TempHome home;
    home.write (juce::String (ownPresets) + "a.vldpreset", "<VELLODRIN_PRESET><SLOT name=\"C\" notes=\"60\"/></VELLODRIN_PRESET>");
    home.write (juce::String (ownPresets) + "b.vldpreset", "damaged");

    // Index 1 is the damaged file and 5 lies beyond the list of two; both must end the same way.
    for (const char* index : { "1", "5" })  // unreadable, and gone from the list
    {
        SCOPED_TRACE (index);
        ProcessorHarness h;
        h->loadFactoryPreset (6, 2);
        restore (h, treeBlock (" slotsCustom=\"0\" customLabel=\"Night\" presetIndex=\"" + juce::String (index)
                                   + "\" bankIndex=\"" + juce::String (bankCount()) + "\"",
                               threeSlots()));

        expectSlot (h->slots[1], "Dm", { 62, 65, 69 });
        expectSlot (h->slots[4], "", {});
        EXPECT_EQ (h->customLabel, "Night");
        EXPECT_EQ (h->getCurrentSourceName(), "Night");
        EXPECT_TRUE (h->slotsCustom);
        // The index still names the user bank although the pads came from the state itself.
        EXPECT_EQ (h->bankIndex.load(), bankCount());
        EXPECT_EQ (h->apvts.state.getProperty ("slotsCustom").toString(), "1");  // the tree says what the pads are
    }
}

// Between setStateInformation and the reload, the tree already holds the restored pads while the
// slots array may still hold the old ones. An edit in that time must apply the restored pads
// first, or it would save the old ones over them. Three processors try a preset step, a pad edit
// and writes that do not touch pads.
TEST (PluginState, RestoredPadsAreNoLongerOverwrittenBeforeTheReload)
{
    ProcessorHarness a;
    a->loadFactoryPreset (2, 4);
    a->setSlotNotes (1, { 61, 65, 68 });
    const auto saved = stateOf (a.processor());

    // A preset key stepped before the asynchronous reload ran: the step starts from
    // the restored position.
    ProcessorHarness b;
    // Called directly instead of through restore(), which would run the reload and close the gap
    // under test.
    b->setStateInformation (saved.getData(), (int) saved.getSize());
    b->pendingPresetStep = 1;
    b->timerCallback();
    // One step forward from bank 2, preset 4 gives preset 5 of the same bank. Starting from a new
    // processor's position would have given preset 1 of bank 0.
    EXPECT_EQ (b->bankIndex.load(), 2);
    EXPECT_EQ (b->presetIndex.load(), 5);
    EXPECT_EQ (b->apvts.state.getProperty ("presetIndex").toString(), "5");

    // A pad edit before the reload edits the restored pads.
    ProcessorHarness c;
    c->setStateInformation (saved.getData(), (int) saved.getSize());
    c->setSlotNotes (3, { 72 });
    expectSlot (c->slots[1], a->slots[1].name, a->slots[1].notes);
    // Note 72 is a multiple of 12, so the single-note pad is named "C".
    expectSlot (c->slots[3], "C", { 72 });
    EXPECT_EQ (c->customLabel, a->customLabel);

    // Planets and the editor width written before the reload leave the restored pads alone.
    ProcessorHarness d;
    d->setStateInformation (saved.getData(), (int) saved.getSize());
    d->setEditorWidth (900);
    Orbital::Planet planets[8];
    d->getPlanets (planets);
    // The planets go back unchanged, as the write itself is what could save stale pads along with
    // them.
    d->setPlanets (planets);
    expectSlot (d->slots[1], a->slots[1].name, a->slots[1].notes);
    EXPECT_EQ (d->getEditorWidth(), 900);
    // Child 1 is pad 1: the tree must still hold its restored notes 61, 65 and 68, not just the
    // array.
    EXPECT_EQ (d->apvts.state.getChildWithName ("SLOTS").getChild (1).getProperty ("notes").toString(), "61 65 68");
}

TEST (PluginState, PlanetEditBeforeTheReloadIsNoLongerReplacedByTheRestoredPlanets)
{
    ProcessorHarness a;
    const auto saved = stateOf (a.processor());

    ProcessorHarness b;
    b->setStateInformation (saved.getData(), (int) saved.getSize());
    Orbital::Planet edited[8];
    b->getPlanets (edited);
    edited[7] = { true, 4, 0, 0.5f, 0.5f, 1 };
    // Taken after getPlanets and right before the edit, so both increases expected below, one for
    // the restore and one for the edit, happen inside setPlanets.
    const int before = b->planetsVersion.load();
    b->setPlanets (edited);

    // The restore was applied first, then the edit: the engine plays what the editor holds.
    Orbital::Planet now[8];
    b->getPlanets (now);
    EXPECT_TRUE (now[7].active);
    EXPECT_EQ (now[7].degree, 4);
    EXPECT_EQ (b->planetsAudio[7].active.load(), 1);
    EXPECT_EQ (b->planetsVersion.load(), before + 2);
    // If a reload is still waiting, it must not put the restored planets over the edit.
    b->handleUpdateNowIfNeeded();
    b->getPlanets (now);
    EXPECT_TRUE (now[7].active);
}

TEST (PluginState, ImportAndUndoSnapshotBeforeTheReloadNoLongerLoseTheirPads)
{
    ProcessorHarness a;
    a->loadFactoryPreset (3, 3);
    const auto saved = stateOf (a.processor());

    juce::MidiMessageSequence track;
    // 62, 66 and 69 are D, F sharp and A, held together from tick 0 to 960. That is one quarter
    // note, and the import names the pad "D".
    for (int n : { 62, 66, 69 })
    {
        track.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) 100), 0);
        track.addEvent (juce::MidiMessage::noteOff (1, n), 960);
    }
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    midi.addTrack (track);
    const auto file = juce::File::createTempFile (".mid");
    {
        // The inner block closes the stream, so the file is complete on disk before the import
        // opens it.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (midi.writeTo (out));
    }

    ProcessorHarness b;
    b->setStateInformation (saved.getData(), (int) saved.getSize());
    ASSERT_TRUE (b->importMidiFileToSlots (file));
    b->handleUpdateNowIfNeeded();
    expectSlot (b->slots[0], "D", { 62, 66, 69 });
    // The undo snapshot has to be taken after the restored pads are in place: undoing must lead to
    // bank 3, preset 3 and not to the pads of a new processor.
    ASSERT_TRUE (b->undoSlotEdit());
    expectSlot (b->slots[0], a->slots[0].name, a->slots[0].notes);
    file.deleteFile();
}

// The key parameter stands before the nested part, so its default of 0 shows that nothing was
// applied from the readable beginning.
TEST (PluginState, DeeplyNestedStateIsRejectedInsteadOfOverflowingTheStack)
{
    const auto deep = juce::String::repeatedString ("<x>", 200000);

    // Together with the root this nests maxXmlDepth + 1 elements, just past the constant, while
    // the other text goes far beyond it.
    const auto nine = juce::String::repeatedString ("<x>", MirrowenAudioProcessor::maxXmlDepth);

    for (const auto& inner : { deep, nine })
    {
        ProcessorHarness h;
        restore (h, treeBlock ("", "<PARAM id=\"key\" value=\"5\"/>" + inner));
        EXPECT_FALSE (h->onboardingSeen.load());
        EXPECT_EQ (h.param ("key"), 0.0f);
    }

    // Markup that only looks deep (comments, quoted text, closed elements) is fine.
    ProcessorHarness h;
    // Only elements open at the same time count. The tags in the comment and the escaped ones in
    // the attribute add nothing, and the deepest real path is the root, A, B and C.
    restore (h, treeBlock (" note=\"&lt;x&gt;&lt;x&gt;\"",
                           "<!-- <x><x><x><x><x><x><x><x><x> --><A><B/></A><A><B><C/></B></A><PARAM id=\"key\" value=\"5\"/>"));
    EXPECT_EQ (h.param ("key"), 5.0f);
}

TEST (PluginState, NonFiniteOrOutOfRangeNumbersFallBackToDefaults)
{
    // 1e999 is too big for a double and reads as infinity, so it belongs with nan and inf. The
    // other rows are finite but out of range (99, -3) or no number at all (abc).
    const juce::String params =
        "<PARAM id=\"key\" value=\"nan\"/><PARAM id=\"humanize\" value=\"inf\"/>"
        "<PARAM id=\"chordNotes\" value=\"-inf\"/><PARAM id=\"chordOctave\" value=\"99\"/>"
        "<PARAM id=\"strumRate\" value=\"1e999\"/><PARAM id=\"arpOctaves\" value=\"abc\"/>"
        "<PARAM id=\"scale\" value=\"-3\"/>";
    // Integers beyond 32 bits stop at the nearest int limit, which is visible in the degree. The
    // velocity 0.01 is finite but too low, and it too becomes the default 0.8 instead of being
    // raised to a minimum.
    const juce::String planets =
        "<PLANETS><PLANET active=\"1\" degree=\"99999999999\" ring=\"99\" phase=\"nan\" vel=\"inf\" oct=\"-7\"/>"
        "<PLANET active=\"yes\" ring=\"2\" phase=\"0.5\" vel=\"0.01\"/>"
        "<PLANET phase=\"-0.25\" vel=\"1e400\" degree=\"-99999999999\"/></PLANETS>";
    // 4294967356 is 2^32 + 60 and would wrap to 60 in 32 bits, while -2147483649 would wrap to the
    // largest int. Only the plain 60 may count.
    const juce::String slots = "<SLOTS>" + slotXml ("C", "99999999999 60 -2147483649 4294967356") + "</SLOTS>";

    ProcessorHarness h;
    restore (h, treeBlock (" slotsCustom=\"1\" bankIndex=\"99999999999\" presetIndex=\"-99999999999\" editorWidth=\"1e3\"",
                           params + planets + slots));

    EXPECT_EQ (h.param ("key"), 0.0f);
    EXPECT_EQ (h.param ("humanize"), 0.0f);
    EXPECT_EQ (h.param ("chordNotes"), 4.0f);
    EXPECT_EQ (h.param ("chordOctave"), 1.0f);
    EXPECT_EQ (h.param ("strumRate"), 0.0f);
    EXPECT_EQ (h.param ("arpOctaves"), 1.0f);
    EXPECT_EQ (h.param ("scale"), 0.0f);
    // The not-a-number case needs isfinite; the upper bound alone would not tell infinity and nan
    // apart in the message, but each must fail.
    for (auto* p : h->getParameters())
        EXPECT_TRUE (std::isfinite (p->getValue()) && p->getValue() >= 0.0f && p->getValue() <= 1.0f) << p->getName (64);

    Orbital::Planet read[8];
    h->getPlanets (read);
    EXPECT_TRUE (read[0].active);
    EXPECT_EQ (read[0].degree, std::numeric_limits<int>::max());
    EXPECT_EQ (read[0].ring, 3);
    EXPECT_EQ (read[0].phase, 0.0f);
    EXPECT_FLOAT_EQ (read[0].velocity, 0.8f);
    EXPECT_EQ (read[0].octave, 0);
    EXPECT_TRUE (read[1].active);
    EXPECT_EQ (read[1].ring, 2);
    EXPECT_FLOAT_EQ (read[1].velocity, 0.8f);
    EXPECT_FALSE (read[2].active);
    EXPECT_EQ (read[2].degree, std::numeric_limits<int>::min());
    EXPECT_EQ (read[2].phase, 0.0f);
    EXPECT_FLOAT_EQ (read[2].velocity, 0.8f);
    for (int i = 3; i < 8; ++i)
        EXPECT_FALSE (read[i].active) << i;

    EXPECT_EQ (h->slots[0].notes, (Notes { 60 }));
    // The pads are custom, so the indexes stay at the int limits they were read as and are not
    // clamped to a bank.
    EXPECT_EQ (h->bankIndex.load(), std::numeric_limits<int>::max());
    EXPECT_EQ (h->presetIndex.load(), std::numeric_limits<int>::min());
    // The width is read as an integer, and reading "1e3" stops at the letter, which leaves 1.
    EXPECT_EQ (h->getEditorWidth(), 1);
}

// Unlike pads, which fall back to a factory preset, planets missing from the state are left as
// they were. Once PLANETS exists, its children fill the positions in order whatever their tag, and
// positions without a child become inactive.
TEST (PluginState, RestoredPlanetsFillByPositionWithDefaults)
{
    ProcessorHarness h;
    Orbital::Planet before[8];
    h->getPlanets (before);
    const int version = h->planetsVersion.load();

    // No PLANETS: the planets stay as they are.
    restore (h, treeBlock ("", {}));
    Orbital::Planet read[8];
    h->getPlanets (read);
    EXPECT_TRUE (read[1].active);
    EXPECT_EQ (read[1].ring, before[1].ring);
    EXPECT_FALSE (h->apvts.state.getChildWithName ("PLANETS").isValid());

    restore (h, treeBlock ("", "<PLANETS><PLANET active=\"1\" degree=\"4\"/><OTHER active=\"1\" ring=\"0\" vel=\"0.5\" oct=\"1\"/>"
                               "<PLANET active=\"0\"/></PLANETS>"));
    h->getPlanets (read);
    EXPECT_GT (h->planetsVersion.load(), version);
    EXPECT_TRUE (read[0].active);
    EXPECT_EQ (read[0].degree, 4);
    EXPECT_EQ (read[0].ring, 3);
    EXPECT_FLOAT_EQ (read[0].velocity, 0.8f);
    EXPECT_TRUE (read[1].active);
    EXPECT_EQ (read[1].ring, 0);
    EXPECT_FLOAT_EQ (read[1].velocity, 0.5f);
    EXPECT_EQ (read[1].octave, 1);
    for (int i = 2; i < 8; ++i)
        EXPECT_FALSE (read[i].active) << i;
    // The three stored children have been replaced by a full set of eight, so the next save is
    // complete.
    EXPECT_EQ (h->apvts.state.getChildWithName ("PLANETS").getNumChildren(), 8);
}

TEST (PluginState, StateSavedFromAnotherThreadWhileThePadsChangeStaysWhole)
{
    ProcessorHarness h;
    std::atomic<bool> stop { false };
    // Counted on the saving thread and checked on the test thread, because the loop below also
    // waits for the number of saves.
    std::atomic<int> broken { 0 }, saves { 0 };

    // Between here and join no fatal assertion may return from the test: destroying a thread that
    // is still joinable ends the whole program.
    std::thread host ([&]
    {
        while (! stop.load())
        {
            juce::MemoryBlock block;
            h->getStateInformation (block);
            const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
            const auto* slots = xml != nullptr ? xml->getChildByName ("SLOTS") : nullptr;
            const auto* planets = xml != nullptr ? xml->getChildByName ("PLANETS") : nullptr;
            // A save taken in the middle of an edit would show fewer than 7 slots or 8 planets; a
            // block that cannot be parsed counts as broken as well.
            if (slots == nullptr || slots->getNumChildElements() != 7 || planets == nullptr || planets->getNumChildElements() != 8)
                ++broken;
            ++saves;
        }
    });

    Orbital::Planet planets[8];
    h->getPlanets (planets);
    // Makes at least 400 edits and goes on until 50 saves have overlapped with them; the break
    // inside ends the loop if the saving thread hardly gets to run.
    for (int i = 0; i < 400 || saves.load() < 50; ++i)
    {
        h->setSlotNotes (i % 7, { 60 + i % 12, 64 });
        h->setPlanets (planets);
        h->setEditorWidth (800 + i);
        if (i > 100000)
            break;
    }

    stop = true;
    host.join();
    EXPECT_EQ (broken.load(), 0);
}

TEST (PluginState, StateTextThatHungOrOverranTheXmlParserIsRejected)
{
    const juce::String param = "<PARAM id=\"key\" value=\"5\"/>";

    // Bytes that are not UTF-8 made the parser step over the text's zero byte.
    const juce::String commented = "<?xml version=\"1.0\"?> <Vellodrin>" + param + "<!--xx--></Vellodrin>";
    auto broken = blockOf (commented);
    // The text is plain ASCII, so a character index is also a byte offset, moved on by the 8
    // header bytes. 0xe0 announces a three-byte character, but no valid continuation bytes follow.
    static_cast<char*> (broken.getData())[8 + commented.indexOf ("xx")] = (char) 0xe0;

    struct Row { const char* what; juce::MemoryBlock block; };
    // The last row uses blockOf because treeBlock would add a closing tag, and "&#x" must be the
    // very end of the text.
    const Row rows[] = {
        { "bytes that are not UTF-8", broken },
        { "processing instruction after text (parser looped forever)", treeBlock ("", param + "text<?pi?>more") },
        { "\"&#x\" just before the zero byte", blockOf ("<?xml version=\"1.0\"?> <Vellodrin>" + param + "&#x") },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        ProcessorHarness h;
        restore (h, r.block);
        EXPECT_FALSE (h->onboardingSeen.load());
        EXPECT_EQ (h.param ("key"), 0.0f);
    }
}
