/*
 * Builds, places and refreshes the controls of the orbit tab, and carries out their clicks. Clicks
 * either write a parameter, flip the processor's frozen flag or go through the orbit canvas, which
 * holds the planet selection. Chip states are then read back from the processor and the canvas in
 * refreshOrbitControls, so the chips keep no planet data of their own. The build step has to run
 * before layout and refresh, because those loop over however many chips the rows contain.
 */
#include "editor/MirrowenAudioProcessorEditor.h"

#include "editor/look/Fonts.h"

//============================================================================== construction
void MirrowenAudioProcessorEditor::buildOrbitControls()
{
    // addChildComponent does not make a child visible, unlike addAndMakeVisible, so building these
    // controls does not by itself show them over another tab.
    const auto addChip = [this] (TwChip& chip, const juce::String& text, juce::Colour accent, std::function<void()> action)
    {
        chip.setup (text, accent, false);
        chip.onClick = std::move (action);
        addChildComponent (chip);
    };

    // The row's OwnedArray owns the chips. Each click handler holds its own copy of the action and
    // its index, since the local lambdas are gone once this method returns.
    const auto addRow = [addChip] (juce::OwnedArray<TwChip>& row, const juce::StringArray& texts,
                                   std::function<juce::Colour (int)> accent, std::function<void (int)> action)
    {
        for (int i = 0; i < texts.size(); ++i)
            addChip (*row.add (new TwChip()), texts[i], accent (i), [action, i] { action (i); });
    };

    const auto fixed = [] (juce::Colour c) { return [c] (int) { return c; }; };

    orbitCanvas.onChange = [this] { refreshOrbitControls(); };
    // The canvas calls back for the window's backdrop, so what lies behind it matches the rest of
    // the window.
    orbitCanvas.paintUnderneath = [this] (juce::Graphics& g) { paintBackdrop (g); };
    addChildComponent (orbitCanvas);

    orbitEngineCard.setTexts ("Orbit Engine", "powered down", "plays with your DAW", Palette::gold);
    orbitEngineCard.onClick = [this] { toggleParam ("orbitOn"); };
    addChildComponent (orbitEngineCard);

    addRow (orbitRateChips, { "1/2x", "1x", "2x" }, fixed (Palette::violet),
            [this] (int i) { setParamInt ("orbitRate", i); });

    addChip (freezeChip, "FREEZE", Palette::gold, [this] { toggleOrbitFreeze(); });
    addChip (addPlanetChip, "+ PLANET", Palette::pink, [this] { orbitCanvas.addPlanet(); });

    for (int i = 0; i < 7; ++i)
    {
        miniPads[i].onPress = [this, i] { pressPad (i); };
        miniPads[i].onRelease = [this, i] { releasePad (i); };
        addChildComponent (miniPads[i]);
    }

    planetLabel.setFont (getMonoFont (10.0f, false).withExtraKerningFactor (0.14f));
    planetLabel.setColour (juce::Label::textColourId, Palette::textDim);
    planetLabel.setBorderSize (juce::BorderSize<int> (0));
    planetLabel.setText ("SELECT A PLANET", juce::dontSendNotification);
    addChildComponent (planetLabel);

    // Degrees are stored from zero: the chip labelled "1" writes 0 and "7" writes 6.
    addRow (degreeChips, { "1", "2", "3", "4", "5", "6", "7" },
            [] (int i) { return Palette::padColours[(size_t) i]; },
            [this] (int i) { editSelectedPlanet ([i] (Orbital::Planet& p) { p.degree = i; }); });

    // The index is shifted to centre on zero, so chips 0, 1 and 2 write octaves -1, 0 and +1.
    // refreshOrbitControls applies the reverse shift.
    addRow (octaveChips, { "-1", "0", "+1" }, fixed (Palette::gold),
            [this] (int i) { editSelectedPlanet ([i] (Orbital::Planet& p) { p.octave = i - 1; }); });

    addRow (velocityChips, { "50", "75", "100" }, fixed (Palette::lavender),
            [this] (int i) { editSelectedPlanet ([i] (Orbital::Planet& p) { p.velocity = planetVelocityChoices[i]; }); });

    addChip (removeChip, "REMOVE", Palette::lavender, [this] { removeSelectedPlanet(); });
    addChip (clearChip, "CLEAR", Palette::lavender, [this] { clearPlanets(); });
}

//============================================================================== layout
void MirrowenAudioProcessorEditor::layoutOrbitControls()
{
    // Positions are in logical canvas units. The rows share the left edge 312 and the right edge
    // 984: the canvas is 312 + 672, and REMOVE ends at 910 + 74. Changing one width means
    // rechecking its neighbours.
    orbitEngineCard.setBounds (312, 72, 206, 46);

    for (int k = 0; k < orbitRateChips.size(); ++k)
        orbitRateChips[k]->setBounds (528 + 56 * k, 79, 52, 32);

    freezeChip.setBounds (718, 79, 86, 32);
    clearChip.setBounds (810, 79, 64, 32);
    addPlanetChip.setBounds (880, 79, 104, 32);

    orbitCanvas.setBounds (312, 128, 672, 484);

    for (int i = 0; i < 7; ++i)
        miniPads[i].setBounds (312 + 96 * i, 622, 90, 40);

    planetLabel.setBounds (312, 682, 86, 14);

    for (int i = 0; i < degreeChips.size(); ++i)
        degreeChips[i]->setBounds (398 + 33 * i, 674, 30, 30);
    for (int k = 0; k < octaveChips.size(); ++k)
        octaveChips[k]->setBounds (636 + 41 * k, 674, 38, 30);
    for (int k = 0; k < velocityChips.size(); ++k)
        velocityChips[k]->setBounds (766 + 43 * k, 674, 40, 30);

    removeChip.setBounds (910, 674, 74, 30);
    outputBars.setBounds (312, 716, 672, 40);
}

//============================================================================== refresh
void MirrowenAudioProcessorEditor::refreshOrbitControls()
{
    const auto& p = *audioProcessor;
    orbitEngineCard.setOn (p.paramOn (p.params.orbitOn));

    const int rate = p.paramInt (p.params.orbitRate);
    for (int i = 0; i < orbitRateChips.size(); ++i)
        orbitRateChips[i]->setSelected (rate == i);

    const bool frozen = audioProcessor->orbitFrozen.load();
    freezeChip.setSelected (frozen);
    freezeChip.setText (frozen ? "RESUME" : "FREEZE");

    // The planet's fields count only when hasPlanet is true, which is why each test below checks
    // it first.
    Orbital::Planet planet;
    const bool hasPlanet = orbitCanvas.getSelectedPlanet (planet);

    planetLabel.setText (hasPlanet ? "PLANET " + juce::String (orbitCanvas.selectedIndex + 1)
                                   : juce::String ("SELECT A PLANET"),
                         juce::dontSendNotification);

    const float rowAlpha = hasPlanet ? 1.0f : 0.35f;

    for (int i = 0; i < degreeChips.size(); ++i)
    {
        degreeChips[i]->setSelected (hasPlanet && planet.degree == i);
        degreeChips[i]->setAlpha (rowAlpha);
    }

    for (int i = 0; i < octaveChips.size(); ++i)
    {
        octaveChips[i]->setSelected (hasPlanet && i == planet.octave + 1);
        octaveChips[i]->setAlpha (rowAlpha);
    }

    for (int i = 0; i < velocityChips.size(); ++i)
    {
        // The choices lie 0.25 apart, so a tolerance of 0.12 can light one chip at most. A
        // velocity of 0.8 lights "75", while 0.625 is 0.125 from both neighbours and lights none.
        velocityChips[i]->setSelected (hasPlanet && std::abs (planet.velocity - planetVelocityChoices[i]) < 0.12f);
        velocityChips[i]->setAlpha (rowAlpha);
    }

    // Dimming only changes the look. A click on REMOVE without a selection still arrives and is
    // answered with a toast.
    removeChip.setAlpha (rowAlpha);
    clearChip.setAlpha (orbitCanvas.countActivePlanets() > 0 ? 1.0f : 0.35f);
}

//============================================================================== actions
void MirrowenAudioProcessorEditor::toggleOrbitFreeze()
{
    const bool frozen = ! audioProcessor->orbitFrozen.load();
    audioProcessor->orbitFrozen.exchange (frozen);

    // The chip is updated here with the same texts as in refreshOrbitControls, so it changes at
    // once without a full refresh.
    freezeChip.setText (frozen ? "RESUME" : "FREEZE");
    freezeChip.setSelected (frozen);

    showToast (frozen ? "ORBIT FROZEN: EDIT PLANETS FREELY" : "ORBIT RUNNING", 2200);
    orbitCanvas.repaint();
}

void MirrowenAudioProcessorEditor::editSelectedPlanet (const std::function<void (Orbital::Planet&)>& edit)
{
    // The canvas hands its copy to the processor and records the new version itself.
    orbitCanvas.editSelectedPlanet (edit);
    refreshOrbitControls();
}

void MirrowenAudioProcessorEditor::removeSelectedPlanet()
{
    // A negative selectedIndex means that no planet is selected; index 0 is the one labelled
    // "PLANET 1".
    if (orbitCanvas.selectedIndex >= 0)
        orbitCanvas.removeSelectedPlanet();
    else
        showToast ("SELECT A PLANET FIRST: CLICK ONE", 2200);
}

void MirrowenAudioProcessorEditor::clearPlanets()
{
    // With no active planets the click ends here, so no toast claims that something was cleared.
    if (orbitCanvas.countActivePlanets() == 0)
        return;

    orbitCanvas.clearAllPlanets();
    showToast ("ALL PLANETS CLEARED", 2000);
}
