#pragma once

// One sixteen-step sequencer rhythm.
struct SeqPattern
{
    const char* name;
    float stepVelocity[16];  // 0 = rest, else velocity as a fraction of full
    float gate;              // note length as a fraction of one step
};

constexpr int numSeqPatterns = 8;

// Indexed by the "seqPattern" parameter, 0..7.
extern const SeqPattern seqPatterns[numSeqPatterns];

// Name of a row; below 0 gives row 0, above 7 gives row 7.
const char* getSeqPatternName (int index) noexcept;

int getNumSeqPatterns() noexcept;
