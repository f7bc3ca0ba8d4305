#pragma once

#include <JuceHeader.h>

#include <functional>

// A picture that is drawn once on the device's pixel grid and afterwards only copied.
// It is drawn again after invalidate(), or when the device scale or the owner's
// sub-pixel position on the device changes, so a copy lands on exactly the pixels a
// fresh drawing would have touched.
class LayerCache
{
public:
    using Painter = std::function<void (juce::Graphics&)>;

    // Paints the layer over `area` (the owner's own coordinates) into g; `paintLayer` draws
    // it in those coordinates. Nothing outside `area` is touched. `opaque` promises that the
    // painter covers all of `area` with opaque colour: where the area lies on whole device
    // pixels the layer is then kept without alpha, and copying it needs no blending.
    void draw (juce::Graphics& g, const juce::Component& owner, juce::Rectangle<int> area, const Painter& paintLayer,
               bool opaque = false);

    void invalidate() { image = {}; }

    // How far in from the owner's edges drawing lands on partly covered device pixels: 0 when
    // its bounds lie on whole device pixels, else a little over one device pixel.
    static float partialEdgeBand (juce::Graphics& g, const juce::Component& owner);

    // While set, every layer is drawn straight into its target as if there were no cache.
    static void setDrawingAfresh (bool afresh);
    static bool isDrawingAfresh();

private:
    void copyVisibleTiles (juce::Graphics& g, const juce::AffineTransform& toOwner) const;

    juce::Image image;
    float scale = 0.0f;
    juce::Point<float> subPixel;
    juce::Rectangle<int> cachedArea;
};

// Paints, in `child`'s own coordinates, what its parent draws beneath it (`paintParent`
// draws in the parent's coordinates), unless layers are drawn afresh.
void paintParentUnder (juce::Graphics& g, const juce::Component& child, const LayerCache::Painter& paintParent);

// Whether a disc or ring around `centre` (inside `bounds`), between the two radii, reaches
// pixels where a rounded clip of `corner` differs from the plain clip of the bounds: the
// corner squares it cuts away, and the band of partly covered pixels along the edges.
bool needsRoundedClip (juce::Rectangle<float> bounds, float corner, float edgeBand, juce::Point<float> centre,
                       float innerRadius, float outerRadius);
