/*
 * Drives the orbit tab of an open editor and checks that the editor and its processor agree.
 * Clicks enter at the chips. Their effects are read back from the processor's planets, parameters
 * and flags, and from the canvas and labels that show them. In the other direction, some tests
 * change the processor first and let one tick carry the change to the screen. A selection is made
 * by setting the canvas index and refreshing the controls, and planetsVersion tells whether planet
 * data was written at all.
 */
#include "EditorFixture.h"

class OrbitTabTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        openEditor();
        // Calling the tab callback directly runs the switch to tab 2 without a mouse event on the
        // tab bar.
        editor->tabs.onChange (2);
    }

    // Asks the processor afresh on each call, so an assertion after a click sees the new state.
    // The array holds eight planets, so i must lie in 0 to 7.
    Orbital::Planet processorPlanet (int i)
    {
        Orbital::Planet out[8];
        processor->getPlanets (out);
        return out[i];
    }

    // Setting the index bypasses the canvas's mouse handling, so the refresh has to follow or
    // label and chips would still show the earlier selection. An index of -1 selects nothing.
    void selectPlanet (int i)
    {
        editor->orbitCanvas.selectedIndex = i;
        editor->refreshOrbitControls();
    }
};

TEST_F (OrbitTabTest, ShowingTheTabLaysOutTheOrbitControls)
{
    EXPECT_TRUE (editor->orbitEngineCard.isVisible());
    EXPECT_EQ (editor->orbitRateChips[2]->getBounds(), juce::Rectangle<int> (640, 79, 52, 32));
    EXPECT_EQ (editor->addPlanetChip.getBounds(), juce::Rectangle<int> (880, 79, 104, 32));
    EXPECT_EQ (editor->miniPads[6].getBounds(), juce::Rectangle<int> (888, 622, 90, 40));
    EXPECT_EQ (editor->velocityChips[2]->getBounds(), juce::Rectangle<int> (852, 674, 40, 30));
    // Degrees are stored from zero but labelled from one: chip 6 reads "7".
    EXPECT_EQ (editor->degreeChips[6]->text, "7");
    EXPECT_EQ (editor->degreeChips[6]->colour, Palette::padColours[6]);
    EXPECT_EQ (editor->planetLabel.getText(), "SELECT A PLANET");

    // The canvas, added after the take chip, lies above it.
    EXPECT_GT (editor->getIndexOfChildComponent (&editor->orbitCanvas), editor->getIndexOfChildComponent (&editor->takeChip));
}

TEST_F (OrbitTabTest, DegreeChipSetsTheSelectedPlanetsDegree)
{
    selectPlanet (2);
    ASSERT_EQ (editor->planetLabel.getText(), "PLANET 3");
    // Compared with "greater than" below, so one edit may raise the version by more than one step.
    const int versionBefore = processor->planetsVersion.load();

    click (*editor->degreeChips[2]);

    EXPECT_EQ (processorPlanet (2).degree, 2);
    EXPECT_EQ (editor->orbitCanvas.planets[2].degree, 2);
    EXPECT_GT (processor->planetsVersion.load(), versionBefore);
    // Equal versions right after the click mean the canvas has caught up without waiting for a
    // tick.
    EXPECT_EQ (editor->orbitCanvas.lastPlanetsVersion, processor->planetsVersion.load());
    EXPECT_TRUE (editor->degreeChips[2]->selected);
    EXPECT_FALSE (editor->degreeChips[0]->selected);

    // The stored octave is not the chip's index: chip 2 writes octave 1. Likewise velocity chip 0
    // writes 0.5.
    click (*editor->octaveChips[2]);
    click (*editor->velocityChips[0]);
    EXPECT_EQ (processorPlanet (2).octave, 1);
    EXPECT_FLOAT_EQ (processorPlanet (2).velocity, 0.5f);
    EXPECT_TRUE (editor->octaveChips[2]->selected);
}

TEST_F (OrbitTabTest, PlanetChipsWithoutASelectionChangeNothing)
{
    selectPlanet (-1);
    const int versionBefore = processor->planetsVersion.load();

    click (*editor->degreeChips[4]);
    click (*editor->octaveChips[0]);

    EXPECT_EQ (processor->planetsVersion.load(), versionBefore);
    for (auto* chip : editor->degreeChips)
    {
        EXPECT_FALSE (chip->selected);
        // The tolerance absorbs the rounding of a component's alpha to 8 bits: 0.35 becomes
        // 89/255, about 0.349.
        EXPECT_NEAR (chip->getAlpha(), 0.35f, 0.01f);
    }
}

TEST_F (OrbitTabTest, VelocityChipSelectionToleratesNearbyValues)
{
    struct Case { float velocity; int chip; };

    // A chip of -1 equals no loop index, so all three chips must be unlit. Chip 0 writes 0.5 yet
    // also lights for 0.6, while 0.3 is too far away to light it.
    for (const auto c : { Case { 0.6f, 0 }, Case { 0.8f, 1 }, Case { 0.3f, -1 }, Case { 1.0f, 2 } })
    {
        // Written into the canvas's own planets, not the processor's, because the refresh reads
        // the chips' state from there.
        editor->orbitCanvas.planets[0].velocity = c.velocity;
        selectPlanet (0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (editor->velocityChips[i]->selected, i == c.chip) << c.velocity << " chip " << i;
    }
}

TEST_F (OrbitTabTest, ClearDimsTheRowsAndSecondClearDoesNothing)
{
    selectPlanet (1);
    click (editor->clearChip);

    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE (processorPlanet (i).active);
    EXPECT_EQ (editor->getStatusText(), "ALL PLANETS CLEARED");
    EXPECT_EQ (editor->planetLabel.getText(), "SELECT A PLANET");
    EXPECT_NEAR (editor->removeChip.getAlpha(), 0.35f, 0.01f);
    EXPECT_NEAR (editor->clearChip.getAlpha(), 0.35f, 0.01f);
    EXPECT_NEAR (editor->velocityChips[1]->getAlpha(), 0.35f, 0.01f);
    EXPECT_NEAR (editor->octaveChips[1]->getAlpha(), 0.35f, 0.01f);

    // With the toast emptied, a second message would show up, and the version check below would
    // catch a silent write.
    editor->toastText.clear();
    const int version = processor->planetsVersion.load();
    click (editor->clearChip);
    EXPECT_TRUE (editor->toastText.isEmpty());
    EXPECT_EQ (processor->planetsVersion.load(), version);
}

TEST_F (OrbitTabTest, RemoveNeedsASelectedPlanet)
{
    selectPlanet (-1);
    click (editor->removeChip);
    EXPECT_EQ (editor->getStatusText(), "SELECT A PLANET FIRST: CLICK ONE");

    selectPlanet (0);
    click (editor->removeChip);
    EXPECT_FALSE (processorPlanet (0).active);
    EXPECT_EQ (editor->planetLabel.getText(), "SELECT A PLANET");
}

TEST_F (OrbitTabTest, AddChipAddsAPlanet)
{
    // Counting from the present number keeps the test independent of how many planets are active
    // at the start.
    const int before = editor->orbitCanvas.countActivePlanets();
    click (editor->addPlanetChip);
    EXPECT_EQ (editor->orbitCanvas.countActivePlanets(), before + 1);
}

TEST_F (OrbitTabTest, FreezeTwiceReturnsToRunning)
{
    click (editor->freezeChip);
    EXPECT_TRUE (processor->orbitFrozen.load());
    EXPECT_EQ (editor->freezeChip.text, "RESUME");
    EXPECT_TRUE (editor->freezeChip.selected);
    EXPECT_EQ (editor->getStatusText(), "ORBIT FROZEN: EDIT PLANETS FREELY");

    click (editor->freezeChip);
    EXPECT_FALSE (processor->orbitFrozen.load());
    EXPECT_EQ (editor->freezeChip.text, "FREEZE");
    EXPECT_FALSE (editor->freezeChip.selected);
    EXPECT_EQ (editor->getStatusText(), "ORBIT RUNNING");
}

TEST_F (OrbitTabTest, HostChangesShowWithinOneTick)
{
    setParam ("orbitOn", 1.0f);
    setParam ("orbitRate", 2.0f);
    tick();
    EXPECT_TRUE (editor->orbitEngineCard.on);
    EXPECT_TRUE (editor->orbitRateChips[2]->selected);
    EXPECT_FALSE (editor->orbitRateChips[1]->selected);

    // Set behind the editor's back, so only the tick can bring the new text to the chip.
    processor->orbitFrozen.store (true);
    tick();
    EXPECT_EQ (editor->freezeChip.text, "RESUME");
}

TEST_F (OrbitTabTest, EngineCardAndRateChipsWriteInsideGestures)
{
    const float before = param ("orbitOn");
    // The recorders must exist before the clicks, or they would miss the start of the gesture.
    GestureRecorder orbitOn (*processor->apvts.getParameter ("orbitOn"));
    GestureRecorder orbitRate (*processor->apvts.getParameter ("orbitRate"));

    click (editor->orbitEngineCard);
    click (*editor->orbitRateChips[0]);

    // The card toggles, so the expected value is derived from the state before the click.
    EXPECT_EQ (param ("orbitOn"), before > 0.5f ? 0.0f : 1.0f);
    EXPECT_EQ (param ("orbitRate"), 0.0f);
    EXPECT_EQ (orbitOn.gestures, 1);
    // Equal counts mean that no change fell outside a begin and end pair, which hosts rely on to
    // record a touch as one move.
    EXPECT_EQ (orbitOn.changes, orbitOn.changesInsideGesture);
    EXPECT_EQ (orbitRate.changes, orbitRate.changesInsideGesture);
}

TEST_F (OrbitTabTest, MiniPadSharesThePadsTriggerSlot)
{
    // Emptied first so that the two events counted below come from this press and release alone.
    drainQueue();
    editor->miniPads[4].onPress();
    const int note = processor->getPadTriggerNote (4);
    EXPECT_EQ (editor->padTriggerNotes[4], note);

    editor->pads[4].onRelease();   // the big pad's release ends it all the same
    EXPECT_EQ (editor->padTriggerNotes[4], -1);

    const auto events = drainQueue();
    ASSERT_EQ (events.size(), 2u);
    EXPECT_TRUE (events[0].noteOn);
    EXPECT_FALSE (events[1].noteOn);
    EXPECT_EQ (events[1].note, note);
}
