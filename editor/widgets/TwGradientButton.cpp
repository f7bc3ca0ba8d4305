/*
 * Draws a gradient button with a glow and passes mouse presses and releases on to callbacks. It
 * keeps no pressed state, so its look does not change while it is held.
 */
#include "editor/widgets/TwGradientButton.h"

#include "editor/look/Fonts.h"
#include "editor/look/Palette.h"

// Both callbacks fire on the way down, so onClick does not wait for the release.
void TwGradientButton::mouseDown (const juce::MouseEvent&)
{
    if (onPress)
        onPress();

    if (onClick)
        onClick();
}

void TwGradientButton::mouseUp (const juce::MouseEvent&)
{
    // JUCE sends the release to the component that was pressed, even when the pointer has left it.
    if (onRelease)
        onRelease();
}

void TwGradientButton::setText (const juce::String& newText, float newFontSize)
{
    text = newText;
    fontSize = newFontSize;
    repaint();
}

float TwGradientButton::getCornerSize() const
{
    // A height of 41 gives 40 * 0.26 = 10.4; from a height of 48 the limit of 12 applies.
    return juce::jmin ((float) juce::jmax (0, getHeight() - 1) * 0.26f, 12.0f);
}

void TwGradientButton::paint (juce::Graphics& g)
{
    const auto wd = (float) juce::jmax (0, getWidth() - 1), hd = (float) juce::jmax (0, getHeight() - 1);
    const auto corner = getCornerSize();

    // The glow reaches past the bounds and is clipped there.
    g.setColour (Palette::lavender.withAlpha (0.3f));
    // Three pixels larger than the body on each side, with the corner widened by the same 3 to
    // stay parallel to it.
    g.fillRoundedRectangle (-2.5f, -2.5f, juce::jmax (0.0f, wd + 6.0f), juce::jmax (0.0f, hd + 6.0f), corner + 3.0f);

    g.setGradientFill (juce::ColourGradient (Palette::lavender, 0.5f, 0.5f, Palette::gold, wd + 0.5f, hd + 0.5f, false));
    g.fillRoundedRectangle (0.5f, 0.5f, wd, hd, corner);

    g.setColour (juce::Colour (0xff0a0b11));
    g.setFont (getCondensedFont (fontSize, true).withExtraKerningFactor (0.08f));
    g.drawText (text, getLocalBounds(), juce::Justification::centred, true);
}
