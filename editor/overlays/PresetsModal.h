#pragma once

#include <JuceHeader.h>

#include "editor/widgets/TwChip.h"
#include "editor/widgets/TwTextButton.h"

#include <functional>
#include <memory>
#include <vector>

class MirrowenAudioProcessor;

// The preset browser: factory banks then the user's files as cards, plus fill, save and undo.
class PresetsModal : public juce::Component
{
public:
    // One clickable preset in the list.
    class Card : public juce::Component
    {
    public:
        Card() = default;
        void paint (juce::Graphics& g) override;
        void mouseDown (const juce::MouseEvent& e) override;

        std::function<void()> onClick;
        juce::String title;
        juce::String subtitle;
        juce::Colour colour;
        bool selected = false;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Card)
    };

    struct Header
    {
        juce::String text;
        int y = 0;
    };

    // The viewport's scrolling content: section headings and the cards.
    class ListContent : public juce::Component
    {
    public:
        ListContent() = default;
        void paint (juce::Graphics& g) override;

        juce::OwnedArray<Card> cards;
        std::vector<Header> headers;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListContent)
    };

    explicit PresetsModal (MirrowenAudioProcessor& processor);
    ~PresetsModal() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;

    void rebuildList();
    void chooseSaveFile();
    void savePresetFromChooser (const juce::FileChooser& chooser);
    // The chooser's result handler works on the chosen file; an empty path means cancelled.
    // The preset is written in the folder chosen there, under the typed name with the
    // preset extension in place of any other.
    void savePresetToChosenFile (const juce::File& chosen);
    void undoSlots();

    static std::unique_ptr<juce::FileChooser> makePresetSaveChooser (const juce::File& initialFile);

    static constexpr int cardWidth = 293;
    static constexpr int cardHeight = 58;
    static constexpr int columnStep = 302;
    static constexpr int rowStep = 67;

    std::function<void()> onClose;
    std::function<void (const juce::String&)> onStatus;
    std::function<void()> onFillFromScale;
    // Asks whether `existing` may be replaced and hands the answer on; by default an
    // asynchronous message box. Without it an existing file is never replaced.
    std::function<void (const juce::File& existing, std::function<void (bool replace)> answer)> askToReplace;

    MirrowenAudioProcessor* processor = nullptr;
    juce::Viewport viewport;
    std::unique_ptr<ListContent> listContent;
    TwTextButton closeButton;
    TwChip fillChip, saveChip, undoChip;
    std::unique_ptr<juce::FileChooser> saveChooser;
    juce::Rectangle<int> panelBounds;

private:
    void loadCardAndClose (int bank, int preset, bool user);
    void writePreset (const juce::File& file);
    void reportSaveFailed (const juce::String& name);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetsModal)
};
