/*
 * Each planet's angle is its phase plus the orbit clock divided by its ring's period, so a planet
 * moves without its stored data changing. Edits alter the local planets array, then pushPlanets
 * hands the set to the processor, and onChange tells the owner where the selection or set changed.
 * The timer polls fire counts, planet version and clock, then asks to repaint the small areas
 * whose look changed. Painting draws a cached static layer, then the planets at the tick's clock,
 * and saves that clock so mouse hits match the screen. PlanetLook and areaOf tie both halves
 * together: what is drawn must lie inside the area that was asked for.
 */
#include "editor/widgets/OrbitCanvas.h"

#include "editor/look/DrawingHelpers.h"
#include "editor/look/Fonts.h"
#include "editor/look/LayerCache.h"
#include "editor/look/Palette.h"
#include "engine/MirrowenAudioProcessor.h"
#include "engine/Orbit.h"

#include <cmath>

namespace
{
    constexpr const char* ringLabels[OrbitCanvas::numRings] { "1/16", "1/8", "1/8.", "1/4", "1/2", "1 bar" };

    // Floor, not truncation, so negative values wrap into the turn as well: -0.25 gives 0.75.
    double frac (double x) { return x - std::floor (x); }

    // Guards each lookup in the ring tables, since a planet's ring is not checked when it is
    // copied in.
    int clampRing (int ring) { return juce::jlimit (0, OrbitCanvas::numRings - 1, ring); }
}

OrbitCanvas::OrbitCanvas (MirrowenAudioProcessor& processorToUse)
    : processor (&processorToUse)
{
    syncFromProcessor();
}

OrbitCanvas::~OrbitCanvas()
{
    // The timer base outlives this class's members during destruction, so ticking ends here, while
    // the members a tick reads still exist.
    stopTicking();
}

//==============================================================================
// The engine's table, so the canvas shows planets where they fire.
double OrbitCanvas::ringPeriod (int ring) { return ringPeriods[clampRing (ring)]; }

const char* OrbitCanvas::ringLabel (int ring) { return ringLabels[clampRing (ring)]; }

void OrbitCanvas::syncFromProcessor()
{
    processor->getPlanets (planets);
    lastPlanetsVersion = processor->planetsVersion.load();

    // The selection is a slot number. It survives a reload if that slot is still active, and is
    // dropped otherwise.
    if (! hasActiveSelection())
        selectedIndex = -1;

    hoverIndex = -1;
    repaint();
}

void OrbitCanvas::pushPlanets()
{
    processor->setPlanets (planets);
    // Without this the next tick would take the canvas's own edit for an outside one, reload it
    // and call onChange.
    lastPlanetsVersion = processor->planetsVersion.load();
}

void OrbitCanvas::notifyChange()
{
    if (onChange)
        onChange();
}

// The lowest inactive slot, or -1 when all eight are in use; callers then add nothing.
int OrbitCanvas::firstFreeSlot() const
{
    for (int i = 0; i < numPlanets; ++i)
        if (! planets[i].active)
            return i;

    return -1;
}

void OrbitCanvas::activateNewPlanet (int slot, int ring, float phase)
{
    // Degrees count up with the planets already there, so new planets differ in pitch.
    const int n = countActivePlanets();
    auto& planet = planets[slot];
    planet.active = true;
    // n was counted before this slot became active, so the first planet gets degree 0, and the
    // eighth, with n = 7, wraps to 0 again.
    planet.degree = n % 7;
    planet.ring = ring;
    planet.phase = phase;
    planet.velocity = 0.8f;
    planet.octave = 0;
}

int OrbitCanvas::countActivePlanets() const
{
    int n = 0;
    for (const auto& planet : planets)
        n += planet.active ? 1 : 0;
    return n;
}

bool OrbitCanvas::hasActiveSelection() const
{
    // The range checks come first because selectedIndex may be -1, which must not index the array.
    return selectedIndex >= 0 && selectedIndex < numPlanets && planets[selectedIndex].active;
}

bool OrbitCanvas::getSelectedPlanet (Orbital::Planet& out) const
{
    if (! hasActiveSelection())
        return false;

    // `out` is written only on success; on false the caller's planet stays as it was.
    out = planets[selectedIndex];
    return true;
}

bool OrbitCanvas::isFrozen() const { return processor->orbitFrozen.load(); }

void OrbitCanvas::setCentreChord (const juce::String& name, juce::Colour colour)
{
    if (name == centreChordName && colour == centreColour)
        return;

    centreChordName = name;
    centreColour = colour;
    // A plain repaint is enough: paint compares the name and colour with the cached layer's inputs
    // and rebuilds the layer when they differ.
    repaint();
}

//============================================================================== planet edits
void OrbitCanvas::addPlanet()
{
    // With all slots taken nothing changes and onChange is not called.
    const int slot = firstFreeSlot();
    if (slot < 0)
        return;

    // Three quarters of a turn: the top of ring 3 at the current clock.
    activateNewPlanet (slot, 3, (float) frac (0.75 - frac (orbitClock() / ringPeriod (3))));
    selectedIndex = slot;
    pushPlanets();
    notifyChange();
    repaint();
}

void OrbitCanvas::removeSelectedPlanet()
{
    if (selectedIndex < 0)
        return;

    // An index past the last slot touches no planet, but the selection is still cleared and the
    // set pushed.
    if (selectedIndex < numPlanets)
        planets[selectedIndex].active = false;

    selectedIndex = -1;
    hoverIndex = -1;
    pushPlanets();
    notifyChange();
    repaint();
}

void OrbitCanvas::clearAllPlanets()
{
    for (auto& planet : planets)
        planet.active = false;

    selectedIndex = -1;
    hoverIndex = -1;
    pushPlanets();
    notifyChange();
    repaint();
}

void OrbitCanvas::editSelectedPlanet (const std::function<void (Orbital::Planet&)>& edit)
{
    if (! hasActiveSelection() || ! edit)
        return;

    // onChange is not called for this edit, so a caller that shows the planet's values elsewhere
    // has to refresh them itself.
    edit (planets[selectedIndex]);
    pushPlanets();
    repaint();
}

//============================================================================== geometry
juce::Point<float> OrbitCanvas::centre() const
{
    return { (float) getWidth() * 0.5f, (float) getHeight() * 0.5f };
}

float OrbitCanvas::ringRadius (int ring) const
{
    // The 22-pixel margin leaves room for planets on the outer ring. On a 400 by 400 canvas the
    // span is 200 - 22 - 44 = 134, so the rings lie 26.8 apart, from 44 to 178.
    const float span = (float) juce::jmin (getWidth(), getHeight()) * 0.5f - 22.0f - innerRadius;
    return innerRadius + span * (float) ring / 5.0f;
}

juce::Point<float> OrbitCanvas::planetPosition (const Orbital::Planet& planet, double clock) const
{
    // A ring outside 0..5 only arrives from a restored state; it is drawn where the engine plays it.
    const int ring = clampRing (planet.ring);
    // Turns made so far plus the starting phase. With 2.5 turns and phase 0.25, x is 2.75; frac
    // leaves 0.75, or 270 degrees. Screen y grows downwards, so that is the top of the ring.
    const double x = clock / ringPeriod (ring) + (double) planet.phase;
    const double angle = frac (x) * juce::MathConstants<double>::twoPi;
    const auto c = centre();
    const float r = ringRadius (ring);
    return { c.x + r * (float) std::cos (angle), c.y + r * (float) std::sin (angle) };
}

double OrbitCanvas::orbitClock() const
{
    // Hit tests use the clock of the last paint, so a click finds planets where they were drawn.
    return hasClockSnapshot ? clockSnapshot : processor->orbitPosition.load();
}

int OrbitCanvas::planetAt (juce::Point<float> p) const
{
    // Read once, so all planets are measured at the same moment.
    const double t = orbitClock();
    int best = -1;
    float bestDistance = hitRadius;

    for (int i = 0; i < numPlanets; ++i)
    {
        if (! planets[i].active)
            continue;

        const float d = planetPosition (planets[i], t).getDistanceFrom (p);
        // Strictly closer: a planet exactly 22 pixels away is missed, and of two at equal distance
        // the lower slot wins.
        if (d < bestDistance)
        {
            best = i;
            bestDistance = d;
        }
    }

    return best;
}

int OrbitCanvas::ringForRadius (float distance) const
{
    // Some ring is returned however far away the point is. mouseDown applies its own tolerance,
    // while mouseDrag relies on this to keep a planet on a ring wherever the pointer goes. A tie
    // goes to the inner ring.
    int best = 0;
    float bestGap = std::abs (ringRadius (0) - distance);

    for (int k = 1; k < numRings; ++k)
    {
        const float gap = std::abs (ringRadius (k) - distance);
        if (gap < bestGap)
        {
            best = k;
            bestGap = gap;
        }
    }

    return best;
}

float OrbitCanvas::phaseAt (juce::Point<float> p, int ring) const
{
    const auto c = centre();
    // The inverse of planetPosition. Straight above the centre atan2 gives -0.25 turn; after 1.5
    // turns of the ring that makes -1.75, and frac returns phase 0.25. Put back, 1.5 + 0.25 =
    // 1.75, which is the top again.
    const double turn = std::atan2 ((double) (p.y - c.y), (double) (p.x - c.x)) / juce::MathConstants<double>::twoPi;
    return (float) frac (turn - orbitClock() / ringPeriod (ring));
}

//============================================================================== mouse
void OrbitCanvas::mouseMove (const juce::MouseEvent& e)
{
    const int i = planetAt (e.position);
    if (i == hoverIndex)
        return;

    hoverIndex = i;
    setMouseCursor (i >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void OrbitCanvas::mouseExit (const juce::MouseEvent&)
{
    if (hoverIndex == -1)
        return;

    hoverIndex = -1;
    repaint();
}

void OrbitCanvas::mouseDown (const juce::MouseEvent& e)
{
    const int i = planetAt (e.position);

    if (e.mods.isRightButtonDown())
    {
        if (i >= 0)
        {
            // Removal works on the selection, so the planet under the pointer is selected first.
            // Any earlier selection is lost, whereas a right press on empty space keeps it.
            selectedIndex = i;
            removeSelectedPlanet();
        }
        return;
    }

    if (i >= 0)
    {
        // Only the selection changes here, so nothing is pushed until the drag moves the planet.
        selectedIndex = i;
        dragging = true;
        notifyChange();
        repaint();
        return;
    }

    const float d = e.position.getDistanceFrom (centre());
    const int k = ringForRadius (d);

    // On a 400 by 400 canvas neighbouring rings are 26.8 apart, so a point between two is at most
    // 13.4 from one and counts as a hit. Only presses within 28 of the centre, or 194 and more
    // from it, miss. Planets were tested before, so a press on one does not add another.
    if (std::abs (ringRadius (k) - d) < ringTolerance)
    {
        const int slot = firstFreeSlot();
        if (slot < 0)
            return;

        activateNewPlanet (slot, k, phaseAt (e.position, k));   // sits exactly under the pointer
        selectedIndex = slot;
        // The same press can go on to drag the planet it has just added.
        dragging = true;
        pushPlanets();
        notifyChange();
        repaint();
        return;
    }

    selectedIndex = -1;
    notifyChange();
    repaint();
}

void OrbitCanvas::mouseDrag (const juce::MouseEvent& e)
{
    // Removing or clearing planets during a drag leaves `dragging` set, so the selection has to be
    // checked as well.
    if (! dragging || ! hasActiveSelection())
        return;

    auto& planet = planets[selectedIndex];
    planet.ring = ringForRadius (e.position.getDistanceFrom (centre()));
    // The ring is chosen first because the phase depends on that ring's period.
    planet.phase = phaseAt (e.position, planet.ring);
    pushPlanets();
    repaint();
}

void OrbitCanvas::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

void OrbitCanvas::mouseDoubleClick (const juce::MouseEvent& e)
{
    // A right press has already removed its planet in mouseDown; going on could remove a second
    // one lying beneath.
    if (e.mods.isRightButtonDown())
        return;

    const int i = planetAt (e.position);
    if (i < 0)
        return;

    selectedIndex = i;
    removeSelectedPlanet();
}

//============================================================================== animation
void OrbitCanvas::visibilityChanged()
{
    if (isVisible())
    {
        startTicking (timerIntervalMs);
    }
    else
    {
        stopTicking();
        hasFrameClock = false;   // a tab shown again starts from the engine's clock of then

        // Nothing of a hidden canvas is left on screen, and a shown one is painted whole.
        for (int i = 0; i < numPlanets; ++i)
        {
            lastLooks[i] = {};
            shownAreas[i] = {};
        }
    }
}

double OrbitCanvas::frameClock()
{
    // Paints between ticks reuse the tick's clock, so planets are drawn in the areas the tick
    // asked for. The engine is read here only when no tick or paint has set the clock since the
    // canvas was shown.
    if (! hasFrameClock)
    {
        tickClock = processor->orbitPosition.load();
        hasFrameClock = true;
    }

    return tickClock;
}

OrbitCanvas::PlanetLook OrbitCanvas::lookOf (int index, double clock) const
{
    PlanetLook look;
    const auto& planet = planets[index];
    if (! planet.active)
        return look;

    look.drawn = true;
    look.position = planetPosition (planet, clock);
    // Decay alone would change the look on tick after tick. The cut-off ends that: 0.86 to the
    // 26th power is just under 0.02, so from the 26th tick after a fire the flash counts as zero
    // and a resting planet needs no repaint.
    look.flash = flash[index] > 0.02f ? flash[index] : 0.0f;
    look.hovered = index == hoverIndex && index != selectedIndex;
    look.selected = index == selectedIndex;
    look.degree = planet.degree;
    look.velocity = planet.velocity;
    return look;
}

juce::Rectangle<int> OrbitCanvas::areaOf (const PlanetLook& look)
{
    if (! look.drawn)
        return {};

    // Flash, hover halo, selection ring and the number box, with a pixel for smoothing.
    const float r = 7.0f + 8.0f * look.velocity;
    // These numbers must follow paintPlanets. The selection ring's centre line is at r + 3.5 and
    // half its 1.4 stroke adds 0.7; 10 is half the diagonal of the 16 by 12 number box. At
    // velocity 0.8, r is 13.4, so a plain planet extends 15.4 and a selected one 19.6.
    const float extent = juce::jmax (r + 8.0f * look.flash, look.hovered ? 22.0f : 0.0f,
                                     look.selected ? r + 4.2f : r, 10.0f) + 2.0f;
    return juce::Rectangle<float> (look.position.x - extent, look.position.y - extent, 2.0f * extent, 2.0f * extent)
        .getSmallestIntegerContainer();
}

void OrbitCanvas::timerCallback()
{
    for (int i = 0; i < numPlanets; ++i)
    {
        const int count = processor->planetFireCounts[i].load();
        // Counts are compared for any difference, so several fires between two ticks give one full
        // flash.
        if (count != lastFireCounts[i])
        {
            lastFireCounts[i] = count;
            flash[i] = 1.0f;
        }
        else
        {
            flash[i] *= flashDecay;
        }
    }

    // Held back during a drag, so the drag is never overwritten by a reload.
    if (! dragging && processor->planetsVersion.load() != lastPlanetsVersion)
    {
        // The reload comes before onChange, so the owner reads the new planets, and before the
        // looks below are built from them.
        syncFromProcessor();
        notifyChange();
    }

    tickClock = processor->orbitPosition.load();
    hasFrameClock = true;

    // Planets move under a resting pointer, which sends no mouse events, so the hover is looked up
    // on each tick.
    if (isMouseOver())
        hoverIndex = planetAt (getMouseXYRelative().toFloat());

    // A frame repaints where a planet was and where it is now, and only for the planets whose
    // look changed: nothing at all while nothing moves or fades.
    const bool frozen = isFrozen();
    if (frozen != lastFrozen)
    {
        lastFrozen = frozen;
        // The badge lies outside the planets' areas, so a change of state repaints the whole
        // canvas.
        repaint();
    }

    for (int i = 0; i < numPlanets; ++i)
    {
        const auto look = lookOf (i, tickClock);
        const auto now = areaOf (look);
        // The area is compared too, because a paint may have enlarged shownAreas while the look
        // stayed the same; those extra pixels still have to be cleared.
        if (look == lastLooks[i] && now == shownAreas[i])
            continue;

        if (! shownAreas[i].isEmpty())
            repaint (shownAreas[i]);
        if (! now.isEmpty())
            repaint (now);

        lastLooks[i] = look;
        shownAreas[i] = now;
    }
}

//============================================================================== painting
void OrbitCanvas::paintStatic (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    constexpr float corner = 14.0f;

    paintParentUnder (g, *this, paintUnderneath);

    g.setGradientFill (juce::ColourGradient (Palette::panelTop, 0.0f, 0.0f, Palette::panelBottom, 0.0f, h, false));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, corner);
    g.setColour (Palette::cream.withAlpha (0.06f));
    // The half-pixel inset keeps the one-pixel stroke inside the bounds, and jmax stops the size
    // going negative on an empty canvas.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), corner, 1.0f);

    juce::Graphics::ScopedSaveState saved (g);

    juce::Path clip;
    clip.addRoundedRectangle (0.0f, 0.0f, w, h, corner);
    g.reduceClipRegion (clip);

    const auto c = centre();
    const float outer = ringRadius (numRings - 1);

    const float glow = 0.9f * outer;
    // The outer radius can drop below zero on a tiny canvas: at 40 pixels the span is 20 - 22 - 44
    // = -46, which puts ring 5 at -2.
    if (glow > 0.0f)
    {
        g.setGradientFill (juce::ColourGradient (centreColour.withAlpha (0.1f), c.x, c.y,
                                                 juce::Colours::transparentBlack, c.x + glow, c.y, true));
        g.fillEllipse (c.x - glow, c.y - glow, glow * 2.0f, glow * 2.0f);
    }

    g.setColour (Palette::cream.withAlpha (0.12f));
    // Marks angle zero, where a planet stands whenever its turns plus phase make a whole number.
    g.drawLine (c.x + 20.0f, c.y, c.x + outer + 12.0f, c.y, 1.0f);

    Orbital::Planet selected;
    const int selectedRing = getSelectedPlanet (selected) ? clampRing (selected.ring) : -1;

    for (int k = 0; k < numRings; ++k)
    {
        const float r = ringRadius (k);
        const bool highlighted = k == selectedRing;
        g.setColour (Palette::cream.withAlpha (highlighted ? 0.16f : 0.06f));
        g.drawEllipse (c.x - r, c.y - r, r * 2.0f, r * 2.0f, highlighted ? 1.4f : 1.0f);

        g.setColour (Palette::textFaint);
        g.setFont (getMonoFont (8.5f, false));
        // The box ends two pixels inside the ring, just below the line, and the text is aligned to
        // that end.
        g.drawText (ringLabel (k), (int) (c.x + r - 30.0f), (int) (c.y + 5.0f), 28, 11,
                    juce::Justification::centredRight, true);
    }

    g.setColour (centreColour.withAlpha ((juce::uint8) 76));
    g.fillEllipse (c.x - sunRadius, c.y - sunRadius, 2.0f * sunRadius, 2.0f * sunRadius);
    g.setColour (juce::Colour (0xff0d0e16));
    g.fillEllipse (c.x - 25.0f, c.y - 25.0f, 50.0f, 50.0f);
    g.setColour (centreColour);
    g.drawEllipse (c.x - 25.0f, c.y - 25.0f, 50.0f, 50.0f, 1.4f);
    g.setColour (Palette::white);
    g.setFont (getCondensedFont (13.0f, true));
    g.drawText (centreChordName, (int) c.x - 34, (int) c.y - 9, 68, 18, juce::Justification::centred, true);

    // Only without planets, so it never lies under one.
    if (countActivePlanets() == 0)
    {
        // The text sits at the bottom of a box that ends 60 pixels above the middle, clear of the
        // centre disc: at height 400 the box is 400 - 200 - 60 = 140 high.
        const int iw = getWidth(), ih = getHeight();
        g.setColour (Palette::textDim);
        g.setFont (getMonoFont (10.0f, false).withExtraKerningFactor (0.14f));
        g.drawText ("CLICK A RING TO ADD A PLANET", 0, 0, iw, juce::jmax (0, ih - ih / 2 - 60),
                    juce::Justification::centredBottom, true);
    }
}

void OrbitCanvas::paint (juce::Graphics& g)
{
    Orbital::Planet selected;
    const StaticLayerInputs inputs { centreChordName, centreColour,
                                     getSelectedPlanet (selected) ? clampRing (selected.ring) : -1,
                                     countActivePlanets() == 0 };

    if (! (inputs == staticLayerInputs))
    {
        // Whatever paintStatic reads that can change without a resize must be part of
        // StaticLayerInputs, or the cached picture would go on showing the old value.
        staticLayer.invalidate();
        staticLayerInputs = inputs;
    }

    // With what lies beneath drawn in, the layer covers the canvas with opaque colour.
    staticLayer.draw (g, *this, getLocalBounds(), [this] (juce::Graphics& lg) { paintStatic (lg); },
                      paintUnderneath != nullptr);

    const double t = frameClock();
    clockSnapshot = t;
    hasClockSnapshot = true;

    // What this paint puts on screen, wherever the planets are drawn, for the next tick to clear.
    const auto clipArea = g.getClipBounds();
    // Built once and passed on to paintPlanets, so the areas recorded here and the shapes drawn
    // come from the same looks.
    PlanetLook looks[numPlanets];
    for (int i = 0; i < numPlanets; ++i)
    {
        looks[i] = lookOf (i, t);
        if (const auto drawn = areaOf (looks[i]).getIntersection (clipArea); ! drawn.isEmpty())
            shownAreas[i] = shownAreas[i].getUnion (drawn);
    }

    const bool frozen = isFrozen();
    const auto bounds = getLocalBounds().toFloat();
    constexpr float corner = 14.0f;

    // Planets and badge stay inside the panel's rounded corners. Away from the corners a
    // rounded clip keeps the same pixels as the plain one, and costs far more.
    const float band = LayerCache::partialEdgeBand (g, *this);
    // One planet near a corner is enough, so the search stops there. The reach of 0.75 of the
    // area's width covers its half diagonal, about 0.71 of the width.
    bool roundedClip = LayerCache::isDrawingAfresh() || frozen;
    for (int i = 0; i < numPlanets && ! roundedClip; ++i)
        if (const auto area = areaOf (looks[i]); ! area.isEmpty())
            roundedClip = needsRoundedClip (bounds, corner, band, area.toFloat().getCentre(), 0.0f, (float) area.getWidth() * 0.75f);

    juce::Graphics::ScopedSaveState saved (g);

    if (roundedClip)
    {
        juce::Path clip;
        clip.addRoundedRectangle (0.0f, 0.0f, bounds.getWidth(), bounds.getHeight(), corner);
        g.reduceClipRegion (clip);
    }

    paintPlanets (g, looks);

    if (frozen)
    {
        g.setColour (Palette::gold.withAlpha ((juce::uint8) 41));
        g.fillRoundedRectangle (14.0f, 12.0f, 160.0f, 22.0f, 7.0f);
        g.setColour (Palette::gold);
        g.drawRoundedRectangle (14.5f, 12.5f, 159.0f, 21.0f, 7.0f, 1.0f);
        g.setFont (getMonoFont (9.5f, true).withExtraKerningFactor (0.14f));
        // The middle dot is written as UTF-8 bytes, which a juce::String built from a plain char
        // pointer would not decode.
        g.drawText (juce::String (juce::CharPointer_UTF8 ("FROZEN \xc2\xb7 CLICK TO EDIT")), 14, 12, 160, 22,
                    juce::Justification::centred, true);
    }
}

void OrbitCanvas::paintPlanets (juce::Graphics& g, const PlanetLook (&looks)[numPlanets])
{
    // Slot order is also drawing order, so a higher slot covers a lower one where planets overlap.
    for (const auto& look : looks)
    {
        if (! look.drawn)
            continue;

        // Everything a planet draws lies in its area. Clipped to it, each fill meets a clip of
        // a rectangle or two instead of every rectangle this frame repaints.
        juce::Graphics::ScopedSaveState saved (g);
        // False means that nothing of this planet lies in the region being repainted, so its
        // drawing is skipped.
        if (! g.reduceClipRegion (areaOf (look)))
            continue;

        const auto p = look.position;
        // The second modulo handles negative degrees: -1 % 7 is -1, and adding 7 gives index 6.
        // Degree 9 takes colour 2.
        const auto colour = Palette::padColours[(size_t) (((look.degree % 7) + 7) % 7)];
        const float r = 7.0f + 8.0f * look.velocity;

        if (look.flash > 0.0f)
        {
            // The halo shrinks towards the body as it fades, and is drawn first so the body stays
            // solid on top.
            const float fr = r + 8.0f * look.flash;
            g.setColour (colour.withAlpha (0.55f * look.flash));
            g.fillEllipse (p.x - fr, p.y - fr, fr * 2.0f, fr * 2.0f);
        }

        if (look.hovered)
        {
            g.setColour (Palette::white.withAlpha ((juce::uint8) 41));
            g.fillEllipse (p.x - 22.0f, p.y - 22.0f, 44.0f, 44.0f);
        }

        g.setColour (colour);
        g.fillEllipse (p.x - r, p.y - r, r * 2.0f, r * 2.0f);

        if (look.selected)
        {
            const float sr = r + 3.5f;
            g.setColour (Palette::white);
            drawCircleOutline (g, p.x, p.y, sr, 1.4f);
        }

        g.setColour (juce::Colour (0xff0a0b11));
        g.setFont (getMonoFont (9.0f, true));
        // Degrees are stored from 0 and shown from 1. The number is not wrapped as the colour is,
        // so degree 9 reads 10.
        g.drawText (juce::String (look.degree + 1), (int) (p.x - 8.0f), (int) (p.y - 6.0f), 16, 12,
                    juce::Justification::centred, true);
    }
}
