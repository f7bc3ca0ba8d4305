#include "editor/widgets/ExternalFileDrag.h"

#include <algorithm>
#include <vector>

namespace ExternalFileDrag
{
    static Starter& starterSlot()
    {
        static Starter starter;
        return starter;
    }

    // The drags started and not ended yet, each with the component it left from.
    struct OutgoingDrag
    {
        int id;
        juce::Component::SafePointer<juce::Component> source;
        juce::File file;
    };

    static std::vector<OutgoingDrag>& outgoingDrags()
    {
        static std::vector<OutgoingDrag> drags;
        return drags;
    }

    static void forgetDrag (int id)
    {
        auto& drags = outgoingDrags();
        drags.erase (std::remove_if (drags.begin(), drags.end(), [id] (const OutgoingDrag& d) { return d.id == id; }),
                     drags.end());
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

        // Known before the system has it: where the drag runs modally, its drop comes inside the call.
        static int lastId = 0;
        const int id = ++lastId;
        outgoingDrags().push_back ({ id, &source, file });

        auto ended = [id, onEnd = std::move (onEnd)]
        {
            // A window gets its drops through the message queue, so a drop of this file can
            // still be on its way when the drag has ended: the file is forgotten behind it.
            juce::MessageManager::callAsync ([id] { forgetDrag (id); });
            if (onEnd)
                onEnd();
        };

        const auto& starter = starterSlot();
        const bool started = starter ? starter (source, files, std::move (ended))
                                     : juce::DragAndDropContainer::performExternalDragDropOfFiles (files, false, &source, std::move (ended));
        if (! started)
            forgetDrag (id);

        return started;
    }

    bool isBeingDraggedOutOf (const juce::Component& window, const juce::String& path)
    {
        if (! juce::File::isAbsolutePath (path))
            return false;

        const juce::File file (path);
        for (const auto& drag : outgoingDrags())
            if (auto* source = drag.source.getComponent();
                source != nullptr && (source == &window || window.isParentOf (source)) && drag.file == file)
                return true;

        return false;
    }

    void setStarterForTesting (Starter starter)
    {
        starterSlot() = std::move (starter);
    }
}
