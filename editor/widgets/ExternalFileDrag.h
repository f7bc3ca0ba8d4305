#pragma once

#include <JuceHeader.h>

#include <functional>

// What the pads and chips share when they hand a file to the system's drag-and-drop.
namespace ExternalFileDrag
{
    // True once the drag has moved `threshold` pixels (rounded) from the press.
    bool hasMovedFar (const juce::MouseEvent& e, int threshold);

    // The provider's file when it names an existing file; an empty file otherwise
    // (also when the provider is empty).
    juce::File existingFileFrom (const std::function<juce::File()>& provider);

    // Providers export a new file on every call, so a press asks its provider at most
    // once, whatever came of it: sets `providerAsked` and returns existingFileFrom, or an
    // empty file without asking when this press has asked already.
    juce::File askOnce (bool& providerAsked, const std::function<juce::File()>& provider);

    // The file a drag should start with: the provider's existing file once the press has
    // moved `threshold` pixels, while no drag is going and the press has not asked yet;
    // an empty file otherwise.
    juce::File fileForNewDrag (const juce::MouseEvent& e, bool alreadyDragging, bool& providerAsked,
                               const std::function<juce::File()>& provider, int threshold);

    // Starts the system drag of `file` (copy only) from `source`; `onEnd` runs on the
    // message thread once the drag is over. False when the system refused it.
    bool start (juce::Component& source, const juce::File& file, std::function<void()> onEnd);

    // True while `path` is the file of a drag that `window` or a component inside it started
    // and that has not ended yet: a drop of it back onto that window is the window's own drag
    // ending, not a file arriving.
    bool isBeingDraggedOutOf (const juce::Component& window, const juce::String& path);

    // start() for a widget that may be gone when the drag ends: `onEnd` gets the widget
    // only while it still exists.
    template <typename Widget, typename OnEnd>
    bool startFrom (Widget& widget, const juce::File& file, OnEnd onEnd)
    {
        juce::Component::SafePointer<Widget> safeWidget (&widget);

        return start (widget, file, [safeWidget, onEnd]
        {
            if (auto* w = safeWidget.getComponent())
                onEnd (*w);
        });
    }

    // Replaces the call into the windowing system, which a test cannot complete;
    // an empty function restores the real one.
    using Starter = std::function<bool (juce::Component& source, const juce::StringArray& files, std::function<void()> onEnd)>;
    void setStarterForTesting (Starter starter);
}
