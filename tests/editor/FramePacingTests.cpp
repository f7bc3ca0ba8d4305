/*
 * Checks that a FramePacedTimer keeps its tick rate when display frames drive it in place of
 * JUCE's timer thread. The tests pass made-up frame times to frameArrived and count the callbacks,
 * so ten seconds of frames run without waiting. They also cover a stall and changes of source
 * while the clock runs or is stopped.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "engine/FramePacedTimer.h"

#include <random>

namespace
{
    struct CountingTimer : FramePacedTimer
    {
        void timerCallback() override { ++ticks; }
        int ticks = 0;
    };

    // Ten seconds of display frames at `hz`, each up to `jitterMs` early or late.
    int ticksOverTenSeconds (double hz, int periodMs, double jitterMs)
    {
        CountingTimer timer;
        timer.setFrameDriven (true);
        timer.startTicking (periodMs);
        const double start = FramePacedTimer::nowMs();

        // The fixed seed gives the same jitter on each run.
        std::mt19937 random (7);
        std::uniform_real_distribution<double> jitter (-jitterMs, jitterMs);
        double last = start;

        for (int frame = 1; frame <= (int) (hz * 10.0); ++frame)
        {
            // Jitter is added to the ideal frame time, not to the previous frame, so the errors
            // don't add up.
            const double at = start + frame * 1000.0 / hz + jitter (random);
            timer.frameArrived (at, at - last);
            last = at;
        }

        EXPECT_FALSE (timer.isTimerRunning()) << "the frames drive it, not JUCE's timer thread";
        return timer.ticks;
    }
}

TEST (FramePacing, TicksKeepTheirRateOnAnyDisplay)
{
    struct Case { double hz; int periodMs; double jitterMs; int expected; };
    // Expected ticks are 10000 ms over the period: 10000 / 33 is about 303, and 10000 / 20 is 500.
    const Case cases[] {
        { 100.0, 33, 0.0, 303 }, { 100.0, 20, 0.0, 500 }, { 100.0, 20, 1.5, 500 },   // Xvfb's fallback rate
        { 60.0, 33, 0.0, 303 },  { 60.0, 20, 0.0, 500 },  { 60.0, 20, 2.0, 500 },
        { 144.0, 33, 0.0, 303 }, { 144.0, 20, 1.0, 500 }, { 240.0, 20, 0.5, 500 },
        { 30.0, 20, 0.0, 300 },  // frames slower than the ticks: one a frame, never two
    };

    for (const auto& c : cases)
        EXPECT_NEAR (ticksOverTenSeconds (c.hz, c.periodMs, c.jitterMs), c.expected, 3)
            << c.hz << " Hz, " << c.periodMs << " ms, jitter " << c.jitterMs;
}

TEST (FramePacing, AStallRunsOneTickNotTheOnesMissed)
{
    CountingTimer timer;
    timer.setFrameDriven (true);
    timer.startTicking (20);
    const double start = FramePacedTimer::nowMs();

    // 500 ms spans 25 periods of 20 ms, yet only one tick may run.
    timer.frameArrived (start + 500.0, 500.0);
    timer.frameArrived (start + 510.0, 10.0);
    EXPECT_EQ (timer.ticks, 1);

    timer.frameArrived (start + 520.0, 10.0);
    timer.frameArrived (start + 530.0, 10.0);
    EXPECT_EQ (timer.ticks, 2) << "back on the 20 ms rhythm";
}

TEST (FramePacing, SwitchingSourcesKeepsARunningClockRunningAndAStoppedOneStopped)
{
    CountingTimer timer;
    timer.startTicking (33);
    EXPECT_TRUE (timer.isTimerRunning());

    timer.setFrameDriven (true);
    EXPECT_FALSE (timer.isTimerRunning());
    EXPECT_TRUE (timer.isTicking());

    timer.setFrameDriven (false);
    EXPECT_TRUE (timer.isTimerRunning());
    EXPECT_EQ (timer.getTimerInterval(), 33);

    // Stopped before the switches, so neither change of source may start the clock again.
    timer.stopTicking();
    timer.setFrameDriven (true);
    timer.setFrameDriven (false);
    EXPECT_FALSE (timer.isTimerRunning());
    EXPECT_FALSE (timer.isTicking());

    const double now = FramePacedTimer::nowMs();
    timer.setFrameDriven (true);
    timer.frameArrived (now + 1000.0, 10.0);
    EXPECT_EQ (timer.ticks, 0) << "a stopped clock ignores frames";
}
