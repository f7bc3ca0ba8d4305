#pragma once

#include <JuceHeader.h>

#include <functional>

// A juce::Timer whose ticks can come from the display's frames instead. While the window is
// on screen its vertical blank wakes the message thread anyway, to paint; a tick run in that
// wake-up costs no wake-up of its own, and what it repaints goes out in the same pass.
// Until the first frame arrives, and off screen, the ordinary timer runs. The editor hands
// its frames on; a timer of the processor's can take them too while the editor shows.
class FramePacedTimer : public juce::Timer
{
public:
    // Like startTimer, stopTimer and isTimerRunning, whichever of the two drives the ticks.
    void startTicking (int periodMs);
    void stopTicking();
    bool isTicking() const noexcept { return ticking; }
    int getTickPeriod() const noexcept { return periodMs; }

    // Hands the ticks to the frames or back to the timer; a running clock keeps running.
    void setFrameDriven (bool shouldBeFrameDriven);
    bool isFrameDriven() const noexcept { return frameDriven; }

    // A display frame at nowMs, gapMs after the one before (0 if unknown): ticks when due.
    // Ticks average one a period at any frame rate above the tick rate; after a stall of
    // more than a period the next frame runs one tick, not the ones missed.
    void frameArrived (double nowMs, double gapMs);

    static double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

    // A plain timer calling a function; the owner of the frames uses one to notice them stop.
    struct Watchdog : juce::Timer
    {
        explicit Watchdog (std::function<void()> callback) : onTick (std::move (callback)) {}
        ~Watchdog() override { stopTimer(); }
        void timerCallback() override { onTick(); }
        std::function<void()> onTick;
    };

private:
    bool ticking = false;
    bool frameDriven = false;
    int periodMs = 0;
    double dueMs = 0.0;
};
