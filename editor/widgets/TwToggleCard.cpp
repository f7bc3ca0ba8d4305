/*
 * Paints a card whose colours, caption and switch position all follow the on field. A press leaves
 * that field untouched, so the card looks the same until setOn is called with the new state.
 */
#include "editor/widgets/TwToggleCard.h"

#include "editor/look/Fonts.h"

void TwToggleCard::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void TwToggleCard::setTexts (const juce::String& newTitle, const juce::String& newOffText,
                             const juce::String& newOnText, juce::Colour newAccent)
{
    // Unlike setOn, this repaints without comparing old and new values.
    title = newTitle;
    offText = newOffText;
    onText = newOnText;
    accent = newAccent;
    repaint();
}

void TwToggleCard::setOn (bool shouldBeOn)
{
    if (shouldBeOn == on)
        return;

    on = shouldBeOn;
    repaint();
}

void TwToggleCard::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const juce::Rectangle<float> frame (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f));

    g.setColour (on ? accent.withAlpha (0.08f) : Palette::cream.withAlpha (0.03f));
    g.fillRoundedRectangle (frame, 11.0f);
    g.setColour (on ? accent.withAlpha (0.33f) : Palette::cream.withAlpha (0.07f));
    g.drawRoundedRectangle (frame, 11.0f, 1.0f);

    g.setColour (juce::Colour (0xffe7e8f5));
    g.setFont (getCondensedFont (12.5f, true));
    // Taking 70 from the width ends the text at w - 57, 6 pixels short of the switch at w - 51.
    g.drawText (title, juce::Rectangle<float> (13.0f, 8.0f, w - 70.0f, 16.0f), juce::Justification::centredLeft, true);

    g.setColour (Palette::textCaption);
    g.setFont (getMonoFont (9.0f, false).withExtraKerningFactor (0.08f));
    g.drawText (on ? onText : offText, juce::Rectangle<float> (13.0f, 25.0f, w - 70.0f, 12.0f),
                juce::Justification::centredLeft, true);

    // The switch is 38 wide, so it ends 13 pixels from the right edge, matching the text's left
    // margin.
    const auto sx = w - 51.0f, sy = (h - 22.0f) * 0.5f;

    if (on)
    {
        g.setColour (accent.withAlpha (0.35f));
        g.fillRoundedRectangle (sx - 2.5f, sy - 2.5f, 43.0f, 27.0f, 13.0f);
    }

    g.setColour (on ? accent : Palette::cream.withAlpha (0.12f));
    g.fillRoundedRectangle (sx, sy, 38.0f, 22.0f, 11.0f);

    g.setColour (Palette::white);
    // The 16-pixel thumb keeps a 3-pixel margin in both positions: when on, it ends at sx + 35
    // inside a switch ending at sx + 38.
    g.fillEllipse (on ? sx + 19.0f : sx + 3.0f, sy + 3.0f, 16.0f, 16.0f);
}
