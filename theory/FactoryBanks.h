#pragma once

#include <string>
#include <vector>

// One pad's chord: its display name and its MIDI notes as they sound in the
// key of C at chord octave 1.
struct ChordSlot
{
    std::string name;
    std::vector<int> notes;
};

struct FactoryPreset
{
    std::string name;
    ChordSlot slots[7];
};

struct FactoryBank
{
    std::string name;
    std::vector<FactoryPreset> presets;
};

// Name from the root's sharp name and the quality's suffix; notes = root +
// each of the quality's intervals.
ChordSlot makeChordSlot (int root, int qualityIndex);

// pairs holds seven (root, quality) pairs, one per pad.
FactoryPreset makeFactoryPreset (const char* name, const int pairs[14]);

// Appends the factory content to banks, bank by bank, preset by preset.
void buildFactoryBanks (std::vector<FactoryBank>& banks);

// The factory banks, built once on first use (thread-safe) and never changed.
const std::vector<FactoryBank>& getFactoryBanks();

int getNumFactoryBanks();
