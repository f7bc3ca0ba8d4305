#pragma once

#include <JuceHeader.h>

#include <array>

// The editor's fixed colours. Every drawing in the editor takes its colours from here.
// juce::Colour has no constexpr constructor, so these are built at start-up: read them
// from code that runs later (constructors, paint), not from other files' static initialisers.
namespace Palette
{
    inline const juce::Colour night            { 0xff0f070e };
    inline const juce::Colour backgroundTop    { 0xff1c1019 };
    inline const juce::Colour backgroundBottom { 0xff180d17 };
    inline const juce::Colour panelTop         { 0xff241a23 };
    inline const juce::Colour panelBottom      { 0xff1e1520 };
    inline const juce::Colour panelRaised      { 0xff2c1f2a };

    inline const juce::Colour gold     { 0xffe9b94d };
    inline const juce::Colour lavender { 0xffaa77d9 };
    inline const juce::Colour pink     { 0xffef45a0 };
    inline const juce::Colour violet   { 0xff6f2eac };

    inline const juce::Colour cream       { 0xfff7f3eb };
    inline const juce::Colour paper       { 0xffe4dfd4 };
    inline const juce::Colour textLight   { 0xffcfc4cc };
    inline const juce::Colour textSoft    { 0xffb0a3ad };
    inline const juce::Colour textMuted   { 0xffa1929d };
    inline const juce::Colour textMid     { 0xff9a8b96 };
    inline const juce::Colour textDim     { 0xff8a7a86 };
    inline const juce::Colour textCaption { 0xff857683 };
    inline const juce::Colour textKnob    { 0xffa89aa4 };
    inline const juce::Colour textFaint   { 0xff6e5f6b };
    inline const juce::Colour white       { 0xffffffff };
    inline const juce::Colour black       { 0xff000000 };

    // Pad i, and everything that refers to pad i, uses padColours[i % 7].
    inline const std::array<juce::Colour, 7> padColours {
        juce::Colour (0xffef45a0), juce::Colour (0xffe9b94d), juce::Colour (0xffaa77d9),
        juce::Colour (0xfff5793a), juce::Colour (0xfff0cd79), juce::Colour (0xfffd6db4),
        juce::Colour (0xff8b4ec4)
    };
}
