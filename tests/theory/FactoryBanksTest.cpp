/*
 * Checks the built-in chord presets, from single slots up to the whole table. A slot is made from
 * a root note and a quality index, seven slots make a preset, and ten presets make a bank. The
 * table is expected to be built once and shared, also between threads. The checksum test works
 * backwards from each slot to its root and quality, so a change to the preset data has to be
 * matched by new totals and a new hash here.
 */
#include "theory/FactoryBanks.h"
#include "theory/Chords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <thread>

TEST (FactoryBanks, BuiltOnceWithTenBanksOfTenPresets)
{
    // Equal addresses show that both calls return the same object, not two equal tables.
    const auto* first = &getFactoryBanks();
    EXPECT_EQ (first, &getFactoryBanks());
    EXPECT_EQ (getNumFactoryBanks(), 10);

    const char* bankNames[] = { "Lo-Fi", "Neo-Soul", "Trap / Dark", "Gospel", "Jazz", "R&B",
                                "Pop / EDM", "Cinematic", "Drill / Grime", "House / Garage" };
    const auto& banks = getFactoryBanks();
    ASSERT_EQ (banks.size(), 10u);

    for (size_t b = 0; b < banks.size(); ++b)
    {
        EXPECT_EQ (banks[b].name, bankNames[b]);
        EXPECT_EQ (banks[b].presets.size(), 10u) << banks[b].name;
    }

    EXPECT_EQ (banks[0].presets[0].name, "Dusty Keys");
    EXPECT_EQ (banks[9].presets.back().name, "Sunrise");
    EXPECT_EQ (banks[4].presets[4].name, "So What");
}

TEST (FactoryBanks, ConcurrentFirstCallsShareOneBuild)
{
    const std::vector<FactoryBank>* seen[4] = {};
    std::vector<std::thread> threads;

    // Each thread writes its own element of seen, and the elements are read after the joins, so no
    // lock is needed.
    for (auto& s : seen)
        threads.emplace_back ([&s] { s = &getFactoryBanks(); });

    for (auto& t : threads)
        t.join();

    for (auto* s : seen)
        EXPECT_EQ (s, &getFactoryBanks());
}

// Pins the whole table: any slip in the data or in building the slots shows here.
TEST (FactoryBanks, ContentChecksum)
{
    int presets = 0, pairs = 0, noteCount = 0;
    long rootSum = 0, qualitySum = 0, noteSum = 0;
    std::set<int> qualitiesSeen;

    // The sums miss swapped pads or a +1 here and a -1 there; this hash over bank,
    // preset, pad, root and quality in order does not.
    std::uint64_t hash = 14695981039346656037ull;
    // Multiplying after each xor makes the result depend on the order of the values as well as on
    // the values. The unsigned product wraps, which is well defined.
    auto mix = [&hash] (int value)
    {
        hash ^= (std::uint64_t) value;
        hash *= 1099511628211ull;
    };

    const auto& banks = getFactoryBanks();
    for (size_t b = 0; b < banks.size(); ++b)
        for (size_t p = 0; p < banks[b].presets.size(); ++p)
        {
            const auto& preset = banks[b].presets[p];
            ++presets;

            for (int pad = 0; pad < 7; ++pad)
            {
                const auto& slot = preset.slots[pad];
                ++pairs;
                ASSERT_FALSE (slot.notes.empty()) << preset.name;

                // The first note is the root because each quality's intervals start at 0.
                const int root = slot.notes.front();
                EXPECT_GE (root, 45) << preset.name;
                EXPECT_LE (root, 58) << preset.name;
                rootSum += root;

                // The quality is the one whose suffix and voicing the slot holds.
                int quality = -1;
                // Both parts must match: on root 48, qualities 7 and 8 are both named "Cmaj9", but
                // one holds 48, 52, 55, 59, 62 and the other 48, 55, 59, 62, 64. The search ends
                // at the first match.
                for (int q = 0; q < numChordQualities && quality < 0; ++q)
                    if (makeChordSlot (root, q).notes == slot.notes
                        && makeChordSlot (root, q).name == slot.name)
                        quality = q;

                // Leaves the test before a -1 can enter the sum and the hash.
                ASSERT_GE (quality, 0) << preset.name << " " << slot.name;
                qualitySum += quality;

                // The order of these five values is part of the expected hash, so reordering them
                // changes it even when the table has not changed.
                for (const int v : { (int) b, (int) p, pad, root, quality })
                    mix (v);
                qualitiesSeen.insert (quality);

                for (auto n : slot.notes)
                {
                    ++noteCount;
                    noteSum += n;
                }
            }
        }

    // Ten banks of ten presets give 100, and seven pads in each give 700 root and quality pairs.
    EXPECT_EQ (presets, 100);
    EXPECT_EQ (pairs, 700);
    EXPECT_EQ (rootSum, 36231);
    EXPECT_EQ (qualitySum, 8175);
    EXPECT_EQ (noteCount, 2912);
    EXPECT_EQ (noteSum, 169360);
    EXPECT_EQ (hash, 0x0c7d1de7acce3b4full);

    // The presets between them use each quality from 0 to 29; quality 30 is expected to stay
    // unused.
    for (int q = 0; q < 30; ++q)
        EXPECT_EQ (qualitiesSeen.count (q), 1u) << "quality " << q << " unused";

    EXPECT_EQ (qualitiesSeen.count (30), 0u);
}

TEST (FactoryBanks, SlotsFromRootAndQuality)
{
    // Notes are the root plus the quality's intervals: root 50 with 0, 7, 10, 14, 15 gives 50, 57,
    // 60, 64, 65. The name is the root's note name followed by the suffix.
    const struct { int root, quality; const char* name; std::vector<int> notes; } cases[] =
    {
        { 48, 7, "Cmaj9", { 48, 52, 55, 59, 62 } },
        { 50, 13, "Dm9", { 50, 57, 60, 64, 65 } },
        { 47, 25, "Bm7b5", { 47, 50, 53, 57 } },
        { 54, 26, "F#dim7", { 54, 57, 60, 63 } },
        { 58, 6, "A#maj7", { 58, 62, 65, 69 } },   // always sharp names
        { 51, 0, "D#", { 51, 55, 58 } },
    };

    for (const auto& c : cases)
    {
        const auto slot = makeChordSlot (c.root, c.quality);
        EXPECT_EQ (slot.name, c.name);
        EXPECT_EQ (slot.notes, c.notes) << c.name;
    }

    const auto& banks = getFactoryBanks();
    const auto& tapeWarm = banks[0].presets[1];
    // Checking the name first makes a reordered bank show up as such, not as a puzzling chord
    // mismatch.
    ASSERT_EQ (tapeWarm.name, "Tape Warm");
    EXPECT_EQ (tapeWarm.slots[6].name, "Bm7b5");
    EXPECT_EQ (tapeWarm.slots[6].notes, (std::vector<int> { 47, 50, 53, 57 }));

    const auto& menace = banks[2].presets[3];
    ASSERT_EQ (menace.name, "Menace");
    EXPECT_EQ (menace.slots[5].name, "F#dim7");
    EXPECT_EQ (menace.slots[5].notes, (std::vector<int> { 54, 57, 60, 63 }));

    const char* dustyKeys[] = { "Cmaj9", "Dm9", "Em7", "Fmaj9", "G9", "Am9", "A#maj7" };
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (banks[0].presets[0].slots[i].name, dustyKeys[i]);
}

TEST (FactoryBanks, MakeFactoryPresetPairsUpSlots)
{
    // Roots and qualities alternate, so slot i reads entries 2i and 2i + 1. Slot 4 takes 55 and 18
    // and becomes G7; slot 6 takes 59 and 2 and becomes Bdim.
    const int pairs[14] = { 48, 0, 50, 1, 52, 1, 53, 0, 55, 18, 57, 1, 59, 2 };
    const auto preset = makeFactoryPreset ("Test", pairs);
    EXPECT_EQ (preset.name, "Test");
    EXPECT_EQ (preset.slots[0].name, "C");
    EXPECT_EQ (preset.slots[4].name, "G7");
    EXPECT_EQ (preset.slots[6].name, "Bdim");
    EXPECT_EQ (preset.slots[6].notes, (std::vector<int> { 59, 62, 65 }));
}
