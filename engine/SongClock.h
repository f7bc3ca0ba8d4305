#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// The song position every generator reads while the host plays.
//
// Hosts round the position they report: one we know hands out whole 1/1920 beats, 12.5
// samples at 120 bpm and 48 kHz, so taking it afresh each block moved generated notes a
// few samples to and fro around the beat. While the host's position stays where the
// samples played since the last position taken put it, the engine goes on counting its
// own beats from there, sample-exact; a position further off is a locate, a loop or a
// restart, and is taken as the host reports it.
//
// How far off still counts as "where we expected", in beats:
// - 1/240 beat: twice the worst error of positions truncated to whole 1/480 beats (so
//   four times that of 1/960, eight times that of 1/1920), and far above the jitter of
//   positions the host sums up in doubles. About 2 ms at 120 bpm (100 samples at 48 kHz,
//   400 at 192 kHz): no locate a player makes is that small, and one that is changes
//   nothing audible. 1/30 of the shortest step (1/32 note), so no step is lost or doubled.
// - Positions passed through single precision lose detail as the song goes on: up to one
//   unit in the last place, 2^-23 of the position. Twice that is allowed, which passes
//   1/240 beat after some two and a half hours at 120 bpm.
// - Never more than 1/64 beat, an eighth of the shortest step, whatever the position;
//   that still covers single precision for the first day and a half at 120 bpm.
// The tolerance is in beats, as the rounding is, so it holds at every sample rate.
constexpr double songPositionTickTolerance = 1.0 / 240.0;
constexpr double songPositionRelativeTolerance = 1.0 / (1 << 22);
constexpr double songPositionMaxTolerance = 1.0 / 64.0;

inline double songPositionTolerance (double ppq)
{
    return std::min (songPositionMaxTolerance, std::max (songPositionTickTolerance, songPositionRelativeTolerance * std::abs (ppq)));
}

class SongClock
{
public:
    // The position to use for a block that starts at sample blockStart (of the engine's
    // running count), the host reporting hostPpq. A tempo change moves the clock on at
    // the new tempo from where the old one brought it.
    double follow (double hostPpq, std::int64_t blockStart, double samplesPerBeat)
    {
        if (running)
        {
            const double expected = anchorPpq + (double) (blockStart - anchorSample) / anchorSamplesPerBeat;

            if (std::abs (hostPpq - expected) <= songPositionTolerance (expected))
            {
                if (samplesPerBeat != anchorSamplesPerBeat)
                    anchor (expected, blockStart, samplesPerBeat);

                return expected;
            }
        }

        anchor (hostPpq, blockStart, samplesPerBeat);
        running = true;
        return hostPpq;
    }

    // The host stopped: its next position starts the count afresh.
    void stop() { running = false; }

private:
    // Counted from one position rather than summed block by block, so that no rounding
    // builds up over a long song.
    void anchor (double ppq, std::int64_t sample, double samplesPerBeat)
    {
        anchorPpq = ppq;
        anchorSample = sample;
        anchorSamplesPerBeat = samplesPerBeat;
    }

    bool running = false;
    double anchorPpq = 0.0;
    std::int64_t anchorSample = 0;
    double anchorSamplesPerBeat = 1.0;
};
