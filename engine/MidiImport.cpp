#include "engine/MirrowenAudioProcessor.h"

#include "theory/ChordNaming.h"

#include <algorithm>

namespace
{
struct NoteStart
{
    double time;
    int note;
};

std::vector<NoteStart> collectNoteOns (const juce::MidiFile& midi)
{
    juce::MidiMessageSequence merged;
    for (int t = 0; t < midi.getNumTracks(); ++t)
        merged.addSequence (*midi.getTrack (t), 0.0);

    merged.sort();
    merged.updateMatchedPairs();

    std::vector<NoteStart> starts;
    for (const auto* event : merged)
    {
        const auto& m = event->message;
        const auto* raw = m.getRawData();

        if (m.getRawDataSize() >= 3 && (raw[0] & 0xf0) == 0x90 && raw[2] != 0)
            starts.push_back ({ m.getTimeStamp(), raw[1] });
    }

    std::stable_sort (starts.begin(), starts.end(),
                      [] (const NoteStart& a, const NoteStart& b) { return a.time < b.time; });
    return starts;
}

// Notes whose starts lie within a sixteenth of the group's first note form one group.
std::vector<std::vector<int>> groupNotes (const std::vector<NoteStart>& starts, double window)
{
    std::vector<std::vector<int>> groups;
    std::vector<int> current;
    double groupStart = starts.front().time;

    for (const auto& s : starts)
    {
        if (s.time - groupStart > window && ! current.empty())
        {
            groups.push_back (std::move (current));
            current.clear();
            groupStart = s.time;
        }

        if (std::find (current.begin(), current.end(), s.note) == current.end())
            current.push_back (s.note);
    }

    if (! current.empty())
        groups.push_back (std::move (current));

    return groups;
}
} // namespace

std::vector<ChordSlot> MirrowenAudioProcessor::readMidiFileChords (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};

    juce::MidiFile midi;
    if (! midi.readFrom (in) || midi.getTimeFormat() <= 0)
        return {};

    const auto starts = collectNoteOns (midi);
    if (starts.empty())
        return {};

    std::vector<ChordSlot> chords;
    std::vector<int> previous;

    for (auto& notes : groupNotes (starts, midi.getTimeFormat() * 0.25))
    {
        if (notes.size() < 2)
            continue;

        std::sort (notes.begin(), notes.end());

        // A chord struck again without another in between is taken once.
        if (notes == previous)
            continue;

        previous = notes;
        chords.push_back ({ chordNameFromNotes (notes, -1, false), notes });

        if (chords.size() == (size_t) numPads)
            break;
    }

    return chords;
}

bool MirrowenAudioProcessor::importMidiFileToSlots (const juce::File& file)
{
    const auto chords = readMidiFileChords (file);
    if (chords.empty())
        return false;

    // A pending restore would otherwise overwrite the imported pads right after.
    carryOutPendingReload();

    const int shift = padNoteShift();
    const int keyOffset = keyShift (paramInt (params.key));

    ChordSlot imported[numPads];
    bool anyNote = false;

    for (size_t i = 0; i < chords.size() && i < (size_t) numPads; ++i)
    {
        for (const int n : chords[i].notes)
        {
            const int stored = n - shift;
            if (stored >= 0 && stored <= 127)
                imported[i].notes.push_back (stored);
        }

        anyNote = anyNote || ! imported[i].notes.empty();
        imported[i].name = transposeChordName (chords[i].name, -keyOffset, false);
    }

    // Pads that would all stay silent are no import at all.
    if (! anyNote)
        return false;

    snapshotSlots();
    applySlots (imported, numPads, file.getFileNameWithoutExtension(), true);
    saveSlotsToState();

    if (auto* mode = apvts.getParameter ("mode"))
        mode->setValueNotifyingHost (1.0f);

    return true;
}
