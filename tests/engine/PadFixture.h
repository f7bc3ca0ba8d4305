#pragma once

#include "tests/support/ProcessorHarness.h"

#include <array>
#include <vector>

namespace vtest
{
// Fills the seven pads with the given stored notes (key C, chord octave +1: they
// sound as given) and makes sure the audio-side copy holds them.
inline void setPads (ProcessorHarness& h, const std::array<std::vector<int>, 7>& pads)
{
    ChordSlot slots[7];
    for (int i = 0; i < 7; ++i)
    {
        slots[i].name = "P" + std::to_string (i);
        slots[i].notes = pads[(size_t) i];
    }

    auto& p = h.processor();
    p.applySlots (slots, 7, "Test", true);

    // Only where applySlots left the copy behind (it did not always write it).
    for (int i = 0; i < 7; ++i)
    {
        const auto& notes = pads[(size_t) i];
        const int count = (int) std::min<size_t> (notes.size(), MirrowenAudioProcessor::maxPadNotes);
        if (p.padNoteCountsAudio[i].load() == count)
            continue;
        for (int j = 0; j < count; ++j)
            p.padNotesAudio[i][j].store (notes[(size_t) j]);
        p.padNoteCountsAudio[i].store (count);
    }
}

// "on 60 @100 v100 ch1" lines of the note events, in output order.
inline std::vector<std::string> noteLines (const Events& events)
{
    std::vector<std::string> lines;
    for (const auto& e : events)
        if (e.isNoteOn() || e.isNoteOff())
            lines.push_back (describe (e));
    return lines;
}
} // namespace vtest
