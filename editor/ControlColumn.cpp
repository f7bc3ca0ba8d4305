/*
 * Builds and lays out the editor's column of chips, boxes, knobs and cards, and holds the helpers
 * that move values between them and the processor's parameters. A click or turn writes a parameter
 * and leaves the control's own look alone; the periodic refresh reads the parameters back and
 * lights the matching control, so host automation and clicks end up on the same path.
 * buildControlColumn has to run before layoutControlColumn can place the chips and labels, and the
 * layout finds the section labels by the order in which they were added.
 */
#include "editor/MirrowenAudioProcessorEditor.h"

#include "editor/look/Fonts.h"
#include "editor/look/LabelText.h"
#include "theory/Scales.h"
#include "theory/SeqPatterns.h"

namespace
{
    void styleComboBox (juce::ComboBox& box, juce::LookAndFeel& look)
    {
        // The box does not own the look, so the look has to outlive it or be detached first.
        box.setLookAndFeel (&look);
        box.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff14151f));
        box.setColour (juce::ComboBox::textColourId, Palette::textLight);
        box.setColour (juce::ComboBox::outlineColourId, Palette::cream.withAlpha (0.08f));
        box.setColour (juce::ComboBox::arrowColourId, Palette::textDim);
    }

    // Fills and styles a list box whose picks go to `onPick` by index.
    void setUpChoiceBox (juce::ComboBox& box, juce::LookAndFeel& look, const juce::StringArray& items,
                         std::function<void (int)> onPick)
    {
        // Item ids start at 1 because a ComboBox keeps id 0 for "nothing selected".
        for (int i = 0; i < items.size(); ++i)
            box.addItem (items[i], i + 1);

        styleComboBox (box, look);
        // The reference to the box is held by a callback stored in that same box, so it cannot
        // outlast it.
        box.onChange = [&box, onPick = std::move (onPick)]
        {
            // The index is -1 when no item is selected, and such a change is not passed on.
            if (const int i = box.getSelectedItemIndex(); i >= 0)
                onPick (i);
        };
    }
}

//============================================================================== parameter access
void MirrowenAudioProcessorEditor::setParamNormalised (const juce::String& id, float value)
{
    // Takes a value already in 0 to 1 and clamps it, so 1.2 is sent as 1. An id that is not found
    // changes nothing, as in the other setters. No change gesture is opened here.
    if (auto* param = audioProcessor->apvts.getParameter (id))
        param->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, value));
}

// The begin and end calls bracket the write, so that the host can treat a click as one complete
// edit when it records automation.
void MirrowenAudioProcessorEditor::setParamBool (const juce::String& id, bool on)
{
    if (auto* param = audioProcessor->apvts.getParameter (id))
    {
        param->beginChangeGesture();
        param->setValueNotifyingHost (on ? 1.0f : 0.0f);
        param->endChangeGesture();
    }
}

void MirrowenAudioProcessorEditor::setParamInt (const juce::String& id, int value)
{
    if (auto* param = audioProcessor->apvts.getParameter (id))
    {
        param->beginChangeGesture();
        // The host interface takes 0 to 1, so the parameter's own range converts the plain number
        // first.
        param->setValueNotifyingHost (param->convertTo0to1 ((float) value));
        param->endChangeGesture();
    }
}

// Takes a plain value like setParamInt, but sends it without a change gesture around it.
void MirrowenAudioProcessorEditor::setParamPlain (const juce::String& id, float value)
{
    if (auto* param = audioProcessor->apvts.getParameter (id))
        param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// Returns the plain value, not the 0 to 1 form. An unknown id reads as 0, which toggleParam takes
// for off.
float MirrowenAudioProcessorEditor::getParamValue (const juce::String& id) const
{
    if (auto* raw = audioProcessor->apvts.getRawParameterValue (id))
        return raw->load();

    return 0.0f;
}

// A switch is stored as a float, so anything below 0.5 counts as off and is turned on.
void MirrowenAudioProcessorEditor::toggleParam (const juce::String& id)
{
    setParamBool (id, getParamValue (id) < 0.5f);
}

//============================================================================== construction
juce::Label* MirrowenAudioProcessorEditor::addSectionLabel (const juce::String& text)
{
    // The array owns the label, and its position there is the index layoutControlColumn uses.
    // Adding a section in the middle shifts each later index, so the layout has to change with it.
    auto* label = sectionLabels.add (new juce::Label());
    label->setText (text, juce::dontSendNotification);
    label->setFont (getMonoFont (10.0f, false).withExtraKerningFactor (0.2f));
    label->setColour (juce::Label::textColourId, Palette::textDim);
    label->setBorderSize (juce::BorderSize<int> (0));
    columnContent.addAndMakeVisible (label);
    return label;
}

void MirrowenAudioProcessorEditor::buildControlColumn()
{
    // One row of chips: texts, accent and what a click on chip i does.
    const auto addChips = [this] (juce::OwnedArray<TwChip>& row, const juce::StringArray& texts, juce::Colour accent,
                                  std::function<void (int)> action)
    {
        for (int i = 0; i < texts.size(); ++i)
        {
            auto* chip = row.add (new TwChip());
            chip->setup (texts[i], accent, false);
            // Each chip keeps its own copy of the action and of i, since both locals are gone by
            // the time it is clicked.
            chip->onClick = [action, i] { action (i); };
            columnContent.addAndMakeVisible (chip);
        }
    };

    // Used by the arpeggiator's option controls, so that picking a rate, direction or octave count
    // also starts the arpeggiator.
    const auto switchArpOn = [this] { setParamBool ("arpOn", true); };

    addSectionLabel ("KEY");
    addChips (keyChips, juce::StringArray (keyChipNames, 12), Palette::lavender,
              [this] (int i) { setParamInt ("key", i); });

    addSectionLabel ("SCALE");
    juce::StringArray scaleNames;
    for (const auto& choice : scaleChoices)
        scaleNames.add (choice.name);
    // A chip's position is not the scale number; the table translates it. The list box below needs
    // no table, because it is filled in scale order and its index is the number itself.
    addChips (scaleChips, scaleNames, Palette::gold,
              [this] (int j) { setParamInt ("scale", scaleChoices[j].scale); });

    juce::StringArray allScaleNames;
    for (int i = 0; i < numScaleDefinitions; ++i)
        allScaleNames.add (getScaleName (i));
    setUpChoiceBox (scaleBox, comboBoxLook, allScaleNames, [this] (int i) { setParamInt ("scale", i); });
    columnContent.addAndMakeVisible (scaleBox);

    addSectionLabel ("CHORD TYPE");
    juce::StringArray chordTypeNames;
    for (const auto& choice : chordTypeChoices)
        chordTypeNames.add (choice.name);
    // One chip writes two parameters, and the refresh lights it only when both match its table
    // entry.
    addChips (chordTypeChips, chordTypeNames, Palette::pink, [this] (int k)
    {
        setParamInt ("chordType", chordTypeChoices[k].chordType);
        setParamPlain ("chordNotes", (float) chordTypeChoices[k].chordNotes);
    });

    addSectionLabel ("VOICING");
    addChips (voicingChips, { "Close", "Open", "Spread" }, Palette::violet,
              [this] (int k) { setParamInt ("voicing", k); });

    addSectionLabel ("INVERSION");
    addSectionLabel ("OCTAVE");

    inversionStepper.onStep = [this] (int d)
    {
        // Steps from the current value and stops at the ends: at 3, a step of +1 stays at 3.
        setParamPlain ("inversion", (float) juce::jlimit (0, 3, d + (int) getParamValue ("inversion")));
    };
    octaveStepper.onStep = [this] (int d)
    {
        // The stored range 0 to 3 is shown one lower, as -1 to +2.
        setParamPlain ("chordOctave", (float) juce::jlimit (0, 3, d + (int) getParamValue ("chordOctave")));
    };
    columnContent.addAndMakeVisible (inversionStepper);
    columnContent.addAndMakeVisible (octaveStepper);

    strumKnob.setLabelAndColour ("STRUM", Palette::lavender);
    strumKnob.onChange = [this] (float x) { setParamNormalised ("strumRate", x); };
    humanKnob.setLabelAndColour ("HUMAN", Palette::gold);
    humanKnob.onChange = [this] (float x) { setParamNormalised ("humanize", x); };
    columnContent.addAndMakeVisible (strumKnob);
    columnContent.addAndMakeVisible (humanKnob);

    snapCard.setTexts ("Scale Snap", "free play", "no wrong notes", Palette::pink);
    snapCard.onClick = [this] { toggleParam ("snapOn"); };
    soundCard.setTexts ("Internal Sound", "preview engine", "preview engine", Palette::gold);
    // The preview sound is an atomic flag on the processor, not a parameter, so this click
    // bypasses the setters above.
    soundCard.onClick = [this] { audioProcessor->internalSoundOn.store (! audioProcessor->internalSoundOn.load()); };
    arpCard.setTexts ("Arp Mode", "roll the chord", "roll the chord", Palette::lavender);
    arpCard.onClick = [this] { toggleParam ("arpOn"); };
    for (auto* card : { &snapCard, &soundCard, &arpCard })
        columnContent.addAndMakeVisible (card);

    arpStatusLabel.setFont (getMonoFont (9.0f, false).withExtraKerningFactor (0.12f));
    arpStatusLabel.setColour (juce::Label::textColourId, Palette::lavender);
    arpStatusLabel.setJustificationType (juce::Justification::centredRight);
    arpStatusLabel.setBorderSize (juce::BorderSize<int> (0));
    columnContent.addAndMakeVisible (arpStatusLabel);

    addSectionLabel ("ARP RATE");
    addChips (arpRateChips, { "1/8", "1/16", "1/16T", "1/32" }, Palette::lavender,
              [this, switchArpOn] (int k) { setParamInt ("arpRate", k); switchArpOn(); });

    addSectionLabel ("DIRECTION");
    addChips (arpDirectionChips, { "Up", "Down", "U-D", "Rnd" }, Palette::violet,
              [this, switchArpOn] (int k) { setParamInt ("arpPattern", k); switchArpOn(); });

    addSectionLabel ("OCTAVES");
    // The parameter holds the octave count itself, so the first chip writes 1, not 0.
    addChips (arpOctaveChips, { "x1", "x2", "x3" }, Palette::gold,
              [this, switchArpOn] (int k) { setParamPlain ("arpOctaves", (float) (k + 1)); switchArpOn(); });

    latchCard.setTexts ("Latch", "plays once", "holds until next pad", Palette::lavender);
    latchCard.onClick = [this, switchArpOn]
    {
        // Read before the write, because the same answer decides both the new latch value and
        // whether the arpeggiator is switched on. Switching latch off leaves the arpeggiator as it
        // is.
        const bool wasOff = getParamValue ("arpLatch") < 0.5f;
        setParamBool ("arpLatch", wasOff);
        if (wasOff)
            switchArpOn();
    };
    seqCard.setTexts ("Seq Mode", "groove engine", "groove engine", Palette::pink);
    seqCard.onClick = [this] { toggleParam ("seqOn"); };
    columnContent.addAndMakeVisible (latchCard);
    columnContent.addAndMakeVisible (seqCard);

    addSectionLabel ("PATTERN");
    juce::StringArray patternNames;
    for (int i = 0; i < numSeqPatterns; ++i)
        patternNames.add (seqPatterns[i].name);
    setUpChoiceBox (patternBox, comboBoxLook, patternNames, [this] (int i) { setParamInt ("seqPattern", i); });
    columnContent.addAndMakeVisible (patternBox);

    addSectionLabel ("RATE");
    addChips (seqRateChips, { "1/8", "1/16" }, Palette::pink,
              [this] (int k) { setParamInt ("seqRate", k); });
}

//============================================================================== layout
void MirrowenAudioProcessorEditor::layoutControlColumn()
{
    // The index counts addSectionLabel calls from 0 (KEY) to 10 (RATE). OwnedArray gives null for
    // an index out of range, so a label that does not exist yet is skipped.
    const auto label = [this] (int index, int x, int y, int w, int h)
    {
        if (auto* l = sectionLabels[index])
            l->setBounds (x, y, w, h);
    };

    // Places `count` chips from index `first`, `step` pixels apart. Four chips of width 62 at step
    // 67 have gaps of 5 and end at 16 + 201 + 62 = 279, just inside the 280 edge of the full-width
    // controls.
    const auto row = [] (juce::OwnedArray<TwChip>& chips, int first, int count, int x, int step, int y, int w)
    {
        for (int i = 0; i < count; ++i)
            if (auto* chip = chips[first + i])
                chip->setBounds (x + step * i, y, w, 32);
    };

    label (0, 16, 16, 264, 14);
    // Six keys to a row: key 7 is column 1 of row 1, at x = 16 + 44 = 60 and y = 36 + 37 = 73.
    for (int i = 0; i < keyChips.size(); ++i)
        keyChips[i]->setBounds (16 + 44 * (i % 6), 36 + 37 * (i / 6), 39, 32);

    label (1, 16, 121, 264, 14);
    // The scale chips split into a row of four and a row of three wider ones, so the second call
    // starts at index 4.
    row (scaleChips, 0, 4, 16, 67, 141, 62);
    row (scaleChips, 4, 3, 16, 89, 178, 84);
    scaleBox.setBounds (16, 215, 264, 28);

    label (2, 16, 254, 264, 14);
    row (chordTypeChips, 0, 4, 16, 67, 274, 62);

    label (3, 16, 317, 264, 14);
    row (voicingChips, 0, 3, 16, 89, 337, 84);

    label (4, 16, 382, 127, 12);
    label (5, 153, 382, 127, 12);
    inversionStepper.setBounds (16, 400, 127, 34);
    octaveStepper.setBounds (153, 400, 127, 34);

    strumKnob.setBounds (16, 449, 132, 102);
    humanKnob.setBounds (148, 449, 132, 102);

    snapCard.setBounds (16, 565, 264, 46);
    soundCard.setBounds (16, 620, 264, 46);
    arpCard.setBounds (16, 675, 264, 46);

    label (6, 16, 736, 120, 14);
    // Shares the line with the ARP RATE label, which ends at x = 136 where this one begins.
    arpStatusLabel.setBounds (136, 736, 144, 14);
    row (arpRateChips, 0, 4, 16, 67, 756, 62);

    label (7, 16, 800, 264, 14);
    row (arpDirectionChips, 0, 4, 16, 67, 820, 62);

    label (8, 16, 864, 264, 14);
    row (arpOctaveChips, 0, 3, 16, 89, 884, 84);

    latchCard.setBounds (16, 926, 264, 42);
    seqCard.setBounds (16, 983, 264, 46);

    label (9, 16, 1038, 264, 14);
    patternBox.setBounds (16, 1058, 264, 28);

    label (10, 16, 1095, 264, 14);
    for (int k = 0; k < seqRateChips.size(); ++k)
        seqRateChips[k]->setBounds (16 + 134 * k, 1115, 129, 32);

    // Only the size is fixed here; the current position is kept, so a new layout does not move the
    // content. The last chips end at 1147, which leaves 22 pixels below them.
    columnContent.setBounds (columnContent.getX(), columnContent.getY(), 286, 1169);
}
