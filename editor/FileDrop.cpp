/*
 * Turns user gestures on the editor window into calls on the processor: MIDI files dropped in,
 * files dragged out of pads and the take chip, pad presses and two overlay actions. The
 * constructor wires most of these methods to child widgets as callbacks, while the drag methods
 * answer JUCE. Pad presses share padTriggerNotes with releases, and results the user should see go
 * through showToast.
 */
#include "editor/MirrowenAudioProcessorEditor.h"

#include "editor/widgets/ExternalFileDrag.h"

//============================================================================== drop target
// A file the editor is dragging out of itself (a pad, a chip) that comes back onto the window
// is that drag ending inside the window, never an import: the player's pads stay as they are.
bool MirrowenAudioProcessorEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& path : files)
        if ((path.endsWithIgnoreCase (".mid") || path.endsWithIgnoreCase (".midi"))
            && ! ExternalFileDrag::isBeingDraggedOutOf (*this, path))
            return true;

    return false;
}

void MirrowenAudioProcessorEditor::fileDragEnter (const juce::StringArray&, int, int)
{
    fileDragHover = true;
    repaint();
}

void MirrowenAudioProcessorEditor::fileDragExit (const juce::StringArray&)
{
    fileDragHover = false;
    repaint();
}

void MirrowenAudioProcessorEditor::filesDropped (const juce::StringArray& files, int, int)
{
    // Cleared here as well, so the hover state does not depend on an exit call accompanying the
    // drop.
    fileDragHover = false;
    repaint();

    for (const auto& path : files)
    {
        const juce::File file (path);
        // One acceptable path is enough to accept the whole drag, so each path is tested again.
        // With a.wav, b.mid and c.mid, the first is skipped, the second imported and the third
        // never reached, even if b.mid holds no chords.
        if (! file.hasFileExtension ("mid;midi") || ExternalFileDrag::isBeingDraggedOutOf (*this, path))
            continue;

        const bool ok = audioProcessor->importMidiFileToSlots (file);
        const auto name = file.getFileName().toUpperCase();
        showToast ((ok ? "KOLVED FROM: " : "NO CHORDS FOUND IN ") + name, 3000);
        return;   // one file per drop
    }
}

//============================================================================== drag-out providers
juce::File MirrowenAudioProcessorEditor::providePadFile (int pad)
{
    if (audioProcessor->getPadChord (pad).notes.empty())
        return {};

    return audioProcessor->exportPadChordToMidiFile (pad);
}

juce::File MirrowenAudioProcessorEditor::provideTakeFile()
{
    static const juce::String nothingRecorded ("NOTHING RECORDED YET: CLICK REC TAKE FIRST");

    if (audioProcessor->takeRecording.load())
    {
        showToast ("STILL RECORDING: CLICK THE CHIP TO STOP FIRST", 2500);
        return {};
    }

    if (audioProcessor->takeEventCount.load() == 0)
    {
        showToast (nothingRecorded, 2500);
        return {};
    }

    auto file = audioProcessor->exportTakeToMidiFile();
    // The export can still leave no file despite a non-zero event count; the toast then explains
    // why nothing is dragged.
    if (! file.existsAsFile())
        showToast (nothingRecorded, 2500);

    return file;
}

void MirrowenAudioProcessorEditor::clickTakeChip()
{
    auto& p = *audioProcessor;

    if (p.takeRecording.load())
    {
        p.takeRecording.exchange (false);   // the take keeps its events
        return;
    }

    p.startTakeRecording();   // the engine restarts the take clock at its next block
    showToast ("RECORDING: PLAY, THEN CLICK AGAIN TO STOP", 2500);
}

//============================================================================== pads
void MirrowenAudioProcessorEditor::pressPad (int pad)
{
    const int note = audioProcessor->getPadTriggerNote (pad);
    // Remembered so the release ends the note that was started, even if the pad's trigger note has
    // changed in between.
    padTriggerNotes[pad] = note;
    audioProcessor->queueNoteOn (note, 0.8f);
}

void MirrowenAudioProcessorEditor::releasePad (int pad)
{
    // A negative entry means the pad is not held. The destructor relies on this when it releases
    // all seven pads.
    if (padTriggerNotes[pad] < 0)
        return;

    audioProcessor->queueNoteOff (padTriggerNotes[pad]);
    padTriggerNotes[pad] = -1;
}

//============================================================================== overlay callbacks
void MirrowenAudioProcessorEditor::dismissOnboarding()
{
    audioProcessor->onboardingSeen.store (true);
    setParamInt ("mode", 0);

    if (onboarding != nullptr)
        onboarding->setVisible (false);
}

void MirrowenAudioProcessorEditor::fillPadsFromScale()
{
    audioProcessor->generateSlotsFromScale();
    // Mode 1 is also what openChordEditor requires before it lets a pad be edited.
    setParamInt ("mode", 1);
    showToast ("PADS FILLED FROM SCALE", 2200);

    if (presetsModal != nullptr)
        presetsModal->rebuildList();
}
