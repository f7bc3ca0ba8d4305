#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "editor/look/Fonts.h"
#include "editor/look/LabelText.h"
#include "editor/look/Palette.h"
#include "editor/widgets/KolveReadout.h"
#include "tests/editor/WidgetTestSupport.h"

#include <cmath>

using namespace wtest;

namespace
{
    bool isGoldish (juce::Colour c)
    {
        return c.getAlpha() > 150 && c.getRed() > 150 && c.getGreen() > 110 && c.getBlue() < 120;
    }

    // The first column from `fromX` with a gold pixel between rows y0 and y1, or -1.
    int firstGoldColumn (const juce::Image& image, int fromX, int y0, int y1)
    {
        for (int x = fromX; x < image.getWidth(); ++x)
            for (int y = y0; y < y1; ++y)
                if (isGoldish (image.getPixelAt (x, y)))
                    return x;
        return -1;
    }

    struct ReadoutFixture : public ::testing::Test
    {
        ReadoutFixture() { readout.setBounds (0, 0, 672, 172); }
        KolveReadout readout;
    };
}

TEST_F (ReadoutFixture, StartsIdleWithTheHintAndItsTimerRunning)
{
    EXPECT_TRUE (readout.isTimerRunning());
    EXPECT_EQ (readout.getTimerInterval(), 33);
    EXPECT_FALSE (readout.active);
    EXPECT_EQ (readout.numeral, "press a pad");

    readout.setKeyCaption ("C Major");
    const auto image = paintOf (readout);
    dumpPng (image, "readout-idle");

    // The hint sits right after the (empty) name, at x = 39.
    EXPECT_NEAR (firstGoldColumn (image, 0, 76, 92), 39, 2);

    // No chips on the chip line.
    int chipInk = 0;
    for (int x = 26; x < 300; ++x)
        chipInk += image.getPixelAt (x, 143).getBrightness() > 0.2f;
    EXPECT_EQ (chipInk, 0);
}

TEST_F (ReadoutFixture, PulsesSaturateAndRingsAreCappedOldestFirst)
{
    readout.addPulse (Palette::pink, 1.0f);
    readout.advanceAnimation();
    EXPECT_NEAR (readout.pulse, 0.91f, 1e-5f);
    readout.addPulse (Palette::gold, 1.0f);
    EXPECT_FLOAT_EQ (readout.pulse, 1.4f);
    EXPECT_EQ (readout.accent, Palette::gold);

    for (int i = 0; i < 13; ++i)
        readout.addPulse (Palette::padColours[(size_t) i % 7], 1.0f);

    ASSERT_EQ (readout.rings.size(), 14u);
    EXPECT_EQ (readout.rings.front().colour, Palette::gold);  // the pink one was dropped
    EXPECT_FLOAT_EQ (readout.rings.back().radius, 8.0f);
    EXPECT_FLOAT_EQ (readout.rings.back().alpha, 0.9f);
}

TEST_F (ReadoutFixture, RingFadesOutOnTheThirtySeventhTick)
{
    readout.addPulse (Palette::lavender, 1.0f);

    for (int tick = 1; tick <= 36; ++tick)
        readout.advanceAnimation();

    ASSERT_EQ (readout.rings.size(), 1u);
    EXPECT_NEAR (readout.rings[0].radius, 8.0f + 36 * 6.8f, 0.01f);

    readout.addPulse (Palette::gold, 0.5f);  // a younger ring stays
    readout.advanceAnimation();
    ASSERT_EQ (readout.rings.size(), 1u);
    EXPECT_EQ (readout.rings[0].colour, Palette::gold);
    EXPECT_NEAR (readout.phase, 37 * 0.06f, 1e-4f);
}

TEST_F (ReadoutFixture, KeyCaptionRepaintsOnChangeWhileSetChordAlwaysDoes)
{
    auto& repaints = RepaintCounter::attachTo (readout);
    readout.setKeyCaption ("D Dorian");
    EXPECT_EQ (repaints.take(), 1);
    readout.setKeyCaption ("D Dorian");
    EXPECT_EQ (repaints.take(), 0);

    readout.setChord ("Am", "vi", { "A", "C", "E" }, Palette::pink);
    readout.setChord ("Am", "vi", { "A", "C", "E" }, Palette::pink);
    EXPECT_EQ (repaints.take(), 2);
    EXPECT_TRUE (readout.active);
}

TEST_F (ReadoutFixture, ChipsSitOnTheirLineAndTheNumeralFollowsTheFullNameWidth)
{
    readout.setChord ("Cmaj7", "Imaj7", { "C", "E", "G", "B" }, Palette::padColours[2]);
    readout.addPulse (Palette::padColours[2], 1.0f);
    const auto image = paintOf (readout);
    dumpPng (image, "readout-chord");

    // The first chip's fill starts at x = 26 on the line y = 132.
    const auto background = image.getPixelAt (27, 128);
    const auto chip = image.getPixelAt (34, 143);
    EXPECT_GT (chip.getBrightness(), background.getBrightness());

    // A name longer than its box is shortened, but the numeral still follows its full width.
    readout.setChord ("Cmaj7add9add11add13", "IV", {}, Palette::gold);
    const auto nameWidth = (int) std::ceil (getCondensedFont (54.0f, true).getStringWidthFloat (readout.chordName));
    ASSERT_GT (nameWidth, 400);
    ASSERT_LT (nameWidth + 39, 600);
    EXPECT_NEAR (firstGoldColumn (paintOf (readout), 430, 76, 92), nameWidth + 39, 3);
}

TEST_F (ReadoutFixture, KeyCaptionOfAScaleWithoutAChipIsDrawnWholeAtASmallerSize)
{
    // The caption's box: 220 wide, right-aligned to 26 pixels from the right edge.
    const juce::Rectangle<int> box (672 - 246, 72, 220, 24);

    // Ink of the caption: its light pixels inside the box.
    auto inkOf = [&] (const juce::String& caption)
    {
        readout.setKeyCaption (caption);
        const auto image = paintOf (readout);
        dumpPng (image, "readout-long-key-caption");
        juce::RectangleList<int> ink;
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.6f)
                    ink.addWithoutMerging ({ x, y, 1, 1 });
        return ink;
    };

    // The last glyph: a closing bracket runs most of the text's height, an ellipsis's
    // dots sit on the baseline.
    const auto ink = inkOf ("F Dreamy / Floaty (Whole Tone)");
    const auto right = ink.getBounds().getRight();
    int top = box.getBottom(), bottom = box.getY();
    for (const auto& r : ink)
        if (r.getX() >= right - 2)
        {
            top = juce::jmin (top, r.getY());
            bottom = juce::jmax (bottom, r.getBottom());
        }
    EXPECT_GE (bottom - top, 12);
    EXPECT_LE (right, box.getRight());
    EXPECT_GE (ink.getBounds().getX(), box.getX());
}

TEST (KeyCaption, EveryKeyAndScaleFitsItsBoxAtAReadableSize)
{
    const auto full = getCondensedFont (20.0f, true);
    const auto minHeight = getCondensedFont (11.0f, true).getHeight();

    for (int key = 0; key < 12; ++key)
        for (int scale = 0; scale < 27; ++scale)
        {
            const auto caption = getKeyScaleCaption (key, scale);
            const auto font = fontToFitWidth (full, caption, 220.0f, minHeight);
            EXPECT_LE (font.getStringWidthFloat (caption), 220.0f) << caption;
            EXPECT_GT (font.getHeight(), minHeight) << caption;   // never at the floor, so never cut
        }
}

TEST_F (ReadoutFixture, HiddenReadoutRestsAndShownAgainTicksAtItsRate)
{
    readout.setVisible (true);
    readout.addPulse (Palette::gold, 1.0f);

    readout.setVisible (false);
    EXPECT_FALSE (readout.isTimerRunning());

    readout.setVisible (true);
    EXPECT_TRUE (readout.isTimerRunning());
    EXPECT_EQ (readout.getTimerInterval(), 33);
    EXPECT_EQ (readout.rings.size(), 1u);   // shown again at once: no tick was missed
}
