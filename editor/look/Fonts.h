#pragma once

#include <JuceHeader.h>

#include <cstddef>

// The embedded typefaces, each parsed once on first use and kept until the module unloads.
juce::Typeface::Ptr loadEmbeddedTypeface (const void* data, std::size_t numBytes);

juce::Typeface::Ptr getAntonTypeface();
juce::Typeface::Ptr getBarlowRegularTypeface();
juce::Typeface::Ptr getBarlowSemiBoldTypeface();
juce::Typeface::Ptr getSpaceMonoRegularTypeface();
juce::Typeface::Ptr getSpaceMonoBoldTypeface();

// Callers pass the design's nominal size; the getters scale it to the typeface's
// real height (x 1.16 for Anton and Space Mono, x 1.28 for Barlow Condensed).
juce::Font getDisplayFont (float height);
juce::Font getMonoFont (float height, bool bold);
juce::Font getCondensedFont (float height, bool semibold);

// `font` made smaller until `text` fits `maxWidth`, but not below `minHeight`; what does
// not fit even then is left to the caller's ellipsis.
juce::Font fontToFitWidth (const juce::Font& font, const juce::String& text, float maxWidth, float minHeight);
