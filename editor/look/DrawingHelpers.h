#pragma once

#include <JuceHeader.h>

// Shared drawing for the editor and its widgets. Each draws into the caller's context
// and leaves there the colour or fill it set last; the same arguments draw the same shapes.

// The cream outline of panels: Palette::cream at this alpha, one pixel wide.
constexpr float panelOutlineAlpha = 0.28f;

// A panel with a vertical gradient, a pink offset shadow outline and a rough cream outline.
void drawSketchPanel (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour top, juce::Colour bottom);

// A spiral of about three turns inside the radius, ringed by 14 small triangular rays.
void drawSunMark (juce::Graphics& g, float centreX, float centreY, float radius, juce::Colour colour);

// A drip of paint hanging `length` pixels down from a horizontal edge at topY.
// The shape depends only on x and length.
void drawPaintDrip (juce::Graphics& g, float x, float topY, float length, juce::Colour colour);

// A rounded square turned by 45 degrees inside the area, filled with a diagonal gradient.
void fillDiamondMark (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour from, juce::Colour to);

// The outline of a circle `thickness` wide, as drawEllipse strokes it, filled as the band
// between two circles: the same pixels for far less work than a stroke.
void drawCircleOutline (juce::Graphics& g, float centreX, float centreY, float radius, float thickness);

// The blurred 760 x 760 backdrop of nine wobbly rings fading outwards. Costly: build it once.
juce::Image makeBackgroundImage();
