/*
 * Paints a framed label with an optional dot and fires onClick as soon as the mouse goes down,
 * without waiting for the release.
 */
#include "editor/widgets/TwTextButton.h"

#include "editor/look/Fonts.h"
#include "editor/look/Palette.h"

void TwTextButton::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void TwTextButton::setText (const juce::String& newText, float newFontSize, bool useMono)
{
    if (newText == text && newFontSize == fontSize && useMono == mono)
        return;

    text = newText;
    fontSize = newFontSize;
    mono = useMono;
    repaint();
}

void TwTextButton::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const juce::Rectangle<float> frame (0.5f, 0.5f, (float) juce::jmax (0, w - 1), (float) juce::jmax (0, h - 1));

    g.setColour (Palette::cream.withAlpha (0.04f));
    g.fillRoundedRectangle (frame, 9.0f);
    g.setColour (Palette::cream.withAlpha (0.09f));
    g.drawRoundedRectangle (frame, 9.0f, 1.0f);

    auto textArea = getLocalBounds();
    // The whole ARGB value is tested, not just alpha, so a fully transparent colour with non-zero
    // RGB still shifts the text.
    const auto hasDot = dotColour.getARGB() != 0;

    if (hasDot)
    {
        // Centres the 7-pixel dot vertically: at height 30, y is 11.5. The halo starts 2.5 pixels
        // further out on each side, so both share one centre.
        const auto y = ((float) h - 7.0f) * 0.5f;
        g.setColour (dotColour.withAlpha (0.4f));
        g.fillEllipse (11.5f, y - 2.5f, 12.0f, 12.0f);
        g.setColour (dotColour);
        g.fillEllipse (14.0f, y, 7.0f, 7.0f);
        // The dot ends at x = 21, which leaves 5 pixels before the text.
        textArea.removeFromLeft (juce::jmin (w, 26));
    }

    g.setColour (juce::Colour (0xffe7e8f5));
    g.setFont (mono ? getMonoFont (fontSize, false) : getCondensedFont (fontSize, true));
    g.drawText (text, textArea, hasDot ? juce::Justification::centredLeft : juce::Justification::centred, true);
}
