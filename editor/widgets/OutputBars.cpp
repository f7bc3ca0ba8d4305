/*
 * Draws a row of bars showing which notes sound. setState stores a 128-bit note mask as two 64-bit
 * words plus a colour, and paint turns a set bit into a tall glowing bar and a clear one into a
 * short dim bar.
 */
#include "editor/widgets/OutputBars.h"

void OutputBars::setState (juce::uint64 low, juce::uint64 high, juce::Colour newColour)
{
    if (low == soundingMask[0] && high == soundingMask[1] && newColour == colour)
        return;

    soundingMask[0] = low;
    soundingMask[1] = high;
    colour = newColour;
    repaint();
}

void OutputBars::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    g.setColour (Palette::panelBottom);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 11.0f);
    g.setColour (Palette::cream.withAlpha (0.06f));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 11.0f, 1.0f);

    const auto c = juce::jmax (0.0f, h - 12.0f);
    // The 35 gaps of 2 pixels take 70: at w = 446 a bar is (430 - 70) / 36 = 10 wide.
    const auto d = (juce::jmax (0.0f, w - 16.0f) - 70.0f) / (float) numBars;

    for (int i = 0; i < numBars; ++i)
    {
        const auto n = firstNote + i;
        const auto x = 8.0f + (float) i * (d + 2.0f);

        // Note 60 is bit 60 of word 0, note 64 is bit 0 of word 1.
        if (((soundingMask[n >> 6] >> (n & 63)) & 1) != 0)
        {
            g.setColour (colour.withAlpha (0.35f));
            g.fillRoundedRectangle (x - 1.5f, 4.5f, juce::jmax (0.0f, d + 3.0f), juce::jmax (0.0f, c + 3.0f), 4.0f);
            g.setColour (colour);
            g.fillRoundedRectangle (x, 6.0f, d, c, 3.0f);
        }
        else
        {
            g.setColour (Palette::cream.withAlpha (0.06f));
            // Shares its bottom edge with the lit bars, at c + 6.
            g.fillRoundedRectangle (x, c + 6.0f - 0.38f * c, d, 0.38f * c, 3.0f);
        }
    }
}
