/*
 * Checks the on-screen keyboard and the output bars by geometry, by queued note events and by
 * painted pixels. Mouse events sent to the keyboard end up in the processor's uiEventFifo, and
 * drainQueue turns them into short strings that can be compared whole. For the drawing tests a
 * state is set as bit masks, the widget is painted to an image, and single pixels are sampled at
 * positions taken from the layout. RepaintCounter shows whether setting a state asked for a
 * repaint.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "editor/look/Palette.h"
#include "editor/widgets/MelodyKeyboard.h"
#include "editor/widgets/OutputBars.h"
#include "engine/MirrowenAudioProcessor.h"
#include "tests/editor/WidgetTestSupport.h"

using namespace wtest;

namespace
{
    // Everything the keyboard queued, as "on 60" / "off 60" words, and empties the queue.
    juce::String drainQueue (MirrowenAudioProcessor& p)
    {
        juce::StringArray words;
        // The scoped read marks the events as consumed when it is destroyed, so it has to outlive
        // both take calls.
        const auto scope = p.uiEventFifo.read (p.uiEventFifo.getNumReady());
        auto take = [&] (int start, int size)
        {
            for (int i = start; i < start + size; ++i)
            {
                const auto& e = p.uiEvents[i];
                auto word = juce::String (e.noteOn ? "on " : "off ") + juce::String (e.note);
                // Only a velocity other than the usual 0.8 is spelled out, so an unexpected one
                // shows up in the compared string, as in "on 60 v0.5".
                if (e.noteOn && std::abs (e.velocity - 0.8f) > 1e-6f)
                    word << " v" << e.velocity;
                if (e.direct)
                    word << " direct";
                words.add (word);
            }
        };
        take (scope.startIndex1, scope.blockSize1);
        // The second block is non-empty only when the events wrap round the end of the ring
        // buffer; reading it second keeps them in order.
        take (scope.startIndex2, scope.blockSize2);
        return words.joinIntoString (", ");
    }

    // Separates the palette's pink (239, 69, 160) from its gold (233, 185, 77), whose green and
    // blue both fail the test.
    bool isPinkish (juce::Colour c) { return c.getRed() > 180 && c.getGreen() < 120 && c.getBlue() > 100; }

    struct KeyboardFixture : public ::testing::Test
    {
        // The pixel positions in these tests are worked out for this size.
        KeyboardFixture() { keyboard.setBounds (0, 0, 646, 192); }

        void slide (float y, float fromX, float toX)
        {
            keyboard.mouseDown (pressAt (keyboard, fromX, y));
            // Steps of one pixel, so that no key and no 4 pixel gap is jumped over.
            for (float x = fromX; x <= toX; x += 1.0f)
                keyboard.mouseDrag (mouseAt (keyboard, { x, y }, { fromX, y }));
            keyboard.mouseUp (mouseAt (keyboard, { toX, y }, { fromX, y }));
        }

        MirrowenAudioProcessor processor;
        MelodyKeyboard keyboard { processor };
    };
}

TEST_F (KeyboardFixture, GeometryAtTheEditorSize)
{
    // 14 white keys share the width left by 13 gaps of 4 pixels: 594 / 14 is about 42.43, so the
    // second key starts at 46.43.
    const auto kw = (646.0f - 52.0f) / 14.0f;
    EXPECT_NEAR (keyboard.getWhiteKeyBounds (0).getRight(), 42.43f, 0.01f);
    EXPECT_NEAR (keyboard.getWhiteKeyBounds (1).getX(), 46.43f, 0.01f);
    EXPECT_NEAR (keyboard.getWhiteKeyBounds (13).getRight(), 646.0f, 0.01f);
    EXPECT_NEAR (keyboard.getWhiteKeyBounds (5).getWidth(), kw, 1e-4f);

    const auto black0 = keyboard.getBlackKeyBounds (0, 0);
    EXPECT_NEAR (black0.getX(), 28.70f, 0.01f);
    EXPECT_NEAR (black0.getRight(), 63.58f, 0.01f);
    // 60 percent of the height of 192, which is why the hits below change between y = 115.1 and
    // 115.5.
    EXPECT_NEAR (black0.getHeight(), 115.2f, 0.01f);

    struct Case { float x, y; int note; };
    // -1 means no key. The right and bottom edges, 646 and 192, already lie outside.
    const Case cases[] {
        { 44.0f, 150.0f, -1 },   // gap between C and D below the black keys
        { 40.0f, 50.0f, 61 },    // C sharp covers the C key's right edge
        { 40.0f, 115.1f, 61 },
        { 40.0f, 115.5f, 60 },   // below the black key's hit area
        { 10.0f, 150.0f, 60 },
        { 645.0f, 150.0f, 83 },
        { 646.0f, 150.0f, -1 },
        { 10.0f, -1.0f, -1 },
        { 10.0f, 192.0f, -1 },
        { 600.0f, 20.0f, 82 },   // the last black key, B flat of the upper octave
    };

    for (const auto& c : cases)
        EXPECT_EQ (keyboard.noteAtPosition ({ c.x, c.y }), c.note) << c.x << "," << c.y;
}

TEST_F (KeyboardFixture, SlidingAlongTheLowerPartStopsInTheGaps)
{
    // Below the black keys the path crosses C up to 42.43, D from 46.43 to 88.86 and E from 92.86,
    // and each gap releases the held note.
    slide (150.0f, 10.0f, 100.0f);
    EXPECT_EQ (drainQueue (processor), "on 60, off 60, on 62, off 62, on 64, off 64");
    EXPECT_EQ (keyboard.currentNote, -1);
}

TEST_F (KeyboardFixture, SlidingAlongTheUpperPartPlaysTheBlackKeysBetween)
{
    slide (50.0f, 10.0f, 120.0f);
    EXPECT_EQ (drainQueue (processor), "on 60, off 60, on 61, off 61, on 62, off 62, on 63, off 63, on 64, off 64");
}

TEST_F (KeyboardFixture, PressInAGapPlaysNothingAndReleaseCurrentNoteEndsAHeldKey)
{
    keyboard.mouseDown (pressAt (keyboard, 44.0f, 150.0f));
    keyboard.mouseUp (pressAt (keyboard, 44.0f, 150.0f));
    EXPECT_EQ (drainQueue (processor), "");

    keyboard.mouseDown (pressAt (keyboard, 100.0f, 150.0f));
    EXPECT_EQ (keyboard.currentNote, 64);
    // Ends the note without a mouse event; the second call and the later mouse up must not queue
    // another note off.
    keyboard.releaseCurrentNote();
    keyboard.releaseCurrentNote();
    keyboard.mouseUp (pressAt (keyboard, 100.0f, 150.0f));
    EXPECT_EQ (drainQueue (processor), "on 64, off 64");
}

TEST_F (KeyboardFixture, ScaleMarksFollowTheInScaleMask)
{
    // Row 1 catches the coloured mark at the top of a black key, while row 40 in blackBody catches
    // the key's own colour.
    auto blackTop = [this] (const juce::Image& image, int octave, int j)
    {
        const auto r = keyboard.getBlackKeyBounds (octave, j);
        return image.getPixelAt ((int) r.getCentreX(), 1);
    };
    auto blackBody = [this] (const juce::Image& image, int octave, int j)
    {
        const auto r = keyboard.getBlackKeyBounds (octave, j);
        return image.getPixelAt ((int) r.getCentreX(), 40);
    };
    auto whiteDot = [this] (const juce::Image& image, int k)
    {
        return image.getPixelAt ((int) keyboard.getWhiteKeyBounds (k).getCentreX(), 192 - 10);
    };

    const auto allKeys = paintOf (keyboard);   // snap off: every pitch class in scale
    // Bit n stands for pitch class n with C as 0, so the set bits 0, 2, 4, 5, 7, 9 and 11 are the
    // white keys.
    keyboard.setInScaleMask (0x0AB5);           // C major
    const auto cMajor = paintOf (keyboard);
    dumpPng (cMajor, "keyboard-cmajor");

    // The white keys all belong to C major, so their dots stay pink under both masks.
    for (int k = 0; k < 14; ++k)
    {
        EXPECT_TRUE (isPinkish (whiteDot (allKeys, k))) << k;
        EXPECT_TRUE (isPinkish (whiteDot (cMajor, k))) << k;
    }

    for (int octave = 0; octave < 2; ++octave)
        for (int j = 0; j < 5; ++j)
        {
            EXPECT_TRUE (isPinkish (blackTop (allKeys, octave, j)));
            EXPECT_FALSE (isPinkish (blackTop (cMajor, octave, j)));
            EXPECT_LT (blackBody (cMajor, octave, j).getBrightness(), blackBody (allKeys, octave, j).getBrightness());
        }
}

TEST_F (KeyboardFixture, SoundingNotesLightInGoldAndEqualMasksDoNotRepaint)
{
    auto& repaints = RepaintCounter::attachTo (keyboard);
    keyboard.setSoundingMask (0, 0);
    // These are the values the keyboard starts with, so setting them again changes nothing.
    keyboard.setInScaleMask (0x0FFF);
    EXPECT_EQ (repaints.take(), 0);

    keyboard.setSoundingMask (0, 1);  // high word bit 0 = note 64
    EXPECT_EQ (repaints.take(), 1);
    EXPECT_TRUE (keyboard.isNoteSounding (64));
    EXPECT_FALSE (keyboard.isNoteSounding (62));
    // Numbers outside 0 to 127 have no bit in the masks and count as silent.
    EXPECT_FALSE (keyboard.isNoteSounding (-1));
    EXPECT_FALSE (keyboard.isNoteSounding (128));

    const auto image = paintOf (keyboard);
    // y = 150 lies below the black keys, so the sample hits the body of the white key.
    const auto e = image.getPixelAt ((int) keyboard.getWhiteKeyBounds (2).getCentreX(), 150);
    const auto d = image.getPixelAt ((int) keyboard.getWhiteKeyBounds (1).getCentreX(), 150);
    EXPECT_EQ (e, Palette::gold);
    EXPECT_NE (d, Palette::gold);
}

//==============================================================================
TEST (OutputBarsTest, BarsCoverNotesFortyEightToEightyThreeAtTheEditorSize)
{
    OutputBars bars;
    bars.setBounds (0, 0, 672, 40);
    // The width less a margin of 8 on either side and 35 gaps of 2, shared by 36 bars.
    const auto d = (672.0f - 16.0f - 70.0f) / 36.0f;
    EXPECT_NEAR (d, 16.28f, 0.01f);
    EXPECT_NEAR (8.0f + 35.0f * (d + 2.0f) + d, 664.0f, 0.01f);

    auto barTop = [&] (const juce::Image& image, int i) { return image.getPixelAt ((int) (8.0f + (float) i * (d + 2.0f) + d / 2.0f), 10); };

    struct Case { int note; int litBar; };
    // 47 and 84 lie just outside the range and light nothing. 63 and 64 sit on either side of the
    // word boundary: bit 63 of the first word is bar 15, bit 0 of the second is bar 16.
    for (auto c : { Case { 47, -1 }, Case { 84, -1 }, Case { 48, 0 }, Case { 83, 35 }, Case { 63, 15 }, Case { 64, 16 } })
    {
        juce::uint64 words[2] {};
        words[c.note >> 6] = juce::uint64 (1) << (c.note & 63);
        bars.setState (words[0], words[1], Palette::padColours[3]);
        const auto image = paintOf (bars);

        // Compares both ways, so a second lit bar fails as well as a missing one.
        for (int i = 0; i < 36; ++i)
            EXPECT_EQ (barTop (image, i) == Palette::padColours[3], i == c.litBar) << "note " << c.note << " bar " << i;
    }
}

TEST (OutputBarsTest, RepaintsOnlyWhenMaskOrColourChanges)
{
    OutputBars bars;
    bars.setBounds (0, 0, 672, 40);
    auto& repaints = RepaintCounter::attachTo (bars);

    // Matches the initial state, hence no repaint.
    bars.setState (0, 0, Palette::lavender);
    EXPECT_EQ (repaints.take(), 0);
    bars.setState (1, 0, Palette::lavender);
    EXPECT_EQ (repaints.take(), 1);
    bars.setState (1, 0, Palette::gold);
    EXPECT_EQ (repaints.take(), 1);
    bars.setState (1, 0, Palette::gold);
    EXPECT_EQ (repaints.take(), 0);
}
