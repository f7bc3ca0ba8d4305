/*
 * Decides when a mouse drag becomes a file drag and hands the file to the system. fileForNewDrag()
 * checks the drag state and distance before askOnce() may call the provider, and start() then
 * sends the file either to a replacement starter or to JUCE. The replacement is shared by the
 * whole process, while the state of a press stays with the calling widget.
 */
#include "editor/widgets/ExternalFileDrag.h"

namespace ExternalFileDrag
{
    static Starter& starterSlot()
    {
        static Starter starter;
        return starter;
    }

    bool hasMovedFar (const juce::MouseEvent& e, int threshold)
    {
        // With a threshold of 6, a distance of 5.6 rounds to 6 and already counts.
        return juce::roundToInt (e.mouseDownPosition.getDistanceFrom (e.position)) >= threshold;
    }

    juce::File existingFileFrom (const std::function<juce::File()>& provider)
    {
        if (! provider)
            return {};

        const auto file = provider();

        if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
            return {};

        return file;
    }

    juce::File askOnce (bool& providerAsked, const std::function<juce::File()>& provider)
    {
        if (providerAsked || ! provider)
            return {};

        // Set before the provider runs, so a request that yields no file still uses up this press.
        providerAsked = true;
        return existingFileFrom (provider);
    }

    juce::File fileForNewDrag (const juce::MouseEvent& e, bool alreadyDragging, bool& providerAsked,
                               const std::function<juce::File()>& provider, int threshold)
    {
        // The distance is tested first so that a small move does not spend the press's single
        // request.
        if (alreadyDragging || ! hasMovedFar (e, threshold))
            return {};

        return askOnce (providerAsked, provider);
    }

    bool start (juce::Component& source, const juce::File& file, std::function<void()> onEnd)
    {
        const juce::StringArray files (file.getFullPathName());

        if (auto& starter = starterSlot())
            return starter (source, files, std::move (onEnd));

        // The false means that the files may not be moved, so the exported file stays where it is.
        return juce::DragAndDropContainer::performExternalDragDropOfFiles (files, false, &source, std::move (onEnd));
    }

    void setStarterForTesting (Starter starter)
    {
        starterSlot() = std::move (starter);
    }
}
