#include "editor/look/LayerCache.h"

#include <cmath>

namespace
{
    bool drawingAfresh = false;

    // Where the owner's origin lies on the device, in device pixels. Painting always starts
    // at the top-level component, whose origin sits on a whole device pixel.
    juce::Point<float> deviceOrigin (const juce::Component& owner, float deviceScale)
    {
        const auto* top = owner.getTopLevelComponent();
        const auto origin = top->getLocalPoint (&owner, juce::Point<float>());
        const auto unit = top->getLocalPoint (&owner, juce::Point<float> (1.0f, 0.0f)).getDistanceFrom (origin);
        return origin * (unit > 0.0f ? deviceScale / unit : 1.0f);
    }

    float fractionOf (float x) { return x - std::floor (x); }

    bool whole (float x) { return std::abs (x - std::round (x)) < 1.0f / 512.0f; }

    // Whether a rectangle starting at `start` on the device, of `size` logical units at
    // device scale k, covers whole device pixels only.
    bool onWholePixels (juce::Point<float> start, juce::Rectangle<int> size, float k)
    {
        return whole (start.x) && whole (start.y) && whole ((float) size.getWidth() * k) && whole ((float) size.getHeight() * k);
    }
}

void LayerCache::setDrawingAfresh (bool afresh) { drawingAfresh = afresh; }
bool LayerCache::isDrawingAfresh() { return drawingAfresh; }

void LayerCache::draw (juce::Graphics& g, const juce::Component& owner, juce::Rectangle<int> area, const Painter& paintLayer,
                       bool opaque)
{
    if (drawingAfresh)
    {
        juce::Graphics::ScopedSaveState saved (g);
        if (g.reduceClipRegion (area))
            paintLayer (g);
        return;
    }

    const float k = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto start = deviceOrigin (owner, k) + area.getPosition().toFloat() * k;
    const juce::Point<float> fraction (fractionOf (start.x), fractionOf (start.y));

    const bool sameGrid = std::abs (k - scale) < 1.0e-4f && fraction.getDistanceFrom (subPixel) < 1.0f / 512.0f
                          && area == cachedArea;

    // Edge pixels only partly covered must keep their alpha, so only a layer on whole device
    // pixels can drop it.
    const auto format = opaque && onWholePixels (start, area, k) ? juce::Image::RGB : juce::Image::ARGB;

    if (image.isNull() || ! sameGrid || image.getFormat() != format)
    {
        scale = k;
        subPixel = fraction;
        cachedArea = area;

        const int w = juce::jmax (1, (int) std::ceil ((float) area.getWidth() * k + fraction.x));
        const int h = juce::jmax (1, (int) std::ceil ((float) area.getHeight() * k + fraction.y));
        image = juce::Image (format, w, h, true);

        juce::Graphics ig (image);
        ig.addTransform (juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY())
                             .scaled (k).translated (fraction.x, fraction.y));
        ig.reduceClipRegion (area);
        paintLayer (ig);
    }

    // Whole device pixels only: a copy, never a resampling.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (area);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setOpacity (1.0f);

    const auto toOwner = juce::AffineTransform::translation (-subPixel.x, -subPixel.y)
                             .scaled (1.0f / scale)
                             .translated ((float) area.getX(), (float) area.getY());
    copyVisibleTiles (g, toOwner);
}

void LayerCache::copyVisibleTiles (juce::Graphics& g, const juce::AffineTransform& toOwner) const
{
    // The renderer clips a copy by building an edge table over the whole image and cutting
    // out everything the clip leaves out, line by line. With a few small areas to repaint in
    // a large layer that costs more than the copy, so a sparse clip is copied tile by tile.
    constexpr int tile = 64;

    const auto inImage = [&] (juce::Rectangle<int> ownerArea)
    {
        return ownerArea.toFloat().transformedBy (toOwner.inverted()).getSmallestIntegerContainer()
            .getIntersection (image.getBounds());
    };
    const auto inOwner = [&] (juce::Rectangle<int> imageArea)
    {
        return imageArea.toFloat().transformedBy (toOwner).getSmallestIntegerContainer();
    };
    const auto copy = [&] (juce::Rectangle<int> imageArea)
    {
        g.drawImageTransformed (image.getClippedImage (imageArea),
                                juce::AffineTransform::translation ((float) imageArea.getX(), (float) imageArea.getY())
                                    .followedBy (toOwner));
    };

    const auto span = inImage (g.getClipBounds());
    if (span.isEmpty())
        return;

    const int x0 = span.getX() - span.getX() % tile, y0 = span.getY() - span.getY() % tile;
    const auto tileAt = [&] (int x, int y) { return juce::Rectangle<int> (x, y, tile, tile).getIntersection (span); };

    int tiles = 0, shown = 0;
    for (int y = y0; y < span.getBottom(); y += tile)
        for (int x = x0; x < span.getRight(); x += tile, ++tiles)
            shown += g.clipRegionIntersects (inOwner (tileAt (x, y))) ? 1 : 0;

    if (shown * 2 > tiles)   // dense enough: one copy costs less than many
    {
        copy (span);
        return;
    }

    for (int y = y0; y < span.getBottom(); y += tile)
        for (int x = x0; x < span.getRight(); x += tile)
            if (const auto t = tileAt (x, y); g.clipRegionIntersects (inOwner (t)))
                copy (t);
}

float LayerCache::partialEdgeBand (juce::Graphics& g, const juce::Component& owner)
{
    const float k = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto start = deviceOrigin (owner, k);
    if (onWholePixels (start, owner.getLocalBounds(), k))
        return 0.0f;

    return k > 0.0f ? 1.5f / k : 2.0f;
}

bool needsRoundedClip (juce::Rectangle<float> bounds, float corner, float edgeBand, juce::Point<float> centre,
                       float innerRadius, float outerRadius)
{
    if (edgeBand > 0.0f)
    {
        const float nearestEdge = juce::jmin (centre.x - bounds.getX(), bounds.getRight() - centre.x,
                                              centre.y - bounds.getY(), bounds.getBottom() - centre.y);
        if (outerRadius >= nearestEdge - edgeBand)
            return true;
    }

    const juce::Rectangle<float> squares[] {
        { bounds.getX(), bounds.getY(), corner, corner },
        { bounds.getRight() - corner, bounds.getY(), corner, corner },
        { bounds.getX(), bounds.getBottom() - corner, corner, corner },
        { bounds.getRight() - corner, bounds.getBottom() - corner, corner, corner },
    };

    for (const auto& square : squares)
    {
        const auto nearest = square.getConstrainedPoint (centre);
        const float near = nearest.getDistanceFrom (centre);
        const float far = juce::jmax (centre.getDistanceFrom (square.getTopLeft()), centre.getDistanceFrom (square.getTopRight()),
                                      centre.getDistanceFrom (square.getBottomLeft()), centre.getDistanceFrom (square.getBottomRight()));
        if (outerRadius >= near && innerRadius <= far)
            return true;
    }

    return false;
}

void paintParentUnder (juce::Graphics& g, const juce::Component& child, const LayerCache::Painter& paintParent)
{
    if (! paintParent || LayerCache::isDrawingAfresh())
        return;

    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::translation ((float) child.getX(), (float) child.getY())
                        .followedBy (child.getTransform()).inverted());
    paintParent (g);
}
