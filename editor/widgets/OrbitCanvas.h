#pragma once

#include <JuceHeader.h>

#include "engine/FramePacedTimer.h"
#include "editor/look/LayerCache.h"
#include "engine/EngineTypes.h"

#include <functional>

class MirrowenAudioProcessor;

// The ORBIT tab's view and editor of the planets: six rings, one per orbit period, with
// the planets circling on them in time with the engine's orbit clock. The canvas keeps
// its own copy of the eight planets, hands every change to the processor at once and
// reloads when the processor's planets change elsewhere.
class OrbitCanvas : public juce::Component,
                    public FramePacedTimer
{
public:
    static constexpr int numPlanets = 8;
    static constexpr int numRings = 6;
    static constexpr float innerRadius = 44.0f;   // ring 0's distance from the centre
    static constexpr float hitRadius = 22.0f;     // a press closer than this hits a planet
    static constexpr float ringTolerance = 16.0f; // a press closer than this to a ring adds a planet
    static constexpr int timerIntervalMs = 20;
    static constexpr float flashDecay = 0.86f;

    explicit OrbitCanvas (MirrowenAudioProcessor& processorToUse);
    ~OrbitCanvas() override;

    // Copies all eight planets from the processor and records its planetsVersion.
    void syncFromProcessor();
    // Hands the whole set to the processor and records the version that change produced.
    void pushPlanets();

    void addPlanet();
    void removeSelectedPlanet();
    void clearAllPlanets();
    // Applies `edit` to the selected planet when it is active, then pushes and repaints.
    void editSelectedPlanet (const std::function<void (Orbital::Planet&)>& edit);

    int planetAt (juce::Point<float> p) const;
    int ringForRadius (float distance) const;
    float ringRadius (int ring) const;
    juce::Point<float> centre() const;
    juce::Point<float> planetPosition (const Orbital::Planet& planet, double clock) const;
    double orbitClock() const;
    int countActivePlanets() const;
    bool getSelectedPlanet (Orbital::Planet& out) const;
    bool isFrozen() const;
    // Stores both and repaints only when either changed.
    void setCentreChord (const juce::String& name, juce::Colour colour);

    // Beats per turn of a ring; rings outside 0..5 turn like the nearest valid ring.
    static double ringPeriod (int ring);
    static const char* ringLabel (int ring);
    // Radius of the disc at the centre that holds the chord name.
    static constexpr float sunRadius = 30.0f;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    // Called after the selection or the set of planets changed through the canvas.
    std::function<void()> onChange;
    // Draws what lies under the canvas, in the parent's coordinates. Once set, the canvas
    // paints its whole bounds itself, so a frame needs nothing from the parent.
    std::function<void (juce::Graphics&)> paintUnderneath;

    MirrowenAudioProcessor* processor = nullptr;
    Orbital::Planet planets[numPlanets];
    int selectedIndex = -1;
    int hoverIndex = -1;
    bool dragging = false;
    float flash[numPlanets] {};
    int lastFireCounts[numPlanets] {};
    int lastPlanetsVersion = 0;
    double clockSnapshot = 0.0;
    bool hasClockSnapshot = false;
    juce::String centreChordName { "-" };
    juce::Colour centreColour { 0xffff3d9a };

    // How one planet was drawn in a frame; a frame repaints only the planets that changed.
    struct PlanetLook
    {
        bool drawn = false;
        juce::Point<float> position;
        float flash = 0.0f;
        bool hovered = false, selected = false;
        int degree = 0;
        float velocity = 0.0f;

        bool operator== (const PlanetLook& o) const
        {
            return drawn == o.drawn && (! drawn || (position == o.position && flash == o.flash && hovered == o.hovered
                                                    && selected == o.selected && degree == o.degree && velocity == o.velocity));
        }
    };

    PlanetLook lookOf (int index, double clock) const;
    static juce::Rectangle<int> areaOf (const PlanetLook& look);

private:
    void notifyChange();
    void paintStatic (juce::Graphics& g);
    void paintPlanets (juce::Graphics& g, const PlanetLook (&looks)[numPlanets]);
    double frameClock();
    // Everything apart from the planets and the frozen badge, redrawn only when its inputs change.
    struct StaticLayerInputs
    {
        juce::String centreName;
        juce::Colour centreColour;
        int selectedRing = -1;   // none selected
        bool noPlanets = false;

        bool operator== (const StaticLayerInputs& o) const
        {
            return centreName == o.centreName && centreColour == o.centreColour && selectedRing == o.selectedRing
                && noPlanets == o.noPlanets;
        }
    };
    LayerCache staticLayer;
    StaticLayerInputs staticLayerInputs;
    // The look each planet's last tick asked for, and where the planet may lie on screen:
    // that look's area, grown by whatever a paint drew elsewhere (a paint at a clock no
    // tick has seen, as when the tab first shows). The next tick clears all of it.
    PlanetLook lastLooks[numPlanets];
    juce::Rectangle<int> shownAreas[numPlanets];
    bool lastFrozen = false;
    bool hasFrameClock = false;
    double tickClock = 0.0;

    // The selection names an active planet.
    bool hasActiveSelection() const;
    // The angle of p around the centre as a phase on `ring` at the current clock.
    float phaseAt (juce::Point<float> p, int ring) const;
    int firstFreeSlot() const;
    void activateNewPlanet (int slot, int ring, float phase);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrbitCanvas)
};
