/*
 * Builds wavering outlines by cutting straight runs into pieces and pushing the cut points
 * sideways by seeded noise, or by shifting the points of a finished path with sine waves. The
 * rectangle and line builders share numPieces for the cutting and smoothNoise for the offsets, so
 * a seed fixes the shape. The warp needs no seed, because its shift depends on position alone.
 */
#include "editor/look/SketchPaths.h"

#include "editor/look/Noise.h"

#include <cmath>

namespace
{
    // Pieces a side or line is cut into; very short ones still bend once.
    int numPieces (float length, float step)
    {
        // Truncates, so pieces come out at least `step` long once there are three or more: 100
        // over 20 gives 5, while 50 over 20 gives 2.
        const auto n = (int) (length / step);
        return n < 3 ? 2 : n;
    }
}

juce::Path makeRoughRectPath (juce::Rectangle<float> area, int seed, float jitter, float step)
{
    const juce::Point<float> corners[] { area.getTopLeft(), area.getTopRight(),
                                         area.getBottomRight(), area.getBottomLeft() };
    juce::Path path;
    // Counts on across all four sides, so the noise runs on around the corners instead of
    // repeating on each side.
    int pointIndex = 0;

    for (int side = 0; side < 4; ++side)
    {
        const auto from = corners[side];
        const auto extent = corners[(side + 1) % 4] - from;
        const auto length = std::hypot (extent.x, extent.y);
        const auto n = numPieces (length, step);
        const auto ux = extent.x / length, uy = extent.y / length;

        // Stops before k == n, because that point is the next side's first corner; closeSubPath
        // draws the last piece back to the start.
        for (int k = 0; k < n; ++k, ++pointIndex)
        {
            const auto t = ((float) k / (float) n) * length;
            const auto offset = k == 0 ? 0.0f
                                       : smoothNoise ((std::uint32_t) seed, 0.9f * (float) pointIndex) * jitter;
            // (-uy, ux) is the side's normal. The corners run clockwise on screen, so a positive
            // offset moves the point inwards: on the top side it goes down.
            const juce::Point<float> p { from.x + ux * t - uy * offset, from.y + uy * t + ux * offset };

            if (pointIndex == 0)
                path.startNewSubPath (p);
            else
                path.lineTo (p);
        }
    }

    path.closeSubPath();
    return path;
}

juce::Path makeJitterLinePath (juce::Point<float> start, juce::Point<float> end, int seed, float jitter, float step)
{
    const auto extent = end - start;
    const auto length = std::hypot (extent.x, extent.y);
    const auto n = numPieces (length, step);
    const auto ux = extent.x / length, uy = extent.y / length;

    juce::Path path;

    // Runs to n inclusive, so 5 pieces give 6 points and the last one belongs to `end`.
    for (int i = 0; i <= n; ++i)
    {
        const auto t = (float) i * length / (float) n;
        const auto offset = smoothNoise ((std::uint32_t) seed, 0.8f * (float) i) * jitter;
        const juce::Point<float> p { start.x + ux * t - uy * offset, start.y + uy * t + ux * offset };

        if (i == 0)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
    }

    return path;
}

juce::Path wobblePath (const juce::Path& source, float ampX, float ampY)
{
    const auto warp = [ampX, ampY] (float x, float y)
    {
        // Both sines read the unmoved x and y, and no point shifts by more than ampX across or
        // ampY down. Points that coincide in the source still coincide afterwards, so joined
        // segments stay joined.
        return juce::Point<float> { x + std::sin (0.012f * x + 0.075f * y + 23.0f) * ampX,
                                    y + std::sin (0.04f * x + 0.02f * y + 16.1f) * ampY };
    };

    juce::Path result;

    for (juce::Path::Iterator it (source); it.next();)
    {
        switch (it.elementType)
        {
            case juce::Path::Iterator::startNewSubPath:
                result.startNewSubPath (warp (it.x1, it.y1));
                break;
            case juce::Path::Iterator::lineTo:
                result.lineTo (warp (it.x1, it.y1));
                break;
            case juce::Path::Iterator::quadraticTo:
                result.quadraticTo (warp (it.x1, it.y1), warp (it.x2, it.y2));
                break;
            case juce::Path::Iterator::cubicTo:
                result.cubicTo (warp (it.x1, it.y1), warp (it.x2, it.y2), warp (it.x3, it.y3));
                break;
            case juce::Path::Iterator::closePath:
                result.closeSubPath();
                break;
        }
    }

    return result;
}
