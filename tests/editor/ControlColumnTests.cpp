#include "EditorFixture.h"

#include "editor/look/Look.h"
#include "theory/Scales.h"

#include <map>

class ControlColumnTest : public EditorFixture
{
protected:
    void SetUp() override { openEditor(); }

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
    struct Case { int chip; int chordType; int chordNotes; };

    for (const auto c : { Case { 1, 0, 4 }, Case { 3, 5, 4 }, Case { 2, 2, 3 }, Case { 0, 0, 3 } })
    {
        GestureRecorder typeGestures (*processor->apvts.getParameter ("chordType"));
        GestureRecorder notesGestures (*processor->apvts.getParameter ("chordNotes"));

        click (*editor->chordTypeChips[c.chip]);
        EXPECT_EQ (param ("chordType"), (float) c.chordType) << c.chip;
        EXPECT_EQ (param ("chordNotes"), (float) c.chordNotes) << c.chip;
        EXPECT_EQ (notesGestures.gestures, 0);
        EXPECT_EQ (typeGestures.changes, typeGestures.changesInsideGesture);

        tick();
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

TEST_F (ControlColumnTest, SteppersClampToZeroToThreeFromTheTruncatedValue)
{
    struct Case { const char* id; TwStepper MirrowenAudioProcessorEditor::* stepper; float start; int step; float expected; };

    for (const auto c : { Case { "inversion", &MirrowenAudioProcessorEditor::inversionStepper, 3.0f, +1, 3.0f },
                          Case { "inversion", &MirrowenAudioProcessorEditor::inversionStepper, 0.0f, -1, 0.0f },
                          Case { "inversion", &MirrowenAudioProcessorEditor::inversionStepper, 1.0f, +1, 2.0f },
                          Case { "chordOctave", &MirrowenAudioProcessorEditor::octaveStepper, -2.0f, +1, 0.0f },
                          Case { "chordOctave", &MirrowenAudioProcessorEditor::octaveStepper, 4.0f, -1, 3.0f },
                          Case { "chordOctave", &MirrowenAudioProcessorEditor::octaveStepper, 1.0f, -1, 0.0f } })
    {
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

    editor->strumKnob.onChange (-0.4f);
    EXPECT_EQ (param ("strumRate"), 0.0f);
    editor->strumKnob.onChange (1.7f);
    EXPECT_EQ (param ("strumRate"), 1.0f);
    editor->humanKnob.onChange (0.25f);
    EXPECT_NEAR (param ("humanize"), 0.25f, 1e-6f);

    EXPECT_EQ (strum.gestures, 0);
    EXPECT_GE (strum.changes, 1);
}

TEST_F (ControlColumnTest, ArpChipsSwitchTheArpOnButNeverOff)
{
    setParam ("arpOn", 0.0f);
    GestureRecorder arpOn (*processor->apvts.getParameter ("arpOn"));

    click (*editor->arpRateChips[3]);   // "1/32"
    EXPECT_EQ (param ("arpRate"), 3.0f);
    EXPECT_EQ (param ("arpOn"), 1.0f);
    EXPECT_EQ (arpOn.gestures, 1);

    click (*editor->arpDirectionChips[2]);
    EXPECT_EQ (param ("arpPattern"), 2.0f);
    EXPECT_EQ (param ("arpOn"), 1.0f);

    GestureRecorder octaves (*processor->apvts.getParameter ("arpOctaves"));
    click (*editor->arpOctaveChips[2]);   // "x3"
    EXPECT_EQ (param ("arpOctaves"), 3.0f);
    EXPECT_EQ (octaves.gestures, 0);

    click (editor->arpCard);   // only the card switches it off
    EXPECT_EQ (param ("arpOn"), 0.0f);
}

TEST_F (ControlColumnTest, LatchSwitchesTheArpOnOnlyWhenItTurnsOn)
{
    setParam ("arpOn", 0.0f);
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
    editor->patternBox.setSelectedItemIndex (5, juce::sendNotificationSync);
    EXPECT_EQ (param ("seqRate"), 0.0f);
    EXPECT_EQ (param ("seqPattern"), 5.0f);
    EXPECT_EQ (param ("seqOn"), 0.0f);

    tick();
    for (auto* chip : editor->seqRateChips)
    {
        EXPECT_FALSE (chip->selected);
        EXPECT_NEAR (chip->getAlpha(), 0.45f, 0.01f);
    }
    EXPECT_NEAR (editor->patternBox.getAlpha(), 0.45f, 0.01f);

    click (editor->seqCard);
    EXPECT_EQ (param ("seqOn"), 1.0f);
    tick();
    EXPECT_TRUE (editor->seqRateChips[0]->selected);
    EXPECT_NEAR (editor->seqRateChips[0]->getAlpha(), 1.0f, 0.01f);
}

TEST_F (ControlColumnTest, SwitchCardsToggleInsideAGesture)
{
    const float before = param ("snapOn");
    GestureRecorder snap (*processor->apvts.getParameter ("snapOn"));

    click (editor->snapCard);
    EXPECT_EQ (param ("snapOn"), before > 0.5f ? 0.0f : 1.0f);
    click (editor->snapCard);
    EXPECT_EQ (param ("snapOn"), before);
    EXPECT_EQ (snap.gestures, 2);
    EXPECT_EQ (snap.changes, snap.changesInsideGesture);
}

TEST_F (ControlColumnTest, InternalSoundTogglesTheFlagAndNoParameter)
{
    const auto before = allParameters();
    const bool sound = processor->internalSoundOn.load();

    click (editor->soundCard);
    EXPECT_EQ (processor->internalSoundOn.load(), ! sound);
    EXPECT_EQ (allParameters(), before);

    tick();
    EXPECT_EQ (editor->soundCard.on, ! sound);
}

TEST_F (ControlColumnTest, ColumnScrollsToShowTheLastRow)
{
    EXPECT_EQ (editor->columnContent.getWidth(), 286);
    EXPECT_EQ (editor->columnContent.getHeight(), 1169);
    EXPECT_EQ (editor->columnViewport.getBounds(), juce::Rectangle<int> (0, 56, 296, 716));
    EXPECT_EQ (editor->sectionLabels.size(), 11);
    EXPECT_EQ (editor->sectionLabels[10]->getText(), "RATE");

    editor->columnViewport.setViewPosition (0, 10000);
    const auto shown = editor->columnViewport.getViewArea();
    EXPECT_EQ (shown.getHeight(), 716);
    EXPECT_EQ (shown.getBottom(), 1169);
    EXPECT_TRUE (shown.contains (editor->seqRateChips[1]->getBounds()));
    EXPECT_EQ (editor->seqRateChips[1]->getBottom(), 1147);

    editor->setSize (1500, 1158);
    EXPECT_EQ (editor->columnViewport.getViewArea().getHeight(), 716);
}

TEST_F (ControlColumnTest, ListBoxPopupsAreDrawnInThePaletteAndTheCondensedFont)
{
    const auto condensed = getCondensedFont (13.0f, false);

    // The pop-up list of a box is drawn by the box's look.
    auto itemImage = [] (juce::LookAndFeel& look, bool highlighted)
    {
        juce::Image image (juce::Image::ARGB, 200, 24, true);
        juce::Graphics g (image);
        look.drawPopupMenuBackground (g, 200, 24);
        look.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, true, highlighted, false, false, "Dorian", {}, nullptr, nullptr);
        return image;
    };

    for (auto* box : { &editor->scaleBox, &editor->patternBox })
    {
        auto& look = box->getLookAndFeel();
        EXPECT_EQ (look.getPopupMenuFont().getTypefaceName(), condensed.getTypefaceName());
        EXPECT_EQ (look.getComboBoxFont (*box).getTypefaceName(), condensed.getTypefaceName());

        const auto plain = itemImage (look, false);
        EXPECT_EQ (plain.getPixelAt (100, 12), Palette::panelTop);   // right of the text
        EXPECT_GT (wtest::countNear (plain, plain.getBounds(), Palette::textLight, 40.0f), 10);

        const auto lit = itemImage (look, true);
        wtest::dumpPng (lit, "list-box-item-highlighted");
        EXPECT_LT (wtest::colourDistance (lit.getPixelAt (150, 12), Palette::panelTop.overlaidWith (Palette::gold.withAlpha (0.16f))), 4.0f);
        EXPECT_GT (wtest::countNear (lit, lit.getBounds(), Palette::gold, 40.0f), 10);
    }
}
