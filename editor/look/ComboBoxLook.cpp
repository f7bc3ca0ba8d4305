/*
 * Gives JUCE's combo boxes and their pop-up lists the condensed font and the palette. The
 * constructor stores the pop-up colours in the look itself, and the background drawing reads its
 * fill back by colour id, so a later setColour on this object also reaches the list.
 */
#include "editor/look/ComboBoxLook.h"

#include "editor/look/DrawingHelpers.h"
#include "editor/look/Fonts.h"
#include "editor/look/Palette.h"

ComboBoxLook::ComboBoxLook()
{
    setColour (juce::PopupMenu::backgroundColourId, Palette::panelTop);
    setColour (juce::PopupMenu::textColourId, Palette::textLight);
    setColour (juce::PopupMenu::headerTextColourId, Palette::textDim);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::gold.withAlpha (0.16f));
    setColour (juce::PopupMenu::highlightedTextColourId, Palette::gold);
}

juce::Font ComboBoxLook::getComboBoxFont (juce::ComboBox&)
{
    return getCondensedFont (fontSize, false);
}

juce::Font ComboBoxLook::getPopupMenuFont()
{
    return getCondensedFont (fontSize, false);
}

void ComboBoxLook::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // The fill comes first, because the one-pixel frame lies inside the same bounds and would be
    // covered.
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    // Outlined like the panels, so the list stands out from the panel it opens over.
    g.setColour (Palette::cream.withAlpha (panelOutlineAlpha));
    g.drawRect (0, 0, width, height, 1);
}
