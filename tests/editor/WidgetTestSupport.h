#pragma once

#include <JuceHeader.h>

#include "editor/widgets/ExternalFileDrag.h"

#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

// Shared by the editor tests: painting and comparing images, counting pixels, synthetic
// mouse events, repaint counting and a stand-in for the system's file drag.
namespace wtest
{
    // The component with its children, as it shows on screen.
    inline juce::Image paintOf (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (image);
        c.paintEntireComponent (g, true);
        return image;
    }

    // Same size and every pixel equal.
    inline bool sameImages (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }

    // Sum of the red, green and blue differences; alpha is left out.
    inline float colourDistance (juce::Colour a, juce::Colour b)
    {
        return (float) (std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                        + std::abs (a.getBlue() - b.getBlue()));
    }

    // Pixels in the area closer to `colour` than `tolerance` (see colourDistance).
    inline int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, float tolerance)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (colourDistance (image.getPixelAt (x, y), colour) < tolerance)
                    ++n;
        return n;
    }

    // Pixels in the area brighter than `minBrightness`.
    inline int countBrighter (const juce::Image& image, juce::Rectangle<int> area, float minBrightness)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > minBrightness)
                    ++n;
        return n;
    }

    // Writes the image as <name>.png into $VELLODRIN_TEST_PNG_DIR, when that is set, for a look
    // by eye. Tests write no image anywhere else, so runs side by side never share a file.
    inline void dumpPng (const juce::Image& image, const char* name)
    {
        const auto dir = juce::SystemStats::getEnvironmentVariable ("VELLODRIN_TEST_PNG_DIR", {});
        if (dir.isEmpty())
            return;

        const auto file = juce::File (dir).getChildFile (juce::String (name) + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        if (out.openedOk())
            juce::PNGImageFormat().writeImageToStream (image, out);
    }

    // An event at `pos` of a press that started at `downPos`, as JUCE delivers it to `c`.
    inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> pos, juce::Point<float> downPos,
                                     juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                                     int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods, 1.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, &c, &c, now, downPos, now, clicks, pos != downPos);
    }

    inline juce::MouseEvent pressAt (juce::Component& c, juce::Point<float> pos,
                                     juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        return mouseAt (c, pos, pos, mods);
    }

    inline juce::MouseEvent pressAt (juce::Component& c, float x, float y,
                                     juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        return pressAt (c, { x, y }, mods);
    }

    // Counts the repaints a visible component asks for, without a window. The component
    // owns it once attached; painting still goes through the component's own paint.
    struct RepaintCounter : public juce::CachedComponentImage
    {
        static RepaintCounter& attachTo (juce::Component& c)
        {
            auto* counter = new RepaintCounter (c);
            c.setVisible (true);
            c.setCachedComponentImage (counter);
            counter->count = 0;  // attaching repaints once
            return *counter;
        }

        void paint (juce::Graphics& g) override { owner.paint (g); }
        bool invalidateAll() override { ++count; return false; }
        bool invalidate (const juce::Rectangle<int>&) override { ++count; return false; }
        void releaseResources() override {}

        int take() { return std::exchange (count, 0); }

        juce::Component& owner;
        int count = 0;

    private:
        explicit RepaintCounter (juce::Component& c) : owner (c) {}
    };

    // Records the drags the widgets start and keeps their completion closures.
    struct FakeDragSystem
    {
        FakeDragSystem()
        {
            ExternalFileDrag::setStarterForTesting ([this] (juce::Component& source, const juce::StringArray& files,
                                                            std::function<void()> onEnd)
            {
                sources.push_back (&source);
                started.push_back (files);
                endings.push_back (std::move (onEnd));
                return accept;
            });
        }

        ~FakeDragSystem() { ExternalFileDrag::setStarterForTesting ({}); }

        void finishLast() { if (! endings.empty() && endings.back()) endings.back()(); }

        bool accept = true;
        std::vector<juce::Component*> sources;
        std::vector<juce::StringArray> started;
        std::vector<std::function<void()>> endings;
    };

    // A provider that counts its calls and hands out `file`.
    struct CountingProvider
    {
        std::function<juce::File()> make() { return [this] { ++calls; return file; }; }

        juce::File file;
        int calls = 0;
    };
}
