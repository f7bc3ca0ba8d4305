/*
 * Runs preset saving, naming, listing, loading and stepping against real files in a temporary home
 * and reads the outcome back from the processor's public fields. Most tests create the TempHome,
 * put files in it and only then build the ProcessorHarness, because the user list is already
 * filled when the harness is ready. Files added later show up after a save or refreshPresetList().
 * Factory and user presets share bankIndex and presetIndex: a bankIndex equal to the number of
 * factory banks means that presetIndex counts into the user list.
 */
#include "tests/engine/TempHome.h"
#include "tests/support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>

using namespace vtest;

namespace
{
using Notes = std::vector<int>;

// Also the bankIndex value that stands for the user list, since the factory banks themselves run
// from 0 to this count minus 1.
int bankCount() { return (int) getFactoryBanks().size(); }
// Does no range check: bank must lie between 0 and bankCount() - 1.
int presetCount (int bank) { return (int) getFactoryBanks()[(size_t) bank].presets.size(); }

// Pastes its parts together without escaping, so a test can pass broken markup as body on purpose.
// rootAttributes follows the root name directly and must therefore start with a blank, as in "
// name=\"Old\"", or be empty.
juce::String presetXml (const juce::String& root, const juce::String& rootAttributes, const juce::String& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + rootAttributes + ">" + body + "</" + root + ">\n";
}

// Loads list entry `index` and says whether the pads changed to it.
bool loadsAsUserPreset (MirrowenAudioProcessor& p, int index)
{
    // Gives each check the same known start. A refused load then leaves bankIndex at 0, which
    // cannot equal bankCount(); without this line a user preset loaded earlier at the same index
    // would pass for a success.
    p.loadFactoryPreset (0, 0);
    p.loadUserPreset (index);
    // The bank has to be compared too: for index 0 the presetIndex is the same before and after
    // the load.
    return p.bankIndex.load() == bankCount() && p.presetIndex.load() == index;
}
} // namespace

TEST (Presets, FreshInstanceWritesTheGoldenFile)
{
    // Declared ahead of the harness so that the processor starts with this home and, by reverse
    // destruction order, is gone before the home is.
    TempHome home;
    ProcessorHarness h;

    const auto folder = MirrowenAudioProcessor::getPresetsFolder();
    // Building a processor must not create the folder. This also makes sure that the save below
    // really has folders to create.
    ASSERT_FALSE (folder.exists());
    const auto target = folder.getChildFile ("Fresh Start.vldpreset");
    ASSERT_TRUE (h->savePresetToFile (target));  // creates the missing folders

    // The comparison is on raw bytes, so a change in line ends, indentation or attribute order
    // fails as well as a change in content.
    juce::MemoryBlock written, golden;
    ASSERT_TRUE (target.loadFileAsData (written));
    ASSERT_TRUE (juce::File (VELLODRIN_TEST_DATA_DIR).getChildFile ("fresh_instance.vldpreset").loadFileAsData (golden));
    EXPECT_TRUE (written == golden) << written.toString();

    // The list is rebuilt, and saving left the pads alone.
    EXPECT_EQ (h->userPresetNames, juce::StringArray ("Fresh Start"));
    EXPECT_EQ (h->bankIndex.load(), 0);
    EXPECT_FALSE (h->slotsCustom);
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), 1);  // no temporary left behind
}

TEST (Presets, WriterEscapesValuesAndWrapsLongAttributeLines)
{
    TempHome home;
    ProcessorHarness h;

    // Only three of the seven pads are given. The writer still puts out seven slots, the last four
    // with empty names and notes.
    ChordSlot s[3];
    // The first name gathers characters that must be written as references, the third the
    // punctuation that must pass unchanged. The 0 among the notes is written as stored and is
    // filtered out only on reading.
    s[0] = { "A\"&<>^`\t\xc3\xa9", { 60, 0, 64 } };
    // Long enough that the notes attribute moves to a line of its own, indented to stand under the
    // name attribute.
    s[1] = { std::string (60, 'x'), { 61 } };
    s[2] = { "!#$%'()*+,-./:;=?[\\]_{|}~@", {} };
    h->applySlots (s, 3, "ignored", true);

    const auto target = home.appData().getChildFile ("odd/Q&A.vldpreset");
    ASSERT_TRUE (h->savePresetToFile (target));

    // The root's name attribute comes from the file name without its extension, not from the label
    // "ignored" passed to applySlots, so its ampersand is escaped as well.
    const juce::String expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "\r\n"
        "<VELLODRIN_PRESET name=\"Q&amp;A\">\r\n"
        "  <SLOT name=\"A&quot;&amp;&lt;&gt;&#94;&#96;&#9;&#233;\" notes=\"60 0 64\"/>\r\n"
        "  <SLOT name=\"" + juce::String::repeatedString ("x", 60) + "\"\r\n"
        "        notes=\"61\"/>\r\n"
        "  <SLOT name=\"!#$%'()*+,-./:;=?[\\]_{|}~@\" notes=\"\"/>\r\n"
        "  <SLOT name=\"\" notes=\"\"/>\r\n"
        "  <SLOT name=\"\" notes=\"\"/>\r\n"
        "  <SLOT name=\"\" notes=\"\"/>\r\n"
        "  <SLOT name=\"\" notes=\"\"/>\r\n"
        "</VELLODRIN_PRESET>\r\n";
    EXPECT_EQ (target.loadFileAsString(), expected);

    // Read back: the empty slot stays empty, the stored 0 is dropped.
    h->refreshPresetList();
    ASSERT_EQ (h->userPresetFiles.size(), 0);  // not in a preset folder
    const auto listed = MirrowenAudioProcessor::getPresetsFolder().getChildFile ("QA.vldpreset");
    // Saving into the presets folder rebuilds the list, which makes index 0 valid for the load
    // that follows without another refresh.
    ASSERT_TRUE (h->savePresetToFile (listed));
    h->loadUserPreset (0);
    EXPECT_EQ (h->slots[0].notes, (Notes { 60, 64 }));
    // Comparing with the original string proves the round trip: each reference written for this
    // name is turned back into the same bytes.
    EXPECT_EQ (h->slots[0].name, s[0].name);
    EXPECT_TRUE (h->slots[2].notes.empty());
    EXPECT_EQ (h->slots[2].name, s[2].name);
    EXPECT_EQ (h->customLabel, "QA");
}

TEST (Presets, SaveIntoAnUnwritablePlaceFailsAndKeepsTheOldFile)
{
    TempHome home;
    ProcessorHarness h;

    // The parent "folder" is a file: it cannot be created.
    const auto blocker = home.write ("blocker", "x");
    EXPECT_FALSE (h->savePresetToFile (blocker.getChildFile ("p.vldpreset")));

    // The target is a folder: the temporary file cannot replace it.
    const auto folderTarget = MirrowenAudioProcessor::getPresetsFolder().getChildFile ("dir.vldpreset");
    // create() makes the missing parents too, so dir.vldpreset becomes a folder with a file in it.
    // That file shows afterwards that the failed save did not delete or empty the folder.
    folderTarget.getChildFile ("keep").create();
    EXPECT_FALSE (h->savePresetToFile (folderTarget));
    EXPECT_TRUE (folderTarget.getChildFile ("keep").existsAsFile());
}

TEST (Presets, ChosenFileWasMovedIntoThePresetsFolderAndGivenASecondExtension)
{
    TempHome home;
    const auto presets = MirrowenAudioProcessor::getPresetsFolder();
    const auto elsewhere = home.documents().getChildFile ("My Sets");

    struct Row { juce::File folder; const char* typed; const char* file; };   // file "" = refused
    const Row rows[] {
        { presets, "Foo", "Foo.vldpreset" },
        { presets, "Song.txt", "Song.vldpreset" },
        { presets, "chords.live.txt", "chords.live.vldpreset" },
        { presets, "chords.live.v2.txt", "chords.live.v2.vldpreset" },
        // Only a tail that reads as an extension is replaced; a dot of the name itself stays.
        { presets, "Vol. 2", "Vol. 2.vldpreset" },
        { presets, "Am7 (v1.5 mix)", "Am7 (v1.5 mix).vldpreset" },
        { presets, "Dm7.1", "Dm7.1.vldpreset" },
        { presets, "Take 3.2b", "Take 3.2b.vldpreset" },
        { presets, "Verse.mp3", "Verse.vldpreset" },
        { presets, "Set.ext with blank", "Set.ext with blank.vldpreset" },
        { presets, "Set.farTooLongForOne", "Set.farTooLongForOne.vldpreset" },
        { presets, "Grand.Fin\xc3\xa1le", "Grand.Fin\xc3\xa1le.vldpreset" },
        { presets, "MyPreset.vldpreset", "MyPreset.vldpreset" },
        { presets, "Loud.VLDPRESET", "Loud.vldpreset" },
        { elsewhere, "night drive.txt", "night drive.vldpreset" },
        { elsewhere, "a.b.c", "a.b.vldpreset" },
        { elsewhere, "  C#m7 \\ Ab  ", "C#m7  Ab.vldpreset" },
        { elsewhere, "a:b*c?\"d<e>|f", "abcdef.vldpreset" },
        { elsewhere, "tab\there", "tabhere.vldpreset" },
        { elsewhere, "~", "~.vldpreset" },
        { elsewhere, "trailing. . .", "trailing.vldpreset" },
        { elsewhere, "..hidden.txt", "hidden.vldpreset" },
        { elsewhere, ".hidden", "" },
        { elsewhere, "..", "" },
        { elsewhere, ".", "" },
        { elsewhere, "   ", "" },
        { elsewhere, ".vldpreset", "" },
    };

    for (const auto& row : rows)
    {
        // As the dialog hands it over: the name typed, in the folder browsed to.
        const juce::File chosen (row.folder.getFullPathName() + "/" + juce::String::fromUTF8 (row.typed));
        const auto file = MirrowenAudioProcessor::getPresetFileForChoice (chosen);
        SCOPED_TRACE (row.typed);

        if (*row.file == 0)
        {
            // Refusal is reported as a default File, so a caller has to test for that before
            // saving.
            EXPECT_EQ (file, juce::File());
            continue;
        }

        // The folder browsed to is kept, also when it is not the presets folder.
        EXPECT_EQ (file.getParentDirectory(), row.folder);
        EXPECT_EQ (file.getFileName(), juce::String::fromUTF8 (row.file));
    }

    EXPECT_EQ (MirrowenAudioProcessor::getPresetFileForChoice (juce::File()), juce::File());

    // Long names are cut, the extension kept.
    const auto longName = MirrowenAudioProcessor::getPresetFileForChoice (elsewhere.getChildFile (juce::String::repeatedString ("n", 300) + ".txt"));
    // The cut applies to the name without its extension: 300 characters become 120, and the 10 of
    // ".vldpreset" are added after that.
    EXPECT_EQ (longName.getFileName(), juce::String::repeatedString ("n", 120) + ".vldpreset");
}

TEST (Presets, ReadFormTolerances)
{
    // When loads is false, label and notes are not looked at; the pads are checked against the
    // factory preset instead.
    struct Row
    {
        const char* what;
        juce::String file;
        juce::String text;
        bool loads;
        const char* label;
        std::vector<Notes> notes;  // pads 0.. that must hold these; the rest must be empty
    };

    const auto slot = [] (const char* name, const char* notes)
    { return juce::String ("<SLOT name=\"") + name + "\" notes=\"" + notes + "\"/>"; };

    // Slots with the single notes 51 to 59. Seven pads take 51 to 57, and the last two slots are
    // dropped without the file being refused.
    juce::String nine;
    for (int i = 1; i <= 9; ++i)
        nine << slot ("C", juce::String (i + 50).toRawUTF8());

    // In the atoi row "60," reads as 60 and "+70" as 70, while "abc" reads as 0 and is dropped
    // along with 0, 128, -5 and the oversized number; that leaves 60 64 67 70. In the long row the
    // leading 0 is dropped before counting, so the twelve places go to 60 through 71.
    const Row rows[] = {
        { "lower-case root of the earlier product", "a.mwpreset",
          presetXml ("mirrowen_preset", " name=\"Old\"", slot ("C", "60 64 67")), true, "Old", { { 60, 64, 67 } } },
        { "sibling root, any extension", "b.twpreset",
          presetXml ("TARNWICK_PRESET", " name=\"Sib\"", slot ("Dm", "62 65 69")), true, "Sib", { { 62, 65, 69 } } },
        { "three slots empty the rest", "c.vldpreset",
          presetXml ("VELLODRIN_PRESET", " name=\"Three\"", slot ("C", "60") + slot ("D", "62") + slot ("E", "64")),
          true, "Three", { { 60 }, { 62 }, { 64 } } },
        { "nine slots fill from the first seven", "d.vldpreset",
          presetXml ("VELLODRIN_PRESET", " name=\"Nine\"", nine), true, "Nine", { { 51 }, { 52 }, { 53 }, { 54 }, { 55 }, { 56 }, { 57 } } },
        { "notes read like atoi, 1 to 127 kept", "e.vldpreset",
          presetXml ("VELLODRIN_PRESET", " name=\"Tok\"", slot ("C", "60, 64 abc 67 0 128 -5\t\r\n+70 99999999999")),
          true, "Tok", { { 60, 64, 67, 70 } } },
        { "a long note list keeps the twelve a pad holds", "l.vldpreset",
          presetXml ("VELLODRIN_PRESET", " name=\"Long\"", slot ("C", "0 60 61 62 63 64 65 66 67 68 69 70 71 72 73 74 75")),
          true, "Long", { { 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71 } } },
        { "no name attribute: the file name", "My Chords.v2.vldpreset",
          presetXml ("VELLODRIN_PRESET", "", slot ("C", "60")), true, "My Chords.v2", { { 60 } } },
        { "empty name attribute stays empty", "f.vldpreset",
          presetXml ("VELLODRIN_PRESET", " name=\"\"", slot ("C", "60")), true, "", { { 60 } } },
        { "slot tags ignore case, other children and text are skipped", "g.vldpreset",
          presetXml ("VELLODRIN_PRESET", " name=\"Mix\"", "text<INFO/><slot name=\"C\" notes=\"60\"/><Slot notes=\"62\"/>"),
          true, "Mix", { { 60 }, { 62 } } },
        { "attribute names are exact", "h.vldpreset",
          presetXml ("VELLODRIN_PRESET", " name=\"Exact\"", "<SLOT Name=\"C\" NOTES=\"60\"/>"), true, "Exact", { {} } },
        { "another root", "i.vldpreset", presetXml ("OTHER_PRESET", " name=\"X\"", slot ("C", "60")), false, "", {} },
        { "not XML", "j.vldpreset", "just some words", false, "", {} },
        { "empty file", "k.vldpreset", "", false, "", {} },
    };

    // Each row gets its own home and processor, so its file is the only list entry and has index
    // 0.
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        TempHome home;
        home.write (juce::String (ownPresets) + r.file, r.text);
        ProcessorHarness h;
        // Holds for the rows that fail to load too: a file is listed by its name and extension,
        // and its content is judged only when it is loaded.
        ASSERT_EQ (h->userPresetFiles.size(), 1);

        EXPECT_EQ (loadsAsUserPreset (h.processor(), 0), r.loads);
        if (! r.loads)
        {
            // loadsAsUserPreset loaded this factory preset first, so finding its name shows that
            // the refused file did not touch the pads.
            EXPECT_EQ (h->slots[0].name, getFactoryBanks()[0].presets[0].slots[0].name);
            continue;
        }

        EXPECT_EQ (h->customLabel, r.label);
        EXPECT_FALSE (h->slotsCustom);
        // Pads past the end of the row's list must have been cleared, since the factory preset
        // loaded beforehand had filled pads.
        for (int p = 0; p < 7; ++p)
            EXPECT_EQ (h->slots[p].notes, p < (int) r.notes.size() ? r.notes[(size_t) p] : Notes {}) << "pad " << p;

        // The header names the file, not the label taken from it.
        EXPECT_EQ (h->getCurrentSourceName(), h->userPresetNames[0]);
        // The index is mirrored into the plugin state; it is compared as text, so the check does
        // not depend on the type stored there.
        EXPECT_EQ (h->apvts.state.getProperty ("presetIndex").toString(), "0");
    }
}

TEST (Presets, ListIsSortedAcrossFoldersIgnoringCase)
{
    TempHome home;
    const auto xml = presetXml ("VELLODRIN_PRESET", "", "");
    // Paths are relative to the application data folder. Each folder has its own set of accepted
    // extensions: ".twpreset" counts here but not in the earlier product's folder, and
    // ".vldpreset" does not count in the sibling's. Subfolders are not searched.
    home.write ("Kestrune/Vellodrin/Presets/Beta.vldpreset", xml);
    home.write ("Kestrune/Vellodrin/Presets/alpha.vldpreset", xml);
    home.write ("Kestrune/Vellodrin/Presets/chords.live.vldpreset", xml);
    home.write ("Kestrune/Vellodrin/Presets/LOUD.VLDPRESET", xml);
    home.write ("Kestrune/Vellodrin/Presets/old.mwpreset", xml);
    home.write ("Kestrune/Vellodrin/Presets/notes.txt", xml);
    home.write ("Kestrune/Vellodrin/Presets/.hidden.twpreset", xml);
    home.write ("Kestrune/Vellodrin/Presets/sub/deep.vldpreset", xml);
    home.write ("Kestrune/Tarnwick/Presets/sibling.twpreset", xml);
    home.write ("Kestrune/Tarnwick/Presets/wrong.vldpreset", xml);
    home.write ("KTMZ/Mirrowen/Presets/earlier.mwpreset", xml);
    home.write ("KTMZ/Mirrowen/Presets/wrong.twpreset", xml);

    ProcessorHarness h;
    // The order is that of the whole paths compared without case, not of the bare names, which is
    // why "sibling" comes before ".hidden" and "earlier" comes last.
    EXPECT_EQ (h->userPresetNames, juce::StringArray ({ "sibling", ".hidden", "alpha", "Beta", "chords.live", "LOUD", "old", "earlier" }));

    const auto root = home.appData().getFullPathName();
    // userPresetFiles and userPresetNames run in parallel: an index found in one is valid for the
    // other.
    EXPECT_EQ (h->userPresetFiles[2], root + "/Kestrune/Vellodrin/Presets/alpha.vldpreset");
    EXPECT_EQ (h->userPresetFiles[7], root + "/KTMZ/Mirrowen/Presets/earlier.mwpreset");
}

TEST (Presets, FactoryLoadsClampAndStepsWrapInsideTheBank)
{
    ProcessorHarness h;
    const int lastBank = bankCount() - 1;

    struct Load { int bank, preset, wantBank, wantPreset; };
    // The bank is clamped first and the preset then against that bank's size: -5, 99 becomes bank
    // 0 and the last preset of bank 0.
    for (const auto& l : { Load { -5, 99, 0, presetCount (0) - 1 }, Load { 99, 0, lastBank, 0 }, Load { 2, 4, 2, 4 } })
    {
        h->loadFactoryPreset (l.bank, l.preset);
        EXPECT_EQ (h->bankIndex.load(), l.wantBank) << l.bank << "," << l.preset;
        EXPECT_EQ (h->presetIndex.load(), l.wantPreset) << l.bank << "," << l.preset;
        EXPECT_EQ (h->customLabel, juce::String::fromUTF8 (getFactoryBanks()[(size_t) l.wantBank].presets[(size_t) l.wantPreset].name.c_str()));
    }

    struct Step { int from, delta, want; };
    const int n = presetCount (3);
    // The wanted values below are worked out for ten presets, so the test stops here if the bank
    // has another size.
    ASSERT_EQ (n, 10);
    // Steps wrap by true modulo, also below zero: 3 - 12 = -9 becomes 1, and 5 + 23 = 28 becomes
    // 8. The % of C++ alone would leave -9 negative.
    for (const auto& s : { Step { n - 1, 1, 0 }, Step { 0, -1, n - 1 }, Step { 3, -12, 1 }, Step { 5, 23, 8 }, Step { 2, 0, 2 } })
    {
        h->loadFactoryPreset (3, s.from);
        h->stepPreset (s.delta);
        EXPECT_EQ (h->bankIndex.load(), 3);
        EXPECT_EQ (h->presetIndex.load(), s.want) << s.from << " by " << s.delta;
        EXPECT_EQ (h->apvts.state.getProperty ("presetIndex").toString(), juce::String (s.want));
    }
}

TEST (Presets, UserStepsWrapAndAnEmptyListDoesNothing)
{
    TempHome home;
    for (auto name : { "a", "b", "c" })
        home.write (juce::String (ownPresets) + name + ".vldpreset",
                    presetXml ("VELLODRIN_PRESET", "", "<SLOT name=\"C\" notes=\"60\"/>"));

    ProcessorHarness h;
    h->loadUserPreset (2);
    h->stepPreset (1);
    EXPECT_EQ (h->presetIndex.load(), 0);
    EXPECT_EQ (h->customLabel, "a");
    // With three files, 0 - 4 = -4 wraps to 2.
    h->stepPreset (-4);
    EXPECT_EQ (h->presetIndex.load(), 2);

    // Out-of-range loads are ignored.
    h->loadUserPreset (3);
    // User indexes are not clamped as factory ones are, so a wrong index leaves the current preset
    // loaded.
    h->loadUserPreset (-1);
    EXPECT_EQ (h->presetIndex.load(), 2);

    // Stepping does not rescan, and an empty list leaves everything as it is.
    h->userPresetFiles.clear();
    // Cleared together with the files, as the two lists must keep the same length.
    h->userPresetNames.clear();
    h->stepPreset (1);
    EXPECT_EQ (h->presetIndex.load(), 2);
    EXPECT_EQ (h->bankIndex.load(), bankCount());
    // The bank still points to the user list, but no entry is left to name, so the fallback text
    // is returned.
    EXPECT_EQ (h->getCurrentSourceName(), "Preset");
}

TEST (Presets, StepPresetNoLongerStallsOnAnUnreadableUserPreset)
{
    TempHome home;
    const auto good = presetXml ("VELLODRIN_PRESET", "", "<SLOT name=\"C\" notes=\"60\"/>");
    home.write (juce::String (ownPresets) + "a.vldpreset", good);
    home.write (juce::String (ownPresets) + "b.vldpreset", "broken <<<");
    home.write (juce::String (ownPresets) + "c.vldpreset", good);

    ProcessorHarness h;
    h->loadUserPreset (0);
    // Index 1 is listed but does not load, so the step goes on in the same direction to 2. The
    // step back below passes over it in the same way and ends at 0.
    h->stepPreset (1);
    EXPECT_EQ (h->presetIndex.load(), 2);
    EXPECT_EQ (h->customLabel, "c");
    h->stepPreset (-1);
    EXPECT_EQ (h->presetIndex.load(), 0);

    // When no file loads, one round is tried and nothing changes.
    for (auto name : { "a", "c" })
        home.write (juce::String (ownPresets) + name + ".vldpreset", "gone");
    // Tries b, c and finally a itself, all unreadable by now. The index and label must change only
    // after a load has succeeded.
    h->stepPreset (1);
    EXPECT_EQ (h->presetIndex.load(), 0);
    EXPECT_EQ (h->customLabel, "a");
}

TEST (Presets, FifoNamedLikeAPresetDoesNotBlockLoadingOrStepping)
{
    TempHome home;
    home.write (juce::String (ownPresets) + "a.vldpreset", presetXml ("VELLODRIN_PRESET", "", "<SLOT name=\"C\" notes=\"60\"/>"));
    const auto fifo = home.appData().getChildFile (juce::String (ownPresets) + "b.vldpreset");
    // Opening a FIFO for reading waits until someone opens it for writing, and nobody does here.
    // The loader has to notice that this is no regular file before it opens it. The folder already
    // exists because a.vldpreset was written first.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    ProcessorHarness h;
    // The FIFO is listed like a file, so loading and stepping do meet it.
    ASSERT_EQ (h->userPresetNames, juce::StringArray ({ "a", "b" }));

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE (loadsAsUserPreset (h.processor(), 1));
    h->loadUserPreset (0);
    // From 0 the step reaches 1, which is refused, then wraps to 0 and loads the file it started
    // from.
    h->stepPreset (1);  // steps over the FIFO back to a
    EXPECT_EQ (h->presetIndex.load(), 0);
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (5));
}

TEST (Presets, HostilePresetFilesAreRefused)
{
    // The tags are never closed, so a parser that calls itself for each element would go 100000
    // levels down before it met the end.
    const auto deep = juce::String::repeatedString ("<a>", 100000);

    const juce::String body = "<SLOT name=\"C\" notes=\"60\"/>";
    // The filling alone is as long as the cap, so the markup around it takes the file over. Being
    // a comment, it leaves the XML well formed, and size is the only ground for refusal.
    const juce::String padding = "<!--" + juce::String::repeatedString ("x", MirrowenAudioProcessor::maxPresetFileBytes) + "-->";

    struct Row { const char* what; juce::String text; };
    // Each text holds a valid slot, so a refusal cannot come from a lack of usable chords.
    const Row rows[] = {
        { "nested far deeper than the format", presetXml ("VELLODRIN_PRESET", "", body + deep) },
        { "a DTD that pulls in another file",
          "<?xml version=\"1.0\"?>\n<!DOCTYPE p [<!ENTITY x SYSTEM \"/etc/hostname\">]>\n"
          "<VELLODRIN_PRESET name=\"&x;\">" + body + "</VELLODRIN_PRESET>\n" },
        { "bigger than the size cap", presetXml ("VELLODRIN_PRESET", "", body + padding) },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        TempHome home;
        home.write (juce::String (ownPresets) + "p.vldpreset", r.text);
        ProcessorHarness h;
        EXPECT_FALSE (loadsAsUserPreset (h.processor(), 0));
    }

    // Nesting the format does not need, yet shallow, still loads.
    TempHome home;
    home.write (juce::String (ownPresets) + "p.vldpreset",
                presetXml ("VELLODRIN_PRESET", "", body + "<!-- note --><EXTRA><A><B/></A></EXTRA>"));
    ProcessorHarness h;
    // Guards the other side of the depth limit: three levels of unknown elements inside the root
    // must be skipped, not refused.
    EXPECT_TRUE (loadsAsUserPreset (h.processor(), 0));
}

TEST (Presets, PresetTextThatHungOrOverranTheXmlParserIsRefused)
{
    const juce::String slot = "<SLOT name=\"C\" notes=\"60\"/>";

    struct Row { const char* what; juce::String text; bool loads; };
    // 0xFFFFFFF lies above 0x10FFFF, the highest Unicode code point. In "&#2=" the digits are not
    // followed by the semicolon that has to end a reference. The last row keeps the check from
    // being too strict: 233 and xE9 are the same number in decimal and hexadecimal, so both must
    // give the same letter.
    const Row rows[] = {
        { "processing instruction after text (parser looped forever)",
          presetXml ("VELLODRIN_PRESET", "", slot + "text<?pi?>more") , false },
        { "\"&#x\" at the very end (parser read past the text)",
          "<?xml version=\"1.0\"?>\n<VELLODRIN_PRESET>" + slot + "&#x", false },
        { "\"&#x\" without digits", presetXml ("VELLODRIN_PRESET", "", "<SLOT name=\"&#x;\" notes=\"60\"/>"), false },
        { "decimal reference taking other characters", presetXml ("VELLODRIN_PRESET", "", "<SLOT name=\"&#2=\" notes=\"60\"/>"), false },
        { "reference beyond Unicode", presetXml ("VELLODRIN_PRESET", "", "<SLOT name=\"&#xFFFFFFF;\" notes=\"60\"/>"), false },
        { "the references the writer and people use",
          presetXml ("VELLODRIN_PRESET", "", "<SLOT name=\"&#233;&#xE9;&#13;&amp;\" notes=\"60\"/>"), true },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        TempHome home;
        home.write (juce::String (ownPresets) + "p.vldpreset", r.text);
        ProcessorHarness h;
        // The list was already filled on construction; scanning again must leave the file at index
        // 0.
        h->refreshPresetList();
        EXPECT_EQ (loadsAsUserPreset (h.processor(), 0), r.loads);
        if (r.loads)
            EXPECT_EQ (h->slots[0].name, "\xc3\xa9\xc3\xa9\r&");
    }
}
