/*
 * Checks the built-in sixteen-step rhythm patterns: which steps sound, how long the gate is, and
 * that velocities stay between 0 and 1. Name lookup clamps its index, whereas the pattern tests
 * read the table directly and so must use valid indices.
 */
#include "theory/SeqPatterns.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    // Returns step numbers counted from 1, so stepVelocity[0] is step 1. A velocity of zero marks
    // a rest.
    std::vector<int> playedSteps (const SeqPattern& p)
    {
        std::vector<int> steps;
        for (int i = 0; i < 16; ++i)
            if (p.stepVelocity[i] > 0.0f)
                steps.push_back (i + 1);
        return steps;
    }
}

TEST (SeqPatterns, NamesClampToTheTable)
{
    // Indices below 0 give the first pattern and those above 7 the last, so 8 and 100 both read
    // "Pulse 16s".
    const struct { int index; const char* name; } cases[] =
    {
        { -5, "Straight 8s" }, { 0, "Straight 8s" }, { 1, "Four Floor" }, { 4, "Dembow" },
        { 6, "Charleston" }, { 7, "Pulse 16s" }, { 8, "Pulse 16s" }, { 100, "Pulse 16s" },
    };

    for (const auto& c : cases)
        EXPECT_STREQ (getSeqPatternName (c.index), c.name) << c.index;

    EXPECT_EQ (getNumSeqPatterns(), 8);
}

TEST (SeqPatterns, StepsAndGates)
{
    const struct { int index; std::vector<int> steps; float gate; } cases[] =
    {
        { 0, { 1, 3, 5, 7, 9, 11, 13, 15 }, 0.55f },
        { 1, { 1, 5, 9, 13 }, 0.6f },
        { 2, { 3, 7, 11, 15 }, 0.5f },
        { 3, { 1, 4, 7, 11, 13, 16 }, 0.45f },
        { 4, { 1, 4, 7, 9, 12, 15 }, 0.5f },
        { 5, { 1, 3, 4, 7, 9, 11, 12, 15 }, 0.5f },
        { 6, { 1, 7 }, 0.9f },
        { 7, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 }, 0.45f },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (playedSteps (seqPatterns[c.index]), c.steps) << seqPatterns[c.index].name;
        EXPECT_EQ (seqPatterns[c.index].gate, c.gate) << seqPatterns[c.index].name;
    }

    for (const auto& p : seqPatterns)
        for (float v : p.stepVelocity)
        {
            EXPECT_GE (v, 0.0f) << p.name;
            EXPECT_LE (v, 1.0f) << p.name;
        }

    // Array positions count from 0 here: these are step 2 and step 16.
    EXPECT_EQ (seqPatterns[7].stepVelocity[1], 0.55f);
    EXPECT_EQ (seqPatterns[3].stepVelocity[15], 0.6f);
}
