/*
 * Drives each widget directly, with no window: a test gives it bounds, hands synthetic events to
 * its mouse handlers and then reads its fields, the values its callbacks recorded, or the pixels
 * it paints. The rule running through the input tests is that a press only reports and the owner
 * writes the new state back through a setter; the knob differs in that a drag also changes its own
 * value. Painting goes through paintOf, which starts from a transparent image, so alpha separates
 * painted pixels from bare ones. Sample points and press positions are worked out from the bounds
 * set at the top of each test, so a change of size means working them out again.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "editor/look/Palette.h"
#include "editor/widgets/TwWidgets.h"

#include <vector>

namespace
{
    using wtest::colourDistance;
    using wtest::mouseAt;
    using wtest::paintOf;

    // A left-button press at `x` on row 5.
    juce::MouseEvent pressAt (juce::Component& c, float x) { return wtest::pressAt (c, x, 5.0f); }

    // All three channels must pass 150, so an accent with one weak channel does not count as text.
    // Alpha is tested apart because getPixelAt gives the colour with its alpha divided out, and a
    // faint white would otherwise pass.
    bool isBright (juce::Colour c) { return c.getAlpha() > 128 && c.getRed() > 150 && c.getGreen() > 150 && c.getBlue() > 150; }

    // The columns that hold bright (text) pixels inside a band of rows.
    juce::Range<int> brightColumns (const juce::Image& image, int fromX, int y0, int y1)
    {
        // -1 stands for "nothing bright yet", and both ends keep it when the band holds no bright
        // pixel.
        int first = -1, last = -1;

        for (int x = fromX; x < image.getWidth(); ++x)
            for (int y = y0; y < y1; ++y)
                if (isBright (image.getPixelAt (x, y)))
                {
                    // Columns are visited left to right, so the first hit fixes the start and each
                    // later one moves the end.
                    if (first < 0)
                        first = x;
                    last = x;
                    // One bright pixel settles a column; this leaves the row loop only and the
                    // scan goes on with the next x.
                    break;
                }

        // The end is the last bright column itself, not one past it as a Range usually has it, so
        // a right margin is width - 1 - end.
        return { first, last };
    }

    // Brightness as the pixel shows over black.
    float shownBrightness (juce::Colour c) { return c.getBrightness() * c.getFloatAlpha(); }

    // Counts pixels that differ from the background by more than 0.15 in shown brightness, lighter
    // or darker alike. A change of hue at equal brightness goes unseen. The background has to be
    // sampled where nothing else is drawn.
    int countInked (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
    {
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (std::abs (shownBrightness (image.getPixelAt (x, y)) - shownBrightness (background)) > 0.15f)
                    ++count;

        return count;
    }
}

//==============================================================================
class TwKnobTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        knob.setBounds (0, 0, 80, 100);
        // GoogleTest builds a new fixture for each test, so the list starts empty and the captured
        // `this` outlives no test.
        knob.onChange = [this] (float v) { reported.push_back (v); };
    }

    // Press, then drag dy pixels (negative is up); answers the last reported value.
    float drag (float dy)
    {
        // Both events carry this same press point, so the drag distance is exactly dy. The pointer
        // may end outside the knob: dy = -300 puts it at y = -270.
        const juce::Point<float> down (40.0f, 30.0f);
        knob.mouseDown (mouseAt (knob, down, down));
        knob.mouseDrag (mouseAt (knob, down.translated (0.0f, dy), down));
        // -1 lies outside the knob's 0 to 1 range, so a drag that never reported cannot pass for a
        // real value.
        return reported.empty() ? -1.0f : reported.back();
    }

    TwKnob knob;
    std::vector<float> reported;
};

TEST_F (TwKnobTest, DragUpRaisesByAHundredthPerPixelAndClamps)
{
    struct Case { float start, dy, expected; };
    // Start minus dy / 100, then clamped: 0.2 + 0.5 = 0.7, 0.2 + 3.0 = 3.2 gives 1, 0.2 - 0.5 =
    // -0.3 gives 0, and 0.5 - 0.1 = 0.4.
    const Case cases[] { { 0.2f, -50.0f, 0.7f }, { 0.2f, -300.0f, 1.0f }, { 0.2f, 50.0f, 0.0f }, { 0.5f, 10.0f, 0.4f } };

    for (const auto& c : cases)
    {
        knob.setValue (c.start);
        // The list is not cleared between cases, but neighbouring cases expect different values,
        // so a leftover from the case before would fail here.
        EXPECT_NEAR (drag (c.dy), c.expected, 1.0e-5f) << c.start << " dragged " << c.dy;
        EXPECT_NEAR (knob.value, c.expected, 1.0e-5f) << "the knob shows the dragged value";
    }
}

TEST_F (TwKnobTest, EachDragStartsFromTheValueShown)
{
    knob.setValue (0.2f);
    EXPECT_NEAR (drag (-50.0f), 0.7f, 1.0e-5f);
    EXPECT_NEAR (drag (-10.0f), 0.8f, 1.0e-5f) << "the second drag starts at 0.7, not 0";

    knob.setValue (0.3f);  // the owner writes a new value between drags
    EXPECT_NEAR (drag (-10.0f), 0.4f, 1.0e-5f);

    knob.onChange = nullptr;
    // Nothing is recorded now and drag() would answer an old value, so its result is ignored and
    // the knob's own value is read: 0.4 + 0.2 = 0.6.
    drag (-20.0f);
    EXPECT_NEAR (knob.value, 0.6f, 1.0e-5f) << "without a callback the drag still shows";
}

TEST_F (TwKnobTest, SetValueIgnoresTinyChangesAndClamps)
{
    knob.setValue (0.5f);
    knob.setValue (0.5005f);
    // An exact comparison works because 0.5 has to be left untouched; a step of 0.0005 is under
    // the threshold.
    EXPECT_EQ (knob.value, 0.5f) << "within 0.001 nothing is stored";
    knob.setValue (1.7f);
    EXPECT_EQ (knob.value, 1.0f);
    knob.setValue (-0.3f);
    EXPECT_EQ (knob.value, 0.0f);
    EXPECT_TRUE (reported.empty()) << "setters never report";
}

TEST_F (TwKnobTest, PointerSweepsClockwiseFromLowerLeft)
{
    knob.setLabelAndColour ("STRUM", Palette::gold);
    EXPECT_EQ (knob.label, juce::String ("STRUM"));

    // Where the pointer's tip region lies (18 px from the centre at (40, 32)) for each value.
    const auto tipAt = [] (float value)
    {
        // The sweep covers 270 degrees with 0.5 pointing straight up. Value 0 is -135 degrees,
        // which gives (27, 45); 0.5 gives (40, 14); 1 is +135 degrees, which gives (53, 45). The
        // cosine is subtracted because y grows downwards.
        const auto angle = juce::degreesToRadians (value * 270.0f - 135.0f);
        return juce::Point<int> (juce::roundToInt (40.0f + std::sin (angle) * 18.0f),
                                 juce::roundToInt (32.0f - std::cos (angle) * 18.0f));
    };

    for (const float value : { 0.0f, 0.5f, 1.0f })
    {
        knob.setValue (value);
        const auto image = paintOf (knob);

        // Each picture is sampled at all three tips, so the pointer must be at its own place and
        // also absent from the other two.
        for (const float other : { 0.0f, 0.5f, 1.0f })
        {
            const auto distance = colourDistance (image.getPixelAt (tipAt (other).x, tipAt (other).y), Palette::gold);
            if (other == value)
                EXPECT_LT (distance, 60.0f) << "value " << value;
            else
                EXPECT_GT (distance, 200.0f) << "value " << value << " at " << other;
        }
    }
}

//==============================================================================
TEST (TwSegControl, PressReportsTheSegmentUnderTheMouse)
{
    TwSegControl control;
    control.setBounds (0, 0, 300, 32);
    control.setItems ({ "LIVE", "PRESETS", "ORBIT" });
    std::vector<int> reported;
    control.onChange = [&reported] (int i) { reported.push_back (i); };

    // Three items over 300 px make hit areas of 100 px, so 99 is still segment 0 and 100 is
    // segment 1. The painted gaps belong to them too: 199 lies past the second segment's fill and
    // still reports 1. Positions outside the control clamp to the nearest end, 340 to 2 and -4 to
    // 0.
    const std::pair<float, int> cases[] { { 0, 0 }, { 99, 0 }, { 100, 1 }, { 199, 1 }, { 200, 2 }, { 299, 2 }, { 340, 2 }, { -4, 0 } };

    for (const auto& [x, expected] : cases)
    {
        control.mouseDown (pressAt (control, x));
        // back() on an empty vector is undefined, so the test has to stop here if the press
        // reported nothing.
        ASSERT_FALSE (reported.empty());
        EXPECT_EQ (reported.back(), expected) << "x " << x;
    }

    EXPECT_EQ (control.selectedIndex, 0) << "the owner selects, not the control";

    control.setItems ({});
    reported.clear();
    control.mouseDown (pressAt (control, 150));
    EXPECT_TRUE (reported.empty()) << "no items, no report";

    control.setItems ({ "A", "B" });
    control.onChange = nullptr;
    control.mouseDown (pressAt (control, 150));  // skipped without a callback
}

TEST (TwSegControl, OnlyTheSelectedSegmentIsFilled)
{
    TwSegControl control;
    control.setBounds (0, 0, 300, 32);
    control.setItems ({ "LIVE", "PRESETS", "ORBIT" });

    // Segments of 96 px from x = 3 with 3 px gaps; sample near each one's top-left.
    const int sampleX[] { 13, 112, 211 };

    // Index 7 has no segment: it is stored as given and leaves all three unfilled.
    for (const int selected : { 0, 1, 2, 7 })
    {
        control.setSelectedIndex (selected);
        EXPECT_EQ (control.selectedIndex, selected);
        const auto image = paintOf (control);

        for (int i = 0; i < 3; ++i)
        {
            const auto alpha = image.getPixelAt (sampleX[i], 6).getAlpha();
            if (i == selected)
                EXPECT_EQ (alpha, 255) << "segment " << i;
            else
                EXPECT_LT (alpha, 30) << "segment " << i << " with " << selected << " selected";
        }
    }

    // The highlight runs from lavender on the left to gold on the right.
    control.setSelectedIndex (0);
    // The first segment covers x = 3 to 98, so 5 and 97 lie just inside its two ends. Only which
    // accent is nearer is checked, as the gradient need not reach either pure colour there.
    const auto image = paintOf (control);
    EXPECT_LT (colourDistance (image.getPixelAt (5, 16), Palette::lavender), colourDistance (image.getPixelAt (5, 16), Palette::gold));
    EXPECT_LT (colourDistance (image.getPixelAt (97, 16), Palette::gold), colourDistance (image.getPixelAt (97, 16), Palette::lavender));
}

//==============================================================================
TEST (TwStepper, SidesStepAndTheMiddleDoesNothing)
{
    TwStepper stepper;
    stepper.setBounds (0, 0, 120, 34);
    std::vector<int> steps;
    stepper.onStep = [&steps] (int s) { steps.push_back (s); };

    // The step zones are x below 34 and x above 86; 34 and 86 themselves already belong to the
    // middle.
    const std::pair<float, int> cases[] { { 0, -1 }, { 33, -1 }, { 34, 0 }, { 60, 0 }, { 86, 0 }, { 87, 1 }, { 119, 1 } };

    for (const auto& [x, expected] : cases)
    {
        // Cleared for each press, so an empty list means this press did nothing and a single entry
        // means it stepped exactly once.
        steps.clear();
        stepper.mouseDown (pressAt (stepper, x));

        if (expected == 0)
            EXPECT_TRUE (steps.empty()) << "x " << x;
        else
            EXPECT_EQ (steps, std::vector<int> { expected }) << "x " << x;
    }

    EXPECT_EQ (stepper.valueText, juce::String ("0")) << "the owner writes the value back";
    stepper.setValueText ("+2");
    EXPECT_EQ (stepper.valueText, juce::String ("+2"));

    stepper.onStep = nullptr;
    // No expectation follows: the check is that a press with an empty callback returns normally.
    stepper.mouseDown (pressAt (stepper, 5));
}

TEST (TwStepper, PaintsSignsAndValue)
{
    TwStepper stepper;
    stepper.setBounds (0, 0, 120, 34);
    // An empty value leaves just the two signs, which gives a picture to hold the one with text
    // against.
    stepper.setValueText ("");
    const auto empty = paintOf (stepper);
    stepper.setValueText ("+12");
    const auto filled = paintOf (stepper);

    // Taken from the picture without text, since in the other one a digit may cover the centre. It
    // serves as the background for both.
    const auto background = empty.getPixelAt (60, 17);
    // Spans x = 34 to 85, between the signs, and keeps 2 px off the top and bottom edges so that
    // no outline is counted.
    const juce::Rectangle<int> middle (34, 2, 52, 30);
    EXPECT_EQ (countInked (empty, middle, background), 0);
    EXPECT_GT (countInked (filled, middle, background), 10);
    EXPECT_GT (countInked (empty, { 2, 2, 30, 30 }, background), 5) << "the - sign";
    EXPECT_GT (countInked (empty, { 88, 2, 30, 30 }, background), 5) << "the + sign";
}

//==============================================================================
TEST (TwChip, PressReportsWithoutSelecting)
{
    TwChip chip;
    chip.setBounds (0, 0, 60, 28);
    chip.setup ("Dorian", Palette::gold, false);
    int clicks = 0;
    chip.onClick = [&clicks] { ++clicks; };

    chip.mouseDown (pressAt (chip, 20));
    chip.mouseUp (pressAt (chip, 20));
    // Press and release together count as one click, so the callback must not fire on both.
    EXPECT_EQ (clicks, 1);
    EXPECT_FALSE (chip.selected);

    chip.setSelected (true);
    chip.setText ("Lydian");
    EXPECT_TRUE (chip.selected);
    EXPECT_EQ (chip.text, juce::String ("Lydian"));
    // Colour and size class still come from setup(); setSelected() and setText() must leave them
    // alone.
    EXPECT_EQ (chip.colour, Palette::gold);
    EXPECT_FALSE (chip.large);

    chip.onClick = nullptr;
    chip.mouseDown (pressAt (chip, 20));
}

TEST (TwChip, SelectedChipGlowsInItsColour)
{
    TwChip chip;
    chip.setBounds (0, 0, 60, 28);
    // The text is empty so that the sample at the centre, (30, 14), shows the fill and not a
    // glyph.
    chip.setup ("", Palette::gold, false);

    const auto plain = paintOf (chip);
    chip.setSelected (true);
    const auto selected = paintOf (chip);

    // The 1-pixel accent outline along the top edge, and the tinted fill inside.
    EXPECT_GT (selected.getPixelAt (30, 0).getAlpha(), 150);
    // colourDistance leaves alpha out, so this line checks the hue alone and the alpha check
    // before it shows that the outline is really there.
    EXPECT_LT (colourDistance (selected.getPixelAt (30, 0), Palette::gold), 60.0f);
    EXPECT_LT (plain.getPixelAt (30, 0).getAlpha(), 40);
    EXPECT_GT (selected.getPixelAt (30, 14).getAlpha(), plain.getPixelAt (30, 14).getAlpha());
}

//==============================================================================
TEST (TwTextButton, DotMovesTheTextToTheLeft)
{
    TwTextButton button;
    button.setBounds (0, 0, 172, 34);
    button.setText ("MOODY KEYS", 12.0f, false);

    const auto centred = brightColumns (paintOf (button), 0, 8, 26);
    ASSERT_GE (centred.getStart(), 0);
    // The left margin is the first bright column and the right one is 172 - 1 - end; centred text
    // makes them equal to within 2 px.
    EXPECT_NEAR (centred.getStart(), 172 - 1 - centred.getEnd(), 2) << "centred over the whole width";

    button.dotColour = Palette::lavender;
    const auto withDot = paintOf (button);
    // The scan starts at x = 24, past the dot around x = 17, so the dot cannot be taken for the
    // start of the text.
    const auto left = brightColumns (withDot, 24, 8, 26);
    EXPECT_GE (left.getStart(), 26);
    // A few pixels of slack, because a glyph's first bright column can lie slightly right of where
    // its text starts.
    EXPECT_LE (left.getStart(), 29) << "left-aligned from x = 26";
    EXPECT_GT (withDot.getPixelAt (17, 17).getAlpha(), 200) << "the dot";
    EXPECT_LT (colourDistance (withDot.getPixelAt (17, 17), Palette::lavender), 40.0f);
}

TEST (TwTextButton, PressReportsAndSetTextStoresAllThree)
{
    TwTextButton button;
    button.setBounds (0, 0, 34, 34);
    int clicks = 0;
    button.onClick = [&clicks] { ++clicks; };
    button.mouseDown (pressAt (button, 10));
    EXPECT_EQ (clicks, 1);

    button.setText ("<", 13.0f, true);
    EXPECT_EQ (button.text, juce::String ("<"));
    EXPECT_EQ (button.fontSize, 13.0f);
    EXPECT_TRUE (button.mono);

    // Text and mono flag repeat the earlier call, so a setter that compared only those two would
    // skip the new size.
    button.setText ("<", 10.0f, true);
    EXPECT_EQ (button.fontSize, 10.0f) << "a size change alone counts as a change";
}

//==============================================================================
TEST (TwGradientButton, PressCallsPressThenClickAndReleaseCallsRelease)
{
    TwGradientButton button;
    button.setBounds (0, 0, 200, 40);
    std::vector<std::string> calls;
    button.onPress = [&calls] { calls.push_back ("press"); };
    button.onClick = [&calls] { calls.push_back ("click"); };
    button.onRelease = [&calls] { calls.push_back ("release"); };

    button.mouseDown (pressAt (button, 20));
    // Both callbacks run inside mouseDown, press before click; the release below adds only its own
    // entry.
    EXPECT_EQ (calls, (std::vector<std::string> { "press", "click" }));
    button.mouseUp (pressAt (button, 20));
    EXPECT_EQ (calls, (std::vector<std::string> { "press", "click", "release" }));

    button.onPress = nullptr;
    button.onRelease = nullptr;
    calls.clear();
    button.mouseDown (pressAt (button, 20));
    button.mouseUp (pressAt (button, 20));
    EXPECT_EQ (calls, std::vector<std::string> { "click" }) << "empty callbacks are skipped";
}

TEST (TwGradientButton, CornerFollowsHeightAndBodyRunsLavenderToGold)
{
    TwGradientButton button;
    button.setBounds (0, 0, 200, 30);
    EXPECT_NEAR (button.getCornerSize(), 7.54f, 1.0e-4f);
    button.setBounds (0, 0, 200, 80);
    EXPECT_EQ (button.getCornerSize(), 12.0f);

    // Still 200 x 80 here, with no text over the body. Row 40 is mid-height, and x = 20 and 180
    // lie inside the 12 px corners, so both samples hit the plain gradient.
    button.setText ("", 13.0f);
    const auto image = paintOf (button);
    const auto left = image.getPixelAt (20, 40), right = image.getPixelAt (180, 40);
    EXPECT_EQ (left.getAlpha(), 255);
    EXPECT_LT (colourDistance (left, Palette::lavender), colourDistance (left, Palette::gold));
    EXPECT_LT (colourDistance (right, Palette::gold), colourDistance (right, Palette::lavender));
}

//==============================================================================
TEST (TwToggleCard, PressReportsWithoutFlipping)
{
    TwToggleCard card;
    card.setBounds (0, 0, 264, 46);
    card.setTexts ("Scale Snap", "no wrong notes", "no wrong notes", Palette::gold);
    int clicks = 0;
    card.onClick = [&clicks] { ++clicks; };

    card.mouseDown (pressAt (card, 100));
    EXPECT_EQ (clicks, 1);
    EXPECT_FALSE (card.on) << "the owner flips the state";

    card.setOn (true);
    // x = 240 is on the switch, while the press at 100 was over the texts; both places report the
    // same click.
    card.mouseDown (pressAt (card, 240));
    EXPECT_EQ (clicks, 2);
    EXPECT_TRUE (card.on);
}

TEST (TwToggleCard, CaptionAndSwitchFollowTheState)
{
    TwToggleCard card;
    card.setBounds (0, 0, 264, 46);
    card.setTexts ("Arpeggiator", "", "UP 1/16", Palette::lavender);

    // Covers x = 13 to 206, which ends short of the switch at x = 213, so the thumb's pixels are
    // never counted as caption.
    const juce::Rectangle<int> caption (13, 25, 264 - 70, 12);
    // The switch's top-left corner. The thumb is sampled 11 px to its right when off and 27 px
    // when on, x = 224 and 240.
    const auto sx = 264 - 51, sy = 12;

    const auto off = paintOf (card);
    // The background comes from the caption box's own right end, which a short caption does not
    // reach, and from the same picture, so a card that looks different when on is compared with
    // itself.
    EXPECT_EQ (countInked (off, caption, off.getPixelAt (caption.getRight() - 1, 30)), 0) << "offText is empty";
    EXPECT_TRUE (isBright (off.getPixelAt (sx + 11, sy + 11))) << "thumb on the left while off";
    EXPECT_FALSE (isBright (off.getPixelAt (sx + 27, sy + 11)));

    card.setOn (true);
    const auto on = paintOf (card);
    EXPECT_GT (countInked (on, caption, on.getPixelAt (caption.getRight() - 1, 30)), 10) << "onText shows while on";
    EXPECT_TRUE (isBright (on.getPixelAt (sx + 27, sy + 11))) << "thumb on the right while on";
    // Near the track's left end, which the thumb has left free by moving to the right.
    EXPECT_LT (colourDistance (on.getPixelAt (sx + 5, sy + 11), Palette::lavender), 40.0f) << "accent track";
}
