#pragma once

#include "tests/support/ProcessorHarness.h"

#include <array>
#include <vector>

namespace vtest
{
// Fills the seven pads with the given stored notes (key C, chord octave +1: they
// sound as given); applySlots writes the audio-side copy too.
inline void setPads (ProcessorHarness& h, const std::array<std::vector<int>, 7>& pads)
{
    ChordSlot slots[7];
    for (int i = 0; i < 7; ++i)
    {
        slots[i].name = "P" + std::to_string (i);
        slots[i].notes = pads[(size_t) i];
    }

    h.processor().applySlots (slots, 7, "Test", true);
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
