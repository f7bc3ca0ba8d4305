/*
 * Draws a rounded bar split into equal text segments and turns a press into a segment index. The
 * press leaves selectedIndex alone: the highlight moves when setSelectedIndex is called, and paint
 * then picks it up from the shared fields.
 */
#include "editor/widgets/TwSegControl.h"

#include "editor/look/Fonts.h"
#include "editor/look/Palette.h"

void TwSegControl::mouseDown (const juce::MouseEvent& e)
{
    if (items.isEmpty() || ! onChange)
        return;

    const auto count = items.size();
    // Divides the full width evenly, so the border and the gaps between segments also count as
    // part of a segment. At width 200 with two items, x = 99 gives 198 / 200 = 0 and x = 100 gives
    // 1.
    const auto index = (count * e.x) / juce::jmax (1, getWidth());
    onChange (juce::jlimit (0, count - 1, index));
}

void TwSegControl::setItems (const juce::StringArray& newItems)
{
    // The selected index is kept, so the highlight stays at the same position even if the text
    // there is new.
    items = newItems;
    repaint();
}

void TwSegControl::setSelectedIndex (int index)
{
    if (index == selectedIndex)
        return;

    selectedIndex = index;
    repaint();
}

void TwSegControl::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const auto wd = (float) juce::jmax (0, w - 1), hd = (float) juce::jmax (0, h - 1);

    g.setColour (Palette::cream.withAlpha (0.04f));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 9.0f);
    g.setColour (Palette::cream.withAlpha (0.06f));
    g.drawRoundedRectangle (0.5f, 0.5f, wd, hd, 9.0f, 1.0f);

    juce::Rectangle<int> inner (3, 3, juce::jmax (0, w - 6), juce::jmax (0, h - 6));
    const auto innerHeight = inner.getHeight();
    // At least one segment is laid out, which keeps the division below valid when there are no
    // items.
    const auto count = juce::jmax (1, items.size());
    const auto segmentWidth = juce::jmax (0, (inner.getWidth() - 3 * (count - 1)) / count);

    g.setFont (getCondensedFont (11.0f, true).withExtraKerningFactor (0.14f));

    for (int i = 0; i < count; ++i)
    {
        const auto segment = inner.removeFromLeft (juce::jmin (segmentWidth, inner.getWidth()));

        if (i < count - 1)
            inner.removeFromLeft (juce::jmin (3, inner.getWidth()));

        if (i == selectedIndex)
        {
            g.setGradientFill (juce::ColourGradient (Palette::lavender, (float) segment.getX(), 3.0f,
                                                     Palette::gold, (float) segment.getRight(), (float) (innerHeight + 3),
                                                     false));
            g.fillRoundedRectangle (segment.toFloat(), 7.0f);
            g.setColour (juce::Colour (0xff0a0b11));
        }
        else
        {
            g.setColour (Palette::textSoft);
        }

        g.drawText (items[i], segment, juce::Justification::centred, true);
    }
}
