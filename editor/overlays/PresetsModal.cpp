/*
 * Shows the presets as cards in a scrolling list and turns clicks into calls on the processor.
 * rebuildList reads the factory banks and the processor's user preset names, then creates the
 * cards, each with a closure that loads its preset and closes the overlay. Saving runs in steps:
 * the file chooser's answer is mapped to the preset file, an existing file needs a yes from
 * askToReplace, and writePreset then writes and rebuilds the list. The chooser and the question
 * answer later, so their callbacks hold a SafePointer to the modal.
 */
#include "editor/overlays/PresetsModal.h"

#include "editor/look/Fonts.h"
#include "editor/look/Palette.h"
#include "editor/overlays/OverlayPanel.h"
#include "engine/MirrowenAudioProcessor.h"
#include "theory/FactoryBanks.h"

//==============================================================================
void PresetsModal::Card::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // The half-pixel inset puts the one-pixel outline on whole pixels; max keeps the size from
    // going negative while the card has no bounds yet.
    const juce::Rectangle<float> body (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f));

    g.setColour (selected ? colour.withAlpha (0.09f) : Palette::cream.withAlpha (0.03f));
    g.fillRoundedRectangle (body, 12.0f);
    g.setColour (selected ? colour : Palette::cream.withAlpha (0.08f));
    g.drawRoundedRectangle (body, 12.0f, 1.0f);

    g.setColour (juce::Colour (0xfff1f0fb));
    g.setFont (getCondensedFont (14.0f, true));
    g.drawText (title, 14, 10, getWidth() - 50, 18, juce::Justification::centredLeft, true);

    g.setColour (Palette::textMuted);
    g.setFont (getMonoFont (10.0f, false));
    g.drawText (subtitle, 14, 32, getWidth() - 50, 14, juce::Justification::centredLeft, false);

    g.setColour (colour.withAlpha (0.4f));
    // Halo and dot share a centre 19.5 pixels from the right edge: 26 - 13/2 and 24 - 9/2. The
    // texts end 36 pixels from that edge, so they stay clear of both.
    g.fillEllipse (w - 26.0f, h / 2.0f - 6.5f, 13.0f, 13.0f);
    g.setColour (colour);
    g.fillEllipse (w - 24.0f, h / 2.0f - 4.5f, 9.0f, 9.0f);
}

void PresetsModal::Card::mouseDown (const juce::MouseEvent&)
{
    // The handler closes the overlay and so deletes this card; keep the closure alive.
    if (auto click = onClick)
        click();
}

void PresetsModal::ListContent::paint (juce::Graphics& g)
{
    g.setColour (Palette::textDim);
    g.setFont (getMonoFont (10.0f, false).withExtraKerningFactor (0.2f));

    // Header y values are in this component's coordinates, the same ones the cards are placed in,
    // so headings scroll along with them.
    for (const auto& h : headers)
        g.drawText (h.text, 2, h.y, getWidth() - 4, 14, juce::Justification::centredLeft, false);
}

//==============================================================================
PresetsModal::PresetsModal (MirrowenAudioProcessor& p)
    : processor (&p)
{
    listContent = std::make_unique<ListContent>();
    viewport.setScrollBarsShown (true, false);
    viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, Palette::cream.withAlpha (0.12f));
    // The false leaves ownership with listContent; the viewport must not delete it as well.
    viewport.setViewedComponent (listContent.get(), false);
    addAndMakeVisible (viewport);

    closeButton.setText ("X", 12.0f, true);
    closeButton.onClick = [this]
    {
        // Calls a copy, since the handler may delete this modal and the onClose member with it.
        if (auto close = onClose)
            close();
    };
    addAndMakeVisible (closeButton);

    fillChip.setup ("FILL FROM SCALE", Palette::pink, false);
    saveChip.setup ("SAVE PRESET", Palette::gold, false);
    undoChip.setup ("UNDO SLOTS", Palette::lavender, false);

    fillChip.onClick = [this]
    {
        if (onFillFromScale)
            onFillFromScale();
    };
    saveChip.onClick = [this] { chooseSaveFile(); };

    askToReplace = [this] (const juce::File& existing, std::function<void (bool)> answer)
    {
        // With a callback the box returns at once, so the answer closure is captured by value. The
        // result is 1 for "Replace"; cancelling gives 0, which counts as no.
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Save Vellodrin Preset",
                                            "\"" + existing.getFileName() + "\" already exists. Replace it?",
                                            "Replace", "Cancel", this,
                                            juce::ModalCallbackFunction::create ([answer] (int result) { answer (result == 1); }));
    };
    undoChip.onClick = [this] { undoSlots(); };

    addAndMakeVisible (fillChip);
    addAndMakeVisible (saveChip);
    addAndMakeVisible (undoChip);

    rebuildList();
}

PresetsModal::~PresetsModal()
{
    // Drops the chooser while the modal is still whole. The viewport then lets go of the content,
    // which is destroyed before it because listContent is declared later.
    saveChooser.reset();
    viewport.setViewedComponent (nullptr, false);
}

//==============================================================================
void PresetsModal::resized()
{
    const int px = (getWidth() - 640) / 2;
    const int py = (getHeight() - 620) / 2;
    const int pw = 640, ph = 620;

    panelBounds = { px, py, pw, ph };
    closeButton.setBounds (px + 588, py + 20, 30, 30);
    // The viewport is 608 wide for content of 596, which leaves 12 pixels for the vertical scroll
    // bar. It ends at py + 562, above the chips at py + 574.
    viewport.setBounds (px + 22, py + 62, pw - 32, ph - 120);

    const int y = py + ph - 46;
    fillChip.setBounds (px + 22, y, 150, 32);
    saveChip.setBounds (px + 180, y, 130, 32);
    undoChip.setBounds (px + 318, y, 120, 32);
}

void PresetsModal::paint (juce::Graphics& g)
{
    paintOverlayPanel (g, panelBounds, 0.82f, 0.09f);

    g.setColour (Palette::white);
    g.setFont (getCondensedFont (18.0f, true).withExtraKerningFactor (0.1f));
    g.drawText ("PRESETS", panelBounds.getX() + 22, panelBounds.getY() + 22, 300, 24,
                juce::Justification::centredLeft, false);
}

void PresetsModal::mouseDown (const juce::MouseEvent& e)
{
    // Clicks on bare panel area do nothing; a click on the scrim around it closes the overlay.
    if (panelBounds.toFloat().contains (e.position))
        return;

    if (auto close = onClose)
        close();
}

//==============================================================================
void PresetsModal::rebuildList()
{
    auto& content = *listContent;
    // Clearing the OwnedArray deletes the cards, so a card's own click handler must not get here
    // while it is still running.
    content.cards.clear();
    content.headers.clear();

    const int currentBank = processor->bankIndex.load();
    const int currentPreset = processor->presetIndex.load();
    const bool custom = processor->slotsCustom;

    int y = 0;

    // Cards sit in two columns below their heading; returns the y after the section.
    auto addSection = [&] (const juce::String& heading, int count, auto&& makeCard)
    {
        content.headers.push_back ({ heading, y });
        const int top = y + 20;

        for (int i = 0; i < count; ++i)
        {
            auto* card = content.cards.add (makeCard (i));
            // Even indices go left, odd ones right: card 3 lands at x = 302, one row (67) below
            // the top.
            card->setBounds ((i % 2) * columnStep, top + (i / 2) * rowStep, cardWidth, cardHeight);
            content.addAndMakeVisible (card);
        }

        // Rounds up to whole rows: three cards starting from y = 0 take two, so the next heading
        // sits at 20 + 134 + 8 = 162.
        y = top + ((count + 1) / 2) * rowStep + 8;
    };

    const auto& banks = getFactoryBanks();
    const int numBanks = (int) banks.size();
    int colourIndex = 0;

    for (int b = 0; b < numBanks; ++b)
    {
        const auto bankName = juce::String::fromUTF8 (banks[(size_t) b].name.c_str());
        const auto& presets = banks[(size_t) b].presets;

        addSection (bankName, (int) presets.size(), [&] (int j)
        {
            auto* card = new Card();
            card->title = juce::String::fromUTF8 (presets[(size_t) j].name.c_str());
            card->subtitle = bankName;
            // The colour index runs on from bank to bank: after a bank of four presets the next
            // one starts with colour 4.
            card->colour = Palette::padColours[(size_t) (colourIndex++ % 7)];
            card->selected = ! custom && currentBank == b && currentPreset == j;
            // Captures the indices by value because the closure outlives this loop. With custom
            // slots no card is marked as selected.
            card->onClick = [this, b, j] { loadCardAndClose (b, j, false); };
            return card;
        });
    }

    const auto& names = processor->userPresetNames;

    if (! names.isEmpty())
    {
        addSection ("USER", names.size(), [&] (int i)
        {
            auto* card = new Card();
            card->title = names[i];
            card->subtitle = "User preset";
            card->colour = Palette::padColours[(size_t) (i % 7)];
            // A bank index at or past the factory count means a user preset, and presetIndex then
            // counts within the user names.
            card->selected = ! custom && currentBank >= numBanks && currentPreset == i;
            // The bank is a placeholder here; loadCardAndClose does not read it for user presets.
            card->onClick = [this, i] { loadCardAndClose (-1, i, true); };
            return card;
        });
    }

    content.setSize (596, y + 4);
    // Headings are painted by the content itself, and setSize does nothing when the size is
    // unchanged, so new headings need their own repaint.
    content.repaint();
}

void PresetsModal::loadCardAndClose (int bank, int preset, bool user)
{
    if (user)
        processor->loadUserPreset (preset);
    else
        processor->loadFactoryPreset (bank, preset);

    // The value is normalised, so 1.0 selects the top end of the parameter's range.
    if (auto* mode = processor->apvts.getParameter ("mode"))
        mode->setValueNotifyingHost (1.0f);

    // Closing comes last because it may delete this modal; no member may be touched afterwards.
    if (auto close = onClose)
        close();
}

//==============================================================================
void PresetsModal::undoSlots()
{
    if (processor->undoSlotEdit())
    {
        if (onStatus)
            onStatus ("SLOTS RESTORED");
        // An undo can change which preset counts as current, so the selection is read again.
        rebuildList();
    }
    else if (onStatus)
    {
        onStatus ("NOTHING TO UNDO");
    }
}

std::unique_ptr<juce::FileChooser> PresetsModal::makePresetSaveChooser (const juce::File& initialFile)
{
    return std::make_unique<juce::FileChooser> ("Save Vellodrin Preset", initialFile, "*.vldpreset", true);
}

void PresetsModal::chooseSaveFile()
{
    const auto folder = MirrowenAudioProcessor::getPresetsFolder();
    if (! folder.isDirectory())
        folder.createDirectory();

    // Kept in a member because the chooser has to outlive this call while its dialog is open.
    saveChooser = makePresetSaveChooser (folder.getChildFile ("MyPreset.vldpreset"));

    juce::Component::SafePointer<PresetsModal> safe (this);
    // No overwrite warning from the dialog: it would ask about the typed name, while the
    // file written carries the preset extension (savePresetToChosenFile asks about that one).
    saveChooser->launchAsync (juce::FileBrowserComponent::saveMode
                                  | juce::FileBrowserComponent::canSelectFiles,
                              [safe] (const juce::FileChooser& chooser)
                              {
                                  if (auto* modal = safe.getComponent())
                                      modal->savePresetFromChooser (chooser);
                              });
}

void PresetsModal::savePresetFromChooser (const juce::FileChooser& chooser)
{
    savePresetToChosenFile (chooser.getResult());
}

void PresetsModal::savePresetToChosenFile (const juce::File& chosen)
{
    if (chosen.getFullPathName().isEmpty())
        return;

    // Resolved before any check, so the existence test and the question concern the file that will
    // be written.
    const auto file = MirrowenAudioProcessor::getPresetFileForChoice (chosen);

    if (file == juce::File() || file.isDirectory())
    {
        // An empty file has no name to report, so the message falls back to the chosen one.
        reportSaveFailed (file == juce::File() ? chosen.getFileName() : file.getFileNameWithoutExtension());
        return;
    }

    if (! file.exists())
    {
        writePreset (file);
        return;
    }

    if (! askToReplace)
        return;

    juce::Component::SafePointer<PresetsModal> safe (this);
    // The answer may come after the modal has gone, hence the SafePointer and the file held by
    // value. A no writes nothing and reports nothing.
    askToReplace (file, [safe, file] (bool replace)
    {
        if (auto* modal = safe.getComponent(); modal != nullptr && replace)
            modal->writePreset (file);
    });
}

void PresetsModal::writePreset (const juce::File& file)
{
    const auto name = file.getFileNameWithoutExtension();

    if (! processor->savePresetToFile (file))
    {
        reportSaveFailed (name);
        return;
    }

    if (onStatus)
        onStatus ("SAVED: " + name.toUpperCase());

    // Reads the user names and the selection again, so the list matches the processor's state
    // after the save.
    rebuildList();
}

void PresetsModal::reportSaveFailed (const juce::String& name)
{
    if (onStatus)
        onStatus ("SAVE FAILED: " + name.toUpperCase());
}
