/*
 * Builds the key and mood chips once, then passes each choice to the processor's parameter tree
 * and reads the result back from there. A click goes through setParameterValue(), and refresh()
 * turns the current parameter values into chip selection, so the overlay keeps no choice of its
 * own. resized() centres a fixed-size panel and stores it in panelBounds, which paint() and
 * mouseDown() both rely on. The start button and a press outside the panel both end in dismiss(),
 * which leaves the closing to onDismiss.
 */
#include "editor/overlays/OnboardingOverlay.h"

#include "editor/look/DrawingHelpers.h"
#include "editor/look/Fonts.h"
#include "editor/look/LabelText.h"
#include "editor/look/Palette.h"
#include "engine/MirrowenAudioProcessor.h"

namespace
{
    // Always sharps: the chips name keys before any scale is chosen.
    constexpr const char* keyNames[12] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
}

OnboardingOverlay::OnboardingOverlay (MirrowenAudioProcessor& processorToUse)
    : processor (&processorToUse)
{
    for (int i = 0; i < 12; ++i)
    {
        auto* chip = keyChips.add (new TwChip());
        chip->setup (keyNames[i], Palette::lavender, true);
        // The chip's index is the plain value of the key, counted in semitones from C, so the A
        // chip sends 9.
        chip->onClick = [this, i] { setParameterValue ("key", (float) i); };
        addAndMakeVisible (chip);
    }

    for (int i = 0; i < numScaleChoices; ++i)
    {
        auto* chip = moodChips.add (new TwChip());
        chip->setup (scaleChoices[i].mood, Palette::gold, true);
        // The chip sends the scale number from its table entry, not its own index, so the table's
        // order is free. refresh() compares the same field.
        const int scale = scaleChoices[i].scale;
        chip->onClick = [this, scale] { setParameterValue ("scale", (float) scale); };
        addAndMakeVisible (chip);
    }

    startButton.setText ("START KOLVING >", 15.0f);
    startButton.onClick = [this] { dismiss(); };
    addAndMakeVisible (startButton);
}

OnboardingOverlay::~OnboardingOverlay() = default;

void OnboardingOverlay::setParameterValue (const juce::String& id, float plainValue)
{
    // A plain value change without a gesture; the chips follow at the next refresh.
    if (auto* param = processor->apvts.getParameter (id))
        param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}

void OnboardingOverlay::dismiss()
{
    if (onDismiss)
        onDismiss();
}

void OnboardingOverlay::refresh()
{
    const int key = processor->paramInt (processor->params.key);
    const int scale = processor->paramInt (processor->params.scale);

    for (int i = 0; i < keyChips.size(); ++i)
        keyChips[i]->setSelected (i == key);

    // A scale that no table entry carries leaves every mood chip unselected.
    for (int i = 0; i < moodChips.size(); ++i)
        moodChips[i]->setSelected (scaleChoices[i].scale == scale);
}

void OnboardingOverlay::resized()
{
    const int px = (getWidth() - panelWidth) / 2;
    const int py = (getHeight() - panelHeight) / 2;
    const int cx = px + panelWidth / 2;
    panelBounds = { px, py, panelWidth, panelHeight };

    // Six chips per row: 5 steps of 68 plus a width of 62 make 402, so starting 201 left of the
    // centre centres the row. Chip 7 is second in the second row, at x = cx - 133 and y = py +
    // 252.
    for (int i = 0; i < keyChips.size(); ++i)
        keyChips[i]->setBounds (cx - 201 + 68 * (i % 6), py + (i < 6 ? 208 : 252), 62, 38);

    // Chips are 92 wide with 6 between them, a step of 98. Four take 386 pixels and start at -193;
    // the remaining three take 288 and start at -144, so each row is centred by itself.
    constexpr int moodOffsets[numScaleChoices] { -193, -95, 3, 101, -144, -46, 52 };
    for (int i = 0; i < moodChips.size(); ++i)
        moodChips[i]->setBounds (cx + moodOffsets[i], py + (i < 4 ? 326 : 370), 92, 38);

    startButton.setBounds (cx - 118, py + panelHeight - 50, 236, 50);
}

void OnboardingOverlay::paint (juce::Graphics& g)
{
    const int px = panelBounds.getX(), py = panelBounds.getY(), pw = panelBounds.getWidth();
    const int cx = px + pw / 2;
    const auto centred = juce::Justification::centred;

    g.fillAll (Palette::night.withAlpha (0.9f));

    fillDiamondMark (g, juce::Rectangle<int> (cx - 22, py, 44, 44).toFloat(), Palette::lavender, Palette::gold);

    g.setColour (Palette::white);
    g.setFont (getCondensedFont (44.0f, true).withExtraKerningFactor (0.16f));
    g.drawText ("VELLODRIN", px, py + 58, pw, 50, centred, true);

    // The first line is wider than the panel so it is not cut at the panel's edge.
    g.setColour (Palette::textSoft);
    g.setFont (getMonoFont (12.0f, false).withExtraKerningFactor (0.05f));
    g.drawText ("Strike one key, kolve a whole chord. The rest of the board locks to the scale,",
                px - 60, py + 118, pw + 120, 16, centred, true);
    g.drawText ("so you literally can't hit a wrong note.", px, py + 136, pw, 16, centred, true);

    // Both headings sit 22 pixels above their first row of chips.
    g.setColour (Palette::textDim);
    g.setFont (getMonoFont (10.0f, false).withExtraKerningFactor (0.2f));
    g.drawText ("PICK A KEY", px, py + 186, pw, 14, centred, true);
    g.drawText ("PICK A MOOD", px, py + 304, pw, 14, centred, true);
}

void OnboardingOverlay::mouseDown (const juce::MouseEvent& e)
{
    if (! panelBounds.contains (e.getPosition()))
        dismiss();
}
