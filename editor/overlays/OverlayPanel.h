#pragma once

#include <JuceHeader.h>

#include "editor/look/Palette.h"

// The overlays' common backdrop: a dark scrim over everything and a rounded panel on it.
inline void paintOverlayPanel (juce::Graphics& g, juce::Rectangle<int> panelBounds, float scrimAlpha, float outlineAlpha)
{
    g.fillAll (Palette::night.withAlpha (scrimAlpha));

    const auto panel = panelBounds.toFloat();
    g.setColour (juce::Colour (0xff0f1018));
    g.fillRoundedRectangle (panel, 16.0f);
    g.setColour (Palette::cream.withAlpha (outlineAlpha));
    g.drawRoundedRectangle (panel, 16.0f, 1.0f);
}
