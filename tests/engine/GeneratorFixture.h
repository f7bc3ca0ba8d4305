#pragma once

#include "tests/support/ProcessorHarness.h"

#include <map>
#include <utility>
#include <vector>

namespace vtest
{
// One note as a receiving synth hears it: a note-off ends every open note-on of
// its channel and number. off is -1 while the note still sounds.
struct PlayedNote
{
    int note = 0;
    int channel = 1;
    int velocity = 0;
    std::int64_t on = 0;
    std::int64_t off = -1;
};

inline std::vector<PlayedNote> playedNotes (const Events& events)
{
    std::vector<PlayedNote> notes;
    std::map<std::pair<int, int>, std::vector<size_t>> open;

    for (const auto& e : events)
    {
        const auto id = std::make_pair (e.channel(), e.note());

        if (e.isNoteOn())
        {
            open[id].push_back (notes.size());
            notes.push_back ({ e.note(), e.channel(), e.velocity(), e.time, -1 });
        }
        else if (e.isNoteOff())
        {
            for (auto index : open[id])
                notes[index].off = e.time;
            open[id].clear();
        }
    }

    return notes;
}

inline std::vector<PlayedNote> stillSounding (const Events& events)
{
    std::vector<PlayedNote> out;
    for (const auto& n : playedNotes (events))
        if (n.off < 0)
            out.push_back (n);
    return out;
}

inline Events onChannel (const Events& events, int channel)
{
    Events out;
    for (const auto& e : events)
        if (e.channel() == channel)
            out.push_back (e);
    return out;
}

inline Events between (const Events& events, std::int64_t from, std::int64_t to)
{
    Events out;
    for (const auto& e : events)
        if (e.time >= from && e.time < to)
            out.push_back (e);
    return out;
}

// Live Scale in C major with three-note chords: key 48 plays 60 64 67, key 52
// plays 64 67 71. Free-running at 120 bpm unless a play head is used.
inline void useTriads (ProcessorHarness& h)
{
    h.setParam ("mode", 0);
    h.setParam ("chordNotes", 3);
}
} // namespace vtest
