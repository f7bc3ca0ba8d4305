/*
 * Expands the compact factory tables into banks of presets with named, ready-to-use chords. Each
 * (root, quality) pair goes through makeChordSlot, seven slots form a preset, and presets are
 * gathered into banks. getFactoryBanks runs this once and hands out the shared result.
 */
#include "theory/FactoryBanks.h"
#include "theory/FactoryBankData.h"
#include "theory/Chords.h"
#include "theory/Scales.h"

#include <iterator>

ChordSlot makeChordSlot (int root, int qualityIndex)
{
    // An index outside the quality table silently yields a major chord. Root 62 with quality 1
    // gives "Dm" and the notes 62, 65, 69.
    const auto& quality = getChordQuality (qualityIndex);

    ChordSlot slot;
    slot.name = std::string (noteName (root)) + quality.suffix;
    slot.notes.reserve (quality.intervals.size());

    for (auto interval : quality.intervals)
        slot.notes.push_back (root + interval);

    return slot;
}

// The array parameter is really a pointer, so the compiler does not check that 14 values are
// there.
FactoryPreset makeFactoryPreset (const char* name, const int pairs[14])
{
    FactoryPreset preset;
    preset.name = name;

    for (int i = 0; i < 7; ++i)
        preset.slots[i] = makeChordSlot (pairs[2 * i], pairs[2 * i + 1]);

    return preset;
}

void buildFactoryBanks (std::vector<FactoryBank>& banks)
{
    banks.reserve (banks.size() + (size_t) numFactoryBankData);

    for (const auto& data : factoryBankData)
    {
        FactoryBank bank;
        bank.name = data.name;
        bank.presets.reserve (std::size (data.presets));

        for (const auto& preset : data.presets)
            bank.presets.push_back (makeFactoryPreset (preset.name, preset.pairs));

        banks.push_back (std::move (bank));
    }
}

const std::vector<FactoryBank>& getFactoryBanks()
{
    static const std::vector<FactoryBank> banks = []
    {
        std::vector<FactoryBank> result;
        buildFactoryBanks (result);
        return result;
    }();

    return banks;
}

int getNumFactoryBanks()
{
    return (int) getFactoryBanks().size();
}
