#include "tests/support/ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace vtest;

TEST (ProcessorFrame, PassesNonNoteEventsThroughAtTheirOffsets)
{
    ProcessorHarness h;
    h.controller (10, 1, 64);
    h.send (20, juce::MidiMessage::pitchWheel (1, 9000));
    const auto out = h.processBlock();
    ASSERT_EQ (out.size(), 2u) << describe (out);
    EXPECT_TRUE (out[0].message.isController());
    EXPECT_EQ (out[0].time, 10);
    EXPECT_TRUE (out[1].message.isPitchWheel());
    EXPECT_EQ (out[1].time, 20);
}
