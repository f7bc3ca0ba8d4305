/*
 * Draws the current chord as text beside an animated emblem. setChord() and setKeyCaption() change
 * the text and repaint everything, while addPulse() only feeds the animation, which the next tick
 * shows. Each tick moves phase, pulse and rings forward and repaints just the area the emblem
 * covered before and covers now. Painting uses cached layers for the panel and the emblem's core
 * and skips whatever lies outside the clip region. Ticking stops while the component is hidden,
 * and the missed steps are made up when it is shown again.
 */
#include "editor/widgets/KolveReadout.h"

#include "editor/look/DrawingHelpers.h"
#include "editor/look/Fonts.h"

#include <cmath>

namespace
{
    // The alphas computed here grow with the pulse, and withAlpha() expects a value from 0 to 1.
    juce::Colour atAlpha (juce::Colour c, float alpha) { return c.withAlpha (juce::jlimit (0.0f, 1.0f, alpha)); }
}

KolveReadout::KolveReadout()
{
    // About 30 ticks a second. visibilityChanged() divides the hidden time by the same 33
    // milliseconds, so the two must agree.
    startTicking (33);
}

KolveReadout::~KolveReadout()
{
    stopTicking();
}

void KolveReadout::setChord (const juce::String& newChordName, const juce::String& newNumeral,
                             const juce::StringArray& newNoteNames, juce::Colour newAccent)
{
    chordName = newChordName;
    numeral = newNumeral;
    noteNames = newNoteNames;
    accent = newAccent;
    // Until the first chord arrives this flag keeps the name blank.
    active = true;
    repaint();
}

void KolveReadout::addPulse (juce::Colour ringColour, float amount)
{
    rings.push_back ({ 8.0f, 0.9f, ringColour });

    // New rings are added at the back, so the one dropped at the front is the oldest.
    if (rings.size() > (size_t) maxRings)
        rings.erase (rings.begin());

    accent = ringColour;
    // Quick pulses add up, but only to maxPulse, which also bounds how far the emblem can swell.
    pulse = juce::jmin (pulse + amount, maxPulse);
}

void KolveReadout::setKeyCaption (const juce::String& caption)
{
    // An unchanged caption returns early and so costs no full repaint.
    if (caption == keyCaption)
        return;

    keyCaption = caption;
    repaint();
}

void KolveReadout::advanceAnimation()
{
    phase += 0.06f;
    pulse *= 0.91f;

    for (auto& ring : rings)
    {
        // A ring starts at radius 8 with alpha 0.9 and loses 9 percent per tick. It falls below
        // 0.03 on the 37th tick, after about 1.2 seconds, when its radius is near 260.
        ring.radius += 6.8f;
        ring.alpha *= 0.91f;
    }

    rings.erase (std::remove_if (rings.begin(), rings.end(), [] (const Ring& r) { return r.alpha < 0.03f; }),
                 rings.end());
}

// Outer limit of the breathing rings, the outline and the core, for an emblem of size e.
float KolveReadout::emblemReach (float e) const
{
    // The outermost breathing ring has radius e plus its swing, the outline peaks where its sine
    // is 1, and the core is a disc of 0.6 e. At rest with e = 100 these are 104, 42 and 60. The
    // factors repeat those in paintEmblem(), so change both together, or parts of the emblem fall
    // outside the repainted area.
    return juce::jmax (10.0f * (pulse + 0.4f) + e, (pulse * 0.3f + 0.42f) * e, e * 0.6f);
}

juce::Rectangle<int> KolveReadout::emblemBounds() const
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // The size and the centre below must match the ones in paint(). For 600 by 200 pixels, e is
    // 124 and the centre is (180, 100); at rest without rings the area runs from about x = 49 to
    // 311 and is cut to the full height.
    const auto e = juce::jmin (w, h) * 0.62f;

    // The emblem's reach, and the widest expanding ring's.
    float extent = emblemReach (e) + 1.0f;
    // The extra pixel is half the ring's stroke width of 2.
    for (const auto& ring : rings)
        extent = juce::jmax (extent, ring.radius + 1.0f);

    const juce::Point<float> centre (w * 0.3f, h * 0.5f);
    return juce::Rectangle<float> (centre.x - extent, centre.y - extent, 2.0f * extent, 2.0f * extent)
        .expanded (2.0f).getSmallestIntegerContainer().getIntersection (getLocalBounds());
}

void KolveReadout::visibilityChanged()
{
    if (! isVisible())
    {
        stopTicking();
        hiddenAtMs = juce::Time::getMillisecondCounter();
        return;
    }

    // The constructor has already started the ticks, so a first showing has no hidden time to make
    // up.
    if (isTicking())
        return;

    // Every ring has faded and the flare has settled long before 200 ticks; past that only the phase moves on.
    const auto missed = (int) ((juce::Time::getMillisecondCounter() - hiddenAtMs) / 33u);
    for (int i = 0; i < juce::jmin (missed, 200); ++i)
        advanceAnimation();
    // After 10 seconds hidden, 303 ticks were missed: 200 run in full and the other 103 add 6.18
    // to the phase in one step.
    phase += 0.06f * (float) juce::jmax (0, missed - 200);

    // Empty bounds make the next tick repaint the whole component.
    lastEmblemBounds = {};
    startTicking (33);
}

void KolveReadout::timerCallback()
{
    advanceAnimation();

    // Only the emblem moves; the rest of the readout stays as the last frame left it.
    const auto now = emblemBounds();
    // The old area is included so that a ring that has faded or a shrinking emblem leaves no
    // traces behind.
    repaint (lastEmblemBounds.isEmpty() ? getLocalBounds() : lastEmblemBounds.getUnion (now));
    lastEmblemBounds = now;
}

void KolveReadout::paintPanel (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    // This comes first because the opaque panel then covers it everywhere except outside the
    // rounded corners.
    paintParentUnder (g, *this, paintUnderneath);

    // A radial gradient centred below the bottom edge, with its radius reaching the top: the panel
    // is lightest at the bottom centre and darkens upwards.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff12131f), w * 0.5f, h * 1.2f,
                                             juce::Colour (0xff0a0b11), w * 0.5f, 0.0f, true));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 16.0f);
    g.setColour (Palette::cream.withAlpha (0.06f));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 16.0f, 1.0f);
}

void KolveReadout::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const juce::Point<float> centre (w * 0.3f, h * 0.5f);
    const auto e = juce::jmin (w, h) * 0.62f;

    // With what lies beneath drawn in, the layer covers the panel with opaque colour.
    panelLayer.draw (g, *this, getLocalBounds(), [this] (juce::Graphics& lg) { paintPanel (lg); },
                     paintUnderneath != nullptr);

    juce::Graphics::ScopedSaveState saved (g);

    // Nothing below paints outside the panel's corners. Away from the corners a rounded
    // clip keeps the same pixels as the plain one, and costs far more.
    const auto bounds = getLocalBounds().toFloat();
    const float band = LayerCache::partialEdgeBand (g, *this);
    const auto reaches = [&] (float inner, float outer) { return needsRoundedClip (bounds, 16.0f, band, centre, inner, outer); };

    // The emblem is tested as a full disc from radius 0, each expanding ring as a band of 2 pixels
    // either side of its line.
    bool roundedClip = LayerCache::isDrawingAfresh()
                          || reaches (0.0f, emblemReach (e) + 2.0f);
    for (const auto& ring : rings)
        roundedClip = roundedClip || reaches (ring.radius - 2.0f, ring.radius + 2.0f);

    if (roundedClip)
    {
        juce::Path panel;
        panel.addRoundedRectangle (0.0f, 0.0f, w, h, 16.0f);
        g.reduceClipRegion (panel);
    }

    // A repaint that only touches text can skip the whole emblem.
    if (g.clipRegionIntersects (emblemBounds()))
        paintEmblem (g, centre, e);

    paintTexts (g);
}

void KolveReadout::paintEmblem (juce::Graphics& g, juce::Point<float> centre, float e)
{
    const auto cx = centre.x, cy = centre.y;

    for (int i = 1; i <= 6; ++i)
    {
        // Six rings at even steps of e / 6, each swinging with its own phase offset so that they
        // do not move in unison. At rest the swing is 4 pixels either way; the lower limit of 2
        // keeps the radius positive on a small component.
        const auto r = juce::jmax (2.0f, std::sin (phase * 1.4f + (float) i) * 10.0f * (pulse + 0.4f) + (float) i * e / 6.0f);
        // The factor falls from 0.875 for the inner ring to 0.25 for the outer one.
        g.setColour (atAlpha (accent, (1.0f - (float) i * 0.125f) * (pulse * 0.14f + 0.05f)));
        drawCircleOutline (g, cx, cy, r, 1.4f);
    }

    {
        juce::Path outline;
        bool first = true;

        // The angle goes slightly past a full turn, to about 6.3, so the last point overlaps the
        // start before the path is closed.
        for (float a = 0.0f; a <= 6.3331857f; a += 0.05f)
        {
            // The sine of five times the angle gives five lobes, and the phase makes them travel
            // round. The first factor runs from 0.44 to 1, so the outline never collapses to the
            // centre.
            const auto rho = (std::sin (phase * 1.1f + 5.0f * a) * 0.28f + 0.72f) * (pulse * 0.3f + 0.42f) * e;
            const juce::Point<float> p (cx + std::cos (a) * rho, cy + std::sin (a) * rho);

            if (first)
                outline.startNewSubPath (p);
            else
                outline.lineTo (p);

            first = false;
        }

        outline.closeSubPath();
        g.setColour (atAlpha (accent, juce::jmin (pulse * 0.5f + 0.18f, 1.0f)));
        g.strokePath (outline, juce::PathStrokeType (2.0f));
    }

    {
        const auto t = e * 0.6f;
        const auto colour = atAlpha (accent, juce::jmin (pulse * 0.28f + 0.1f, 1.0f));
        // The core's gradient depends on the accent and the pulse, so a new colour makes the
        // cached layer stale. Once the pulse has died down the colour stays the same and the layer
        // can be reused.
        if (colour != coreLayerColour)
        {
            coreLayer.invalidate();
            coreLayerColour = colour;
        }

        const auto area = juce::Rectangle<float> (cx - t, cy - t, 2.0f * t, 2.0f * t).getSmallestIntegerContainer().expanded (1);
        coreLayer.draw (g, *this, area, [=] (juce::Graphics& lg)
        {
            lg.setGradientFill (juce::ColourGradient (colour, cx, cy, juce::Colours::transparentBlack, cx + t, cy, true));
            lg.fillEllipse (cx - t, cy - t, 2.0f * t, 2.0f * t);
        });
    }

    for (const auto& ring : rings)
    {
        const auto r = ring.radius;
        g.setColour (atAlpha (ring.colour, ring.alpha * 0.55f));
        drawCircleOutline (g, cx, cy, r, 2.0f);
    }
}

void KolveReadout::paintTexts (juce::Graphics& g)
{
    const auto h = (float) getHeight();
    const auto iw = getWidth();

    // A text block is laid out only where this paint can show it (with room for overhangs).
    const auto shows = [&g] (int x, int y, int width, int height) { return g.clipRegionIntersects ({ x - 4, y - 4, width + 8, height + 8 }); };

    if (shows (26, 30, 220, 12))
    {
        g.setColour (Palette::textMid);
        g.setFont (getMonoFont (10.0f, false).withExtraKerningFactor (0.22f));
        g.drawText ("NOW KOLVING", 26, 30, 220, 12, juce::Justification::centredLeft, true);
    }

    const auto nameText = active ? chordName : juce::String();
    const auto nameFont = getCondensedFont (54.0f, true);

    // One test covers both copies of the name: the accent-coloured one, and the white one drawn
    // over it a pixel up and to the left.
    if (shows (25, 47, 401, 59))
    {
        g.setFont (nameFont);
        g.setColour (accent.withAlpha (0.35f));
        g.drawText (nameText, 26, 48, 400, 58, juce::Justification::centredLeft, true);
        g.setColour (Palette::white);
        g.drawText (nameText, 25, 47, 400, 58, juce::Justification::centredLeft, true);
    }

    // The full width is tested because the numeral's x is known only after the name has been
    // measured.
    if (shows (0, 74, iw, 20))
    {
        // The numeral follows the name's full width, even when the name itself was shortened.
        const auto nw = (int) std::ceil (nameFont.getStringWidthFloat (nameText));
        g.setColour (Palette::gold);
        g.setFont (getMonoFont (16.0f, false).withExtraKerningFactor (0.06f));
        // The name starts at x = 25, so 39 leaves a gap of 14: a name 120 pixels wide ends at 145
        // and the numeral starts at 159.
        g.drawText (numeral, nw + 39, 74, 220, 20, juce::Justification::centredLeft, true);
    }

    if (! noteNames.isEmpty() && shows (0, (int) h - 40, iw, 23))
    {
        const auto chipFont = getMonoFont (11.0f, false);
        g.setFont (chipFont);
        float x = 26.0f;

        for (const auto& name : noteNames)
        {
            juce::GlyphArrangement glyphs;
            glyphs.addLineOfText (chipFont, name, 0.0f, 0.0f);
            // The measured width is rounded up and given 8 pixels on each side. A name 14.2 wide
            // makes a chip of 31, and the next chip starts at 26 + 31 + 6 = 63.
            const auto cw = std::ceil (glyphs.getBoundingBox (0, -1, true).getWidth()) + 16.0f;
            const juce::Rectangle<float> chip (x, h - 40.0f, cw, 23.0f);

            g.setColour (Palette::cream.withAlpha (0.06f));
            g.fillRoundedRectangle (chip, 6.0f);
            g.setColour (Palette::cream.withAlpha (0.09f));
            g.drawRoundedRectangle (chip, 6.0f, 1.0f);
            g.setColour (juce::Colour (0xffd7d8ec));
            g.drawText (name, chip, juce::Justification::centred, true);
            x += cw + 6.0f;
        }
    }

    // The tested block, from y = 56 to 96, holds both the label and the caption. It ends 26 pixels
    // from the right edge, the same margin as the text on the left.
    if (shows (iw - 246, 56, 220, 40))
    {
        g.setColour (Palette::textMid);
        g.setFont (getMonoFont (10.0f, false).withExtraKerningFactor (0.2f));
        g.drawText ("KEY / SCALE", iw - 246, 56, 220, 12, juce::Justification::centredRight, true);

        g.setColour (juce::Colour (0xfff1f0fb));
        // A long caption gets a smaller font to fit the 220 pixels, with the height of the
        // 11-point font passed as the limit.
        g.setFont (fontToFitWidth (getCondensedFont (20.0f, true), keyCaption, 220.0f, getCondensedFont (11.0f, true).getHeight()));
        g.drawText (keyCaption, iw - 246, 72, 220, 24, juce::Justification::centredRight, true);
    }
}
