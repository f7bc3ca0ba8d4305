/*
 * Paints a framed value between two sign areas and maps a press near either edge to a step of -1
 * or +1. The control does no arithmetic: valueText is plain text that setValueText replaces, and a
 * press in the middle does nothing.
 */
#include "editor/widgets/TwStepper.h"

#include "editor/look/Fonts.h"
#include "editor/look/Palette.h"

namespace
{
    constexpr int signWidth = 34;
}

void TwStepper::mouseDown (const juce::MouseEvent& e)
{
    if (! onStep)
        return;

    // The minus side is tested first and wins where the areas overlap, below 68 pixels of width:
    // at width 50, x = 20 gives -1.
    if (e.x < signWidth)
        onStep (-1);
    else if (e.x > getWidth() - signWidth)
        onStep (1);
}

void TwStepper::setValueText (const juce::String& text)
{
    if (text == valueText)
        return;

    valueText = text;
    repaint();
}

void TwStepper::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const juce::Rectangle<float> frame (0.5f, 0.5f, (float) juce::jmax (0, w - 1), (float) juce::jmax (0, h - 1));

    g.setColour (Palette::cream.withAlpha (0.04f));
    g.fillRoundedRectangle (frame, 9.0f);
    g.setColour (Palette::cream.withAlpha (0.07f));
    g.drawRoundedRectangle (frame, 9.0f, 1.0f);

    g.setColour (Palette::paper);
    g.setFont (getCondensedFont (18.0f, false));
    g.drawText ("-", juce::Rectangle<int> (0, 0, signWidth, h), juce::Justification::centred, true);
    g.drawText ("+", juce::Rectangle<int> (w - signWidth, 0, signWidth, h), juce::Justification::centred, true);

    g.setColour (Palette::cream);
    g.setFont (getMonoFont (14.0f, false));
    g.drawText (valueText, juce::Rectangle<int> (signWidth, 0, w - 2 * signWidth, h), juce::Justification::centred, true);
}
