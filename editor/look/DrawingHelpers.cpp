/*
 * Builds each mark as paths computed from the arguments and paints it back to front, so the order
 * of the fills decides what stays visible. The functions keep no state and don't call one another.
 * Their irregular edges come from the noise and rough-rectangle helpers, fed with constants or
 * with numbers derived from the arguments. All but makeBackgroundImage paint into the caller's
 * context; that one paints and blurs an image of its own and returns it.
 */
#include "editor/look/DrawingHelpers.h"

#include "editor/look/Noise.h"
#include "editor/look/Palette.h"
#include "editor/look/SketchPaths.h"

#include <cmath>

void drawSketchPanel (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour top, juce::Colour bottom)
{
    // Painted before the fill, which hides the part of this outline that falls inside the panel
    // and leaves it showing along the right and bottom. It reaches past the area, so the caller
    // needs a few units of room there.
    g.setColour (Palette::pink.withAlpha (0.55f));
    g.strokePath (makeRoughRectPath (area.translated (4.0f, 4.0f), 108, 1.4f, 14.0f),
                  juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    g.setGradientFill (juce::ColourGradient (top, area.getX(), area.getY(), bottom, area.getX(), area.getBottom(), false));
    g.fillRect (area);

    // Half a unit in, a one-unit line is centred on the outermost row of pixels instead of
    // straddling the edge. The size is held at zero for areas narrower or lower than one unit.
    const juce::Rectangle<float> inner { area.getX() + 0.5f, area.getY() + 0.5f,
                                         juce::jmax (area.getWidth() - 1.0f, 0.0f),
                                         juce::jmax (area.getHeight() - 1.0f, 0.0f) };
    g.setColour (Palette::cream.withAlpha (panelOutlineAlpha));
    g.strokePath (makeRoughRectPath (inner, 107, 1.2f, 14.0f), juce::PathStrokeType (1.0f));
}

void drawSunMark (juce::Graphics& g, float centreX, float centreY, float radius, juce::Colour colour)
{
    constexpr int spiralSteps = 140;
    juce::Path spiral;

    for (int i = 0; i <= spiralSteps; ++i)
    {
        const auto f = (float) i / (float) spiralSteps;
        const auto angle = f * 3.2f * juce::MathConstants<float>::twoPi;
        // The spiral winds out from the centre to 3 units short of the radius, and the rays start
        // 4 units beyond it. With radius 20 it ends at 17, and the rays run from 24 to 30, so the
        // mark needs 10 units of room around the radius.
        const auto distance = (radius - 3.0f) * f;
        const juce::Point<float> p { centreX + std::cos (angle) * distance, centreY + std::sin (angle) * distance };

        if (i == 0)
            spiral.startNewSubPath (p);
        else
            spiral.lineTo (p);
    }

    g.setColour (colour);
    g.strokePath (spiral, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    constexpr int numRays = 14;
    const auto at = [centreX, centreY] (float angle, float distance)
    {
        return juce::Point<float> { centreX + std::cos (angle) * distance, centreY + std::sin (angle) * distance };
    };

    for (int j = 0; j < numRays; ++j)
    {
        const auto a = (float) j / (float) numRays * juce::MathConstants<float>::twoPi;
        juce::Path ray;
        // The tip sits at the same angle as the first base corner, not midway between the two, so
        // each ray leans to one side.
        ray.addTriangle (at (a, radius + 4.0f), at (a, radius + 10.0f), at (a + 0.16f, radius + 4.0f));
        g.fillPath (ray);
    }
}

void drawPaintDrip (juce::Graphics& g, float x, float topY, float length, juce::Colour colour)
{
    // The subtraction is done in int, since x may be negative and converting a negative float
    // straight to unsigned is undefined. For x = 10 and length = 20 the seed is 260 + 70 = 330.
    const auto seed = (std::uint32_t) ((int) (13.0f * length) - (int) (-7.0f * x));
    const auto n = [seed] (std::uint32_t k) { return hashNoise (seed, k); };

    // w is the neck's width, h half the width at the top edge, v the depth of the shoulders and m
    // half the width of the bead at the tip. For length 40 and zero noise, w is 4.4, h 12.88, v
    // 7.3 and m 6.02.
    const auto w = n (1) + 4.4f;
    const auto t = 0.55f * w;
    const auto h = juce::jmax (0.08f * length, 0.0f) + 2.2f * w;
    const auto v = 0.07f * length + 4.5f;
    const auto m = 0.035f * length + 1.05f * w;
    const auto cx = x + 2.5f;
    const auto dx = cx + n (2) * length * 0.07f;
    const auto bottom = topY + length;

    juce::Path body;
    body.startNewSubPath (cx - h, topY);
    body.cubicTo (cx - h, topY + 0.85f * v, cx - 1.8f * w, topY + v, cx - 0.5f * w, topY + v + 1.5f);
    // The sides stop 0.6 m above the bottom, inside the bead drawn next, which hides the flat end.
    body.cubicTo (cx - t, topY + 0.35f * length, dx - 0.55f * t, topY + 0.62f * length, dx - 0.5f * t, bottom - 0.6f * m);
    body.lineTo (dx + 0.5f * t, bottom - 0.6f * m);
    body.cubicTo (dx + 0.55f * t, topY + 0.62f * length, cx + t, topY + 0.35f * length, cx + 0.5f * w, topY + v + 1.5f);
    body.cubicTo (cx + 1.8f * w, topY + v, cx + h, topY + 0.85f * v, cx + h, topY);
    body.closeSubPath();

    g.setColour (colour);
    g.fillPath (body);
    // The bead is centred on the bottom, so the drip reaches 1.15 m below topY + length.
    g.fillEllipse (dx - m, bottom - 1.15f * m, 2.0f * m, 2.3f * m);

    const auto droplet = n (5) + 3.2f;
    g.fillEllipse (cx + h + 3.0f + 2.0f * n (4), topY + 0.6f * v, droplet, droplet);

    if (n (3) > -0.2f)
    {
        const auto second = n (7) * 0.6f + 2.4f;
        g.fillEllipse (cx - h - 5.0f + 2.0f * n (6), topY + 0.4f * v, second, second);
    }

    g.setColour (colour.brighter (0.55f).withMultipliedAlpha (0.45f));
    g.drawLine (cx - 0.15f * w, topY + v + 4.0f, dx - 0.15f * t, bottom - 1.6f * m, 1.2f);
    g.fillEllipse (dx - 0.45f * m - 0.8f, bottom - 0.35f * m - 0.8f, 1.9f, 1.9f);
}

void fillDiamondMark (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour from, juce::Colour to)
{
    const auto w = area.getWidth();
    const auto inset = 0.13f * w;

    juce::Path diamond;
    // Turning a square makes it wider, so it is inset first. In a 100 x 100 area the side is 74
    // and the diagonal about 105, which the rounded corners cut to about 88.
    diamond.addRoundedRectangle (area.getX() + inset, area.getY() + inset,
                                 juce::jmax (w - 2.0f * inset, 0.0f), juce::jmax (area.getHeight() - 2.0f * inset, 0.0f),
                                 0.2f * w);
    diamond.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi / 4.0f,
                                                             area.getCentreX(), area.getCentreY()));

    g.setGradientFill (juce::ColourGradient (from, area.getTopLeft(), to, area.getBottomRight(), false));
    g.fillPath (diamond);
}

juce::Image makeBackgroundImage()
{
    constexpr int size = 760;
    constexpr float centre = 380.0f;
    constexpr float outerRadius = 380.0f;
    constexpr int numRings = 9;
    constexpr int pointsPerRing = 96;
    constexpr float ringWidth = outerRadius / 30.0f;
    const juce::Colour ringColours[] { Palette::pink, Palette::violet, juce::Colour (0xffba8323) };

    juce::Image image (juce::Image::ARGB, size, size, true);

    {
        // The inner scope ends this context before the blur reads the pixels, so that its drawing
        // is complete by then.
        juce::Graphics g (image);

        for (int i = 0; i < numRings; ++i)
        {
            const auto radius = (float) (i + 1) * outerRadius / (float) numRings;
            // Rings are opaque up to 55% of the outer radius and fade to nothing at 100%. The
            // sixth, at 6/9, gets 0.333 / 0.45 = 0.74, or 189 as a byte; the ninth gets 0.
            const auto alpha = (1.0f - radius / outerRadius) / 0.45f;
            const auto alphaByte = alpha <= 0.0f ? 0 : alpha >= 1.0f ? 255 : juce::roundToInt (alpha * 255.0f);

            juce::Path ring;

            for (int j = 0; j <= pointsPerRing; ++j)
            {
                // The last point reuses step 0, because the noise at step 96 need not match that
                // at step 0 and the ring would close with a jump.
                const auto step = j % pointsPerRing;
                const auto angle = (float) step * juce::MathConstants<float>::twoPi / (float) pointsPerRing;
                const auto distance = radius + smoothNoise ((std::uint32_t) (i + 3), 0.35f * (float) step) * ringWidth * 0.9f;
                const juce::Point<float> p { centre + std::cos (angle) * distance, centre + std::sin (angle) * distance };

                if (j == 0)
                    ring.startNewSubPath (p);
                else
                    ring.lineTo (p);
            }

            ring.closeSubPath();

            g.setColour (ringColours[i % 3].withAlpha ((juce::uint8) alphaByte));
            g.strokePath (ring, juce::PathStrokeType (ringWidth, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        }
    }

    juce::ImageConvolutionKernel blur (7);
    blur.createGaussianBlur (2.5f);
    blur.applyToImage (image, image, image.getBounds());
    return image;
}

void drawCircleOutline (juce::Graphics& g, float centreX, float centreY, float radius, float thickness)
{
    const float outer = radius + thickness * 0.5f;
    const float inner = radius - thickness * 0.5f;

    juce::Path band;
    band.addEllipse (centreX - outer, centreY - outer, 2.0f * outer, 2.0f * outer);
    // Without a positive inner radius there is no hole, and the band becomes a full disc. Radius
    // 10 and thickness 2 give circles of 11 and 9.
    if (inner > 0.0f)
        band.addEllipse (centreX - inner, centreY - inner, 2.0f * inner, 2.0f * inner);
    // Even-odd filling makes the inner ellipse a hole; under non-zero winding two ellipses running
    // the same way would fill solid.
    band.setUsingNonZeroWinding (false);
    g.fillPath (band);
}
