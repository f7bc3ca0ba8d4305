/*
 * Operates the controls in the editor's scrolling column and checks what they write to the
 * processor's parameters and what the column then shows. A click or callback writes its parameter
 * at once, while selection, box text and dimming are checked only after tick(), which brings the
 * controls in line with the parameters. GestureRecorder tells whether a change came inside a host
 * gesture or as a plain write, a difference that is fixed per control. The last tests cover
 * layout, scrolling and the look of the drop-down lists.
 */
#include "EditorFixture.h"

#include "editor/look/Look.h"
#include "theory/Scales.h"

#include <map>

class ControlColumnTest : public EditorFixture
{
protected:
    void SetUp() override { openEditor(); }

    // Takes a snapshot of the normalised values by parameter ID, so two snapshots can be compared
    // as a whole. Parameters without an ID are skipped.
    std::map<juce::String, float> allParameters() const
    {
        std::map<juce::String, float> values;
        for (auto* p : processor->getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
                values[withId->paramID] = p->getValue();
        return values;
    }
};

TEST_F (ControlColumnTest, ChordTypeChipsSetTypeInAGestureAndNoteCountPlainly)
{
    // Chips 0 and 1 share type 0 and differ only in the note count, 3 against 4, so the selected
    // chip has to be found from both parameters.
    struct Case { int chip; int chordType; int chordNotes; };

    for (const auto c : { Case { 1, 0, 4 }, Case { 3, 5, 4 }, Case { 2, 2, 3 }, Case { 0, 0, 3 } })
    {
        // New recorders for each case, so their counts cover a single click.
        GestureRecorder typeGestures (*processor->apvts.getParameter ("chordType"));
        GestureRecorder notesGestures (*processor->apvts.getParameter ("chordNotes"));

        click (*editor->chordTypeChips[c.chip]);
        EXPECT_EQ (param ("chordType"), (float) c.chordType) << c.chip;
        EXPECT_EQ (param ("chordNotes"), (float) c.chordNotes) << c.chip;
        EXPECT_EQ (notesGestures.gestures, 0);
        // Every change to the type lies inside a gesture; this also holds when the click leaves
        // the type as it was.
        EXPECT_EQ (typeGestures.changes, typeGestures.changesInsideGesture);

        tick();
        // Exactly the clicked chip may be selected.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (editor->chordTypeChips[k]->selected, k == c.chip) << c.chip << " chip " << k;
    }

    // The host changing the note count alone leaves no chip selected.
    setParam ("chordNotes", 5.0f);
    tick();
    for (auto* chip : editor->chordTypeChips)
        EXPECT_FALSE (chip->selected);
}

TEST_F (ControlColumnTest, ScaleChipSetsScaleAndTheBoxFollows)
{
    // A chip's position is not its scale number: chip 2 writes scale 4.
    click (*editor->scaleChips[2]);   // Dorian
    EXPECT_EQ (param ("scale"), 4.0f);

    tick();
    EXPECT_EQ (editor->scaleBox.getText(), juce::String (getScaleName (4)));
    EXPECT_TRUE (editor->scaleChips[2]->selected);
    EXPECT_FALSE (editor->scaleChips[0]->selected);

    // A scale without a chip: the box shows it and no chip is selected.
    editor->scaleBox.setSelectedItemIndex (20, juce::sendNotificationSync);
    EXPECT_EQ (param ("scale"), 20.0f);
    tick();
    for (auto* chip : editor->scaleChips)
        EXPECT_FALSE (chip->selected);
}

// Unlike the scale chips, these write their own position.
TEST_F (ControlColumnTest, KeyChipsAndVoicingChipsWriteTheirIndex)
{
    click (*editor->keyChips[9]);
    click (*editor->voicingChips[2]);
    EXPECT_EQ (param ("key"), 9.0f);
    EXPECT_EQ (param ("voicing"), 2.0f);

    tick();
    EXPECT_TRUE (editor->keyChips[9]->selected);
    EXPECT_TRUE (editor->voicingChips[2]->selected);
    EXPECT_FALSE (editor->voicingChips[0]->selected);
}

// Both parameters are stepped within 0 to 3, though chordOctave itself can hold values outside
// that range. From -2, one step up gives -1, which is raised to 0; from 4, one step down gives 3.
TEST_F (ControlColumnTest, SteppersClampToZeroToThreeFromTheTruncatedValue)
{
    // The pointer to member lets each row name its stepper before the editor object is known.
    struct Case { const char* id; TwStepper MirrowenAudioProcessorEditor::* stepper; float start; int step; float expected; };

    for (const auto c : { Case { "inversion", &MirrowenAudioProcessorEditor::inversionStepper, 3.0f, +1, 3.0f },
                          Case { "inversion", &MirrowenAudioProcessorEditor::inversionStepper, 0.0f, -1, 0.0f },
                          Case { "inversion", &MirrowenAudioProcessorEditor::inversionStepper, 1.0f, +1, 2.0f },
                          Case { "chordOctave", &MirrowenAudioProcessorEditor::octaveStepper, -2.0f, +1, 0.0f },
                          Case { "chordOctave", &MirrowenAudioProcessorEditor::octaveStepper, 4.0f, -1, 3.0f },
                          Case { "chordOctave", &MirrowenAudioProcessorEditor::octaveStepper, 1.0f, -1, 0.0f } })
    {
        // Set before the recorder exists, so this write is not counted.
        setParam (c.id, c.start);
        GestureRecorder gestures (*processor->apvts.getParameter (c.id));

        ((*editor).*(c.stepper)).onStep (c.step);

        EXPECT_EQ (param (c.id), c.expected) << c.id << " from " << c.start << " by " << c.step;
        EXPECT_EQ (gestures.gestures, 0);
    }
}

TEST_F (ControlColumnTest, KnobsWriteClampedValuesWithoutAGesture)
{
    GestureRecorder strum (*processor->apvts.getParameter ("strumRate"));

    // Callback values outside 0 to 1 are pulled back to the nearest end: -0.4 is stored as 0 and
    // 1.7 as 1.
    editor->strumKnob.onChange (-0.4f);
    EXPECT_EQ (param ("strumRate"), 0.0f);
    editor->strumKnob.onChange (1.7f);
    EXPECT_EQ (param ("strumRate"), 1.0f);
    editor->humanKnob.onChange (0.25f);
    // The value passes through the parameter's float conversion, so a tiny rounding error is
    // allowed.
    EXPECT_NEAR (param ("humanize"), 0.25f, 1e-6f);

    EXPECT_EQ (strum.gestures, 0);
    // Shows that the recorder did see the writes; without it, zero gestures could just mean that
    // nothing arrived.
    EXPECT_GE (strum.changes, 1);
}

// Choosing a rate or direction also starts the arpeggiator, so the choice is heard at once. The
// chips only ever write 1 to arpOn; a second chip leaves it running rather than toggling it.
TEST_F (ControlColumnTest, ArpChipsSwitchTheArpOnButNeverOff)
{
    setParam ("arpOn", 0.0f);
    GestureRecorder arpOn (*processor->apvts.getParameter ("arpOn"));

    click (*editor->arpRateChips[3]);   // "1/32"
    EXPECT_EQ (param ("arpRate"), 3.0f);
    EXPECT_EQ (param ("arpOn"), 1.0f);
    // The automatic switch-on is wrapped in a gesture of its own.
    EXPECT_EQ (arpOn.gestures, 1);

    click (*editor->arpDirectionChips[2]);
    EXPECT_EQ (param ("arpPattern"), 2.0f);
    EXPECT_EQ (param ("arpOn"), 1.0f);

    GestureRecorder octaves (*processor->apvts.getParameter ("arpOctaves"));
    // The octave chips write position plus one, so chip 2 gives 3.
    click (*editor->arpOctaveChips[2]);   // "x3"
    EXPECT_EQ (param ("arpOctaves"), 3.0f);
    // The octave count is written plainly, without a gesture.
    EXPECT_EQ (octaves.gestures, 0);

    click (editor->arpCard);   // only the card switches it off
    EXPECT_EQ (param ("arpOn"), 0.0f);
}

TEST_F (ControlColumnTest, LatchSwitchesTheArpOnOnlyWhenItTurnsOn)
{
    setParam ("arpOn", 0.0f);
    // Starting latched with the arpeggiator off makes the first click an unlatch, which must leave
    // arpOn alone. Only the second click, which latches again, switches it on.
    setParam ("arpLatch", 1.0f);
    click (editor->latchCard);
    EXPECT_EQ (param ("arpLatch"), 0.0f);
    EXPECT_EQ (param ("arpOn"), 0.0f);

    click (editor->latchCard);
    EXPECT_EQ (param ("arpLatch"), 1.0f);
    EXPECT_EQ (param ("arpOn"), 1.0f);
}

TEST_F (ControlColumnTest, SequencerControlsDoNotSwitchTheSequencerOn)
{
    setParam ("seqOn", 0.0f);

    click (*editor->seqRateChips[0]);
    // As with the scale box, the synchronous notification makes the result readable at once, and
    // the item index is the pattern number.
    editor->patternBox.setSelectedItemIndex (5, juce::sendNotificationSync);
    EXPECT_EQ (param ("seqRate"), 0.0f);
    EXPECT_EQ (param ("seqPattern"), 5.0f);
    EXPECT_EQ (param ("seqOn"), 0.0f);

    tick();
    // seqRate is 0, which matches chip 0, but while the sequencer is off even that chip stays
    // unselected and all are dimmed.
    for (auto* chip : editor->seqRateChips)
    {
        EXPECT_FALSE (chip->selected);
        // Components keep their alpha in eight bits, so 0.45 comes back slightly changed.
        EXPECT_NEAR (chip->getAlpha(), 0.45f, 0.01f);
    }
    EXPECT_NEAR (editor->patternBox.getAlpha(), 0.45f, 0.01f);

    click (editor->seqCard);
    EXPECT_EQ (param ("seqOn"), 1.0f);
    tick();
    // The rate chosen while the sequencer was off was kept, and shows as selected once it runs.
    EXPECT_TRUE (editor->seqRateChips[0]->selected);
    EXPECT_NEAR (editor->seqRateChips[0]->getAlpha(), 1.0f, 0.01f);
}

TEST_F (ControlColumnTest, SwitchCardsToggleInsideAGesture)
{
    // The default is not assumed; the expected values follow from whatever the parameter holds
    // now, and the second click must restore it.
    const float before = param ("snapOn");
    GestureRecorder snap (*processor->apvts.getParameter ("snapOn"));

    click (editor->snapCard);
    EXPECT_EQ (param ("snapOn"), before > 0.5f ? 0.0f : 1.0f);
    click (editor->snapCard);
    EXPECT_EQ (param ("snapOn"), before);
    // One gesture for each of the two clicks.
    EXPECT_EQ (snap.gestures, 2);
    EXPECT_EQ (snap.changes, snap.changesInsideGesture);
}

// The internal sound switch is a flag on the processor, not a parameter, so the host neither sees
// nor automates it.
TEST_F (ControlColumnTest, InternalSoundTogglesTheFlagAndNoParameter)
{
    const auto before = allParameters();
    const bool sound = processor->internalSoundOn.load();

    click (editor->soundCard);
    EXPECT_EQ (processor->internalSoundOn.load(), ! sound);
    // Comparing the full snapshots catches a write to any parameter, not only to a likely one.
    EXPECT_EQ (allParameters(), before);

    tick();
    EXPECT_EQ (editor->soundCard.on, ! sound);
}

TEST_F (ControlColumnTest, EveryRowSitsAtItsBoundsInTheColumn)
{
    auto& e = *editor;
    // Bounds are relative to the column's content, so they do not change with scrolling. Rows
    // share fixed steps: key chips are 39 wide with a gap of 5, giving x 16, 60, 104; four in a
    // row are 62 wide with a step of 67, three in a row 84 wide with a step of 89. Moving one row
    // means updating the rows below it too.
    const std::initializer_list<LayoutRow> rows {
        { e.sectionLabels[0],     "label KEY",           { 16, 16, 264, 14 } },
        { e.keyChips[0],          "KEY chip 0",          { 16, 36, 39, 32 } },
        { e.keyChips[1],          "KEY chip 1",          { 60, 36, 39, 32 } },
        { e.keyChips[2],          "KEY chip 2",          { 104, 36, 39, 32 } },
        { e.keyChips[3],          "KEY chip 3",          { 148, 36, 39, 32 } },
        { e.keyChips[4],          "KEY chip 4",          { 192, 36, 39, 32 } },
        { e.keyChips[5],          "KEY chip 5",          { 236, 36, 39, 32 } },
        { e.keyChips[6],          "KEY chip 6",          { 16, 73, 39, 32 } },
        { e.keyChips[7],          "KEY chip 7",          { 60, 73, 39, 32 } },
        { e.keyChips[8],          "KEY chip 8",          { 104, 73, 39, 32 } },
        { e.keyChips[9],          "KEY chip 9",          { 148, 73, 39, 32 } },
        { e.keyChips[10],         "KEY chip 10",         { 192, 73, 39, 32 } },
        { e.keyChips[11],         "KEY chip 11",         { 236, 73, 39, 32 } },
        { e.sectionLabels[1],     "label SCALE",         { 16, 121, 264, 14 } },
        { e.scaleChips[0],        "SCALE chip 0",        { 16, 141, 62, 32 } },
        { e.scaleChips[1],        "SCALE chip 1",        { 83, 141, 62, 32 } },
        { e.scaleChips[2],        "SCALE chip 2",        { 150, 141, 62, 32 } },
        { e.scaleChips[3],        "SCALE chip 3",        { 217, 141, 62, 32 } },
        { e.scaleChips[4],        "SCALE chip 4",        { 16, 178, 84, 32 } },
        { e.scaleChips[5],        "SCALE chip 5",        { 105, 178, 84, 32 } },
        { e.scaleChips[6],        "SCALE chip 6",        { 194, 178, 84, 32 } },
        { &e.scaleBox,            "scale box",           { 16, 215, 264, 28 } },
        { e.sectionLabels[2],     "label CHORD TYPE",    { 16, 254, 264, 14 } },
        { e.chordTypeChips[0],    "CHORD TYPE chip 0",   { 16, 274, 62, 32 } },
        { e.chordTypeChips[1],    "CHORD TYPE chip 1",   { 83, 274, 62, 32 } },
        { e.chordTypeChips[2],    "CHORD TYPE chip 2",   { 150, 274, 62, 32 } },
        { e.chordTypeChips[3],    "CHORD TYPE chip 3",   { 217, 274, 62, 32 } },
        { e.sectionLabels[3],     "label VOICING",       { 16, 317, 264, 14 } },
        { e.voicingChips[0],      "VOICING chip 0",      { 16, 337, 84, 32 } },
        { e.voicingChips[1],      "VOICING chip 1",      { 105, 337, 84, 32 } },
        { e.voicingChips[2],      "VOICING chip 2",      { 194, 337, 84, 32 } },
        { e.sectionLabels[4],     "label INVERSION",     { 16, 382, 127, 12 } },
        { e.sectionLabels[5],     "label OCTAVE",        { 153, 382, 127, 12 } },
        { &e.inversionStepper,    "inversion stepper",   { 16, 400, 127, 34 } },
        { &e.octaveStepper,       "octave stepper",      { 153, 400, 127, 34 } },
        { &e.strumKnob,           "STRUM knob",          { 16, 449, 132, 102 } },
        { &e.humanKnob,           "HUMAN knob",          { 148, 449, 132, 102 } },
        { &e.snapCard,            "Scale Snap card",     { 16, 565, 264, 46 } },
        { &e.soundCard,           "Internal Sound card", { 16, 620, 264, 46 } },
        { &e.arpCard,             "Arp Mode card",       { 16, 675, 264, 46 } },
        { e.sectionLabels[6],     "label ARP RATE",      { 16, 736, 120, 14 } },
        { &e.arpStatusLabel,      "arp status label",    { 136, 736, 144, 14 } },
        { e.arpRateChips[0],      "ARP RATE chip 0",     { 16, 756, 62, 32 } },
        { e.arpRateChips[1],      "ARP RATE chip 1",     { 83, 756, 62, 32 } },
        { e.arpRateChips[2],      "ARP RATE chip 2",     { 150, 756, 62, 32 } },
        { e.arpRateChips[3],      "ARP RATE chip 3",     { 217, 756, 62, 32 } },
        { e.sectionLabels[7],     "label DIRECTION",     { 16, 800, 264, 14 } },
        { e.arpDirectionChips[0], "DIRECTION chip 0",    { 16, 820, 62, 32 } },
        { e.arpDirectionChips[1], "DIRECTION chip 1",    { 83, 820, 62, 32 } },
        { e.arpDirectionChips[2], "DIRECTION chip 2",    { 150, 820, 62, 32 } },
        { e.arpDirectionChips[3], "DIRECTION chip 3",    { 217, 820, 62, 32 } },
        { e.sectionLabels[8],     "label OCTAVES",       { 16, 864, 264, 14 } },
        { e.arpOctaveChips[0],    "OCTAVES chip 0",      { 16, 884, 84, 32 } },
        { e.arpOctaveChips[1],    "OCTAVES chip 1",      { 105, 884, 84, 32 } },
        { e.arpOctaveChips[2],    "OCTAVES chip 2",      { 194, 884, 84, 32 } },
        { &e.latchCard,           "Latch card",          { 16, 926, 264, 42 } },
        { &e.seqCard,             "Seq Mode card",       { 16, 983, 264, 46 } },
        { e.sectionLabels[9],     "label PATTERN",       { 16, 1038, 264, 14 } },
        { &e.patternBox,          "pattern box",         { 16, 1058, 264, 28 } },
        { e.sectionLabels[10],    "label RATE",          { 16, 1095, 264, 14 } },
        { e.seqRateChips[0],      "RATE chip 0",         { 16, 1115, 129, 32 } },
        { e.seqRateChips[1],      "RATE chip 1",         { 150, 1115, 129, 32 } },
    };

    expectLayout (rows);
    // The bounds above only mean the same thing for all rows if they share this parent.
    for (const auto& row : rows)
        EXPECT_EQ (row.component->getParentComponent(), &e.columnContent) << row.name;

    const juce::String labelTexts[] { "KEY", "SCALE", "CHORD TYPE", "VOICING", "INVERSION", "OCTAVE",
                                      "ARP RATE", "DIRECTION", "OCTAVES", "PATTERN", "RATE" };
    // Stops the test on a wrong count, because the loop below dereferences eleven labels.
    ASSERT_EQ (e.sectionLabels.size(), 11);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ (e.sectionLabels[i]->getText(), labelTexts[i]);
}

TEST_F (ControlColumnTest, ColumnScrollsToShowTheLastRow)
{
    EXPECT_EQ (editor->columnContent.getWidth(), 286);
    // The last row ends at 1147, which leaves 22 pixels below it.
    EXPECT_EQ (editor->columnContent.getHeight(), 1169);
    EXPECT_EQ (editor->columnViewport.getBounds(), juce::Rectangle<int> (0, 56, 296, 716));
    EXPECT_EQ (editor->sectionLabels.size(), 11);
    EXPECT_EQ (editor->sectionLabels[10]->getText(), "RATE");

    // Far past the end on purpose: the viewport limits the position to 1169 - 716 = 453, so the
    // view ends exactly at the bottom of the content.
    editor->columnViewport.setViewPosition (0, 10000);
    const auto shown = editor->columnViewport.getViewArea();
    EXPECT_EQ (shown.getHeight(), 716);
    EXPECT_EQ (shown.getBottom(), 1169);
    EXPECT_TRUE (shown.contains (editor->seqRateChips[1]->getBounds()));
    EXPECT_EQ (editor->seqRateChips[1]->getBottom(), 1147);

    // One and a half times the base height of 56 + 716 = 772. The view area still measures 716 in
    // its own coordinates, so the editor is scaled as a whole and a larger window shows no more
    // rows.
    editor->setSize (1500, 1158);
    EXPECT_EQ (editor->columnViewport.getViewArea().getHeight(), 716);
}

TEST_F (ControlColumnTest, ListBoxPopupsAreDrawnInThePaletteAndTheCondensedFont)
{
    // Only the typeface name is compared below, so the size given here has no effect on the
    // result.
    const auto condensed = getCondensedFont (13.0f, false);

    // The pop-up list of a box is drawn by the box's look.
    auto itemImage = [] (juce::LookAndFeel& look, bool highlighted)
    {
        // Starts fully transparent, so a pixel that nothing paints cannot pass for the panel
        // colour.
        juce::Image image (juce::Image::ARGB, 200, 24, true);
        juce::Graphics g (image);
        // Background first, then the item over it, in the order a real menu draws them. The item
        // is active, unticked and without a submenu.
        look.drawPopupMenuBackground (g, 200, 24);
        look.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, true, highlighted, false, false, "Dorian", {}, nullptr, nullptr);
        return image;
    };

    // Both boxes are checked because each must carry the look itself; a box left on the default
    // look would fail here.
    for (auto* box : { &editor->scaleBox, &editor->patternBox })
    {
        auto& look = box->getLookAndFeel();
        EXPECT_EQ (look.getPopupMenuFont().getTypefaceName(), condensed.getTypefaceName());
        EXPECT_EQ (look.getComboBoxFont (*box).getTypefaceName(), condensed.getTypefaceName());

        const auto plain = itemImage (look, false);
        EXPECT_EQ (plain.getPixelAt (100, 12), Palette::panelTop);   // right of the text
        // Letter edges are blended with the background, so pixels close to the text colour are
        // counted instead of testing a single one.
        EXPECT_GT (wtest::countNear (plain, plain.getBounds(), Palette::textLight, 40.0f), 10);

        const auto lit = itemImage (look, true);
        wtest::dumpPng (lit, "list-box-item-highlighted");
        // A highlighted item lays gold at 16 percent over the panel colour; the small tolerance
        // allows for rounding in the blend.
        EXPECT_LT (wtest::colourDistance (lit.getPixelAt (150, 12), Palette::panelTop.overlaidWith (Palette::gold.withAlpha (0.16f))), 4.0f);
        // The highlighted text turns gold as well. The faint wash behind it is too far from full
        // gold to be what this is meant to count.
        EXPECT_GT (wtest::countNear (lit, lit.getBounds(), Palette::gold, 40.0f), 10);
    }
}
