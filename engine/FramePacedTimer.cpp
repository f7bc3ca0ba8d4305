#include "engine/FramePacedTimer.h"

void FramePacedTimer::startTicking (int newPeriodMs)
{
    ticking = true;
    periodMs = juce::jmax (1, newPeriodMs);
    dueMs = nowMs() + periodMs;

    if (frameDriven)
        stopTimer();
    else
        startTimer (periodMs);
}

void FramePacedTimer::stopTicking()
{
    ticking = false;
    stopTimer();
}

void FramePacedTimer::setFrameDriven (bool shouldBeFrameDriven)
{
    if (frameDriven == shouldBeFrameDriven)
        return;

    frameDriven = shouldBeFrameDriven;

    if (! ticking)
        return;

    if (frameDriven)
    {
        stopTimer();
        dueMs = nowMs() + periodMs;
    }
    else
    {
        startTimer (periodMs);
    }
}

void FramePacedTimer::frameArrived (double now, double gapMs)
{
    if (! ticking || ! frameDriven)
        return;

    // A frame up to half a frame early counts as on time, so a 20 ms tick on 10 ms frames
    // does not slip to every third frame on the frames' jitter.
    const double slack = juce::jlimit (0.0, periodMs * 0.5, gapMs * 0.5);
    if (now < dueMs - slack)
        return;

    dueMs += periodMs;
    if (dueMs < now)
        dueMs = now + periodMs;   // after a stall the rhythm starts again from here

    timerCallback();
}
