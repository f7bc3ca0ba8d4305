/*
 * Carries note events from the editor to the audio thread through a fixed-size fifo. The queue
 * functions build an event and pushUiEvent stores it; drainUiEvents later passes the waiting
 * events to handleUiEvent in order. Direct events go straight to midiOut, while the others enter
 * midiIn as if played on channel 1. Both land at sample offset 0.
 */
#include "engine/MirrowenAudioProcessor.h"

namespace
{
// A note-on needs this many free places so that note-offs always still fit.
constexpr int noteOnReserve = 32;
} // namespace

void MirrowenAudioProcessor::pushUiEvent (const UiNoteEvent& event)
{
    // With 31 places free a note-on is dropped but a note-off still goes in.
    if (event.noteOn && uiEventFifo.getFreeSpace() < noteOnReserve)
        return;

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    uiEventFifo.prepareToWrite (1, start1, size1, start2, size2);

    int written = 0;
    if (size1 > 0)
    {
        uiEvents[start1] = event;
        written = 1;
    }
    else if (size2 > 0)
    {
        uiEvents[start2] = event;
        written = 1;
    }

    // In a full fifo both ranges are empty, so written stays 0 and the event is dropped.
    uiEventFifo.finishedWrite (written);
}

void MirrowenAudioProcessor::queueNoteOn (int note, float velocity) { pushUiEvent ({ note, velocity, true, false }); }
void MirrowenAudioProcessor::queueNoteOff (int note) { pushUiEvent ({ note, 0.0f, false, false }); }
void MirrowenAudioProcessor::queueDirectNoteOn (int note, float velocity) { pushUiEvent ({ note, velocity, true, true }); }
void MirrowenAudioProcessor::queueDirectNoteOff (int note) { pushUiEvent ({ note, 0.0f, false, true }); }

void MirrowenAudioProcessor::drainUiEvents()
{
    // Most blocks find nothing queued. Finishing an empty read would still store the
    // fifo's read position, with a full barrier.
    const int ready = uiEventFifo.getNumReady();
    if (ready == 0)
        return;

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    uiEventFifo.prepareToRead (ready, start1, size1, start2, size2);

    // Events that wrap past the end of the buffer come as two ranges, the older first.
    for (int i = 0; i < size1; ++i)
        handleUiEvent (uiEvents[start1 + i]);
    for (int i = 0; i < size2; ++i)
        handleUiEvent (uiEvents[start2 + i]);

    uiEventFifo.finishedRead (size1 + size2);
}

void MirrowenAudioProcessor::discardUiEvents()
{
    uiEventFifo.finishedRead (uiEventFifo.getNumReady());
}

void MirrowenAudioProcessor::handleUiEvent (const UiNoteEvent& event)
{
    if (event.direct)
    {
        if (event.noteOn)
        {
            const int v = juce::jlimit (1, 127, (int) (event.velocity * 127.0f));
            sendNoteOn (midiOut, 1, event.note, (std::uint8_t) v, 0);
        }
        else
        {
            sendNoteOff (midiOut, 1, event.note, 0);
        }
        return;
    }

    if (event.noteOn)
    {
        // The byte cast mirrors how a velocity byte wraps before the 127 limit.
        const auto v = (juce::uint8) (int) (event.velocity * 127.0f);
        const juce::uint8 bytes[3] = { 0x90, (juce::uint8) (event.note & 0x7f), (juce::uint8) juce::jmin<int> (127, v) };
        midiIn.addEvent (bytes, 3, 0);
    }
    else
    {
        const juce::uint8 bytes[3] = { 0x80, (juce::uint8) (event.note & 0x7f), 0 };
        midiIn.addEvent (bytes, 3, 0);
    }

    // Direct events have returned above and are not counted.
    ++editorInputEvents;
}
