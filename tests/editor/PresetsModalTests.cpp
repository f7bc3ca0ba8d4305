/*
 * Drives PresetsModal directly, without a window, against a real processor: each test presses the
 * modal's children or calls its methods, then reads back its cards, the processor's state and the
 * files on disk. The processor is what both sides share, so a test that changes it behind the
 * modal's back calls rebuildList() before looking at the cards again. The fixture's callbacks
 * record statuses, fills and closes, and closing destroys the modal just as an owner would. The
 * last test runs the save path inside the whole editor, where the status also has to appear on
 * screen.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "EditorFixture.h"

#include "editor/look/Palette.h"
#include "editor/overlays/PresetsModal.h"
#include "engine/MirrowenAudioProcessor.h"
#include "tests/editor/WidgetTestSupport.h"
#include "tests/engine/TempHome.h"
#include "theory/FactoryBanks.h"

#include <memory>
#include <vector>

namespace
{
    using wtest::pressAt;

    // Calls mouseDown straight on the component, with no hit test and no release, so these
    // controls are expected to act on the press itself. The point (5, 5) is local to the
    // component.
    void press (juce::Component& c) { c.mouseDown (pressAt (c, { 5.0f, 5.0f })); }

    // Also the marker for an untouched file: the overwrite test compares a file's whole text with
    // this to tell whether a save has replaced it.
    const juce::String presetText =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VELLODRIN_PRESET name=\"x\">\r\n"
        "  <SLOT name=\"C\" notes=\"60 64 67\"/>\r\n</VELLODRIN_PRESET>\r\n";
}

class PresetsModalTest : public ::testing::Test
{
protected:
    void SetUp() override { open(); }

    // Also reopens the modal after a press has closed it. The counters and statuses are not reset,
    // so they run on across openings.
    void open()
    {
        // The scan comes before the modal is built, so a preset file written just before open()
        // has its card in the new list.
        processor->refreshPresetList();
        modal = std::make_unique<PresetsModal> (*processor);
        modal->setBounds (0, 0, 1000, 772);
        // Destroys the modal while one of its own handlers is still on the stack, so neither the
        // modal nor the pressed child may touch itself after calling onClose. The count goes up
        // first because reset() can destroy this very lambda along with its capture.
        modal->onClose = [this] { ++closes; modal.reset(); };
        modal->onStatus = [this] (const juce::String& s) { statuses.add (s); };
        modal->onFillFromScale = [this] { ++fills; };
    }

    float modeValue() const { return processor->apvts.getRawParameterValue ("mode")->load(); }
    // Takes the host's normalised 0 to 1 value, while modeValue() reads the parameter's plain
    // value; the tests only set 0, which reads back as 0.
    void setMode (float normalised) { processor->apvts.getParameter ("mode")->setValueNotifyingHost (normalised); }

    // Looks the list up through the modal on each call, so it must not be called between a close
    // and the next open().
    const juce::OwnedArray<PresetsModal::Card>& cards() const { return modal->listContent->cards; }

    // Declaration order matters: the temporary home exists before the processor is constructed and
    // outlives it, and the modal, which refers to the processor, is destroyed before it.
    vtest::TempHome home;
    std::unique_ptr<MirrowenAudioProcessor> processor = std::make_unique<MirrowenAudioProcessor>();
    std::unique_ptr<PresetsModal> modal;
    int closes = 0, fills = 0;
    juce::StringArray statuses;
};

TEST_F (PresetsModalTest, LaysOutThePanelAndItsControls)
{
    // The 640 x 620 panel is centred in the 1000 x 772 bounds: (1000 - 640) / 2 = 180 and (772 -
    // 620) / 2 = 76.
    EXPECT_EQ (modal->panelBounds, juce::Rectangle<int> (180, 76, 640, 620));
    EXPECT_EQ (modal->closeButton.getBounds(), juce::Rectangle<int> (768, 96, 30, 30));
    EXPECT_EQ (modal->viewport.getBounds(), juce::Rectangle<int> (202, 138, 608, 500));
    // The chips stand in one row with 8 pixels between them: 202 + 150 + 8 = 360, then 360 + 130 +
    // 8 = 498.
    EXPECT_EQ (modal->fillChip.getBounds(), juce::Rectangle<int> (202, 650, 150, 32));
    EXPECT_EQ (modal->saveChip.getBounds(), juce::Rectangle<int> (360, 650, 130, 32));
    EXPECT_EQ (modal->undoChip.getBounds(), juce::Rectangle<int> (498, 650, 120, 32));
    EXPECT_EQ (modal->viewport.getViewedComponent(), modal->listContent.get());
    // These two read the viewport's scroll bar settings, not whether the present content
    // overflows.
    EXPECT_TRUE (modal->viewport.isVerticalScrollBarShown());
    EXPECT_FALSE (modal->viewport.isHorizontalScrollBarShown());
}

TEST_F (PresetsModalTest, FactoryBanksAreListedInTwoColumnsWithColoursRunningOn)
{
    const auto& banks = getFactoryBanks();
    // With a single bank, nothing could show that the colours carry on across a heading.
    ASSERT_GE (banks.size(), 2u);

    const auto& content = *modal->listContent;
    ASSERT_EQ (content.headers.size(), banks.size());   // no USER heading without user files

    // y is where the next heading should be. c numbers the cards across all banks and is never
    // reset, which is what makes the colours run on.
    int y = 0, c = 0;
    for (size_t b = 0; b < banks.size(); ++b)
    {
        EXPECT_EQ (content.headers[b].text, juce::String::fromUTF8 (banks[b].name.c_str()));
        EXPECT_EQ (content.headers[b].y, y);

        const int top = y + 20;
        const int n = (int) banks[b].presets.size();
        for (int j = 0; j < n; ++j, ++c)
        {
            const auto* card = content.cards[c];
            // Columns are 293 wide with a gap of 9, rows 58 high with a gap of 9. Card 3 of a bank
            // is in the right column of the second row: x = 302, y = top + 67.
            EXPECT_EQ (card->getBounds(), juce::Rectangle<int> ((j % 2) * 302, top + (j / 2) * 67, 293, 58)) << b << "/" << j;
            EXPECT_EQ (card->title, juce::String::fromUTF8 (banks[b].presets[(size_t) j].name.c_str()));
            EXPECT_EQ (card->subtitle, content.headers[b].text);
            EXPECT_EQ (card->colour, Palette::padColours[(size_t) (c % 7)]);
        }

        // Rounds up, so an odd last card still takes a full row: 5 presets make 3 rows, and the
        // next heading comes 3 * 67 + 8 = 209 below top.
        y = top + ((n + 1) / 2) * 67 + 8;
    }

    EXPECT_EQ (content.cards.size(), c);
    EXPECT_EQ (content.getWidth(), 596);
    EXPECT_EQ (content.getHeight(), y + 4);
}

TEST_F (PresetsModalTest, HighlightFollowsTheProcessorsSelection)
{
    // Collects every highlighted card instead of checking one, so a second highlight left on by
    // mistake fails the test too.
    auto selectedIndices = [this]
    {
        std::vector<int> out;
        for (int i = 0; i < cards().size(); ++i)
            if (cards()[i]->selected)
                out.push_back (i);
        return out;
    };

    // A preset outside the first bank tells the flat card index from the index within the bank:
    // the expected card is the first bank's size plus 2.
    processor->loadFactoryPreset (1, 2);
    modal->rebuildList();
    const int firstOfBank1 = (int) getFactoryBanks()[0].presets.size();
    EXPECT_EQ (selectedIndices(), (std::vector<int> { firstOfBank1 + 2 }));

    // Notes set by hand make the slots custom, so they no longer stand for any preset and no card
    // may stay highlighted.
    processor->setSlotNotes (0, { 60, 63, 67 });
    modal->rebuildList();
    EXPECT_TRUE (selectedIndices().empty());
}

TEST_F (PresetsModalTest, UserPresetsFollowTheFactoryBanksUnderTheirOwnHeading)
{
    for (auto name : { "Alpha", "Beta", "Gamma" })
        home.write (juce::String (vtest::ownPresets) + name + ".vldpreset", presetText);
    // The modal from SetUp() was built before these files existed. The scan must come first, as
    // loadUserPreset() takes an index into the list it produces, and the rebuild last, so that the
    // cards show both.
    processor->refreshPresetList();
    processor->loadUserPreset (1);
    modal->rebuildList();

    const auto& content = *modal->listContent;
    const int numFactory = content.cards.size() - 3;
    const auto& heading = content.headers.back();
    ASSERT_EQ (heading.text, "USER");

    for (int i = 0; i < 3; ++i)
    {
        const auto* card = content.cards[numFactory + i];
        EXPECT_EQ (card->title, processor->userPresetNames[i]);
        EXPECT_EQ (card->subtitle, "User preset");
        // User cards start again at the first colour instead of carrying on from the factory
        // cards.
        EXPECT_EQ (card->colour, Palette::padColours[(size_t) i]);
        EXPECT_EQ (card->selected, i == 1);
        EXPECT_EQ (card->getBounds(), juce::Rectangle<int> ((i % 2) * 302, heading.y + 20 + (i / 2) * 67, 293, 58));
    }

    // Three cards fill two rows, followed by the same 8 and 4 pixels that end the factory list.
    EXPECT_EQ (content.getHeight(), heading.y + 20 + 2 * 67 + 8 + 4);
}

TEST_F (PresetsModalTest, ClickingACardLoadsItSwitchesToChordPresetsAndCloses)
{
    // Starts from the other mode, so that the 1 read afterwards can only come from the press.
    setMode (0.0f);
    const int firstOfBank1 = (int) getFactoryBanks()[0].presets.size();
    // The press destroys the modal and with it the card being pressed; cards() is not usable again
    // until open().
    press (*cards()[firstOfBank1 + 1]);

    EXPECT_EQ (closes, 1);
    EXPECT_EQ (modal, nullptr);
    EXPECT_EQ (modeValue(), 1.0f);
    EXPECT_EQ (processor->bankIndex.load(), 1);
    EXPECT_EQ (processor->presetIndex.load(), 1);
    EXPECT_FALSE (processor->slotsCustom);

    home.write (juce::String (vtest::ownPresets) + "Mine.vldpreset", presetText);
    setMode (0.0f);
    open();
    press (*cards().getLast());

    EXPECT_EQ (closes, 2);
    EXPECT_EQ (modeValue(), 1.0f);
    // User presets count as one more bank after the factory ones, so their bank index equals the
    // number of factory banks and presetIndex is the position in the user list.
    EXPECT_EQ (processor->bankIndex.load(), getNumFactoryBanks());
    EXPECT_EQ (processor->presetIndex.load(), 0);
    EXPECT_EQ (processor->getSlotMidiNotes (0), (std::vector<int> { 60, 64, 67 }));
}

TEST_F (PresetsModalTest, PressOnTheDarkAreaOnlyCloses)
{
    setMode (0.0f);
    // A lone note set by hand acts as a marker: loading any preset would replace it and clear
    // slotsCustom.
    processor->setSlotNotes (0, { 61 });

    modal->mouseDown (pressAt (*modal, { 300.0f, 300.0f }));   // inside the panel
    EXPECT_EQ (closes, 0);

    // Left of and above the panel, which starts at (180, 76).
    modal->mouseDown (pressAt (*modal, { 20.0f, 20.0f }));
    EXPECT_EQ (closes, 1);
    EXPECT_EQ (modeValue(), 0.0f);
    EXPECT_TRUE (processor->slotsCustom);
    EXPECT_EQ (processor->getSlotMidiNotes (0), (std::vector<int> { 61 }));
}

TEST_F (PresetsModalTest, CloseButtonAndFillChipCallTheirCallbacks)
{
    press (modal->fillChip);
    EXPECT_EQ (fills, 1);
    EXPECT_TRUE (statuses.isEmpty());

    press (modal->closeButton);
    EXPECT_EQ (closes, 1);
    EXPECT_EQ (modal, nullptr);

    // Callbacks the owner left empty are skipped.
    modal = std::make_unique<PresetsModal> (*processor);
    modal->setBounds (0, 0, 1000, 772);
    // With no onClose to destroy it, the modal survives each of these presses and can take the
    // next one.
    press (modal->fillChip);
    press (modal->closeButton);
    press (modal->undoChip);
    modal->mouseDown (pressAt (*modal, { 20.0f, 20.0f }));
}

TEST_F (PresetsModalTest, UndoReportsAndRebuildsOnlyWhenThereWasSomethingToUndo)
{
    // Kept as a pointer, so the later check is about the same card object and not about equal
    // content.
    const auto* before = cards()[0];
    press (modal->undoChip);
    EXPECT_EQ (statuses, juce::StringArray { "NOTHING TO UNDO" });
    EXPECT_EQ (cards()[0], before);

    processor->loadFactoryPreset (0, 3);
    // The snapshot has to be taken between loading and editing: it then holds the preset as
    // loaded, and undo brings back the card's highlight as well as the notes.
    processor->snapshotSlots();
    processor->setSlotNotes (2, { 50, 54 });
    modal->rebuildList();
    EXPECT_FALSE (cards()[3]->selected);

    press (modal->undoChip);
    EXPECT_EQ (statuses[1], "SLOTS RESTORED");
    EXPECT_FALSE (processor->slotsCustom);
    EXPECT_TRUE (cards()[3]->selected);

    // Without a status callback the list is still rebuilt.
    modal->onStatus = nullptr;
    // Undoing again returns to the edited slots, so the highlight going out shows that the list
    // was rebuilt, while the status count stays at 2.
    press (modal->undoChip);
    EXPECT_FALSE (cards()[3]->selected);
    EXPECT_EQ (statuses.size(), 2);
}

TEST_F (PresetsModalTest, SaveIgnoredTheChosenFolderAndKeptTheTypedExtension)
{
    const auto folder = MirrowenAudioProcessor::getPresetsFolder();
    const auto elsewhere = home.documents().getChildFile ("Gigs");
    ASSERT_TRUE (elsewhere.createDirectory());
    const int before = cards().size();

    struct Case { juce::File chosen; juce::File written; const char* status; };
    // Just the last extension is replaced: "chords.live.txt" keeps ".live". The status shows the
    // resulting name in capitals, without the preset extension.
    const Case cases[] {
        { folder.getChildFile ("Song.txt"), folder.getChildFile ("Song.vldpreset"), "SAVED: SONG" },
        { folder.getChildFile ("chords.live.txt"), folder.getChildFile ("chords.live.vldpreset"), "SAVED: CHORDS.LIVE" },
        { folder.getChildFile ("MyPreset.vldpreset"), folder.getChildFile ("MyPreset.vldpreset"), "SAVED: MYPRESET" },
        { elsewhere.getChildFile ("Away"), elsewhere.getChildFile ("Away.vldpreset"), "SAVED: AWAY" },
        { elsewhere.getChildFile ("Late Set.v2.mid"), elsewhere.getChildFile ("Late Set.v2.vldpreset"), "SAVED: LATE SET.V2" },
    };

    // Each case writes a file that does not exist yet, so the question about replacing, which this
    // test provides no answer for, does not come up.
    for (const auto& c : cases)
    {
        statuses.clear();
        modal->savePresetToChosenFile (c.chosen);
        EXPECT_TRUE (c.written.existsAsFile()) << c.written.getFullPathName();
        EXPECT_EQ (statuses, juce::StringArray { c.status });
    }

    // Each went where it was chosen, and nowhere else.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), 3);
    EXPECT_EQ (elsewhere.findChildFiles (juce::File::findFiles, false, "*").size(), 2);

    // The list shows the presets folder; a file saved elsewhere is the player's to keep.
    ASSERT_EQ (cards().size(), before + 3);
    EXPECT_EQ (modal->listContent->headers.back().text, "USER");
    juce::StringArray titles;
    for (int i = before; i < cards().size(); ++i)
        titles.add (cards()[i]->title);
    // The order ignores case; by character code "MyPreset" would come before "chords.live".
    EXPECT_EQ (titles, (juce::StringArray { "chords.live", "MyPreset", "Song" }));

    // The preset's own name is the file's.
    processor->loadUserPreset (0);
    EXPECT_EQ (processor->customLabel, "chords.live");
}

TEST_F (PresetsModalTest, OverwriteQuestionIsAboutTheFileThatIsWritten)
{
    const auto folder = MirrowenAudioProcessor::getPresetsFolder();
    const auto foo = home.write (juce::String (vtest::ownPresets) + "Foo.vldpreset", presetText);
    const auto dm7 = home.write (juce::String (vtest::ownPresets) + "Dm7.vldpreset", presetText);
    const auto away = home.documents().getChildFile ("Away.vldpreset");
    ASSERT_TRUE (away.getParentDirectory().createDirectory());
    ASSERT_TRUE (away.replaceWithText (presetText));

    juce::Array<juce::File> asked;
    bool answer = false;
    // Replies at once, and captures by reference, so setting answer further down changes the reply
    // without installing a new callback.
    modal->askToReplace = [&] (const juce::File& f, std::function<void (bool)> reply) { asked.add (f); reply (answer); };

    modal->savePresetToChosenFile (folder.getChildFile ("Bar"));   // a new file: nothing to ask
    EXPECT_TRUE (asked.isEmpty());
    EXPECT_TRUE (folder.getChildFile ("Bar.vldpreset").existsAsFile());

    // None of the three names exists as chosen: Foo, Dm7.bak and Away.txt. The question can only
    // be right if it is asked after the final file name has been worked out.
    modal->savePresetToChosenFile (folder.getChildFile ("Foo"));
    modal->savePresetToChosenFile (folder.getChildFile ("Dm7.bak"));
    modal->savePresetToChosenFile (away.withFileExtension ("txt"));
    EXPECT_EQ (asked, (juce::Array<juce::File> { foo, dm7, away }));
    for (const auto& f : { foo, dm7, away })   // declined: left alone, nothing said
        EXPECT_EQ (f.loadFileAsString(), presetText) << f.getFullPathName();
    EXPECT_EQ (statuses, juce::StringArray { "SAVED: BAR" });

    answer = true;
    modal->savePresetToChosenFile (folder.getChildFile ("Foo"));
    modal->savePresetToChosenFile (away.withFileExtension ("txt"));
    // Three questions declined and two accepted; the new file Bar added none.
    EXPECT_EQ (asked.size(), 5);
    EXPECT_NE (foo.loadFileAsString(), presetText);
    EXPECT_NE (away.loadFileAsString(), presetText);
    EXPECT_EQ (statuses, (juce::StringArray { "SAVED: BAR", "SAVED: FOO", "SAVED: AWAY" }));

    // An answer that arrives after the overlay closed writes nothing.
    std::function<void (bool)> late;
    // Stores the reply instead of calling it, like a dialog that is still open when the modal goes
    // away.
    modal->askToReplace = [&] (const juce::File&, std::function<void (bool)> reply) { late = std::move (reply); };
    modal->savePresetToChosenFile (folder.getChildFile ("Dm7"));
    modal.reset();
    // Makes sure the question was really asked; otherwise the untouched file below would prove
    // nothing.
    ASSERT_TRUE (late != nullptr);
    late (true);
    EXPECT_EQ (dm7.loadFileAsString(), presetText);
}

TEST_F (PresetsModalTest, CancelledSaveShowsNothingAndAFailedOneSaysSo)
{
    const auto* first = cards()[0];

    // An empty File stands for a dialog that was cancelled: neither a save nor a failure, so no
    // status.
    modal->savePresetToChosenFile (juce::File());
    EXPECT_TRUE (statuses.isEmpty());

    // A name with nothing usable in it: refused without writing anywhere.
    const auto folder = MirrowenAudioProcessor::getPresetsFolder();
    // Joined as text because getChildFile ("..") would step up to the parent folder, whereas here
    // ".." has to arrive as the file's name.
    modal->savePresetToChosenFile (juce::File (folder.getChildFile ("x").getFullPathName() + "/.."));
    EXPECT_EQ (statuses, juce::StringArray { "SAVE FAILED: .." });
    EXPECT_FALSE (folder.getParentDirectory().getChildFile ("..vldpreset").exists());

    // A plain file where the presets folder should be makes the write fail.
    ASSERT_TRUE (home.appData().getChildFile (vtest::ownPresets).getParentDirectory().createDirectory());
    // Works only while the presets folder does not exist yet, which holds because the two calls
    // above wrote nothing.
    ASSERT_TRUE (folder.replaceWithText ("x"));
    modal->savePresetToChosenFile (folder.getChildFile ("Lost"));
    EXPECT_EQ (statuses[1], "SAVE FAILED: LOST");
    // A failed save leaves the list alone: the first card is still the same object.
    EXPECT_EQ (cards()[0], first);
}

TEST_F (PresetsModalTest, SelectedCardIsOutlinedInItsColour)
{
    processor->loadFactoryPreset (0, 0);
    modal->rebuildList();

    auto& selected = *cards()[0];
    auto& plain = *cards()[1];
    ASSERT_TRUE (selected.selected);

    // The middle of the top edge of a 293-pixel-wide card, away from its corners. The image starts
    // out transparent, so alpha alone tells a strong outline from a faint one.
    const auto a = wtest::paintOf (selected).getPixelAt (146, 0);
    const auto b = wtest::paintOf (plain).getPixelAt (146, 0);
    EXPECT_GT (a.getAlpha(), 100);
    EXPECT_LT (std::abs (a.getRed() - selected.colour.getRed()) + std::abs (a.getGreen() - selected.colour.getGreen()), 40);
    EXPECT_LT (b.getAlpha(), 60);

    wtest::dumpPng (wtest::paintOf (*modal), "presets-modal");
}

//============================================================================== in the editor
class PresetsOverlayInTheEditorTest : public EditorFixture
{
protected:
    // A failed ASSERT here keeps the test body from running, so the test can use presetsModal
    // without checking it again.
    void SetUp() override
    {
        openEditor();
        editor->openPresetsModal();
        ASSERT_NE (editor->presetsModal, nullptr);
    }

    vtest::TempHome home;
};

// "Vol. 2" was written as Vol.vldpreset ("SAVED: VOL"), and "Vol. 3" then asked to replace it.
TEST_F (PresetsOverlayInTheEditorTest, DotInATypedPresetNameCutTheName)
{
    auto& modal = *editor->presetsModal;
    const auto folder = MirrowenAudioProcessor::getPresetsFolder();
    const auto panel = modal.panelBounds;
    // The strip of the panel, above the card list, where the status text is drawn, converted from
    // canvas units to window pixels for counting in the painted image.
    const auto statusArea = editor->canvasToWindow ({ panel.getX() + 178.0f, panel.getY() + 27.0f, 400.0f, 14.0f });
    const auto gold = [&] (const juce::Image& shown) { return wtest::countNear (shown, statusArea, Palette::gold, 60.0f); };
    int questions = 0;
    // Declines whatever it is asked, so two typed names leading to one file would show up both in
    // the count and as a missing preset.
    modal.askToReplace = [&] (const juce::File&, std::function<void (bool)> reply) { ++questions; reply (false); };
    const int before = modal.listContent->cards.size();

    struct Case { const char* typed; const char* toast; };
    for (const auto& c : { Case { "Vol. 2", "SAVED: VOL. 2" }, Case { "Vol. 3", "SAVED: VOL. 3" },
                           Case { "Am7 (v1.5 mix)", "SAVED: AM7 (V1.5 MIX)" } })
    {
        SCOPED_TRACE (c.typed);
        // Expires the previous status and lets a tick remove it. The strip then starts with no
        // gold pixels, and those counted after the save belong to this case's text.
        editor->toastExpiryMs = 0;
        tick();
        EXPECT_EQ (gold (paintEditor()), 0);

        modal.savePresetToChosenFile (folder.getChildFile (c.typed));   // the name as typed in the save dialog
        tick();
        EXPECT_EQ (editor->getStatusText(), c.toast);
        EXPECT_GT (gold (paintEditor()), 20);
    }

    // Each is a preset of its own: none met a file already there.
    EXPECT_EQ (questions, 0);
    juce::StringArray written;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*"))
        written.add (f.getFileName());
    // Directory listings come in no fixed order, so the names are sorted, ignoring case, before
    // comparing. The "*" pattern also catches any stray file with another extension.
    written.sort (true);
    EXPECT_EQ (written, (juce::StringArray { "Am7 (v1.5 mix).vldpreset", "Vol. 2.vldpreset", "Vol. 3.vldpreset" }));

    const auto& cards = editor->presetsModal->listContent->cards;
    ASSERT_EQ (cards.size(), before + 3);
    EXPECT_EQ (cards[before]->title, "Am7 (v1.5 mix)");
    EXPECT_EQ (cards[before + 1]->title, "Vol. 2");
    EXPECT_EQ (cards[before + 2]->title, "Vol. 3");
}
