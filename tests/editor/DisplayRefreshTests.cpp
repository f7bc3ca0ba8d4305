/*
 * Checks what the editor shows after processor state changes. The tests write parameters and the
 * values the audio thread would publish, such as the last chord and the note masks, then call
 * tick() in place of the timer and read the widgets' fields. Without a tick those fields keep
 * their old content, whereas getStatusText() is worked out when asked and needs none. The format
 * badge tests at the end build their own processor, because the wrapper type has to be set before
 * construction.
 */
#include "EditorFixture.h"

#include "editor/look/Palette.h"
#include "theory/ChordNaming.h"
#include "theory/Scales.h"

namespace
{
    // The escaped UTF-8 bytes keep the comparisons independent of the encoding the compiler
    // assumes for this source.
    const juce::String emDash (juce::CharPointer_UTF8 ("\xe2\x80\x94"));
    const juce::String snapOnText (juce::CharPointer_UTF8 ("SNAP ON \xc2\xb7 no wrong notes"));
    const juce::String snapOffText (juce::CharPointer_UTF8 ("SNAP OFF \xc2\xb7 free play"));
}

class DisplayRefreshTest : public EditorFixture
{
protected:
    void SetUp() override { openEditor(); }

    // What the audio thread publishes after a chord.
    void publishChord (int pad, std::initializer_list<int> notes) { publishChord (pad, std::vector<int> (notes)); }

    // Notes fill the slots from the front, and the pad index goes in last. A pad of -1 stands for
    // a chord that no pad played. The first loop has no bound of its own, so pass at most 12
    // notes.
    void publishChord (int pad, const std::vector<int>& notes)
    {
        int i = 0;
        for (const int n : notes)
            processor->lastChordNotes[i++].store (n);
        // Overwrites what a longer chord published earlier would leave behind.
        for (; i < 12; ++i)
            processor->lastChordNotes[i].store (-1);
        processor->lastChordSize.store ((int) notes.size());
        processor->lastPadIndex.store (pad);
    }
};

TEST_F (DisplayRefreshTest, TickPullsParameterValuesIntoTheColumn)
{
    setParam ("key", 2.0f);
    setParam ("scale", 4.0f);
    setParam ("voicing", 1.0f);
    setParam ("inversion", 2.0f);
    setParam ("strumRate", 0.37f);
    setParam ("arpOn", 1.0f);
    setParam ("arpRate", 1.0f);
    setParam ("arpOctaves", 2.0f);
    setParam ("arpLatch", 1.0f);
    setParam ("seqPattern", 6.0f);
    tick();

    EXPECT_TRUE (editor->keyChips[2]->selected);
    EXPECT_FALSE (editor->keyChips[0]->selected);
    // Scale 4 is shown twice, by chip 2 and by item 4 of the box, so chip positions are not scale
    // numbers.
    EXPECT_TRUE (editor->scaleChips[2]->selected);
    EXPECT_EQ (editor->scaleBox.getSelectedItemIndex(), 4);
    EXPECT_TRUE (editor->voicingChips[1]->selected);
    EXPECT_EQ (editor->inversionStepper.valueText, "2");
    // The value travels through the parameter's 0 to 1 range and back, hence the tolerance.
    EXPECT_NEAR (editor->strumKnob.value, 0.37f, 0.002f);
    EXPECT_TRUE (editor->arpCard.on);
    EXPECT_TRUE (editor->latchCard.on);
    EXPECT_TRUE (editor->arpRateChips[1]->selected);
    // The octave chips count from one octave, so a value of 2 lights chip 1.
    EXPECT_TRUE (editor->arpOctaveChips[1]->selected);
    EXPECT_EQ (editor->arpStatusLabel.getText(), "ON");
    EXPECT_NEAR (editor->arpRateChips[0]->getAlpha(), 1.0f, 0.01f);
    EXPECT_EQ (editor->patternBox.getSelectedItemIndex(), 6);
    EXPECT_EQ (editor->readout.keyCaption, juce::String (noteNameSpelled (2, prefersFlats (2, 4))) + " Dorian");

    // Arp off: the latch card reads off although arpLatch stays on, and the rows dim.
    setParam ("arpOn", 0.0f);
    tick();
    EXPECT_FALSE (editor->latchCard.on);
    EXPECT_FALSE (editor->arpRateChips[1]->selected);
    EXPECT_EQ (editor->arpStatusLabel.getText(), "tap to enable");
    EXPECT_NEAR (editor->arpDirectionChips[0]->getAlpha(), 0.45f, 0.01f);
    EXPECT_NEAR (editor->latchCard.getAlpha(), 0.45f, 0.01f);
}

TEST_F (DisplayRefreshTest, OctaveStepperShowsChordOctaveMinusOne)
{
    // The text is the value minus one, with a plus sign only above zero: 3 gives "+2", 1 gives a
    // bare "0" and -4 gives "-5".
    for (const auto& [octave, text] : std::initializer_list<std::pair<float, const char*>> {
             { 1.0f, "0" }, { 3.0f, "+2" }, { 0.0f, "-1" }, { 4.0f, "+3" }, { -4.0f, "-5" } })
    {
        setParam ("chordOctave", octave);
        tick();
        EXPECT_EQ (editor->octaveStepper.valueText, text) << octave;
    }
}

TEST_F (DisplayRefreshTest, EmptyPadShowsADashOnPadAndMiniPad)
{
    processor->setSlotNotes (3, {});
    tick();

    EXPECT_EQ (editor->pads[3].chordName, emDash);
    EXPECT_TRUE (editor->pads[3].noteText.isEmpty());
    EXPECT_EQ (editor->miniPads[3].label, emDash);
    // Pad numbers count from 1 and have two digits, so index 3 reads "04" even when the pad is
    // empty.
    EXPECT_EQ (editor->pads[3].numberText, "04");

    // Clearing slot 3 must leave the other pads as they were; pad 0 stands in for them.
    EXPECT_NE (editor->pads[0].chordName, emDash);
    EXPECT_EQ (editor->pads[0].chordName, processor->getPadChord (0).name);
    EXPECT_FALSE (editor->pads[0].noteText.isEmpty());
    EXPECT_EQ (editor->pads[0].colour, Palette::padColours[0]);
}

TEST_F (DisplayRefreshTest, PadNoteNamesAreListedOnceInOrder)
{
    setParam ("key", 0.0f);
    // 60 and 64 repeat C and E an octave above 48 and 52, so five notes give three names.
    processor->setSlotNotes (1, { 48, 52, 55, 60, 64 });
    tick();
    EXPECT_EQ (editor->pads[1].noteText, "C E G");
}

TEST_F (DisplayRefreshTest, PadsFollowHeldMaskAndModeForEditing)
{
    // Bit n stands for pad n, so bits 0 and 2 hold the first and third pads and leave the second
    // free.
    processor->heldPadMask.store (0b0000101);
    setParam ("mode", 1.0f);
    tick();

    EXPECT_TRUE (editor->pads[0].held);
    EXPECT_FALSE (editor->pads[1].held);
    EXPECT_TRUE (editor->pads[2].held);
    EXPECT_TRUE (editor->miniPads[2].held);
    EXPECT_TRUE (editor->pads[4].editable);

    setParam ("mode", 0.0f);
    tick();
    EXPECT_FALSE (editor->pads[4].editable);
}

TEST_F (DisplayRefreshTest, ReadoutStaysIdleUntilAChordIsPlayed)
{
    processor->lastChordSize.store (0);
    tick();
    EXPECT_FALSE (editor->readout.active);
    EXPECT_TRUE (editor->readout.rings.empty());
    // The idle centre shows a plain hyphen, not the long dash of an empty pad.
    EXPECT_EQ (editor->orbitCanvas.centreChordName, "-");
}

TEST_F (DisplayRefreshTest, ChordWithoutPadIsNamedFromItsNotesInTheFirstPadColour)
{
    // With no pad to ask, the name has to come from the notes themselves and the colour falls back
    // to the first one.
    publishChord (-1, { 62, 65, 69 });
    tick();

    EXPECT_TRUE (editor->readout.active);
    EXPECT_EQ (editor->readout.chordName, juce::String (chordNameFromNotes ({ 62, 65, 69 }, -1, false)));
    EXPECT_EQ (editor->readout.accent, Palette::padColours[0]);
    EXPECT_EQ (editor->readout.noteNames, juce::StringArray ({ "D", "F", "A" }));
    EXPECT_EQ (editor->readout.rings.size(), 1u);
    EXPECT_EQ (editor->orbitCanvas.centreChordName, editor->readout.chordName);
    EXPECT_EQ (editor->orbitCanvas.centreColour, Palette::padColours[0]);
}

TEST_F (DisplayRefreshTest, ReadoutAddsARingOnlyWhenChordModeOrScaleChanges)
{
    // Publishing the pad's own notes lets the readout take the pad's name and numeral.
    const auto padNotes = processor->getPadChord (2).notes;
    ASSERT_FALSE (padNotes.empty());

    publishChord (2, padNotes);
    tick();
    ASSERT_EQ (editor->readout.rings.size(), 1u);
    EXPECT_EQ (editor->readout.chordName, processor->getPadChord (2).name);
    EXPECT_EQ (editor->readout.numeral, processor->getPadChord (2).numeral);
    EXPECT_EQ (editor->readout.accent, Palette::padColours[2]);

    tick();   // same pad, chord, mode and scale
    EXPECT_EQ (editor->readout.rings.size(), 1u);

    // Flips whichever mode is set, so the tick is certain to see a change.
    setParam ("mode", param ("mode") > 0.5f ? 0.0f : 1.0f);
    tick();
    EXPECT_EQ (editor->readout.rings.size(), 2u);

    setParam ("scale", 5.0f);
    tick();
    EXPECT_EQ (editor->readout.rings.size(), 3u);

    // Pad and notes change together here, yet the tick adds a single ring.
    publishChord (4, { 60, 64, 67 });
    tick();
    EXPECT_EQ (editor->readout.rings.size(), 4u);
    EXPECT_EQ (editor->readout.accent, Palette::padColours[4]);
}

TEST_F (DisplayRefreshTest, ReadoutNameAndNumeralDescribeTheNotesThatSounded)
{
    setParam ("key", 5.0f);   // F
    setParam ("scale", 0.0f);
    setParam ("mode", 1.0f);
    processor->setSlotNotes (0, { 62, 65, 69, 72 });   // D F A C stored as pad 1's chord
    // Kept as a copy, since getPadChord returns a different chord once mode or scale changes.
    const auto held = processor->getPadChord (0);
    ASSERT_FALSE (held.notes.empty());
    publishChord (0, held.notes);
    tick();
    EXPECT_EQ (editor->readout.chordName, held.name);
    EXPECT_EQ (editor->readout.numeral, held.numeral);

    // Another mode or scale gives the pad another chord; the readout goes on naming
    // the notes it shows rather than the pad's new chord.
    for (const auto& change : { std::pair<const char*, float> { "mode", 0.0f }, { "scale", 1.0f } })
    {
        setParam (change.first, change.second);
        // Guards the premise: if the pad still held the same notes, its own name would be right
        // and the checks below would prove nothing.
        ASSERT_NE (processor->getPadChord (0).notes, held.notes);
        tick();
        SCOPED_TRACE (change.first);
        // The changes add up, so the second round runs in mode 0 with scale 1. The spelling
        // follows the scale in force at that moment, with the key still at 5.
        EXPECT_EQ (editor->readout.chordName,
                   juce::String (chordNameFromNotes (held.notes, -1, prefersFlats (5, (int) param ("scale")))));
        EXPECT_TRUE (editor->readout.numeral.isEmpty());
        EXPECT_EQ (editor->readout.noteNames.size(), 4);
        EXPECT_EQ (editor->orbitCanvas.centreChordName, editor->readout.chordName);
    }
}

TEST_F (DisplayRefreshTest, KeyChangeLeavesNoNumeralOrSpellingOfTheOldKeyInTheReadout)
{
    setParam ("mode", 0.0f);
    setParam ("key", 0.0f);   // C major, sevenths
    setParam ("scale", 0.0f);
    setParam ("chordType", 0.0f);
    setParam ("chordNotes", 4.0f);
    // Needs no tick, because the processor works from the parameters and not from the editor.
    const auto tonic = processor->getPadChord (0);
    ASSERT_EQ (tonic.name, "Cmaj7");
    ASSERT_EQ (tonic.numeral, "Imaj7");
    publishChord (0, tonic.notes);
    tick();
    ASSERT_EQ (editor->readout.numeral, "Imaj7");
    const auto rings = editor->readout.rings.size();

    // In G the pad holds Gmaj7; the chord that sounded is pad 4's, and names itself so.
    setParam ("key", 7.0f);
    tick();
    EXPECT_EQ (editor->pads[3].chordName, "Cmaj7");
    EXPECT_EQ (editor->pads[3].numeral, "IVmaj7");
    EXPECT_EQ (editor->readout.chordName, "Cmaj7");
    EXPECT_TRUE (editor->readout.numeral.isEmpty()) << editor->readout.numeral;
    // The key change adds a ring although the sounding notes are the same.
    EXPECT_EQ (editor->readout.rings.size(), rings + 1);

    // The note names take the new key's spelling as well: G major spells A#, F major Bb.
    publishChord (-1, { 60, 64, 67, 70 });
    tick();
    ASSERT_TRUE (editor->readout.noteNames.contains ("A#"));
    setParam ("key", 5.0f);
    tick();
    EXPECT_EQ (editor->readout.noteNames, juce::StringArray ({ "C", "E", "G", "Bb" }));
}

TEST_F (DisplayRefreshTest, LiveScaleChordAnOctaveAwayKeepsItsPadsNameAndNumeral)
{
    setParam ("mode", 0.0f);
    const auto info = processor->getPadChord (4);
    auto lower = info.notes;
    // A shift of 12 changes every note number but no pitch class, and the readout must still
    // recognise the pad's chord.
    for (auto& n : lower)
        n -= 12;
    publishChord (4, lower);
    tick();
    EXPECT_EQ (editor->readout.chordName, info.name);
    EXPECT_EQ (editor->readout.numeral, info.numeral);
    // Without this, two empty numerals would satisfy the comparison above.
    EXPECT_FALSE (info.numeral.isEmpty());
}

TEST_F (DisplayRefreshTest, QuickChordChangesKeepTheNewestFourteenRings)
{
    // Each round moves the triad up a semitone, so all 20 ticks see a new chord and would add 20
    // rings without the cap.
    for (int i = 0; i < 20; ++i)
    {
        publishChord (-1, { 40 + i, 44 + i, 47 + i });
        tick();
    }

    EXPECT_EQ (editor->readout.rings.size(), 14u);
    EXPECT_FLOAT_EQ (editor->readout.pulse, 1.4f);
}

TEST_F (DisplayRefreshTest, StatusTextFollowsToastAndSnap)
{
    setParam ("snapOn", 1.0f);
    EXPECT_EQ (editor->getStatusText(), snapOnText);
    setParam ("snapOn", 0.0f);
    EXPECT_EQ (editor->getStatusText(), snapOffText);

    // Reading the clock before and after the call brackets the expiry time, so the test does not
    // depend on how long the call takes.
    const auto before = juce::Time::getMillisecondCounter();
    editor->showToast ("ALL PLANETS CLEARED", 2000);
    EXPECT_EQ (editor->getStatusText(), "ALL PLANETS CLEARED");
    EXPECT_GE (editor->toastExpiryMs, before + 2000);
    EXPECT_LE (editor->toastExpiryMs, juce::Time::getMillisecondCounter() + 2000);

    editor->showToast ("ORBIT RUNNING", 2200);   // one slot: the newer replaces
    EXPECT_EQ (editor->getStatusText(), "ORBIT RUNNING");

    editor->toastExpiryMs = juce::Time::getMillisecondCounter() - 1;   // as if 2200 ms went by
    EXPECT_EQ (editor->getStatusText(), snapOffText);
}

TEST_F (DisplayRefreshTest, ToastsKeepTheirTimeAcrossTheMillisecondCounterWrap)
{
    setParam ("snapOn", 0.0f);
    // The toast below starts 1000 ms before the wrap and lasts 2000, so it expires at counter
    // value 1000. Adding 1500 brings the clock to 500, with 500 ms left; 600 more makes 1100,
    // which is 100 ms too late.
    std::uint32_t now = 0xffffffffu - 999u;   // one second before the counter wraps
    // Captured by reference, so each later change of now moves the editor's clock.
    editor->millisecondClock = [&now] { return now; };

    editor->showToast ("ALL PLANETS CLEARED", 2000);
    EXPECT_EQ (editor->getStatusText(), "ALL PLANETS CLEARED");
    now += 1500;   // past the wrap
    EXPECT_EQ (editor->getStatusText(), "ALL PLANETS CLEARED");
    now += 600;
    EXPECT_EQ (editor->getStatusText(), snapOffText);

    // A toast that ended before the wrap stays ended after it.
    now = 0xffffffffu - 5000u;
    editor->showToast ("ORBIT RUNNING", 2200);
    // The toast is now 800 ms past its end, and the tick gives the editor a chance to notice
    // before the counter wraps.
    now += 3000;
    tick();
    now = 100;
    tick();
    EXPECT_EQ (editor->getStatusText(), snapOffText);
    // rightAreaKey begins with the status text, so this checks what the tick stored as well as
    // what getStatusText() returns.
    EXPECT_FALSE (editor->rightAreaKey.startsWith ("ORBIT RUNNING"));

    // Nor does it come back when the time left, read modulo the counter, turns positive again.
    now = editor->toastExpiryMs + 0x80000000u + 10u;
    EXPECT_EQ (editor->getStatusText(), snapOffText);
}

TEST_F (DisplayRefreshTest, KeyboardGetsSoundingAndInScaleMasks)
{
    processor->soundingNoteMask[0].store (1ull << 48);
    // The second word starts at note 64, so bit 3 is 64 + 3 = 67.
    processor->soundingNoteMask[1].store (1ull << 3);   // note 67
    processor->lastPadIndex.store (3);
    setParam ("snapOn", 1.0f);
    setParam ("key", 2.0f);
    setParam ("scale", 0.0f);
    tick();

    EXPECT_EQ (editor->keyboard.soundingMask[0], 1ull << 48);
    EXPECT_EQ (editor->keyboard.soundingMask[1], 1ull << 3);
    EXPECT_EQ (editor->outputBars.soundingMask[1], 1ull << 3);
    EXPECT_EQ (editor->outputBars.colour, Palette::padColours[3]);
    // D major: D E F# G A B C#
    EXPECT_EQ (editor->keyboard.inScaleMask, (1 << 2) | (1 << 4) | (1 << 6) | (1 << 7) | (1 << 9) | (1 << 11) | (1 << 1));

    setParam ("snapOn", 0.0f);
    tick();
    // With snap off no key counts as wrong, so all twelve bits are set.
    EXPECT_EQ (editor->keyboard.inScaleMask, 0x0FFF);
}

TEST_F (DisplayRefreshTest, TabControlShowsOrbitWhateverTheMode)
{
    setParam ("mode", 1.0f);
    tick();
    EXPECT_EQ (editor->tabs.selectedIndex, 1);

    // Calls the handler that a click on the third tab would reach. The mode change after it must
    // not pull the control back to another tab.
    editor->tabs.onChange (2);
    setParam ("mode", 0.0f);
    tick();
    EXPECT_EQ (editor->tabs.selectedIndex, 2);
}

TEST_F (DisplayRefreshTest, RightAreaKeyIsLeftAloneOnTheOrbitTab)
{
    tick();
    const auto liveKey = editor->rightAreaKey;
    EXPECT_TRUE (liveKey.startsWith (editor->getStatusText()));

    editor->tabs.onChange (2);
    // This toast runs on the real clock and has to last until the final tick below, well within
    // its 2200 ms.
    editor->showToast ("ORBIT RUNNING", 2200);
    tick();
    // The status text has changed, but the key stays as it was until the tick after leaving the
    // orbit tab.
    EXPECT_EQ (editor->rightAreaKey, liveKey);

    editor->tabs.onChange (0);
    tick();
    EXPECT_TRUE (editor->rightAreaKey.startsWith ("ORBIT RUNNING"));
}

TEST_F (DisplayRefreshTest, PresetsButtonShowsTheSourceName)
{
    tick();
    EXPECT_EQ (editor->presetsButton.text, processor->getCurrentSourceName());
    // The repeated comparison shows that a tick reads the name afresh and does not keep the one
    // from opening.
    processor->stepPreset (1);
    tick();
    EXPECT_EQ (editor->presetsButton.text, processor->getCurrentSourceName());
}

//============================================================================== format badge
struct BadgeCase
{
    juce::AudioProcessor::WrapperType wrapper;
    const char* text;
};

// Not built on EditorFixture, whose processor member already exists before a test body could
// choose the wrapper type.
class FormatBadgeTest : public ::testing::TestWithParam<BadgeCase> {};

TEST_P (FormatBadgeTest, BadgeFollowsTheWrapperType)
{
    // The processor takes its wrapper type from this setting while it is constructed, so the order
    // matters. Setting it back to undefined afterwards keeps the choice from reaching processors
    // made by later tests.
    juce::AudioProcessor::setTypeOfNextNewPlugin (GetParam().wrapper);
    auto processor = std::make_unique<MirrowenAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    processor->onboardingSeen.store (true);
    {
        // The inner scope destroys the editor while the processor it refers to is still alive.
        MirrowenAudioProcessorEditor editor (*processor);
        EXPECT_EQ (editor.getFormatBadgeText(), juce::String (GetParam().text));
    }
    processor->midiOpener.stopTimer();
}

// Undefined and LV2 cover the fallback: wrappers without a badge of their own read "VST3". The
// test names use the wrapper's number because several cases share that text and GoogleTest needs
// unique names.
INSTANTIATE_TEST_SUITE_P (Wrappers, FormatBadgeTest,
                          ::testing::Values (BadgeCase { juce::AudioProcessor::wrapperType_VST3, "VST3" },
                                             BadgeCase { juce::AudioProcessor::wrapperType_AudioUnit, "AU" },
                                             BadgeCase { juce::AudioProcessor::wrapperType_Standalone, "APP" },
                                             BadgeCase { juce::AudioProcessor::wrapperType_Undefined, "VST3" },
                                             BadgeCase { juce::AudioProcessor::wrapperType_LV2, "VST3" }),
                          [] (const auto& testInfo) { return "Wrapper" + std::to_string ((int) testInfo.param.wrapper); });
