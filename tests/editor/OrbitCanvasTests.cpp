/*
 * Drives OrbitCanvas with a real processor by calling its mouse, timer and paint entry points
 * directly. Canvas and processor each hold eight planets: an edit on the canvas hands over the
 * whole set, and a set changed elsewhere is picked up by timerCallback through planetsVersion. A
 * planet's place on screen is its phase plus the clock divided by its ring's period, so a test
 * must work out pointer positions with the clock the canvas uses, which is that of the last paint
 * or, before one, the processor's. The changes counter separates actions that report through
 * onChange, such as presses, removals and reloads, from silent ones such as drags and field edits.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "editor/look/Palette.h"
#include "editor/widgets/OrbitCanvas.h"
#include "engine/MirrowenAudioProcessor.h"

#include <cmath>
#include <memory>

namespace
{
    using wtest::colourDistance;
    using wtest::countNear;
    using wtest::paintOf;

    // Sets every field the tests vary except octave, which keeps the struct's default.
    Orbital::Planet makePlanet (int degree, int ring, float phase, float velocity = 0.8f)
    {
        Orbital::Planet p;
        p.active = true;
        p.degree = degree;
        p.ring = ring;
        p.phase = phase;
        p.velocity = velocity;
        return p;
    }
}

// A 672 x 484 canvas, as on the ORBIT tab: centre (336, 242), rings at 44 + 35.2 k.
class OrbitCanvasTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Empties the processor's set before the canvas is created, so that planet indices in the
        // tests start from 0.
        setProcessorPlanets ({});
        canvas = std::make_unique<OrbitCanvas> (*processor);
        canvas->setBounds (0, 0, 672, 484);
        // Hooked up last, so nothing that happens during construction or sizing is counted.
        canvas->onChange = [this] { ++changes; };
    }

    void setProcessorPlanets (std::initializer_list<std::pair<int, Orbital::Planet>> active)
    {
        // Slots that are not listed stay default-constructed and inactive, so a call replaces the
        // whole set instead of adding to it.
        Orbital::Planet set[8];
        for (const auto& [index, planet] : active)
            set[index] = planet;
        processor->setPlanets (set);
    }

    // Sets the transport position in beats. Once the canvas has painted, it goes on using the
    // clock of that paint until the next one.
    void setClock (double t) { processor->orbitPosition.store (t); }

    // The point at `turn` (fraction of a turn, clockwise from the right) on ring k.
    juce::Point<float> onRing (int ring, double turn, float extra = 0.0f) const
    {
        const auto c = canvas->centre();
        const float r = canvas->ringRadius (ring) + extra;
        const double a = turn * juce::MathConstants<double>::twoPi;
        // Screen y grows downwards, so adding the sine turns clockwise: 0.25 is straight below the
        // centre and 0.75 straight above. extra moves the point outwards, or inwards when
        // negative.
        return { c.x + r * (float) std::cos (a), c.y + r * (float) std::sin (a) };
    }

    void press (juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        // Current position and press position are the same point here; the drag tests pass two
        // different ones.
        canvas->mouseDown (wtest::mouseAt (*canvas, p, p, mods));
    }

    // Reads the processor's copy, not the canvas's, to prove that an edit really arrived there.
    Orbital::Planet processorPlanet (int i) const
    {
        Orbital::Planet out[8];
        processor->getPlanets (out);
        return out[i];
    }

    void expectInSync() const
    {
        // Equal versions mean the canvas knows of the latest set, so the next timer tick will not
        // take its own edit for an outside change and reload it.
        EXPECT_EQ (canvas->lastPlanetsVersion, processor->planetsVersion.load());
        Orbital::Planet out[8];
        processor->getPlanets (out);
        for (int i = 0; i < 8; ++i)
        {
            EXPECT_EQ (out[i].active, canvas->planets[i].active) << i;
            EXPECT_EQ (out[i].ring, canvas->planets[i].ring) << i;
            EXPECT_FLOAT_EQ (out[i].phase, canvas->planets[i].phase) << i;
            EXPECT_EQ (out[i].degree, canvas->planets[i].degree) << i;
        }
    }

    // Declared before the canvas so that it outlives it; members are destroyed in reverse order.
    std::unique_ptr<MirrowenAudioProcessor> processor = std::make_unique<MirrowenAudioProcessor>();
    std::unique_ptr<OrbitCanvas> canvas;
    int changes = 0;
};

TEST_F (OrbitCanvasTest, GeometryMatchesTheRingLayout)
{
    EXPECT_EQ (canvas->centre(), juce::Point<float> (336.0f, 242.0f));
    EXPECT_FLOAT_EQ (canvas->ringRadius (0), 44.0f);
    // 44 + 5 x 35.2 = 220, which leaves 22 pixels between the outer ring and the top and bottom
    // edges of the canvas.
    EXPECT_FLOAT_EQ (canvas->ringRadius (5), 242.0f - 22.0f);

    // Ties go to the lower ring; beyond the outer ring and inside the inner one stay there.
    const float midway = (canvas->ringRadius (2) + canvas->ringRadius (3)) * 0.5f;
    EXPECT_EQ (canvas->ringForRadius (midway), 2);
    EXPECT_EQ (canvas->ringForRadius (1000.0f), 5);
    EXPECT_EQ (canvas->ringForRadius (0.0f), 0);

    // Angle 0 points right and grows clockwise on screen.
    const auto right = canvas->planetPosition (makePlanet (0, 3, 0.0f), 0.0);
    const auto below = canvas->planetPosition (makePlanet (0, 3, 0.25f), 0.0);
    EXPECT_NEAR (right.x, 336.0f + canvas->ringRadius (3), 1e-3f);
    EXPECT_NEAR (below.y, 242.0f + canvas->ringRadius (3), 1e-3f);

    // Ring 1 turns in half a beat: a quarter beat later the planet is half way round.
    const auto later = canvas->planetPosition (makePlanet (0, 1, 0.0f), 0.25);
    EXPECT_NEAR (later.x, 336.0f - canvas->ringRadius (1), 1e-3f);
}

TEST_F (OrbitCanvasTest, PressNearARingAddsAPlanetUnderThePointer)
{
    // offset is the pointer's distance from the ring: 15 still adds and 16 does not. Rings are
    // 35.2 apart, so at 16 the same ring is still the nearest (half way is 17.6), and it is the
    // tolerance that refuses the press, not a neighbouring ring.
    struct Case { int ring; float offset; double turn; bool adds; };
    const Case cases[] {
        { 3, 15.0f, 0.1, true },
        { 3, -15.0f, 0.6, true },
        { 0, 15.0f, 0.9, true },
        { 3, 16.0f, 0.1, false },
        { 5, 16.0f, 0.3, false },
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (juce::String (tc.ring) + " " + juce::String (tc.offset));
        // Slot 0 is taken in every case, so a new planet must land in slot 1 with degree 1.
        setProcessorPlanets ({ { 0, makePlanet (4, 2, 0.0f) } });
        canvas->syncFromProcessor();
        canvas->selectedIndex = 0;
        // Drops any painted clock, so the press works with the 1.3 set on the next line.
        canvas->hasClockSnapshot = false;
        setClock (1.3);
        changes = 0;
        const int versionBefore = processor->planetsVersion.load();

        const auto p = onRing (tc.ring, tc.turn, tc.offset);
        press (p);
        // One report either way: the press adds and selects a planet, or it clears the selection.
        EXPECT_EQ (changes, 1);

        if (tc.adds)
        {
            EXPECT_EQ (canvas->selectedIndex, 1);
            EXPECT_TRUE (canvas->dragging);
            const auto planet = processorPlanet (1);
            EXPECT_TRUE (planet.active);
            EXPECT_EQ (planet.ring, tc.ring);
            EXPECT_EQ (planet.degree, 1);
            EXPECT_FLOAT_EQ (planet.velocity, 0.8f);
            EXPECT_EQ (planet.octave, 0);
            // Turn minus elapsed turns is often negative and has to be wrapped into 0 up to but
            // not including 1.
            EXPECT_GE (planet.phase, 0.0f);
            EXPECT_LT (planet.phase, 1.0f);
            // On the ring, at the pointer's angle, at the clock the press used.
            const auto shown = canvas->planetPosition (planet, 1.3);
            // Compared with the point without the offset: the new planet snaps onto the ring and
            // keeps only the pointer's angle.
            EXPECT_NEAR (shown.getDistanceFrom (onRing (tc.ring, tc.turn)), 0.0f, 0.01f);
            expectInSync();
        }
        else
        {
            EXPECT_EQ (canvas->selectedIndex, -1);
            EXPECT_FALSE (canvas->dragging);
            // Losing the selection is a matter for the canvas alone, so nothing is written to the
            // processor.
            EXPECT_EQ (processor->planetsVersion.load(), versionBefore);
            EXPECT_EQ (canvas->countActivePlanets(), 1);
        }

        // Ends the drag, otherwise the flag would carry over into the next case, which may expect
        // no drag.
        canvas->mouseUp (wtest::mouseAt (*canvas, p, p));
    }
}

TEST_F (OrbitCanvasTest, AddedPlanetsCountDegreesAndStopAtEight)
{
    // Degrees run from 0 to 6, so the eighth planet wraps round to 0.
    const int expectedDegrees[8] { 0, 1, 2, 3, 4, 5, 6, 0 };

    for (int i = 0; i < 8; ++i)
    {
        canvas->addPlanet();
        EXPECT_EQ (canvas->selectedIndex, i);
        EXPECT_EQ (canvas->planets[i].degree, expectedDegrees[i]);
        EXPECT_EQ (canvas->planets[i].ring, 3);
        // Unlike a press on a ring, adding this way does not start a drag, since no pointer is
        // holding the planet.
        EXPECT_FALSE (canvas->dragging);
    }
    EXPECT_EQ (changes, 8);
    expectInSync();

    const int version = processor->planetsVersion.load();
    // Neither of the two attempts below may add a ninth planet, and this selection must survive
    // them both.
    canvas->selectedIndex = 2;

    canvas->addPlanet();
    press (onRing (0, 0.5));   // near ring 0, away from the planets at the top of ring 3

    EXPECT_EQ (processor->planetsVersion.load(), version);
    EXPECT_EQ (changes, 8);
    EXPECT_EQ (canvas->selectedIndex, 2);
    EXPECT_FALSE (canvas->dragging);
}

TEST_F (OrbitCanvasTest, AddPlanetSitsAtTheTopOfRingThreeAtTheDrawnClock)
{
    // Before any paint the processor's clock counts.
    setClock (1.25);
    canvas->addPlanet();
    // The top is at turn 0.75. With one turn per beat on ring 3, 0.75 - 1.25 = -0.5, which wraps
    // to 0.5.
    EXPECT_FLOAT_EQ (canvas->planets[0].phase, 0.5f);

    // After a paint the clock of that paint counts, not the one that moved on since.
    paintOf (*canvas);
    setClock (1.75);
    EXPECT_DOUBLE_EQ (canvas->orbitClock(), 1.25);
    canvas->addPlanet();
    // The newer clock would have given 0.75 - 1.75 = -1, wrapped to 0, so 0.5 shows that the
    // painted clock was used. The planet appears at the top of the picture the user is looking at.
    EXPECT_FLOAT_EQ (canvas->planets[1].phase, 0.5f);

    const auto top = canvas->planetPosition (canvas->planets[1], 1.25);
    EXPECT_NEAR (top.x, 336.0f, 1e-3f);
    EXPECT_NEAR (top.y, 242.0f - canvas->ringRadius (3), 1e-3f);
}

TEST_F (OrbitCanvasTest, ClickSelectsTheNearestPlanetAndTheLowerIndexOnATie)
{
    // Planets 2 and 5 share one spot to force a tie; planet 6 lies on the same ray, one ring
    // further out.
    setProcessorPlanets ({ { 2, makePlanet (0, 3, 0.0f) }, { 5, makePlanet (1, 3, 0.0f) }, { 6, makePlanet (2, 4, 0.0f) } });
    canvas->syncFromProcessor();

    const auto p = canvas->planetPosition (canvas->planets[2], 0.0);
    EXPECT_EQ (canvas->planetAt (p), 2);
    // The point is 21.9 from planet 2 but only 35.2 - 21.9 = 13.3 from planet 6, so the nearest
    // planet wins over the lower index.
    EXPECT_EQ (canvas->planetAt (p + juce::Point<float> (21.9f, 0.0f)), 6);   // ring 4 is 35.2 further out
    EXPECT_EQ (canvas->planetAt (p + juce::Point<float> (0.0f, 22.0f)), -1);   // 22 is not closer than 22

    const int version = processor->planetsVersion.load();
    press (p);
    EXPECT_EQ (canvas->selectedIndex, 2);
    EXPECT_TRUE (canvas->dragging);
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (processor->planetsVersion.load(), version);   // selecting writes nothing
}

TEST_F (OrbitCanvasTest, DragMovesThePlanetToTheNearestRingAndAngle)
{
    setClock (0.4);
    setProcessorPlanets ({ { 0, makePlanet (3, 2, 0.0f) } });
    canvas->syncFromProcessor();

    const auto start = canvas->planetPosition (canvas->planets[0], 0.4);
    press (start);
    ASSERT_TRUE (canvas->dragging);
    // Forgets the report made by the press, so that the count below belongs to the drag alone.
    changes = 0;

    // to is the pointer position; ring and turn are where the planet should end up on screen.
    struct Step { juce::Point<float> to; int ring; double turn; };
    const auto c = canvas->centre();
    const Step steps[] {
        { onRing (1, 0.25), 1, 0.25 },                    // straight below, on ring 1
        { onRing (4, 0.6, 9.0f), 4, 0.6 },                // between rings: no tolerance
        { c + juce::Point<float> (-600.0f, 0.0f), 5, 0.5 },  // far outside stays on ring 5
        { c + juce::Point<float> (0.0f, -3.0f), 0, 0.75 },   // into the centre stays on ring 0
    };

    for (const auto& step : steps)
    {
        canvas->mouseDrag (wtest::mouseAt (*canvas, step.to, start));
        const auto planet = processorPlanet (0);
        EXPECT_EQ (planet.ring, step.ring);
        // The phase is stored for clock 0, so the turns made since then are taken off. For the
        // first step, ring 1 with its period of half a beat gives 0.25 - 0.4 / 0.5 = -0.55, and
        // subtracting the floor leaves 0.45.
        const double expected = step.turn - 0.4 / OrbitCanvas::ringPeriod (step.ring);
        EXPECT_NEAR (planet.phase, expected - std::floor (expected), 1e-4);
        // Moving a planet changes ring and phase only; its degree stays.
        EXPECT_EQ (planet.degree, 3);
        expectInSync();
    }

    EXPECT_EQ (changes, 0);   // a drag reports nothing; the press did

    // The canvas's own pushes are not reloaded by the timer.
    canvas->mouseUp (wtest::mouseAt (*canvas, steps[0].to, start));
    EXPECT_FALSE (canvas->dragging);
    // The drag kept lastPlanetsVersion up to date, so this tick finds nothing new. A reload here
    // would have raised changes.
    canvas->timerCallback();
    EXPECT_EQ (changes, 0);
    EXPECT_EQ (canvas->selectedIndex, 0);
}

TEST_F (OrbitCanvasTest, DragWithoutAPressOnAPlanetChangesNothing)
{
    setProcessorPlanets ({ { 0, makePlanet (0, 2, 0.0f) } });
    canvas->syncFromProcessor();
    const int version = processor->planetsVersion.load();

    // 5 pixels from the centre is 39 short of ring 0, well beyond the tolerance of 15, so the
    // press neither hits nor adds a planet and leaves no drag for mouseDrag to continue.
    const auto empty = canvas->centre() + juce::Point<float> (0.0f, 5.0f);
    press (empty);   // away from every ring
    canvas->mouseDrag (wtest::mouseAt (*canvas, onRing (4, 0.5), empty));

    EXPECT_EQ (processor->planetsVersion.load(), version);
    EXPECT_EQ (canvas->planets[0].ring, 2);
}

TEST_F (OrbitCanvasTest, RightClickAndDoubleClickRemoveOnlyAPlanet)
{
    setProcessorPlanets ({ { 0, makePlanet (2, 3, 0.0f, 0.6f) }, { 1, makePlanet (4, 1, 0.5f) } });
    canvas->syncFromProcessor();
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

    // Right-click on empty space: nothing at all.
    canvas->selectedIndex = 1;
    const int version = processor->planetsVersion.load();
    // This point lies exactly on ring 5, where a left press would add a planet; the right button
    // must not.
    press (onRing (5, 0.3), right);
    EXPECT_EQ (processor->planetsVersion.load(), version);
    EXPECT_EQ (canvas->selectedIndex, 1);
    EXPECT_EQ (changes, 0);

    // Right-click on planet 0 removes it but keeps its other fields.
    press (canvas->planetPosition (canvas->planets[0], 0.0), right);
    auto removed = processorPlanet (0);
    EXPECT_FALSE (removed.active);
    EXPECT_EQ (removed.degree, 2);
    EXPECT_FLOAT_EQ (removed.velocity, 0.6f);
    EXPECT_EQ (canvas->selectedIndex, -1);
    EXPECT_EQ (changes, 1);
    expectInSync();

    // A right double-click is ignored; a left one removes.
    const auto p1 = canvas->planetPosition (canvas->planets[1], 0.0);
    canvas->mouseDoubleClick (wtest::mouseAt (*canvas, p1, p1, right, 2));
    EXPECT_TRUE (processorPlanet (1).active);

    canvas->mouseDoubleClick (wtest::mouseAt (*canvas, p1, p1, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_FALSE (processorPlanet (1).active);
    EXPECT_EQ (canvas->countActivePlanets(), 0);
    // One report for each removal; the ignored right double-click added none.
    EXPECT_EQ (changes, 2);
}

TEST_F (OrbitCanvasTest, EditsAndClearHandTheWholeSetToTheProcessor)
{
    // Editing without a selection does nothing.
    canvas->addPlanet();
    canvas->addPlanet();
    canvas->selectedIndex = -1;
    int version = processor->planetsVersion.load();
    // With no selection the function has no planet to work on, and the unchanged version shows
    // that no set was pushed either.
    canvas->editSelectedPlanet ([] (Orbital::Planet& p) { p.degree = 5; });
    EXPECT_EQ (processor->planetsVersion.load(), version);

    canvas->selectedIndex = 1;
    changes = 0;
    canvas->editSelectedPlanet ([] (Orbital::Planet& p) { p.degree = 5; p.octave = -1; });
    EXPECT_EQ (processorPlanet (1).degree, 5);
    EXPECT_EQ (processorPlanet (1).octave, -1);
    // Field edits reach the processor but stay silent, unlike adding, removing or clearing.
    EXPECT_EQ (changes, 0);
    expectInSync();

    Orbital::Planet selected;
    ASSERT_TRUE (canvas->getSelectedPlanet (selected));
    EXPECT_EQ (selected.degree, 5);

    canvas->clearAllPlanets();
    EXPECT_EQ (canvas->countActivePlanets(), 0);
    EXPECT_EQ (processorPlanet (1).degree, 5);   // cleared planets keep their fields
    EXPECT_EQ (canvas->selectedIndex, -1);
    // The return value says whether a planet is selected, so callers must check it before using
    // the planet they passed in.
    EXPECT_FALSE (canvas->getSelectedPlanet (selected));
    EXPECT_EQ (changes, 1);
    expectInSync();

    // Removing with nothing selected writes nothing.
    version = processor->planetsVersion.load();
    canvas->removeSelectedPlanet();
    EXPECT_EQ (processor->planetsVersion.load(), version);
    EXPECT_EQ (changes, 1);
}

TEST_F (OrbitCanvasTest, RestoredStateIsReloadedOnTheNextTickAndDropsAStaleSelection)
{
    canvas->addPlanet();
    canvas->addPlanet();
    canvas->selectedIndex = 1;

    // A project saved elsewhere with only planet 0 on ring 5.
    MirrowenAudioProcessor other;
    Orbital::Planet saved[8];
    saved[0] = makePlanet (6, 5, 0.125f);
    other.setPlanets (saved);
    juce::MemoryBlock state;
    other.getStateInformation (state);

    processor->setStateInformation (state.getData(), (int) state.getSize());
    // Runs the pending asynchronous step by hand, since the test does not wait for the message
    // loop to deliver it.
    processor->handleAsyncUpdate();
    changes = 0;

    canvas->timerCallback();
    EXPECT_EQ (changes, 1);
    // Slot 1 is inactive in the restored set, so keeping it selected would point at a planet that
    // is no longer there.
    EXPECT_EQ (canvas->selectedIndex, -1);
    EXPECT_EQ (canvas->planets[0].ring, 5);
    EXPECT_EQ (canvas->planets[0].degree, 6);
    EXPECT_FALSE (canvas->planets[1].active);
    expectInSync();

    // The version was taken over by the first tick, so a second one neither reloads nor reports
    // again.
    canvas->timerCallback();
    EXPECT_EQ (changes, 1);
}

TEST_F (OrbitCanvasTest, ReloadIsHeldBackUntilTheDragEnds)
{
    setProcessorPlanets ({ { 0, makePlanet (0, 3, 0.0f) } });
    canvas->syncFromProcessor();
    const auto p = canvas->planetPosition (canvas->planets[0], 0.0);
    // Pressing on the planet starts a drag, and while it lasts the canvas's own copy takes
    // precedence.
    press (p);
    changes = 0;

    setProcessorPlanets ({ { 3, makePlanet (1, 1, 0.0f) } });   // another control changes the set
    // The version has moved on, but reloading now would pull the planet out from under the
    // pointer.
    canvas->timerCallback();
    EXPECT_TRUE (canvas->planets[0].active);
    EXPECT_EQ (changes, 0);

    canvas->mouseUp (wtest::mouseAt (*canvas, p, p));
    // The change was only postponed: the version still differs, so the first tick after the
    // release loads the outside set. Planet 3 surviving also shows that the release did not push
    // the old set back.
    canvas->timerCallback();
    EXPECT_FALSE (canvas->planets[0].active);
    EXPECT_TRUE (canvas->planets[3].active);
    EXPECT_EQ (canvas->selectedIndex, -1);
    EXPECT_EQ (changes, 1);
}

TEST_F (OrbitCanvasTest, FireCountsFlashAndDecay)
{
    // The processor only ever counts up here; the canvas notices a note by comparing the count
    // with the one it saw on an earlier tick.
    processor->planetFireCounts[2].fetch_add (1);

    canvas->timerCallback();
    EXPECT_FLOAT_EQ (canvas->flash[2], 1.0f);
    EXPECT_FLOAT_EQ (canvas->flash[1], 0.0f);

    canvas->timerCallback();
    EXPECT_FLOAT_EQ (canvas->flash[2], 0.86f);

    processor->planetFireCounts[2].fetch_add (1);
    canvas->timerCallback();
    // A new note sets the flash back to full brightness instead of adding to what is left of the
    // old one.
    EXPECT_FLOAT_EQ (canvas->flash[2], 1.0f);

    // If every tick keeps 0.86 of the value, 25 ticks leave about 0.023, just under the limit
    // below.
    for (int i = 0; i < 25; ++i)
        canvas->timerCallback();
    EXPECT_LT (canvas->flash[2], 0.03f);
}

TEST_F (OrbitCanvasTest, TimerRunsOnlyWhileVisible)
{
    // A JUCE component starts out invisible, so a new canvas must not be polling yet.
    EXPECT_FALSE (canvas->isVisible());
    EXPECT_FALSE (canvas->isTimerRunning());

    canvas->setVisible (true);
    EXPECT_TRUE (canvas->isTimerRunning());
    EXPECT_EQ (canvas->getTimerInterval(), 20);

    canvas->setVisible (false);
    EXPECT_FALSE (canvas->isTimerRunning());
}

TEST_F (OrbitCanvasTest, HoverFollowsTheMouse)
{
    setProcessorPlanets ({ { 4, makePlanet (0, 2, 0.5f) } });
    canvas->syncFromProcessor();
    const auto p = canvas->planetPosition (canvas->planets[4], 0.0);

    canvas->mouseMove (wtest::mouseAt (*canvas, p, p));
    EXPECT_EQ (canvas->hoverIndex, 4);
    // 30 pixels both ways is about 42 from the planet, outside the hit radius of 22.
    canvas->mouseMove (wtest::mouseAt (*canvas, p + juce::Point<float> (30.0f, 30.0f), p));
    EXPECT_EQ (canvas->hoverIndex, -1);
    canvas->mouseMove (wtest::mouseAt (*canvas, p, p));
    // The exit event still carries a position over the planet, so it is leaving, not the position,
    // that must clear the hover.
    canvas->mouseExit (wtest::mouseAt (*canvas, p, p));
    EXPECT_EQ (canvas->hoverIndex, -1);
}

//==============================================================================
TEST_F (OrbitCanvasTest, PaintShowsPlanetsInTheirDegreeColourWhereTheyAreHit)
{
    setClock (0.3);
    // Degree 8 lies beyond the seven pad colours and tests the wrap: 8 % 7 picks colour 1.
    setProcessorPlanets ({ { 0, makePlanet (2, 3, 0.0f) }, { 1, makePlanet (8, 5, 0.2f) } });
    canvas->syncFromProcessor();
    canvas->selectedIndex = 0;
    canvas->setCentreChord ("Am7", Palette::padColours[3]);

    const auto image = paintOf (*canvas);
    wtest::dumpPng (image, "orbit-canvas-planets");
    // Painting records the clock it drew with. The positions below use the same 0.3, so drawing
    // and hit-testing are compared at one moment.
    EXPECT_DOUBLE_EQ (canvas->clockSnapshot, 0.3);

    for (int i : { 0, 1 })
    {
        const auto p = canvas->planetPosition (canvas->planets[i], 0.3);
        EXPECT_EQ (canvas->planetAt (p), i);
        const auto colour = Palette::padColours[(size_t) (canvas->planets[i].degree % 7)];
        // Inside the body, below the number.
        EXPECT_LT (colourDistance (image.getPixelAt ((int) p.x, (int) p.y + 9), colour), 30.0f) << i;
    }

    // No hint while planets exist, no badge while running.
    EXPECT_EQ (countNear (image, { 14, 12, 160, 22 }, Palette::gold, 60.0f), 0);
}

TEST_F (OrbitCanvasTest, PaintShowsTheHintWithoutPlanetsAndTheBadgeWhileFrozen)
{
    const juce::Rectangle<int> hintArea (136, 162, 400, 20);   // just above centre − 60
    const juce::Rectangle<int> badge (14, 12, 160, 22);

    // Text pixels stand out from the dark panel and its faint rings.
    auto ink = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += image.getPixelAt (x, y).getBrightness() > 0.3f ? 1 : 0;
        return n;
    };

    const auto empty = paintOf (*canvas);
    EXPECT_GT (ink (empty, hintArea), 20);
    EXPECT_EQ (countNear (empty, badge, Palette::gold, 40.0f), 0);

    processor->orbitFrozen.store (true);
    // The new planet goes to the top of ring 3, at y = 242 - 149.6, about 92. That is far above
    // hintArea, so its number cannot be mistaken for hint text.
    canvas->addPlanet();
    const auto frozen = paintOf (*canvas);
    wtest::dumpPng (frozen, "orbit-canvas-frozen");
    EXPECT_EQ (ink (frozen, hintArea), 0);
    EXPECT_GT (countNear (frozen, badge, Palette::gold, 40.0f), 40);

    // Editing still works while frozen.
    press (canvas->planetPosition (canvas->planets[0], canvas->orbitClock()),
           juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    // The press took its position from orbitClock(), the clock of the frozen picture, so it hits
    // the planet where it was drawn.
    EXPECT_EQ (canvas->countActivePlanets(), 0);
}

TEST_F (OrbitCanvasTest, RestoredPlanetOnAnUnknownRingIsDrawnAndHitOnTheOuterRing)
{
    Orbital::Planet set[8];
    // Ring 9 is above the valid range of 0 to 5 and ring -4 below it. Opposite phases put one
    // planet on the right and the other on the left, so they cannot be confused.
    set[0] = makePlanet (1, 9, 0.0f);
    set[1] = makePlanet (1, -4, 0.5f);
    processor->setPlanets (set);
    canvas->syncFromProcessor();
    canvas->selectedIndex = 0;

    const auto image = paintOf (*canvas);
    const auto outer = canvas->planetPosition (canvas->planets[0], 0.0);
    const auto inner = canvas->planetPosition (canvas->planets[1], 0.0);
    EXPECT_NEAR (outer.x, 336.0f + canvas->ringRadius (5), 1e-3f);
    // A ring below the range is brought up to ring 0, just as one above it is brought down to ring
    // 5.
    EXPECT_NEAR (inner.x, 336.0f - canvas->ringRadius (0), 1e-3f);
    EXPECT_EQ (canvas->planetAt (outer), 0);
    // Checks that the drawing uses the same limited ring as planetAt, so the planet can be clicked
    // where it is seen.
    EXPECT_LT (colourDistance (image.getPixelAt ((int) outer.x, (int) outer.y + 9), Palette::padColours[1]), 30.0f);
}
