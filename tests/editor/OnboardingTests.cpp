/*
 * Drives OnboardingOverlay on top of a real MirrowenAudioProcessor and checks its layout, its
 * chips, the ways to dismiss it and its painting. Data takes two separate paths: a click on a chip
 * writes the key or scale parameter, while refresh() reads the parameters back into the chips'
 * selected flags. A test that expects a chip to be lit must therefore refresh first. The overlay
 * tests reach directly into members such as keyChips and panelBounds, and rely on the fixed bounds
 * given in SetUp. The last test uses EditorFixture instead, to see the same update happen inside
 * the whole editor.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "WidgetTestSupport.h"
#include "editor/look/Fonts.h"
#include "editor/look/Palette.h"
#include "editor/overlays/OnboardingOverlay.h"
#include "engine/MirrowenAudioProcessor.h"

#include <memory>

namespace
{
    using wtest::paintOf;

    // Pixels clearly brighter than the dark scrim.
    int countInk (const juce::Image& image, juce::Rectangle<int> area) { return wtest::countBrighter (image, area, 0.35f); }
}

// The overlay on the whole 1000 x 772 logical canvas: panel at (210, 156).
class OnboardingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The overlay works on the processor handed in here, so the tests can change a parameter
        // on one side and look at the other.
        overlay = std::make_unique<OnboardingOverlay> (*processor);
        overlay->setBounds (0, 0, 1000, 772);
        overlay->onDismiss = [this] { ++dismissals; };
    }

    // Reads the plain value (key 9 reads as 9.0), not the normalised 0 to 1 value. The id must
    // name an existing parameter, because the pointer is dereferenced at once.
    float param (const juce::String& id) const { return processor->apvts.getRawParameterValue (id)->load(); }

    void setParam (const juce::String& id, float value)
    {
        auto* p = processor->apvts.getParameter (id);
        // The host call takes a normalised value, so the plain one is converted through the
        // parameter's own range first. Passing 3.0f straight in would not mean key 3.
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    // Counts the lit chips rather than naming one, so a test can tell that the previous chip was
    // also switched off.
    int selectedKeyChips() const
    {
        int n = 0;
        for (auto* chip : overlay->keyChips)
            n += chip->selected ? 1 : 0;
        return n;
    }

    int selectedMoodChips() const
    {
        int n = 0;
        for (auto* chip : overlay->moodChips)
            n += chip->selected ? 1 : 0;
        return n;
    }

    // Declared before the overlay so that it is destroyed after it; the overlay is built on a
    // reference to this processor.
    std::unique_ptr<MirrowenAudioProcessor> processor = std::make_unique<MirrowenAudioProcessor>();
    std::unique_ptr<OnboardingOverlay> overlay;
    int dismissals = 0;
};

TEST_F (OnboardingTest, ChipsAndButtonAreBuiltInTheirPlaces)
{
    // The sizes are asserted, not just expected, because the loops below index the chips by
    // number.
    ASSERT_EQ (overlay->keyChips.size(), 12);
    ASSERT_EQ (overlay->moodChips.size(), 7);
    EXPECT_EQ (overlay->panelBounds, juce::Rectangle<int> (210, 156, 580, 460));

    // Chromatic order makes the chip index equal to the key parameter's plain value, which the
    // click and refresh tests depend on.
    const char* keys[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ (overlay->keyChips[i]->text, keys[i]);
        EXPECT_TRUE (overlay->keyChips[i]->large);
        EXPECT_EQ (overlay->keyChips[i]->colour, Palette::lavender);
        EXPECT_FALSE (overlay->keyChips[i]->selected);   // nothing selected before the first refresh
    }

    const char* moods[] { "Bright", "Moody", "Soulful", "Dark", "Dreamy", "Groovy", "Cinematic" };
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (overlay->moodChips[i]->text, moods[i]);
        EXPECT_TRUE (overlay->moodChips[i]->large);
        EXPECT_EQ (overlay->moodChips[i]->colour, Palette::gold);
    }

    EXPECT_EQ (overlay->startButton.text, "START KOLVING >");
    EXPECT_FLOAT_EQ (overlay->startButton.fontSize, 15.0f);
    // Centred on the canvas (382 + 118 = 500) and flush with the panel's bottom edge: 566 + 50 =
    // 616 = 156 + 460. Touching the edge still counts as contained.
    EXPECT_EQ (overlay->startButton.getBounds(), juce::Rectangle<int> (382, 566, 236, 50));

    // Every control lies inside the panel and no two overlap.
    juce::Array<juce::Component*> controls;
    for (auto* c : overlay->keyChips) controls.add (c);
    for (auto* c : overlay->moodChips) controls.add (c);
    controls.add (&overlay->startButton);

    // Starting j at i + 1 compares each pair of the 20 controls once and never a control with
    // itself.
    for (int i = 0; i < controls.size(); ++i)
    {
        EXPECT_TRUE (overlay->panelBounds.contains (controls[i]->getBounds())) << i;
        EXPECT_TRUE (controls[i]->isVisible());
        for (int j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE (controls[i]->getBounds().intersects (controls[j]->getBounds())) << i << " " << j;
    }
}

TEST_F (OnboardingTest, RefreshSelectsTheChipsOfTheCurrentKeyAndScale)
{
    // key and scale are plain parameter values, keyChip and moodChip are chip indices; a moodChip
    // of -1 means that no mood may be lit.
    struct Case { int key; int scale; int keyChip; int moodChip; };
    const Case cases[] {
        { 3, 0, 3, 0 },     // D#, Bright
        { 0, 2, 0, 6 },     // Harmonic minor is Cinematic
        { 11, 4, 11, 2 },   // Dorian is Soulful
        { 7, 3, 7, -1 },    // scale 3 has no mood
        { 5, 26, 5, -1 },
    };

    // All cases run on the same overlay, so each refresh also has to clear what the one before it
    // lit. Going from scale 4 to scale 3 must switch Soulful off and light nothing in its place.
    for (const auto& tc : cases)
    {
        SCOPED_TRACE (juce::String (tc.key) + " " + juce::String (tc.scale));
        setParam ("key", (float) tc.key);
        setParam ("scale", (float) tc.scale);
        overlay->refresh();

        EXPECT_EQ (selectedKeyChips(), 1);
        EXPECT_TRUE (overlay->keyChips[tc.keyChip]->selected);
        EXPECT_EQ (selectedMoodChips(), tc.moodChip < 0 ? 0 : 1);
        if (tc.moodChip >= 0)
        {
            EXPECT_TRUE (overlay->moodChips[tc.moodChip]->selected);
        }
    }
}

TEST_F (OnboardingTest, ChipsSetKeyAndScaleByPlainValueWithoutGesture)
{
    GestureRecorder keyRecorder (*processor->apvts.getParameter ("key"));
    GestureRecorder scaleRecorder (*processor->apvts.getParameter ("scale"));

    click (*overlay->keyChips[9]);
    EXPECT_EQ ((int) param ("key"), 9);
    EXPECT_FALSE (overlay->keyChips[9]->selected);   // shown only after the next refresh

    struct Case { int chip; int scale; };
    // The mood chip index is not the scale value: chip 6 writes scale 2 and chip 2 writes scale 4.
    for (const auto& tc : { Case { 6, 2 }, Case { 2, 4 }, Case { 5, 7 }, Case { 0, 0 } })
    {
        click (*overlay->moodChips[tc.chip]);
        EXPECT_EQ ((int) param ("scale"), tc.scale) << tc.chip;
    }

    // Still one change after four mood clicks, so picking a mood leaves the key alone.
    EXPECT_EQ (keyRecorder.changes, 1);
    EXPECT_EQ (keyRecorder.gestures, 0);
    EXPECT_GE (scaleRecorder.changes, 3);   // the last pick may equal the value before it
    EXPECT_EQ (scaleRecorder.gestures, 0);
    EXPECT_EQ (dismissals, 0);

    overlay->refresh();
    EXPECT_TRUE (overlay->keyChips[9]->selected);
    EXPECT_TRUE (overlay->moodChips[0]->selected);
}

TEST_F (OnboardingTest, StartButtonAndPressOutsideThePanelDismiss)
{
    click (overlay->startButton);
    EXPECT_EQ (dismissals, 1);

    // Inside the panel between the chips: nothing.
    for (auto p : { juce::Point<float> (500.0f, 400.0f), juce::Point<float> (211.0f, 157.0f), juce::Point<float> (789.0f, 615.0f) })
        overlay->mouseDown (pressOn (*overlay, p));
    // The panel covers x 210 to 790 and y 156 to 616, so the last two points lie one pixel inside
    // opposite corners. mouseDown is called on the overlay itself, so no child component can take
    // the press first.
    EXPECT_EQ (dismissals, 1);

    // On the scrim around it: each press dismisses.
    for (auto p : { juce::Point<float> (5.0f, 5.0f), juce::Point<float> (209.0f, 400.0f), juce::Point<float> (500.0f, 617.0f) })
        overlay->mouseDown (pressOn (*overlay, p));
    EXPECT_EQ (dismissals, 4);

    // Both ways out must also work with no callback set; there is nothing to compare, the calls
    // just have to return normally.
    overlay->onDismiss = nullptr;
    click (overlay->startButton);
    overlay->mouseDown (pressOn (*overlay, { 5.0f, 5.0f }));
}

TEST_F (OnboardingTest, PaintDrawsTheWideFirstLineAndBothHeadings)
{
    overlay->refresh();
    const auto image = paintOf (*overlay);
    wtest::dumpPng (image, "onboarding-overlay");

    const auto& panel = overlay->panelBounds;

    // The scrim darkens everything outside the panel.
    const auto corner = image.getPixelAt (3, 3);
    EXPECT_GT (corner.getAlpha(), 200);
    EXPECT_LT (corner.getBrightness(), 0.1f);

    // The first line is drawn whole: its ink spans the line's full width around the centre
    // (a line cut at the panel or shortened with an ellipsis would stop short).
    const juce::String firstLine ("Strike one key, kolve a whole chord. The rest of the board locks to the scale,");
    const float lineWidth = getMonoFont (12.0f, false).withExtraKerningFactor (0.05f).getStringWidthFloat (firstLine);
    const juce::Rectangle<int> lineRow (0, panel.getY() + 118, image.getWidth(), 16);
    // left keeps the first column with ink and right the last. Without any ink both stay at -1,
    // which gives a width of 0 and fails the check below.
    int left = -1, right = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        if (countInk (image, lineRow.withX (x).withWidth (1)) > 0)
        {
            left = left < 0 ? x : left;
            right = x;
        }
    EXPECT_NEAR ((float) (right - left), lineWidth, 12.0f);
    EXPECT_NEAR ((float) (left + right) * 0.5f, (float) panel.getCentreX(), 6.0f);

    // Title, second line and the two headings, each clear of the chips.
    EXPECT_GT (countInk (image, { panel.getX(), panel.getY() + 58, panel.getWidth(), 50 }), 200);
    EXPECT_GT (countInk (image, { panel.getX(), panel.getY() + 136, panel.getWidth(), 16 }), 30);
    EXPECT_GT (countInk (image, { panel.getX(), panel.getY() + 186, panel.getWidth(), 14 }), 10);
    EXPECT_GT (countInk (image, { panel.getX(), panel.getY() + 304, panel.getWidth(), 14 }), 10);
}

TEST_F (EditorFixture, OnboardingRefreshFollowsParametersSetElsewhere)
{
    // refresh() is not called in this test: after one tick the chips must already match the new
    // parameter values.
    auto& ed = openEditor (false);
    auto* found = ed.onboarding.get();
    ASSERT_NE (found, nullptr);
    ASSERT_TRUE (found->isVisible());

    setParam ("key", 4.0f);
    setParam ("scale", 6.0f);
    tick();
    EXPECT_TRUE (found->keyChips[4]->selected);
    EXPECT_TRUE (found->moodChips[4]->selected);   // Lydian is Dreamy
}
