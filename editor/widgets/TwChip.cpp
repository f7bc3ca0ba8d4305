/*
 * Draws a rounded label in a plain or an accented style and reports presses through onClick. A
 * press leaves the selected flag alone, so the look changes only when the owner calls setSelected.
 * setup repaints unconditionally, while setText and setSelected skip equal values and can be
 * called on every refresh.
 */
#include "editor/widgets/TwChip.h"

#include "editor/look/Fonts.h"

void TwChip::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void TwChip::setup (const juce::String& newText, juce::Colour newColour, bool largeStyle)
{
    text = newText;
    colour = newColour;
    large = largeStyle;
    repaint();
}

void TwChip::setText (const juce::String& newText)
{
    if (newText == text)
        return;

    text = newText;
    repaint();
}

void TwChip::setSelected (bool shouldBeSelected)
{
    if (shouldBeSelected == selected)
        return;

    selected = shouldBeSelected;
    repaint();
}

void TwChip::paint (juce::Graphics& g)
{
    const auto wd = (float) juce::jmax (0, getWidth() - 1), hd = (float) juce::jmax (0, getHeight() - 1);
    // The half-pixel inset puts the 1-pixel outline on whole pixels: at a width of 81 it runs from
    // 0.5 to 80.5 and covers 0 to 81.
    const juce::Rectangle<float> frame (0.5f, 0.5f, wd, hd);
    const auto corner = large ? 10.0f : 8.0f;

    if (selected)
    {
        g.setColour (colour.withAlpha (0.13f));
        g.fillRoundedRectangle (frame, corner);
        g.setColour (colour.withAlpha (0.3f));
        // A wider, fainter ring one pixel outside the frame; drawn first so that the solid outline
        // lies on top.
        g.drawRoundedRectangle (-0.5f, -0.5f, juce::jmax (0.0f, wd + 2.0f), juce::jmax (0.0f, hd + 2.0f), corner + 1.0f, 2.0f);
        g.setColour (colour);
        g.drawRoundedRectangle (frame, corner, 1.0f);
        // The last colour set in either branch is the one the text is drawn with.
        g.setColour (Palette::white);
    }
    else
    {
        g.setColour (Palette::cream.withAlpha (0.03f));
        g.fillRoundedRectangle (frame, corner);
        g.setColour (Palette::cream.withAlpha (large ? 0.1f : 0.08f));
        g.drawRoundedRectangle (frame, corner, 1.0f);
        g.setColour (large ? Palette::paper : Palette::textLight);
    }

    g.setFont (getCondensedFont (large ? 13.0f : 12.0f, false));
    g.drawText (text, getLocalBounds(), juce::Justification::centred, true);
}
