/*
 * Checks the shared look code: embedded fonts, palette, seeded noise, hand-drawn paths, drawing
 * helpers and the labels for scales and keys. The noise comes first in the chain, since the path
 * tests work out expected points from smoothNoise, which is itself checked against hashNoise.
 * Paths are taken apart into elements and compared point by point, while drawing helpers paint
 * into transparent images whose pixels are sampled. Much of it rests on repeatability: the same
 * seed and arguments must give the same shape each time, or the sketched outlines would change
 * from one paint to the next.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "editor/look/Look.h"
#include "engine/MirrowenAudioProcessor.h"
#include "theory/Scales.h"

#include <cmath>
#include <vector>

namespace
{
    // One path element reduced to its kind and end point; a close has no point of its own and
    // keeps (0, 0).
    struct PathPoint
    {
        juce::Path::Iterator::PathElementType type;
        juce::Point<float> p;
    };

    // The elements of a path, one entry per element with its end point.
    std::vector<PathPoint> elementsOf (const juce::Path& path)
    {
        std::vector<PathPoint> out;

        for (juce::Path::Iterator it (path); it.next();)
        {
            switch (it.elementType)
            {
                case juce::Path::Iterator::startNewSubPath:
                case juce::Path::Iterator::lineTo:      out.push_back ({ it.elementType, { it.x1, it.y1 } }); break;
                // x1 and y1 are the control point here, so the end point sits in the second pair,
                // and for a cubic in the third.
                case juce::Path::Iterator::quadraticTo: out.push_back ({ it.elementType, { it.x2, it.y2 } }); break;
                case juce::Path::Iterator::cubicTo:     out.push_back ({ it.elementType, { it.x3, it.y3 } }); break;
                case juce::Path::Iterator::closePath:   out.push_back ({ it.elementType, {} }); break;
            }
        }

        return out;
    }

    // The last argument clears the image to transparent, so an alpha of 0 means that nothing was
    // drawn there.
    juce::Image canvas (int w, int h) { return juce::Image (juce::Image::ARGB, w, h, true); }

    using wtest::sameImages;

    // The tolerance is inclusive and applies to each channel alone, alpha included. The 8-bit
    // channels are promoted to int before the subtraction, so a negative difference does not wrap.
    bool near (juce::Colour actual, juce::Colour expected, int tolerance)
    {
        return std::abs (actual.getRed() - expected.getRed()) <= tolerance
            && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
            && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance
            && std::abs (actual.getAlpha() - expected.getAlpha()) <= tolerance;
    }
}

//==============================================================================
TEST (LookFonts, EmbeddedTypefacesLoadWithTheirFamilies)
{
    // Holds the getter itself, not its result, so the loop can call it twice and compare the
    // pointers.
    struct Case { juce::Typeface::Ptr (*getter)(); const char* family; };
    const Case cases[] {
        { getAntonTypeface,            "Anton" },
        { getBarlowRegularTypeface,    "Barlow Condensed" },
        { getBarlowSemiBoldTypeface,   "Barlow Condensed" },
        { getSpaceMonoRegularTypeface, "Space Mono" },
        { getSpaceMonoBoldTypeface,    "Space Mono" },
    };

    for (const auto& c : cases)
    {
        const auto typeface = c.getter();
        // Stops the test here, because the next lines dereference the typeface.
        ASSERT_NE (typeface, nullptr) << c.family;
        EXPECT_TRUE (typeface->getName().startsWith (c.family)) << typeface->getName();
        EXPECT_EQ (typeface.get(), c.getter().get()) << "parsed once, then shared";
        // A width above zero shows that the face has glyphs for the text, not just a name.
        EXPECT_GT (juce::Font (typeface).withHeight (20.0f).getStringWidthFloat ("CHORD"), 0.0f) << c.family;
    }

    // The family check above can't tell the two weights apart, so the styles must differ.
    EXPECT_NE (getBarlowRegularTypeface()->getStyle(), getBarlowSemiBoldTypeface()->getStyle());
    EXPECT_NE (getSpaceMonoRegularTypeface()->getStyle(), getSpaceMonoBoldTypeface()->getStyle());
}

TEST (LookFonts, GettersScaleTheNominalSizeAndPickTheWeight)
{
    // The nominal size is multiplied by 1.16 for the mono and display fonts and by 1.28 for the
    // condensed one: 18 * 1.28 = 23.04.
    EXPECT_FLOAT_EQ (getMonoFont (10.0f, true).getHeight(), 11.6f);
    EXPECT_FLOAT_EQ (getCondensedFont (18.0f, true).getHeight(), 23.04f);
    EXPECT_FLOAT_EQ (getDisplayFont (20.0f).getHeight(), 23.2f);

    // Comparing pointers proves that the shared embedded typeface is used and not a system font of
    // the same name.
    EXPECT_EQ (getDisplayFont (12.0f).getTypefacePtr().get(), getAntonTypeface().get());
    EXPECT_EQ (getMonoFont (12.0f, true).getTypefacePtr().get(), getSpaceMonoBoldTypeface().get());
    EXPECT_EQ (getMonoFont (12.0f, false).getTypefacePtr().get(), getSpaceMonoRegularTypeface().get());
    EXPECT_EQ (getCondensedFont (12.0f, true).getTypefacePtr().get(), getBarlowSemiBoldTypeface().get());
    EXPECT_EQ (getCondensedFont (12.0f, false).getTypefacePtr().get(), getBarlowRegularTypeface().get());

    // The embedded face really draws: the bold mono is wider than the condensed face.
    EXPECT_GT (getMonoFont (12.0f, true).getStringWidthFloat ("VELLODRIN"),
               getCondensedFont (12.0f, false).getStringWidthFloat ("VELLODRIN"));
}

//==============================================================================
TEST (LookFonts, FontToFitWidthShrinksOnlyWhatIsTooWideAndStopsAtTheFloor)
{
    const auto font = getCondensedFont (20.0f, true);
    // The floor is a real font height, not a nominal size, so it is taken from a font that is
    // already scaled: 11 * 1.28 = 14.08.
    const auto floor = getCondensedFont (11.0f, true).getHeight();

    struct Case { const char* text; float maxWidth; };
    for (const auto c : { Case { "C Major", 220.0f }, Case { "F Dreamy / Floaty (Whole Tone)", 220.0f },
                          Case { "F Dreamy / Floaty (Whole Tone)", 60.0f }, Case { "", 10.0f } })
    {
        const auto fitted = fontToFitWidth (font, c.text, c.maxWidth, floor);
        const auto natural = font.getStringWidthFloat (c.text);
        SCOPED_TRACE (c.text);

        // Three outcomes are allowed: text that fits keeps its height, text that was shrunk must
        // fit, and text that still doesn't fit must have stopped exactly at the floor.
        if (natural <= c.maxWidth)
            EXPECT_EQ (fitted.getHeight(), font.getHeight());
        else if (fitted.getHeight() > floor)
            EXPECT_LE (fitted.getStringWidthFloat (c.text), c.maxWidth);
        else
            EXPECT_EQ (fitted.getHeight(), floor);   // still too wide: the caller's ellipsis ends it

        // Only the height may change; a different face would alter the look of the label.
        EXPECT_EQ (fitted.getTypefacePtr(), font.getTypefacePtr());
    }

    // The loop accepts whichever outcome occurs, so these two lines pin down that the long name
    // really shrinks at 220 and really reaches the floor at 60.
    EXPECT_LT (fontToFitWidth (font, "F Dreamy / Floaty (Whole Tone)", 220.0f, floor).getHeight(), font.getHeight());
    EXPECT_EQ (fontToFitWidth (font, "F Dreamy / Floaty (Whole Tone)", 60.0f, floor).getHeight(), floor);
}

TEST (LookPalette, NamedAndPadColours)
{
    struct Case { juce::Colour colour; juce::uint32 argb; };
    const Case named[] {
        { Palette::night, 0xff0f070e },       { Palette::backgroundTop, 0xff1c1019 },
        { Palette::backgroundBottom, 0xff180d17 }, { Palette::panelTop, 0xff241a23 },
        { Palette::panelBottom, 0xff1e1520 }, { Palette::panelRaised, 0xff2c1f2a },
        { Palette::gold, 0xffe9b94d },        { Palette::lavender, 0xffaa77d9 },
        { Palette::pink, 0xffef45a0 },        { Palette::violet, 0xff6f2eac },
        { Palette::cream, 0xfff7f3eb },       { Palette::paper, 0xffe4dfd4 },
        { Palette::textLight, 0xffcfc4cc },   { Palette::textSoft, 0xffb0a3ad },
        { Palette::textMuted, 0xffa1929d },   { Palette::textMid, 0xff9a8b96 },
        { Palette::textDim, 0xff8a7a86 },     { Palette::textCaption, 0xff857683 },
        { Palette::textKnob, 0xffa89aa4 },    { Palette::textFaint, 0xff6e5f6b },
        { Palette::white, 0xffffffff },       { Palette::black, 0xff000000 },
    };

    // The whole ARGB value is compared, so a colour that lost its full opacity fails too.
    for (const auto& c : named)
        EXPECT_EQ (c.colour.getARGB(), c.argb) << juce::String::toHexString (c.argb);

    // The order matters as much as the values, since a colour is looked up by pad index.
    const juce::uint32 pads[] { 0xffef45a0, 0xffe9b94d, 0xffaa77d9, 0xfff5793a, 0xfff0cd79, 0xfffd6db4, 0xff8b4ec4 };
    ASSERT_EQ (Palette::padColours.size(), 7u);

    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ (Palette::padColours[i].getARGB(), pads[i]) << "pad " << i;
}

//==============================================================================
TEST (LookNoise, HashNoiseMatchesItsMixAndSpansTheClosedRange)
{
    // Values worked out by hand from the integer mix.
    struct Case { std::uint32_t seed, index; int low16; };
    // low16 runs from 0 to 65535 and is mapped onto -1 to 1: 29142 / 32767.5 - 1 is about -0.1106.
    // The last two entries hit the two ends of the range.
    const Case cases[] { { 0, 0, 0 }, { 1, 0, 29142 }, { 7, 3, 27015 }, { 108, 5, 4088 }, { 12345, 678, 14376 },
                         { 1, 96084, 0 }, { 1, 90088, 0xffff } };

    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (hashNoise (c.seed, c.index), (float) (c.low16 / 32767.5 - 1.0)) << c.seed << "/" << c.index;
        // A second call with the same arguments must agree exactly, so the function can't depend
        // on earlier calls.
        EXPECT_EQ (hashNoise (c.seed, c.index), hashNoise (c.seed, c.index));
    }

    // Exact comparison on purpose: both ends belong to the range and rounding must not push a
    // value past them.
    EXPECT_EQ (hashNoise (1, 96084), -1.0f);
    EXPECT_EQ (hashNoise (1, 90088), 1.0f);

    for (std::uint32_t i = 0; i < 5000; ++i)
    {
        const auto v = hashNoise (i * 31u, i);
        // An assertion ends the loop at the first value out of range, where an expectation could
        // report thousands.
        ASSERT_GE (v, -1.0f);
        ASSERT_LE (v, 1.0f);
    }
}

TEST (LookNoise, SmoothNoiseHitsTheHashAtIntegersAndStaysBetween)
{
    // Negative positions are included. The cast wraps -5 to 4294967291, and smoothNoise has to
    // reach the same hash index from the float.
    for (int k = -5; k <= 5; ++k)
        EXPECT_FLOAT_EQ (smoothNoise (9, (float) k), hashNoise (9, (std::uint32_t) k)) << k;

    for (int i = -200; i < 200; ++i)
    {
        const auto x = (float) i * 0.137f;
        // Goes through int because converting a negative float straight to an unsigned type is
        // undefined. For x = -0.137 the neighbours are -1 and 0.
        const auto a = hashNoise (3, (std::uint32_t) (int) std::floor (x));
        // Adding 1 before the cast to unsigned keeps the neighbour right across zero.
        const auto b = hashNoise (3, (std::uint32_t) ((int) std::floor (x) + 1));
        const auto v = smoothNoise (3, x);
        // Blending between two neighbours can't leave their range; the small allowance is for
        // float rounding.
        EXPECT_GE (v, juce::jmin (a, b) - 1.0e-6f) << x;
        EXPECT_LE (v, juce::jmax (a, b) + 1.0e-6f) << x;
        EXPECT_EQ (v, smoothNoise (3, x));
    }

    // Continuous: just below the next integer it is almost there.
    EXPECT_NEAR (smoothNoise (5, 3.999f), hashNoise (5, 4), 1.0e-3f);
}

//==============================================================================
TEST (LookPaths, RoughRectKeepsItsCornersAndCutsShortSidesInTwo)
{
    const juce::Rectangle<float> area (10.0f, 20.0f, 30.0f, 12.0f);
    // Seed 107, offsets of up to 3 pixels and a step of 100, which is longer than either side.
    const auto elements = elementsOf (makeRoughRectPath (area, 107, 3.0f, 100.0f));

    // Step beyond a third of every side: two pieces per side, then the close.
    ASSERT_EQ (elements.size(), 9u);
    EXPECT_EQ (elements[0].type, juce::Path::Iterator::startNewSubPath);
    EXPECT_EQ (elements[8].type, juce::Path::Iterator::closePath);

    // Clockwise from the top left, the order in which the path visits them.
    const juce::Point<float> corners[] { area.getTopLeft(), area.getTopRight(), area.getBottomRight(), area.getBottomLeft() };

    for (int s = 0; s < 4; ++s)
    {
        // Even elements are the corners, which stay exactly in place so that neighbouring sides
        // meet; odd ones are the shifted midpoints.
        EXPECT_EQ (elements[(size_t) (2 * s)].p, corners[s]) << "corner " << s;
        const auto mid = elements[(size_t) (2 * s + 1)].p;
        // The modulo leads the last side, from the bottom left, back to the first corner.
        const auto sideMid = (corners[s] + corners[(s + 1) % 4]) * 0.5f;
        EXPECT_LE (mid.getDistanceFrom (sideMid), 3.0f + 1.0e-4f) << "side " << s;
    }

    // Each side midpoint (point g = 1, 3, 5, 7) sits off its side by the noise at 0.9 g.
    EXPECT_NEAR (elements[1].p.y, area.getY() + smoothNoise (107, 0.9f) * 3.0f, 1.0e-4f);
    // Point 3 uses the noise at 0.9 * 3 = 2.7. A positive value moves inwards: down from the top
    // side but left from the right side, hence the minus.
    EXPECT_NEAR (elements[3].p.x, area.getRight() - smoothNoise (107, 2.7f) * 3.0f, 1.0e-4f);
}

TEST (LookPaths, RoughRectIsRepeatableAndFollowsTheSeed)
{
    const juce::Rectangle<float> area (0.0f, 0.0f, 200.0f, 90.0f);
    const auto a = makeRoughRectPath (area, 5, 1.4f, 14.0f);
    const auto b = makeRoughRectPath (area, 5, 1.4f, 14.0f);
    const auto c = makeRoughRectPath (area, 6, 1.4f, 14.0f);

    // Exact equality, because an outline that differed between calls would flicker on repaint.
    EXPECT_TRUE (a == b);
    EXPECT_FALSE (a == c);
    // trunc (200 / 14) = 14 and trunc (90 / 14) = 6 pieces per side, plus the close.
    EXPECT_EQ (elementsOf (a).size(), (size_t) (14 + 6 + 14 + 6 + 1));
    // No point may move further than the roughness of 1.4, so the whole path fits into the area
    // grown by 1.5.
    EXPECT_TRUE (area.expanded (1.5f).contains (a.getBounds()));
}

TEST (LookPaths, JitterLineHasBothEndsAndMovesThemToo)
{
    const juce::Point<float> start (0.0f, 50.0f), end (100.0f, 50.0f);
    // Length 100 at a step of 10 gives 10 pieces, so 11 points.
    const auto elements = elementsOf (makeJitterLinePath (start, end, 11, 2.0f, 10.0f));

    ASSERT_EQ (elements.size(), 11u) << "n + 1 points and no close";

    for (const auto& e : elements)
        EXPECT_NE (e.type, juce::Path::Iterator::closePath);

    // The normal of a left-to-right line points down (+y).
    EXPECT_FLOAT_EQ (elements.front().p.x, 0.0f);
    // The noise position advances by 0.8 a point, so the last point, number 10, reads it at 8.0.
    EXPECT_NEAR (elements.front().p.y, 50.0f + smoothNoise (11, 0.0f) * 2.0f, 1.0e-4f);
    EXPECT_NEAR (elements.back().p.x, 100.0f, 1.0e-4f);
    EXPECT_NEAR (elements.back().p.y, 50.0f + smoothNoise (11, 8.0f) * 2.0f, 1.0e-4f);
    // Unlike the corners of the rough rectangle, the ends of a line are shifted as well.
    EXPECT_NE (elements.front().p, start);

    // A short line still bends: two pieces, three points.
    EXPECT_EQ (elementsOf (makeJitterLinePath ({ 0, 0 }, { 0, 5 }, 1, 1.0f, 10.0f)).size(), 3u);
}

TEST (LookPaths, WobbleWarpsEveryPointAndKeepsElementKinds)
{
    // One element of each kind, so that each branch of the warp is taken.
    juce::Path source;
    source.startNewSubPath (10.0f, 20.0f);
    source.lineTo (50.0f, 20.0f);
    source.quadraticTo (60.0f, 30.0f, 70.0f, 40.0f);
    source.cubicTo (80.0f, 50.0f, 90.0f, 60.0f, 100.0f, 70.0f);
    source.closeSubPath();

    // States the expected warp separately from the code under test. Both results are computed from
    // the unmoved x and y, so a version that fed the new x into y would miss these points.
    const auto warp = [] (float x, float y)
    {
        return juce::Point<float> (x + std::sin (0.012f * x + 0.075f * y + 23.0f) * 2.0f,
                                   y + std::sin (0.04f * x + 0.02f * y + 16.1f) * 3.0f);
    };

    // Different strengths across and down, 2 and 3, so swapping them would be noticed.
    const auto result = wobblePath (source, 2.0f, 3.0f);
    juce::Path::Iterator it (result);

    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.elementType, juce::Path::Iterator::startNewSubPath);
    // The distance is compared with a tolerance, since the two calculations may round differently.
    EXPECT_TRUE (juce::Point<float> (it.x1, it.y1).getDistanceFrom (warp (10, 20)) < 1.0e-4f);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.elementType, juce::Path::Iterator::lineTo);
    EXPECT_TRUE (juce::Point<float> (it.x1, it.y1).getDistanceFrom (warp (50, 20)) < 1.0e-4f);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.elementType, juce::Path::Iterator::quadraticTo);
    EXPECT_TRUE (juce::Point<float> (it.x1, it.y1).getDistanceFrom (warp (60, 30)) < 1.0e-4f) << "control point too";
    EXPECT_TRUE (juce::Point<float> (it.x2, it.y2).getDistanceFrom (warp (70, 40)) < 1.0e-4f);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.elementType, juce::Path::Iterator::cubicTo);
    EXPECT_TRUE (juce::Point<float> (it.x1, it.y1).getDistanceFrom (warp (80, 50)) < 1.0e-4f);
    EXPECT_TRUE (juce::Point<float> (it.x2, it.y2).getDistanceFrom (warp (90, 60)) < 1.0e-4f);
    EXPECT_TRUE (juce::Point<float> (it.x3, it.y3).getDistanceFrom (warp (100, 70)) < 1.0e-4f);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.elementType, juce::Path::Iterator::closePath);
    // The iterator must be used up here: no element is added after the close.
    EXPECT_FALSE (it.next());
}

//==============================================================================
TEST (LookDrawing, SketchPanelFillsTheGradientInsideItsOutlines)
{
    auto image = canvas (140, 100);
    {
        juce::Graphics g (image);
        drawSketchPanel (g, { 10.0f, 10.0f, 100.0f, 70.0f }, Palette::panelTop, Palette::panelBottom);
    }

    // Row 12 lies just inside the top at 10 and row 77 just inside the bottom at 80, so each is
    // close to one end of the gradient but not exactly on it; the tolerance covers that.
    EXPECT_TRUE (near (image.getPixelAt (60, 12), Palette::panelTop, 3));
    EXPECT_TRUE (near (image.getPixelAt (60, 77), Palette::panelBottom, 3));
    // The pink shadow outline shows 4 pixels out to the right and below the panel.
    EXPECT_GT (image.getPixelAt (114, 45).getAlpha(), 40);
    // More red than green tells the pink outline from a grey shadow.
    EXPECT_GT (image.getPixelAt (114, 45).getRed(), image.getPixelAt (114, 45).getGreen());
    EXPECT_EQ (image.getPixelAt (130, 45).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (5, 5).getAlpha(), 0);
}

TEST (LookDrawing, SunMarkDrawsSpiralAndRays)
{
    auto image = canvas (100, 100);
    {
        juce::Graphics g (image);
        drawSunMark (g, 50.0f, 50.0f, 20.0f, Palette::gold);
    }

    EXPECT_GT (image.getPixelAt (50, 50).getAlpha(), 100) << "the spiral starts at the centre";
    // Ray 0 lies along +x between r + 4 and r + 10, opening towards +y.
    EXPECT_GT (image.getPixelAt (75, 51).getAlpha(), 100);
    // The rays end at r + 10 = 30 from the centre, so 33 leaves room for a soft edge.
    EXPECT_EQ (image.getPixelAt (50 + 33, 50).getAlpha(), 0) << "nothing beyond the rays";
    EXPECT_EQ (image.getPixelAt (2, 2).getAlpha(), 0);
}

TEST (LookDrawing, PaintDripHangsFromItsEdgeAndRepeats)
{
    // The edge at y = 10 and the colour stay fixed, so calls differ only in position and length.
    const auto drip = [] (float x, float length)
    {
        auto image = canvas (80, 120);
        juce::Graphics g (image);
        drawPaintDrip (g, x, 10.0f, length, Palette::pink);
        return image;
    };

    const auto a = drip (30.0f, 60.0f);
    // Two calls with the same arguments must match pixel for pixel, or the drip would change shape
    // on each repaint.
    EXPECT_TRUE (sameImages (a, drip (30.0f, 60.0f)));
    EXPECT_FALSE (sameImages (a, drip (31.0f, 60.0f)));

    EXPECT_GT (a.getPixelAt (32, 12).getAlpha(), 200) << "attached at the edge";
    EXPECT_GT (a.getPixelAt (32, 40).getAlpha(), 0) << "the body runs down";
    EXPECT_EQ (a.getPixelAt (32, 5).getAlpha(), 0) << "nothing above the edge";
    // The edge at 10 plus a length of 60 puts the end near 70, well above row 110.
    EXPECT_EQ (a.getPixelAt (32, 110).getAlpha(), 0) << "the drop ends near topY + length";
}

TEST (LookDrawing, DiamondMarkIsATurnedSquareWithADiagonalGradient)
{
    auto image = canvas (40, 40);
    {
        juce::Graphics g (image);
        fillDiamondMark (g, { 0.0f, 0.0f, 40.0f, 40.0f }, Palette::gold, Palette::lavender);
    }

    // The corners of the bounding square stay empty, which a square that had not been turned would
    // fill.
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (38, 38).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (20, 20).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (20, 3).getAlpha(), 255) << "a point of the diamond reaches up";
    // The centre is halfway along the gradient: gold (233, 185, 77) and lavender (170, 119, 217)
    // meet at about (201, 152, 147).
    EXPECT_TRUE (near (image.getPixelAt (20, 20), Palette::gold.interpolatedWith (Palette::lavender, 0.5f), 4));
}

TEST (LookDrawing, CircleOutlineDrawsWhatAStrokedEllipseDraws)
{
    struct Case { float radius, thickness, x, y, scale; };
    // Mixes tiny and large radii, centres between pixels and two enlarged scales. The largest
    // reaches (64.7 + 61 + 1) * 2 = 253.4, so it still fits on the canvas of 260.
    const Case cases[] { { 2.0f, 1.4f, 30.0f, 30.0f, 1.0f }, { 17.8f, 1.4f, 60.3f, 59.7f, 1.0f },
                         { 55.25f, 2.0f, 64.0f, 64.5f, 1.0f }, { 106.6f, 1.4f, 120.1f, 119.9f, 1.0f },
                         { 40.0f, 1.4f, 60.0f, 60.0f, 1.3f }, { 61.0f, 2.0f, 64.2f, 64.7f, 2.0f } };

    for (const auto& c : cases)
    {
        auto stroked = canvas (260, 260), filled = canvas (260, 260);
        {
            juce::Graphics g (stroked);
            g.addTransform (juce::AffineTransform::scale (c.scale));
            // A translucent colour shows up overlaps: a pixel covered twice would end with a
            // higher alpha than in the stroked reference.
            g.setColour (Palette::lavender.withAlpha (0.6f));
            g.drawEllipse (c.x - c.radius, c.y - c.radius, 2.0f * c.radius, 2.0f * c.radius, c.thickness);
        }
        {
            juce::Graphics g (filled);
            g.addTransform (juce::AffineTransform::scale (c.scale));
            g.setColour (Palette::lavender.withAlpha (0.6f));
            drawCircleOutline (g, c.x, c.y, c.radius, c.thickness);
        }

        // worst is the largest difference in one channel over the whole image; inked counts the
        // pixels the reference touched.
        int worst = 0, inked = 0;
        for (int y = 0; y < 260; ++y)
            for (int x = 0; x < 260; ++x)
            {
                const auto a = stroked.getPixelAt (x, y), b = filled.getPixelAt (x, y);
                worst = std::max ({ worst, std::abs (a.getAlpha() - b.getAlpha()), std::abs (a.getRed() - b.getRed()),
                                    std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()) });
                inked += a.getAlpha() > 0 ? 1 : 0;
            }

        // Two blank images would also match, so the reference must have drawn something.
        EXPECT_GT (inked, 10) << "radius " << c.radius;
        // No tolerance: the helper must give the same pixels as drawEllipse, not merely a similar
        // ring.
        EXPECT_EQ (worst, 0) << "radius " << c.radius << " scale " << c.scale;
    }
}

TEST (LookDrawing, BackdropRingsFadeOutwardsAndTheLastIsInvisible)
{
    const auto image = makeBackgroundImage();
    ASSERT_EQ (image.getWidth(), 760);
    ASSERT_EQ (image.getHeight(), 760);

    // Along angle 0 each ring's centre line lies at R + noise. The blur runs in place, so
    // pixels already blurred above and to the left feed into later ones and take a few
    // levels off even the middle of a stroke.
    const int expectedAlpha[] { 255, 255, 255, 255, 252, 189, 126, 63 };
    // Starts above the highest possible alpha of 255, so the first comparison can't fail by
    // accident.
    int previous = 256;

    for (int i = 0; i < 8; ++i)
    {
        // The rings are 380 / 9, about 42.2 pixels, apart; ring 0 here has that radius and ring 7
        // about 337.8.
        const auto radius = (float) (i + 1) * 380.0f / 9.0f;
        // Each ring has its own seed, i + 3, and moves by at most 380 / 30 * 0.9 = 11.4 pixels, so
        // the sample has to follow the noise to hit the stroke.
        const auto distance = radius + smoothNoise ((std::uint32_t) (i + 3), 0.0f) * (380.0f / 30.0f) * 0.9f;
        const int alpha = image.getPixelAt (juce::roundToInt (380.0f + distance), 380).getAlpha();
        EXPECT_NEAR (alpha, expectedAlpha[i], 8) << "ring " << i;

        // The first four rings share the same full alpha, so a strict decrease can be asked for
        // only from ring 4 on.
        if (i >= 4)
        {
            EXPECT_LT (alpha, previous) << "ring " << i << " fades further out";
        }

        previous = alpha;
    }

    // The ninth ring (R = 380) leaves everything beyond ring 8's reach empty.
    int strongest = 0;

    // Ring 8's centre line reaches at most 337.8 + 11.4 = 349.2, so 364 leaves room for its stroke
    // and blur. Sampling each third pixel covers the rest of the image.
    for (int y = 0; y < 760; y += 3)
        for (int x = 0; x < 760; x += 3)
            if (std::hypot ((float) x - 380.0f, (float) y - 380.0f) > 364.0f)
                strongest = juce::jmax (strongest, (int) image.getPixelAt (x, y).getAlpha());

    EXPECT_EQ (strongest, 0);
    EXPECT_TRUE (sameImages (image, makeBackgroundImage()));
}

//==============================================================================
TEST (LookLabels, ScaleChipLabelsFallBackToTheScaleName)
{
    // Given in the order of the rows, not by scale number: 2 comes last, and 3 has no chip at all.
    const std::pair<int, const char*> chips[] { { 0, "Major" }, { 1, "Minor" }, { 4, "Dorian" }, { 5, "Phrygian" },
                                                { 6, "Lydian" }, { 7, "Mixolydian" }, { 2, "Harm Minor" } };

    for (size_t row = 0; row < 7; ++row)
    {
        EXPECT_EQ (scaleChoices[row].scale, chips[row].first);
        EXPECT_EQ (getScaleChipLabel (chips[row].first), juce::String (chips[row].second));
    }

    EXPECT_STREQ (scaleChoices[6].mood, "Cinematic");
    // Scale 3 is outside the chip list, so its full name is used; an invalid number gives
    // "Unknown" and no failed lookup.
    EXPECT_EQ (getScaleChipLabel (3), juce::String (getScaleName (3)));
    EXPECT_EQ (getScaleChipLabel (-1), juce::String ("Unknown"));
    EXPECT_EQ (noteNameString (1, true), juce::String ("Db"));
    // -1 wraps round to pitch class 11, which is B.
    EXPECT_EQ (noteNameString (-1, false), juce::String ("B"));
}

TEST (LookLabels, CurrentKeyPrefersFlatsFollowsKeyAndScale)
{
    MirrowenAudioProcessor processor;
    const auto set = [&processor] (const char* id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        // The host interface takes values from 0 to 1, so the plain index is converted first. The
        // id must exist, because the pointer is used unchecked.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    };

    for (const auto& [key, scale] : { std::pair { 0, 0 }, std::pair { 5, 0 }, std::pair { 7, 0 }, std::pair { 2, 1 } })
    {
        set ("key", (float) key);
        set ("scale", (float) scale);
        // Only shows that the processor's key and scale reach prefersFlats; the checks after the
        // loop pin the answer itself for two keys.
        EXPECT_EQ (currentKeyPrefersFlats (processor), prefersFlats (key, scale)) << key << "/" << scale;
    }

    set ("key", 5.0f);
    set ("scale", 0.0f);
    EXPECT_TRUE (currentKeyPrefersFlats (processor)) << "F major is spelled with flats";
    // The scale stays at 0 from above, so only the key changes between the two checks.
    set ("key", 7.0f);
    EXPECT_FALSE (currentKeyPrefersFlats (processor)) << "G major is spelled with sharps";
}
