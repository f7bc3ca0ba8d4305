#pragma once

#include <JuceHeader.h>

// Builders that make straight outlines look drawn by hand. Each returns a new path;
// the same arguments always give the same path.

// A closed outline of the rectangle whose sides wander along their normals by up to
// `jitter`; the four corners stay exact. Sides are cut roughly every `step` pixels.
juce::Path makeRoughRectPath (juce::Rectangle<float> area, int seed, float jitter, float step);

// An open line from start to end wandering along its normal; the end points move too.
juce::Path makeJitterLinePath (juce::Point<float> start, juce::Point<float> end, int seed, float jitter, float step);

// A copy of the source with every point (control points included) moved by a fixed sine warp.
juce::Path wobblePath (const juce::Path& source, float ampX, float ampY);
